"""Writes GDTF test fixtures into the folder given as the only argument:
description files (valid ones as desc_*.xml, for schema validation), small
GLB and 3DS meshes, and .gdtf archives made with Python's zipfile."""
import json
import os
import struct
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def put(name, data):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


BOX_FACES = [(0, 1, 2), (0, 2, 3), (4, 6, 5), (4, 7, 6), (0, 4, 5), (0, 5, 1),
             (1, 5, 6), (1, 6, 2), (2, 6, 7), (2, 7, 3), (3, 7, 4), (3, 4, 0)]


def box_points(ex, ey, ez, cx=0.0, cy=0.0, cz=0.0):
    pts = []
    for z in (-ez / 2, ez / 2):
        for x, y in ((-ex / 2, -ey / 2), (ex / 2, -ey / 2), (ex / 2, ey / 2), (-ex / 2, ey / 2)):
            pts.append((x + cx, y + cy, z + cz))
    return pts


def glb_mesh(pts, faces):
    """One indexed triangle mesh as a GLB; 16-bit indices where they fit."""
    wide = len(pts) > 0xFFFF
    pos = b"".join(struct.pack("<3f", *p) for p in pts)
    idx = b"".join(struct.pack("<3I" if wide else "<3H", *f) for f in faces)
    binary = pos + idx
    binary += b"\0" * (-len(binary) % 4)
    doc = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(pos), "target": 34962},
                        {"buffer": 0, "byteOffset": len(pos), "byteLength": len(idx), "target": 34963}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": len(pts), "type": "VEC3",
             "min": [min(p[i] for p in pts) for i in range(3)], "max": [max(p[i] for p in pts) for i in range(3)]},
            {"bufferView": 1, "componentType": 5125 if wide else 5123, "count": 3 * len(faces), "type": "SCALAR"}],
    }
    js = json.dumps(doc).encode()
    js += b" " * (-len(js) % 4)
    body = struct.pack("<I4s", len(js), b"JSON") + js + struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


def glb_box(ex, ey, ez, cx=0.0, cy=0.0, cz=0.0):
    return glb_mesh(box_points(ex, ey, ez, cx, cy, cz), BOX_FACES)


def chunk(cid, payload):
    return struct.pack("<HI", cid, 6 + len(payload)) + payload


def tds_box(ex, ey, ez):
    pts = box_points(ex, ey, ez)
    verts = struct.pack("<H", len(pts)) + b"".join(struct.pack("<3f", *p) for p in pts)
    faces = struct.pack("<H", len(BOX_FACES)) + b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in BOX_FACES)
    mesh = chunk(0x4100, chunk(0x4110, verts) + chunk(0x4120, faces))
    obj = chunk(0x4000, b"box\0" + mesh)
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + chunk(0x3D3D, obj))


SVG = b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect x="10" y="10" width="80" height="40" stroke-width="5" fill="none" stroke="black"/><line x1="0" y1="0" x2="100" y2="100" stroke-width="0"/></svg>'
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"
       b"\x00\x00\x00\rIDATx\x9cc\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\xa6\xfd\x8f\xa9\x00\x00\x00\x00IEND\xaeB`\x82")

IDENT = "{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}"


def pos(x=0.0, y=0.0, z=0.0):
    return "{1,0,0,%g}{0,1,0,%g}{0,0,1,%g}{0,0,0,1}" % (x, y, z)


def channel(offset, geometry, attribute=None, frm=None, to=None):
    fn = ""
    if attribute:
        fn = ('<LogicalChannel Attribute="%s"><ChannelFunction Name="%s" Attribute="%s" DMXFrom="0/1" Default="0/1"'
              ' PhysicalFrom="%s" PhysicalTo="%s"/></LogicalChannel>') % (attribute, attribute, attribute, frm, to)
    else:
        fn = '<LogicalChannel Attribute="Dimmer"><ChannelFunction Name="Dim" Attribute="Dimmer" DMXFrom="0/1" Default="0/1"/></LogicalChannel>'
    return '<DMXChannel DMXBreak="1" Offset="%s" Highlight="None" Geometry="%s">%s</DMXChannel>' % (offset, geometry, fn)


def mode(name, geometry, channels):
    return ('<DMXMode Name="%s" Geometry="%s"><DMXChannels>%s</DMXChannels><Relations/><FTMacros/></DMXMode>'
            % (name, geometry, "".join(channels)))


def description(name="Spot", long_name="Spot Long", manufacturer="Maker", type_id="00000000-0000-0000-0000-000000000001",
                models="", geometries="", modes="", weight="12.5", revision="first", thumbnail="thumbnail"):
    attrs = ('<Attribute Name="Pan" Pretty="P" Feature="Position.PanTilt" PhysicalUnit="Angle"/>'
             '<Attribute Name="Tilt" Pretty="T" Feature="Position.PanTilt" PhysicalUnit="Angle"/>'
             '<Attribute Name="Dimmer" Pretty="D" Feature="Position.PanTilt"/>')
    thumb = ' Thumbnail="%s"' % thumbnail if thumbnail is not None else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<GDTF DataVersion="1.2">'
            '<FixtureType Name="%s" ShortName="S" LongName="%s" Manufacturer="%s" Description="d" FixtureTypeID="%s"%s RefFT="">'
            '<AttributeDefinitions><FeatureGroups><FeatureGroup Name="Position" Pretty="Position"><Feature Name="PanTilt"/>'
            '</FeatureGroup></FeatureGroups><Attributes>%s</Attributes></AttributeDefinitions>'
            '<PhysicalDescriptions><Properties><Weight Value="%s"/></Properties></PhysicalDescriptions>'
            '<Models>%s</Models><Geometries>%s</Geometries><DMXModes>%s</DMXModes>'
            '<Revisions><Revision Text="%s" Date="2024-01-01T00:00:00"/></Revisions><FTPresets/><Protocols/>'
            '</FixtureType></GDTF>\n') % (name, long_name, manufacturer, type_id, thumb, attrs, weight, models,
                                          geometries, modes, revision)


def gdtf(name, desc, files, desc_name="description.xml"):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(desc_name, desc)
        for n, d in files.items():
            z.writestr(n, d)


base_glb = glb_box(0.2, 0.1, 0.3)
put("box.glb", base_glb)
put("box_mm.glb", glb_box(300, 100, 200))
put("box_cm.glb", glb_box(10, 4, 6))
put("box_m.glb", glb_box(2, 1, 1.5))
put("box.3ds", tds_box(0.2, 0.1, 0.3))
# A mesh that already carries its part's offset: centre (0.5, 0.05, -0.25).
put("box_offset.glb", glb_box(0.2, 0.1, 0.3, 0.5, 0.05, -0.25))

# A moving head: base, yoke, head with a beam; two modes; pan and tilt.
head_models = ('<Model Name="Base" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="base"/>'
               '<Model Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="base"/>'
               '<Model Name="Head" Length="0.1" Width="0.1" Height="0.2" PrimitiveType="Cylinder"/>')
head_geo = ('<Geometry Name="Base" Model="Base" Position="%s"><Axis Name="Yoke" Model="Yoke" Position="%s">'
            '<Axis Name="Head" Model="Head" Position="%s"><Beam Name="Beam" LuminousFlux="10000" BeamAngle="30" '
            'PowerConsumption="500" ColorTemperature="6500" Position="%s"/></Axis></Axis></Geometry>'
            % (IDENT, pos(z=-0.25), pos(z=-0.1), IDENT))
head_modes = (mode("Basic", "Base", [channel("1", "Yoke", "Pan", -270, 270), channel("2", "Head", "Tilt", -135, 135),
                                     channel("3", "Beam")]) +
              mode("Extended", "Base", [channel("1", "Yoke", "Pan", -270, 270), channel("2,3", "Head", "Tilt", -135, 135),
                                        channel("4,5", "Beam")]))
desc_head = description(models=head_models, geometries=head_geo, modes=head_modes)
put("desc_head.xml", desc_head.encode())
gdtf("head.gdtf", desc_head, {"thumbnail.svg": SVG, "thumbnail.png": PNG, "models/gltf/base.glb": base_glb})
# The same fixture type in a second revision.
desc_head2 = description(models=head_models, geometries=head_geo, modes=head_modes, revision="second")
gdtf("head_rev2.gdtf", desc_head2, {"thumbnail.svg": SVG, "models/gltf/base.glb": glb_box(0.2, 0.1, 0.31)})
gdtf("head_3ds.gdtf", desc_head, {"thumbnail.svg": SVG, "models/3ds/base.3ds": tds_box(0.2, 0.1, 0.3)})
# Several 3DS models of their own sizes, one used twice, one glTF among them
# and one whose chunks stop short of what they declare.
many_models = "".join('<Model Name="M%d" Length="0.2" Width="0.2" Height="0.2" PrimitiveType="Undefined" File="m%d"/>'
                      % (i, i) for i in range(6))
many_geo = ('<Geometry Name="Body" Model="M0" Position="%s">' % IDENT
            + "".join('<Geometry Name="G%d" Model="M%d" Position="%s"/>' % (i, i, pos(x=0.3 * i)) for i in range(1, 6))
            + '<Geometry Name="Twin" Model="M0" Position="%s"/></Geometry>' % pos(y=0.5))
desc_many = description(name="Many", long_name="Many", type_id="00000000-0000-0000-0000-000000000004",
                        models=many_models, geometries=many_geo, modes=mode("M", "Body", [channel("1", "Body")]))
many_files = {"models/3ds/m%d.3ds" % i: tds_box(0.1 + 0.05 * i, 0.1, 0.2 - 0.02 * i) for i in range(4)}
many_files["models/3ds/m4.3ds"] = chunk(0x4D4D, chunk(0x3D3D, b""))[:-2] + struct.pack("<I", 9000)
many_files["models/gltf/m5.glb"] = glb_box(0.05, 0.05, 0.05)
gdtf("many_3ds.gdtf", desc_many, many_files)

# No meshes at all, only a primitive; with an SVG symbol.
prim_models = '<Model Name="Box" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined"/>'
prim_geo = '<Geometry Name="Body" Model="Box" Position="%s"/>' % pos(x=0.5, y=0.25, z=1.0)
desc_prim = description(name="Prim", long_name="", manufacturer="  Acme/Lights  ", type_id=" ",
                        models=prim_models, geometries=prim_geo, modes="", thumbnail=None)
put("desc_prim.xml", desc_prim.encode())
gdtf("prim.gdtf", desc_prim, {"symbols/sym.SVG": SVG})

# References: a top-level "Cell" used twice, and a cycle through "Loop".
ref_models = ('<Model Name="Cell" Length="0.1" Width="0.1" Height="0.1" PrimitiveType="Sphere"/>'
              '<Model Name="Frame" Length="1" Width="0.1" Height="0.1" PrimitiveType="Undefined"/>')
ref_geo = ('<Geometry Name="Frame" Model="Frame" Position="%s">'
           '<GeometryReference Name="C1" Geometry="Cell" Position="%s"/>'
           '<GeometryReference Name="C2" Geometry="Cell" Position="%s"/></Geometry>'
           '<Geometry Name="Cell" Model="Cell" Position="%s"><Axis Name="Tilter" Position="%s"/></Geometry>'
           '<Geometry Name="Loop" Model="Cell" Position="%s"><GeometryReference Name="Back" Geometry="Loop" Position="%s"/></Geometry>'
           % (IDENT, pos(x=-0.3), pos(x=0.3), pos(z=5), IDENT, IDENT, pos(z=0.2)))
desc_refs = description(name="Bar", long_name="Bar", models=ref_models, geometries=ref_geo,
                        modes=mode("M", "Frame", [channel("1", "Frame")]))
put("desc_refs.xml", desc_refs.encode())
gdtf("refs.gdtf", desc_refs, {"models/gltf/base.glb": base_glb})

# Fan-out: 100 references to a cell of 600 parts make more objects than
# one fixture build makes, so the build is cut short.
fan_models = '<Model Name="Cell" Length="0.1" Width="0.1" Height="0.1" PrimitiveType="Cube"/>'
fan_geo = ('<Geometry Name="Frame" Model="Cell" Position="%s">' % IDENT
           + "".join('<GeometryReference Name="R%d" Geometry="Cell" Position="%s"/>' % (i, pos(x=i)) for i in range(100))
           + '</Geometry><Geometry Name="Cell" Model="Cell" Position="%s">' % IDENT
           + "".join('<Geometry Name="P%d" Model="Cell" Position="%s"/>' % (i, pos(y=i)) for i in range(600))
           + '</Geometry>')
desc_fan = description(name="Fan", long_name="Fan", type_id="00000000-0000-0000-0000-000000000003",
                       models=fan_models, geometries=fan_geo, modes=mode("M", "Frame", [channel("1", "Frame")]))
gdtf("fanout.gdtf", desc_fan, {})

# Two modes with different root geometries.
mode_models = '<Model Name="Box" Length="0.1" Width="0.1" Height="0.1" PrimitiveType="Undefined"/>'
mode_geo = ('<Geometry Name="RootA" Model="Box" Position="%s"/><Geometry Name="RootB" Model="Box" Position="%s"/>'
            '<Geometry Name="Shared" Model="Box" Position="%s"/>' % (pos(x=1), pos(x=2), pos(x=3)))
desc_modes = description(name="Multi", long_name="Multi", models=mode_models, geometries=mode_geo,
                         modes=mode("A", "RootA", [channel("1", "RootA")]) + mode("B", "RootB", [channel("None", "RootB")]))
put("desc_modes.xml", desc_modes.encode())

# A bar of 16 RGB cells: the cell's three channels are given once and
# repeated through a geometry reference per cell, each with its offset.
# "RGB" patches 48 channels from one address; "RGB + Master" adds a master
# dimmer on a second DMX break.
def break_channel(offset, geometry, dmx_break):
    return ('<DMXChannel DMXBreak="%s" Offset="%s" Highlight="None" Geometry="%s"><LogicalChannel Attribute="Dimmer">'
            '<ChannelFunction Name="Dim" Attribute="Dimmer" DMXFrom="0/1" Default="0/1"/></LogicalChannel>'
            '</DMXChannel>') % (dmx_break, offset, geometry)


pixel_models = ('<Model Name="Bar" Length="1" Width="0.05" Height="0.05" PrimitiveType="Cube"/>'
                '<Model Name="Cell" Length="0.06" Width="0.05" Height="0.05" PrimitiveType="Cube"/>')
pixel_geo = ('<Geometry Name="Bar" Model="Bar" Position="%s">' % IDENT
             + "".join('<GeometryReference Name="Cell %d" Geometry="Cell" Position="%s">'
                       '<Break DMXOffset="%d" DMXBreak="1"/></GeometryReference>'
                       % (i + 1, pos(x=-0.45 + 0.06 * i), 3 * i + 1) for i in range(16))
             + '</Geometry><Geometry Name="Cell" Model="Cell" Position="%s"/>' % IDENT)
pixel_cell = [channel("1", "Cell"), channel("2", "Cell"), channel("3", "Cell")]
desc_pixel = description(name="Pixel Bar 16", long_name="Pixel Bar 16", type_id="00000000-0000-0000-0000-000000000016",
                         models=pixel_models, geometries=pixel_geo,
                         modes=mode("RGB", "Bar", pixel_cell)
                         + mode("RGB + Master", "Bar", pixel_cell + [break_channel("1", "Bar", 2)]))
put("desc_pixel.xml", desc_pixel.encode())
gdtf("pixelbar.gdtf", desc_pixel, {})

# Archive oddities.
gdtf("wrongcase.gdtf", desc_head, {}, desc_name="Description.xml")
gdtf("infolder.gdtf", desc_head, {}, desc_name="sub/description.xml")
with zipfile.ZipFile(os.path.join(out, "minimal.gdtf"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("description.xml", '<?xml version="1.0"?><GDTF><FixtureType Name="Mini" Thumbnail="thumbnail"/></GDTF>')
    z.writestr("thumbnail.svg", SVG)

# Library import: a blank fixture type id, and a second type carrying the
# very same mesh bytes as the moving head.
desc_blank = description(name="Blank", long_name="Blank", manufacturer="  Acme/Lights  ", type_id=" ",
                         models=head_models, geometries=head_geo, modes=head_modes)
gdtf("blankid.gdtf", desc_blank, {"models/gltf/base.glb": base_glb})
desc_other = description(name="Other", long_name="Other", type_id="00000000-0000-0000-0000-000000000002",
                         models=head_models, geometries=head_geo, modes=head_modes)
gdtf("head_other.gdtf", desc_other, {"models/gltf/base.glb": base_glb})


def glb_grid(n, size=0.2):
    """A flat square of n x n quads facing both ways, 4 n^2 triangles: a large
    model in a small file."""
    step = size / n
    pts = [(-size / 2 + i * step, 0.0, -size / 2 + j * step) for j in range(n + 1) for i in range(n + 1)]
    faces = []
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces += [(a, a + n + 1, a + 1), (a + 1, a + n + 1, a + n + 2),
                      (a, a + 1, a + n + 1), (a + 1, a + n + 2, a + n + 1)]
    return glb_mesh(pts, faces)


def shared_model_fixture(name, type_id, model, references, parts, spread=0.0):
    """One model placed many times over: by references to a geometry that
    holds it, and by plain geometries of their own, `spread` metres apart."""
    models = '<Model Name="Shared" Length="0.2" Width="0.2" Height="0.1" File="shared"/>'
    geo = ('<Geometry Name="Frame" Model="Shared" Position="%s">' % IDENT
           + "".join('<GeometryReference Name="R%d" Geometry="Cell" Position="%s"/>' % (i, pos(x=i * spread))
                     for i in range(references))
           + "".join('<Geometry Name="P%d" Model="Shared" Position="%s"/>' % (i, pos(x=i * spread))
                     for i in range(parts))
           + '</Geometry><Geometry Name="Cell" Model="Shared" Position="%s"/>' % IDENT)
    desc = description(name=name, long_name=name, type_id=type_id, models=models, geometries=geo,
                       modes=mode("M", "Frame", [channel("1", "Frame")]))
    gdtf(name.lower() + ".gdtf", desc, {"models/gltf/shared.glb": model})


# Many placements of one model: more ink than one library card draws.
shared_model_fixture("SharedRefs", "00000000-0000-0000-0000-000000000004", glb_grid(35), 120, 0, 0.3)
shared_model_fixture("SharedParts", "00000000-0000-0000-0000-000000000005", glb_grid(35), 0, 120, 0.3)
