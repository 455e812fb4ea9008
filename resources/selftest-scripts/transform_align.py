import vro

draw, tf, al = vro.ops.draw, vro.ops.transform, vro.ops.align
x = lambda o: o.location[0]
y = lambda o: o.location[1]
near = lambda a, b: abs(a - b) < 1e-6
circles = lambda: vro.count('CircleObject')

c1 = draw.circle((0, 0), 100)
c2 = draw.circle((1000, 0), 100)
tf.move([c1], 200, 0)
assert near(x(c1), 200) and near(y(c1), 0), c1.location
tf.rotate([c2], 90, about=(0, 0))
assert near(x(c2), 0) and near(y(c2), 1000), c2.location
before = circles()
mirrored = tf.mirror([c1], (0, 0), (0, 1000), copy=True)
assert len(mirrored) == 1 and near(x(mirrored[0]), -200), mirrored
assert circles() == before + 1
copies = tf.duplicate([c1])
assert len(copies) == 1 and near(x(copies[0]), 200), copies
arrayed = tf.array([c1], 3, dx=100)
assert len(arrayed) == 3 and near(x(arrayed[2]), 500), [x(o) for o in arrayed]

row = [draw.circle((0, 0), 10), draw.circle((500, 50), 10), draw.circle((1000, -50), 10)]
assert al.align(row, x='left') >= 2
assert len({round(x(o), 6) for o in row}) == 1, [x(o) for o in row]
row[1].move(700, 0)
al.distribute(row, x='centers')
xs = sorted(x(o) for o in row)
assert near(xs[1] - xs[0], xs[2] - xs[1]), xs
print('transform/align ok', circles())
