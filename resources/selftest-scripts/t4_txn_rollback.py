import vro

doc = vro.doc()
base = doc.add_layer('T4 Base')
other = doc.add_layer('T4 Other')
rect = vro.ops.draw.rectangle((0, 0), (1000, 1000))
rect.layer = base
try:
    with doc.transaction('T4 reassign'):
        rect.layer = other
        raise ValueError('T4 boom')
except ValueError:
    pass
assert rect.exists, 'the rectangle is gone'
assert rect.layer.name == 'T4 Base', rect.layer.name
assert doc.layer('T4 Other') is not None, 'T4 Other went with the block'
print('T4 txn rollback ok')
