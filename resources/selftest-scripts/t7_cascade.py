import vro

doc = vro.doc()
groups = doc.objects(type='Group')
lines = doc.objects(type='Line')
assert len(groups) == 1 and len(lines) == 2, (len(groups), len(lines))
group = groups[0]
parent = doc.add_layer('Parent Layer')
child = doc.add_layer('Child Layer')
cls = doc.add_class('PARENT-CLS')
for line in lines:
    line.layer = child
group.layer = parent
assert group.layer == parent and all(line.layer == child for line in lines)
group.layer = child
group.set_layer(parent, children=True)
assert group.layer == parent and all(line.layer == parent for line in lines)
group.set_class(cls, children=True)
assert group.cls == cls and all(line.cls == cls for line in lines)
for line in lines:
    line.layer = child
group.set_layer(parent)
assert group.layer == parent and all(line.layer == child for line in lines)
print('t7 cascade ok')
