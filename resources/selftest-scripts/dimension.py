import vro

dim = vro.ops.dimension
counts = [vro.count(t) for t in ('DimensionLinearObject', 'DimensionAlignedObject', 'DimensionRadiusObject')]
linear = dim.linear((0, 0), (1000, 0), (500, -300))
assert linear.type == 'DimensionLinear', linear.type
assert vro.count('DimensionLinearObject') == counts[0] + 1
aligned = dim.aligned((0, 0), (1000, 500), (300, 600))
assert aligned.type == 'DimensionAligned', aligned.type
assert vro.count('DimensionAlignedObject') == counts[1] + 1
radius = dim.radius((0, 0), (250, 0))
assert radius.type == 'DimensionRadius', radius.type
assert vro.count('DimensionRadiusObject') == counts[2] + 1
print('dimension ok', vro.count('DimensionLinearObject'), vro.count('DimensionAlignedObject'),
      vro.count('DimensionRadiusObject'))
