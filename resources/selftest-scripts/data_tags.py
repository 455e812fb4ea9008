import vro

paperwork = vro.ops.paperwork
fixtures = [f for f in vro.doc().objects(type='LightingDevice') if (f.name or '').startswith('TagFixture')]
assert len(fixtures) == 2, [f.name for f in vro.doc().objects(type='LightingDevice')]
first, second = fixtures
assert first['Channel'] == 101, first['Channel']
# The token names the key in the wrong case; it must still resolve.
style = paperwork.data_tag_style('Channel', attribute='Channel', format='CH {value}', size=10, bold=True)
assert style.type == 'Asset', style.type
tag = paperwork.data_tag(first, (0, 500), style=style)
assert tag.type == 'DataTagInstance', tag.type
shorthand = paperwork.data_tag(second, (0, 500), attribute='channel', format='{value}')
assert shorthand.type == 'DataTagInstance', shorthand.type
try:
    paperwork.data_tag(first, (0, 0))
except ValueError:
    pass
else:
    raise AssertionError('a tag without style or attribute was placed')
record = paperwork.tag_all(style, fixtures)
assert record['created'] >= 1, record
print('data tags ok', record)
