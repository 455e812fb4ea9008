import vro

doc = vro.doc()
sheet = doc.add_sheet('T2 Canvas')
before = doc.active_canvas
vro.ops.draw.rectangle((0, 0), (100, 100), canvas=sheet)
assert doc.active_canvas == before, 'the active canvas changed'
try:
    vro.ops.draw.line((0, 0), (10, 10), canvas='no such sheet')
    raise AssertionError('an unknown canvas was accepted')
except ValueError:
    pass
print('T2 canvas ok')
