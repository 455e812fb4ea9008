import vro

a = vro.ops.draw.rectangle((0, 0), (100, 100))
b = vro.ops.draw.rectangle((400, 0), (500, 100))
where = a.world_location
group = vro.ops.group([a, b], 'T7 Group')
assert group.type == 'Group' and group.name == 'T7 Group', (group.type, group.name)
assert a.parent == group and b.parent == group
assert all(abs(p - q) <= 1.0 for p, q in zip(a.world_location, where)), (a.world_location, where)
assert len(group.children) == 2
solid = vro.ops.draw.rectangle((2000, 0), (3000, 1000))
solid = vro.ops.pushpull.extrude(solid, 500)
solid.rotate3d('z', 90)
assert abs(solid['Rotation'][2] - 90) < 1e-6, solid['Rotation']
box = solid.bounds3d
assert box is not None and box['size'][2] > 0, box
flat = vro.ops.draw.circle((0, 5000), 10)
assert flat.bounds3d is None and flat.mesh_bounds is None and flat.pivot is None
print('T7 ok')
