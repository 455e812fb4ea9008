import contextlib
import io
import vro

assert hasattr(vro, '_vro_help_text') and callable(vro.help)
index = vro._vro_help_text()
assert index == vro._vro_help_text(None) == vro._vro_help_text('index')
for part in ('Modules:', 'Classes:', 'Functions:', 'ops.rigging', 'Object', 'doc('):
    assert part in index, part
rigging = vro._vro_help_text('ops.rigging')
assert 'vro.ops.rigging' in rigging and 'place_truss(' in rigging
truss = vro._vro_help_text('ops.rigging.place_truss')
assert truss.startswith('vro.ops.rigging.place_truss') and len(truss.splitlines()) > 1, truss
assert vro._vro_help_text('Object').startswith('class vro.Object')
conventions = vro._vro_help_text('conventions')
assert 'mm' in conventions and 'degrees' in conventions
assert 'No such topic' in vro._vro_help_text('no.such.topic')
printed = io.StringIO()
with contextlib.redirect_stdout(printed):
    vro.help('ops.rigging')
assert printed.getvalue() == rigging + '\n', (printed.getvalue(), rigging)
print('t3 help ok', len(index))
