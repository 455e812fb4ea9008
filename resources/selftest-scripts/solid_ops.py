import vro

draw, boolean, pushpull = vro.ops.draw, vro.ops.boolean, vro.ops.pushpull
doc = vro.doc()
total = lambda: len(doc.objects())

a = draw.circle((0, 0), 500)
b = draw.circle((400, 0), 500)
before = total()
union = boolean.combine([a, b], op='union')
assert union is not None
assert total() == before - 1, (total(), before)
assert not a.exists and not b.exists, 'the union kept an operand'
c = draw.circle((0, 3000), 500)
d = draw.circle((400, 3000), 500)
assert boolean.combine([c, d], op='difference') is not None
s1 = pushpull.extrude(draw.circle((2000, 0), 500), 2000)
s2 = pushpull.extrude(draw.circle((2400, 0), 500), 2000)
assert s1 is not None and s2 is not None
assert boolean.combine_solids([s1, s2], op='union') is not None
try:
    boolean.combine([draw.circle((0, 6000), 10), draw.circle((5, 6000), 10)], op='nope')
except ValueError:
    pass
else:
    raise AssertionError("op='nope' was accepted")
print('solid ops ok')
