import vro

viewport = vro.doc().objects(type='Viewport').first()
assert viewport is not None
assert abs(viewport['CameraYaw'] + 90) < 1e-6, viewport['CameraYaw']
assert abs(viewport['CameraPitch'] + 35.26) < 1e-6, viewport['CameraPitch']
assert any(a['name'] == 'CameraYaw' and a['unit'] == 'deg' for a in viewport.describe()), viewport.describe()
viewport['CameraYaw'] = 45
assert abs(viewport['CameraYaw'] - 45) < 1e-6, viewport['CameraYaw']
