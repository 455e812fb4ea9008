import vro

doc = vro.doc()
rigging = vro.ops.rigging
near = lambda a, b: abs(a - b) <= 1.0
pieces = rigging.place_run((0, 0), (6000, 0), elevation=5000)
assert len(pieces) == 2, pieces
hoist = rigging.place_hoist(member=pieces[0], offset=1000, insert_height=8000)
assert hoist.type == 'Hoist', hoist.type
runs = rigging.runs()
assert len(runs) == 1, runs
run = runs[0]
assert near(run['length'], 6000) and len(run['pieces']) == 2, run
assert run['profile']['kind'] == 'truss' and near(run['trim'], 5000), run
assert run['hoists'] and any(h['capacity'] is None for h in run['hoists']), run['hoists']
assert run['weight_complete'] is True, run
alone = rigging.runs(pieces[1])
assert len(alone) == 1 and len(alone[0]['pieces']) == 2 and near(alone[0]['length'], 6000), alone

one = vro.inspect.text_extents('Hello', size=12)
assert all(one[k] > 0 for k in ('width', 'height', 'line_height', 'ascent')), one
three = vro.inspect.text_extents('Hello\nthere\nworld', size=12)
assert three['lines'] == 3 and three['height'] > 2 * one['height'], three

for word in ('AAAA', 'BBBB'):
    vro.ops.draw.text((0, 0), word)['FontSize'] = 1.0
kinds = {finding['kind'] for finding in vro.check()}
assert {'overlapping_text', 'hoist_no_rating'} <= kinds, kinds
only = {finding['kind'] for finding in vro.check(checks=['overlapping_text'])}
assert only == {'overlapping_text'}, only
try:
    vro.check(checks=['no_such_check'])
except ValueError:
    pass
else:
    raise AssertionError('an unknown check was accepted')
print('t5 ok', len(runs), len(kinds))
