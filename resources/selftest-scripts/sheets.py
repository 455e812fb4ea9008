import vro

doc = vro.doc()
near = lambda a, b, tol=0.01: abs(a - b) <= tol
sheets = lambda: vro.count('PaperProperties')
before = sheets()
sheet = doc.add_sheet('Plot', size='A1', orientation='portrait', margins=15)
assert isinstance(sheet, vro.Sheet)
assert sheets() == before + 1, (sheets(), before)
assert sheet.name == 'Plot' and sheet.size == 'A1' and sheet.orientation == 'portrait', (sheet.name, sheet.size)
assert near(sheet.width, 594) and near(sheet.height, 841), (sheet.width, sheet.height)
assert tuple(sheet.margins) == (15.0, 15.0, 15.0, 15.0), sheet.margins
sheet.orientation = 'landscape'
assert near(sheet.width, 841), sheet.width
sheet.size = (600, 400)
assert sheet.size == 'Custom' and sheet.orientation == 'landscape', (sheet.size, sheet.orientation)
assert near(sheet.width, 600) and near(sheet.height, 400), (sheet.width, sheet.height)
sheet.setup(orientation='portrait', unit='in')
assert near(sheet.width, 400) and near(sheet.height, 600) and sheet.unit == 'in', (sheet.width, sheet.unit)
sheet.name = 'Lighting Plot'
assert doc.sheet('lighting plot') == sheet

paperwork = vro.ops.paperwork
crop = vro.ops.draw.rectangle((0, 0), (12000, 8000))
viewport = paperwork.create_viewport(crop, sheet, scale=100, at=(200, -300))
assert len(sheet.viewports) == 1 and sheet.viewports[0] == viewport
assert not crop.exists
assert near(viewport['SourceScale'], 100) and near(viewport['Width'], 120) and near(viewport['Height'], 80), (
    viewport['SourceScale'], viewport['Width'], viewport['Height'])
doc.add_layer('Audio Plot')
circle = vro.ops.draw.circle((20000, 0), 2000)
shaped = paperwork.create_viewport(circle, 'Lighting Plot', scale=50, delete_crop=False, layers={'Audio Plot': 'grey'})
assert circle.exists and len(sheet.viewports) == 2
assert shaped['CropShape'] and shaped['DesignLayerVisibility'], (shaped['CropShape'], shaped['DesignLayerVisibility'])
triangle = vro.ops.draw.polyline([(0, 0), (8000, 0), (4000, 6000)], closed=True)
assert paperwork.create_viewport(triangle, sheet, scale=100)['CropShape']
for bad in (lambda: paperwork.create_viewport(vro.ops.draw.rectangle((0, 0), (10, 10)), sheet, scale=0),
            lambda: doc.add_sheet(size='B7'),
            lambda: doc.add_sheet(orientation='sideways')):
    try:
        bad()
    except ValueError:
        pass
    else:
        raise AssertionError('a bad sheet or viewport value was accepted')
print('sheets ok')
