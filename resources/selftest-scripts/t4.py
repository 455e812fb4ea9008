import vro

doc = vro.doc()
paperwork = vro.ops.paperwork
sheet = doc.add_sheet('T4 Sheet')
boxed = paperwork.create_viewport(((0, 0), (12000, 8000)), sheet, scale=100, margin=500)
assert boxed.type == 'Viewport', boxed.type
ranged = paperwork.create_viewport({'min': (0, 0), 'max': (5000, 5000)}, sheet, scale=50)
assert ranged.type == 'Viewport', ranged.type
framed = paperwork.create_viewport(bounds=[vro.ops.draw.rectangle((0, 0), (2000, 1000))], sheet=sheet, margin=250,
                                   scale=25)
assert framed.type == 'Viewport', framed.type

previous = doc.active_class or doc.add_class('None')
cls = doc.add_class('T4-CLASS')
for y in (0, 100):
    vro.ops.draw.line((0, y), (100, y)).cls = cls
# A new class becomes the active one: the table itself must not join it.
doc.active_class = previous
table = paperwork.schedule_table([{'field': '@type'}, {'header': 'Count', 'count': True}],
                                 source={'class': 'T4-CLASS'}, summarise=True)
assert table.object.type == 'ScheduleTable', table.object.type
assert table.error is None, table.error
assert table.totals['Count'] == 2, (table.totals, table.rows)

style = paperwork.data_tag_style('T4 Style', attribute='Label', format='{value}')
assert vro.library.get(style) == style and vro.library.get(style.id) == style
try:
    vro.library.get({'source': 'global', 'id': 'nope'})
except RuntimeError:
    pass
else:
    raise AssertionError('a library reference resolved without a host')
print('t4 ok')
