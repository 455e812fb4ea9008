import os
import tempfile

import vro

doc = vro.doc()
paperwork = vro.ops.paperwork
previous = doc.active_class or doc.add_class('None')
cls = doc.add_class('FIXQ')
lines = {}
for n, name in enumerate(('A1', 'B2')):
    lines[name] = vro.ops.draw.line((0, n * 100), (100, n * 100))
    lines[name].cls = cls
    lines[name].name = name
doc.active_class = previous
table = paperwork.schedule_table([{'field': '@name', 'header': 'Channel'}, {'field': '@type', 'header': 'Type'}],
                                 source={'class': 'FIXQ'}, summarise=False, name='Instrument Schedule')
assert table.error is None and len(table.rows) == 2, (table.error, table.rows)
lines['A1'].name = 'A9'
assert sorted(r['Channel'] for r in table.rows) == ['A9', 'B2'], table.rows
extra = vro.ops.draw.line((0, 300), (100, 300))
extra.cls = cls
extra.name = 'C3'
assert table.out_of_date is True
table.update()
assert table.out_of_date is False and len(table.rows) == 3, table.rows
width, height = table.size['width'], table.size['height']
assert width > 0 and height > 0, table.size
path = os.path.join(tempfile.gettempdir(), 'vro_schedule_selftest.csv')
try:
    table.to_csv(path)
    with open(path, encoding='utf-8') as f:
        text = f.read()
finally:
    if os.path.exists(path):
        os.remove(path)
assert 'Channel' in text and 'A9' in text and 'C3' in text, text
preset = paperwork.schedule_table(preset='instrument_schedule')
assert preset.error is None and isinstance(preset.rows, list), preset.error
print('t4-sched ok')
