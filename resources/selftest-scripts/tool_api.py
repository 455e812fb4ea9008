import vro


class SelftestLine(vro.Tool):
    name = 'Selftest Line'
    surface = 'both'
    toolset = 'Scripts'
    options = [vro.NumberOption('elev', 'Elevation', 0.0), vro.BoolOption('cap', 'Cap ends', True)]
    modes = [vro.InsertionMode('Two Point'), vro.InsertionMode('Ray')]
    typed_fields = ['length']
    chord_snap = False

    def on_press(self, e):
        self.start = e.point

    def on_release(self, e):
        vro.ops.draw.line(self.start[:2], e.point[:2])

    def preview(self):
        return vro.Preview(lines=[((0, 0), (100, 0))], readout='100 mm')


before = len(vro.tools())
tool_id = vro.register_tool(SelftestLine)
assert tool_id in [t['id'] if isinstance(t, dict) else t for t in vro.tools()], vro.tools()
assert len(vro.tools()) == before + 1
event = vro.ToolEvent((1, 2, 0), (1, 2, 0), 'left', ['shift'])
assert event.point == (1, 2, 0) and event.button == 'left' and 'shift' in event.modifiers
preview = SelftestLine().preview()
assert isinstance(preview, vro.Preview) and preview.readout == '100 mm' and len(preview.lines) == 1
try:
    SelftestLine().fail('no good')
except Exception as refused:
    assert type(refused).__name__ == '_ToolRefused' and 'no good' in str(refused), refused
else:
    raise AssertionError('fail() did not raise')
assert vro.unregister_tool(tool_id) is True
assert len(vro.tools()) == before
print('tool api ok')
