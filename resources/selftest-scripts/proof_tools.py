import vro

near = lambda a, b: all(abs(p - q) <= 1e-3 for p, q in zip(a, b))

bare = vro.Tool()
assert bare.mode == 0 and bare.typed_active is False and bare.typed_text == ''
bare._vro_mode = lambda: 2
bare._vro_typed_active = lambda: True
bare._vro_typed_text = lambda: '100,50'
assert bare.mode == 2 and bare.typed_active is True and bare.typed_text == '100,50'


def at(x, y):
    return vro.ToolEvent((x, y, 0), (x, y, 0), 'left')


class LineTool(vro.Tool):
    name = 'Parity Line'
    typed_fields = ['length', 'bearing']

    def __init__(self):
        self.start = None
        self.made = None

    def on_press(self, e):
        if self.start is None:
            self.start = e.point[:2]
        else:
            self.made = vro.ops.draw.line(self.start, e.point[:2])
            self.start = None

    def on_typed(self, values):
        length, bearing = values
        rad = math.radians(bearing)
        end = (self.start[0] + length * math.sin(rad), self.start[1] + length * math.cos(rad))
        self.made = vro.ops.draw.line(self.start, end)
        self.start = None


import math

tool = LineTool()
tool.on_press(at(0, 0))
tool.on_press(at(300, 50))
direct = vro.ops.draw.line((0, 0), (300, 50))
assert near(tool.made.start, direct.start) and near(tool.made.end, direct.end), (tool.made.start, tool.made.end)
tool.on_press(at(0, 0))
tool.on_typed([1000, 90])
delta = (tool.made.end[0] - tool.made.start[0], tool.made.end[1] - tool.made.start[1])
assert near(delta, (1000, 0)), delta


class EllipseTool(vro.Tool):
    name = 'Parity Ellipse'
    modes = [vro.InsertionMode('Centre'), vro.InsertionMode('Corner'), vro.InsertionMode('Axis Ends')]

    def __init__(self):
        self.points = []

    def on_press(self, e):
        self.points.append(e.point[:2])
        if self.mode == 2 and len(self.points) == 3:
            (ax, ay), (bx, by), (px, py) = self.points
            centre = ((ax + bx) / 2, (ay + by) / 2)
            rx = math.hypot(bx - ax, by - ay) / 2
            ry = math.hypot(px - centre[0], py - centre[1])
            rotation = math.degrees(math.atan2(by - ay, bx - ax))
            vro.ops.draw.ellipse(centre, rx, ry, rotation)


ellipse = EllipseTool()
ellipse._vro_mode = lambda: 2
for point in ((0, 0), (200, 0), (100, 50)):
    ellipse.on_press(at(*point))
newest = vro.doc().objects(type='Ellipse')[-1]
assert near(newest.location, (100, 0)) and abs(newest.rotation) < 1e-6, (newest.location, newest.rotation)
assert near(newest.bounds, (0, -50, 200, 50)), newest.bounds
turned = vro.ops.draw.ellipse((50, 150), 150, 50, -90)
assert abs(turned.rotation + 90) < 1e-6 and near(turned.bounds, (0, 0, 100, 300)), (turned.rotation, turned.bounds)
print('scripting6 ok')
