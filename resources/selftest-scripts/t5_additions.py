import vro

draw = vro.ops.draw
solid = vro.ops.pushpull.extrude(draw.rectangle((0, 0), (1000, 1000)), 500)
solid.material_color = '#FF8800'
assert solid.material_color == '#FF8800', solid.material_color
solid.material_color = None
assert solid.material_color is None, solid.material_color
flat = draw.circle((0, 3000), 100)
try:
    flat.material_color = '#FF8800'
except ValueError:
    pass
else:
    raise AssertionError('a flat circle took a material colour')

devices = vro.doc().objects(type='LightingDevice')
assert len(devices) >= 1
device = devices[0]
device.emitted_color = '#FF3300'
colour = device.emitted_color.lstrip('#')
if len(colour) == 8:
    colour = colour[2:]
red, green, blue = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
assert red > green and red > blue, device.emitted_color
assert flat.emitted_color is None
try:
    flat.emitted_color = '#FF3300'
except ValueError:
    pass
else:
    raise AssertionError('a flat circle took a light colour')
sheet = vro.doc().add_sheet('T5 Sheet')
try:
    sheet.export_pdf('nowhere.pdf')
except (RuntimeError, ValueError):
    pass
else:
    raise AssertionError('a PDF was exported without a host')
print('T5 additions ok')
