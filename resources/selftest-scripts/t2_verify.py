import vro

doc = vro.doc()
assert t2_rect.exists, 'the rectangle is gone'
assert t2_rect.layer is not None, 'the rectangle has no layer'
assert t2_rect.layer.name == 'T2 Base', t2_rect.layer.name
assert doc.layer('T2 Temp') is None, 'T2 Temp survived the rollback'
print('T2 rollback ok')
