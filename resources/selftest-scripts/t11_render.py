import vro

vro.app.wait_idle()
doc = vro.doc()
sheet = doc.add_sheet('T11 Sheet')
solid = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((0, 0), (500, 500)), 200)
viewport = vro.ops.paperwork.create_viewport(bounds=[solid], sheet=sheet, view='iso', scale=25)
for target in (viewport, sheet):
    try:
        target.render()
    except (RuntimeError, ValueError):
        pass
    else:
        raise AssertionError('%s rendered without a host' % target.type)
print('T11 ok')
