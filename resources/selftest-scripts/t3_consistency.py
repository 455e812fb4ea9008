import vro

doc = vro.doc()
c = vro.ops.draw.circle((0, 0), 50)
c.move(100, 0)
assert abs(c.location[0] - 100) < 1e-6, c.location
c.move((0, 100))
assert abs(c.location[1] - 100) < 1e-6, c.location
c.move_to(500, 500)
assert abs(c.location[0] - 500) < 1e-6 and abs(c.location[1] - 500) < 1e-6, c.location
c.move_to((0, 0))
assert abs(c.location[0]) < 1e-6 and abs(c.location[1]) < 1e-6, c.location
vro.ops.draw.circle((1000, 0), 50)
assert doc.objects(type='Circle').move((1, 0)) >= 2
vro.ops.transform.move([c], (5, 0))
assert abs(c.location[0] - 6) < 1e-6, c.location
vro.ops.transform.move_to([c], 0, 0)
assert abs(c.location[0]) < 1e-6, c.location
a = doc.add_sheet('T3 Sheet A')
b = doc.add_sheet('T3 Sheet B')
ca = vro.ops.draw.circle((0, 0), 10, canvas=a)
cb = vro.ops.draw.circle((0, 0), 10, canvas=b)
for sheet, circle in ((a, ca), (b, cb)):
    assert list(doc.objects(type='Circle', canvas=sheet.name)) == [circle], sheet.name
    assert list(doc.objects(type='Circle', canvas=sheet)) == [circle], sheet.name
everywhere = list(doc.objects(type='Circle'))
assert ca in everywhere and cb in everywhere
print('T3 consistency ok')
