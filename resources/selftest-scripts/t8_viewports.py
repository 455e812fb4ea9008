import vro

doc = vro.doc()
sheet = doc.add_sheet('T8 Sheet')
solid = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((0, 0), (1000, 1000)), 500)
viewport = vro.ops.paperwork.create_viewport(bounds=[solid], sheet=sheet, view='iso', scale=25, margin=100)
assert viewport.type == 'Viewport', viewport.type
assert viewport['SourceKind'] == '3d' and viewport['CameraRevision'] >= 1, (viewport['SourceKind'],
                                                                             viewport['CameraRevision'])
viewport.frame_size = (180, 120)
assert all(abs(p - q) <= 1 for p, q in zip(viewport.frame_size, (180, 120))), viewport.frame_size
doc.add_layer('T8 Layer')
viewport.set_layer_visibility({'T8 Layer': 'hidden'})
assert viewport['DesignLayerVisibility'], viewport['DesignLayerVisibility']
print('T8 ok')
