import vro

near = lambda a, b: all(abs(p - q) <= 1e-3 for p, q in zip(a, b))


class TextTool(vro.Tool):
    name = 'Parity Text'
    typed_fields = ['W', 'H']

    def __init__(self):
        self.corner = None
        self.made = None
        self.edit_refused = False

    def commit(self, width, height):
        self.made = vro.ops.draw.text(self.corner, 'Text', width, height)
        self.corner = None
        try:
            vro.ui.edit_text(self.made)
        except RuntimeError:
            self.edit_refused = True

    def on_press(self, e):
        if self.corner is None:
            self.corner = e.point[:2]
        else:
            self.commit(abs(e.point[0] - self.corner[0]), abs(e.point[1] - self.corner[1]))

    def on_typed(self, values):
        self.commit(values[0], values[1])

    def warning_for_view(self, view_scale, width_px, height_px):
        ratio = 12 * 254 * 0.5 * view_scale / width_px
        if ratio > 0.30:
            return 'in'
        if ratio < 0.01:
            return 'out'
        return None


def at(x, y):
    return vro.ToolEvent((x, y, 0), (x, y, 0), 'left')


tool = TextTool()
tool.on_press(at(0, 0))
tool.on_press(at(400, -200))
assert tool.edit_refused, 'edit_text ran without a host'
direct = vro.ops.draw.text((0, 0), 'Text', 400, 200)
assert near(tool.made.location, direct.location) and near(tool.made.bounds, direct.bounds), (
    tool.made.bounds, direct.bounds)
assert tool.made.text == 'Text' and direct.text == 'Text'
tool.on_press(at(1000, 0))
tool.on_typed([400, 200])
x0, y0, x1, y1 = tool.made.bounds
assert abs((x1 - x0) - 400) <= 1e-3 and abs((y1 - y0) - 200) <= 1e-3, tool.made.bounds
assert tool.warning_for_view(0.05, 1000, 800) is None
assert tool.warning_for_view(1.0, 1000, 800) == 'in'
assert tool.warning_for_view(1e-6, 1000, 800) == 'out'
try:
    vro.ui.edit_text(direct)
except RuntimeError:
    pass
else:
    raise AssertionError('edit_text ran without a host')
print('scripting7 ok')
