#!/usr/bin/env python3
"""Spreads the boxes of a bare 3D scene written by make_bare3d.py over a
rig's extent instead of its line, and frames them as the 3D view's bench
frames a scene: the camera at 2.4 times the half diagonal.
Usage: bare3d_extent.py <bare.qml> <out.qml> <width m> <depth m>"""
import math
import re
import sys

source, out, width, depth = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
# Qt Quick 3D's units are centimetres.
w, d = width * 100.0, depth * 100.0
radius = max(math.hypot(w, d) / 2.0, 1.0)
qml = open(source).read()
qml, spread = re.subn(r'position: InstanceRange \{ from: Qt\.vector3d\([^)]*\); to: Qt\.vector3d\([^)]*\) \}',
                      f'position: InstanceRange {{ from: Qt.vector3d({-w / 2:.1f}, -40, {-d / 2:.1f}); '
                      f'to: Qt.vector3d({w / 2:.1f}, -40, {d / 2:.1f}) }}', qml)
qml, framed = re.subn(r'PerspectiveCamera \{ z: [0-9.]+; clipNear: 10; clipFar: [0-9.]+ \}',
                      f'PerspectiveCamera {{ z: {2.4 * radius:.1f}; clipNear: 10; clipFar: {10 * radius:.1f} }}', qml)
if spread != 1 or framed != 1:
    sys.exit(f'{source}: not a scene of make_bare3d.py (spread {spread}, camera {framed})')
open(out, 'w').write(qml)
