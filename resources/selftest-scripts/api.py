import vro

doc = vro.doc()
line = vro.ops.draw.line((0, 0), (1000, 0))
assert isinstance(line, vro.Line) and line.type == 'Line', line.type
assert abs(line.length - 1000) < 1e-6, line.length
assert abs(line.end[0] - 1000) < 1e-6 and abs(line.end[1]) < 1e-6, line.end

circle = vro.ops.draw.circle((500, 250), 100)
assert isinstance(circle, vro.Circle)
assert abs(circle.radius - 100) < 1e-6 and abs(circle['Radius'] - 100) < 1e-6, circle['Radius']
circle['radius'] = 150
assert abs(circle.radius - 150) < 1e-6, circle.radius
assert abs(circle.location[0] - 500) < 1e-6 and abs(circle.location[1] - 250) < 1e-6, circle.location
circle.rotation = 90
assert abs(circle.rotation - 90) < 1e-6 and abs(circle['Rotation'][2] - 90) < 1e-6, circle['Rotation']
circle['StrokeColor'] = '#FF0000'
assert circle['StrokeColor'] == '#FF0000', circle['StrokeColor']
assert 'Radius' in circle.attribute_names()
assert any(a['name'] == 'Radius' and a['unit'] == 'mm' for a in circle.describe()), circle.describe()

circles = doc.objects(type='Circle')
assert len(circles) == 1 and circles[0] == circle, len(circles)
assert circles.move(10, 0) == 1
assert abs(circle.location[0] - 510) < 1e-6, circle.location
assert doc.objects().set('Visible', True) >= 2

with doc.transaction('Named step'):
    vro.ops.draw.line((0, 100), (1000, 100))
try:
    with doc.transaction('Rolled back'):
        vro.ops.draw.line((0, 200), (1000, 200))
        raise ValueError('undo me')
except ValueError:
    pass

layer = doc.add_layer('Scripted')
line.layer = layer
assert line.layer == layer and line.layer.name == 'Scripted' and layer in doc.layers
assert doc.add_class('RIG-TRUSS').path == 'RIG-TRUSS'
text = vro.ops.draw.text((0, 0), 'Hello\nWorld')
assert 'Hello' in text.text and 'World' in text.text, text.text

gone = vro.ops.draw.line((0, 300), (100, 300))
gone.delete()
try:
    gone.length
    raise AssertionError('a deleted line still answers')
except vro.ObjectGone:
    pass
print('api ok', len(doc.objects(type='Line')))
