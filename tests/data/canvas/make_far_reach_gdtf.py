#!/usr/bin/env python3
"""Writes far_reach.gdtf: a fixture type whose nested geometry references
spread its parts 1 km across and 6 km along (a base, two arms referenced
500 m either side of it, each arm referencing a tip 3 km ahead and behind).

    /usr/bin/python3.11 tests/data/canvas/make_far_reach_gdtf.py tests/data/canvas/far_reach.gdtf
"""
import sys
import zipfile


def position(x, y, z=0.0):
    return "{1,0,0,%g}{0,1,0,%g}{0,0,1,%g}{0,0,0,1}" % (x, y, z)


def reference(name, target, x, y):
    return '<GeometryReference Name="%s" Geometry="%s" Position="%s"/>' % (name, target, position(x, y))


def description():
    base = "".join([reference("West", "Arm", -500, 0), reference("East", "Arm", 500, 0)])
    arm = "".join([reference("Ahead", "Tip", 0, 3000), reference("Behind", "Tip", 0, -3000)])
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<GDTF DataVersion="1.2"><FixtureType Name="FarReach" ShortName="FarReach" LongName="Far Reach" '
        'Manufacturer="Test" Description="Nested references spread past a kilometre" '
        'FixtureTypeID="6A0C2F7E-3B1D-4E58-9C2A-1F4B7D9E0A31">'
        '<Models><Model Name="Box" Length="0.4" Width="0.4" Height="0.4" PrimitiveType="Cube"/></Models>'
        '<Geometries>'
        '<Geometry Name="Base" Model="Box">' + base + '</Geometry>'
        '<Geometry Name="Arm" Model="Box">' + arm + '</Geometry>'
        '<Geometry Name="Tip" Model="Box"/>'
        '</Geometries>'
        '<DMXModes><DMXMode Name="Mode 1" Geometry="Base"><DMXChannels/></DMXMode></DMXModes>'
        '</FixtureType></GDTF>\n'
    )


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "far_reach.gdtf"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        info = zipfile.ZipInfo("description.xml", date_time=(2027, 1, 4, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, description())


if __name__ == "__main__":
    main()
