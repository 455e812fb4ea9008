import vro

doc = vro.doc()
refusals = (TypeError, ValueError, RuntimeError, KeyError, vro.ObjectGone)


def refused(call):
    try:
        call()
    except refusals:
        return True
    return False


line = vro.ops.draw.line((0, 0), (100, 0))
wrong_kind = vro.ops.draw.line((0, 100), (100, 100))
bad_values = [123, 'no-such-id', (1, 2), {'name': 'x'}, {'source': 'lib', 'id': 'x'}, wrong_kind]
for value in bad_values:
    assert refused(lambda: setattr(line, 'layer', value)), ('layer', value)
    assert refused(lambda: setattr(line, 'cls', value)), ('cls', value)
    assert refused(lambda: doc.on_canvas(value).__enter__()), ('on_canvas', value)
    assert refused(lambda: doc.objects(layer=value)), ('objects(layer=)', value)
for value in (123, {'name': 'x'}, {'source': 'lib', 'id': 'x'}, (1, 2)):
    assert refused(lambda: vro.ops.transform.move(value, 10, 0)), ('move', value)

doc.add_sheet('T1 Fuzz Sheet')
assign = vro.ops.paperwork.assign_title_block
assign(None, sheet='T1 Fuzz Sheet')
for value in (123, 'Standard', 'no-such-id', ('lib', 'id'), {'name': 'x'}, wrong_kind):
    assert refused(lambda: assign(value, sheet='T1 Fuzz Sheet')), ('assign_title_block', value)

colours = [(0xFF0000, '#FF0000'), ('#00FF00', '#00FF00'), ((0, 0, 255), '#0000FF'), (0x80FF0000, '#80FF0000'),
           ('#8000FF00', '#8000FF00'), ((255, 0, 0, 0), '#00FF0000')]
for value, expected in colours:
    line['StrokeColor'] = value
    assert line['StrokeColor'] == expected, (value, line['StrokeColor'])
for value in (True, -1, 'not a colour'):
    assert refused(lambda: line.__setitem__('StrokeColor', value)), ('StrokeColor', value)

layer = doc.add_layer('T1 Layer')
assert doc.add_layer('T1 Layer') == layer and doc.layer('T1 Layer') == layer and doc.layer('t1 layer') == layer
assert doc.layer('nope') is None
assert refused(lambda: doc.add_layer('T1 Layer', exist_ok=False))
cls = doc.add_class('T1-A-B')
assert cls.path == 'T1-A-B' and doc.add_class('T1-A-B') == cls and doc.cls('T1-A-B') == cls and doc.cls('t1-a-b') == cls
assert doc.cls('nope') is None
assert refused(lambda: doc.add_class('T1-A-B', exist_ok=False))
dept = doc.add_department('T1 Dept')
assert dept['Name'] == 'T1 Dept' and doc.add_department('T1 Dept') == dept and doc.department('T1 Dept') == dept
assert doc.department('t1 dept') == dept and doc.department('nope') is None
assert refused(lambda: doc.add_department('T1 Dept', exist_ok=False))
assert refused(lambda: doc.add_department('   '))
print('T1 ok')
