#!/usr/bin/python3.11
"""DXF fixtures for the drawing reader and the import worker, made with ezdxf.

  make_dxf_fixtures.py oracle <folder>        one drawing per release R12..R2018,
                                              each with <name>.expected.json: what
                                              ezdxf reads back from the written file
  make_dxf_fixtures.py expect <file.dxf>      what ezdxf reads from any drawing, into
                                              <file.dxf>.expected.json beside it
  make_dxf_fixtures.py bench <file> <count>   one drawing of <count> lines, arcs,
                                              polylines and texts (benchmarks)

Run with Debian's interpreter (python3-ezdxf); the expectations come from
reading each file back with ezdxf, not from the values put in.
"""
import json
import math
import os
import sys

import ezdxf
from ezdxf import colors

RELEASES = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]
LABELS = {"AC1009": "Unknown", "AC1015": "2000", "AC1018": "2004", "AC1021": "2007",
          "AC1024": "2010", "AC1027": "2013", "AC1032": "2018"}


def build(release):
    doc = ezdxf.new(release)
    modern = release != "R12"
    unicode_ok = release in ("R2007", "R2010", "R2013", "R2018")
    doc.header["$INSUNITS"] = 4

    layers = doc.layers
    layers.add("Walls", color=1)
    layers.add("Truss", color=80)
    off = layers.add("Hidden", color=5)
    off.off()
    locked = layers.add("Locked", color=7)
    locked.lock()
    layers.add("Bühne Ü€", color=3)
    if unicode_ok:
        layers.add("Сцена 舞台", color=4)
    if modern:
        tc = layers.add("Rigging", color=2)
        tc.rgb = (18, 52, 86)
        layers.add("Heavy", color=6, lineweight=50)
        if release != "R2000":
            glass = layers.add("Glass", color=9)
            glass.transparency = 0.7

    chair = doc.blocks.new("Chair", base_point=(2.5, -1.25))
    chair.add_line((0, 0), (5, 0), dxfattribs={"layer": "Walls"})
    chair.add_circle((2.5, 2.5), 1.5)
    chair.add_attdef("SEAT", (0, 3), dxfattribs={"flags": 0})
    row = doc.blocks.new("Row")
    row.add_blockref("Chair", (0, 0))
    row.add_blockref("Chair", (6, 0), dxfattribs={"rotation": 15})
    row.add_arc((3, 3), 2, 10, 170)
    anon = doc.blocks.new_anonymous_block("U")
    anon.add_point((1, 1))
    anon.add_line((0, 0), (1, 1))
    doc.blocks.new("Empty base", base_point=(0, 5))

    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "Walls"})
    msp.add_line((1.5, -2.25, 3), (1.5, -2.25, 7), dxfattribs={"layer": "Truss", "color": 256})
    msp.add_circle((4, 4), 2.5, dxfattribs={"layer": "Bühne Ü€", "color": 0})
    msp.add_arc((0, 0), 3, 315, 30, dxfattribs={"color": 7})
    msp.add_point((123456.789, -0.000125))
    msp.add_solid([(0, 0), (4, 0), (0, 3)])
    msp.add_solid([(0, 0), (4, 0), (0, 3), (4, 3)], dxfattribs={"color": 30})
    p2 = msp.add_polyline2d([(0, 0), (5, 0), (5, 5)], close=True)
    p2.vertices[0].dxf.bulge = 0.5
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    ins = msp.add_blockref("Chair", (20, 10), dxfattribs={"xscale": 2, "yscale": 2})
    ins.add_attrib("SEAT", "A1", (20, 13))
    msp.add_blockref("Row", (40, 10))
    msp.add_blockref(anon.name, (60, 10))
    msp.add_text("note", dxfattribs={"insert": (1, 1), "height": 0.5})
    if modern:
        msp.add_ellipse((10, 10), major_axis=(3, 0, 4), ratio=0.5, start_param=0.25, end_param=math.pi)
        msp.add_ray((1, 1), (1, 0))
        msp.add_xline((2, 2), (0, 1))
        lw = msp.add_lwpolyline([(0, 0, 0, 0, 0.4142135624), (10, 0), (10, 5), (0, 5)],
                                format="xyseb", dxfattribs={"layer": "Heavy"})
        lw.closed = True
        msp.add_lwpolyline([(1, 1), (2, 2)], dxfattribs={"lineweight": 35, "true_color": colors.rgb2int((250, 128, 0))})
        msp.add_line((5, 5), (6, 6), dxfattribs={"lineweight": 211, "color": 1})
        if release != "R2000":
            line = msp.add_line((7, 7), (8, 8), dxfattribs={"color": 2})
            line.transparency = 0.9
        sheet1 = doc.layouts.get("Layout1")
        sheet1.add_line((0, 0), (100, 0))
        sheet1.add_circle((50, 50), 10)
        sheet2 = doc.layouts.new("Sheet Two")
        sheet2.add_line((0, 0), (0, 100), dxfattribs={"layer": "Walls"})
    return doc


def color_of(e):
    dxf = e.dxf
    out = {"index": dxf.color if dxf.hasattr("color") else 256}
    if e.dxftype() != "LAYER" and dxf.hasattr("true_color"):
        out["rgb"] = list(colors.int2rgb(dxf.true_color))
    if dxf.hasattr("transparency"):
        out["alpha"] = dxf.transparency & 0xFF
    return out


def record_of(e):
    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return {"type": "LINE", "startX": d.start.x, "startY": d.start.y, "endX": d.end.x, "endY": d.end.y}
    if t == "POINT":
        return {"type": "POINT", "x": d.location.x, "y": d.location.y}
    if t in ("RAY", "XLINE"):
        return {"type": t, "x": d.start.x, "y": d.start.y, "dx": d.unit_vector.x, "dy": d.unit_vector.y}
    if t == "CIRCLE":
        return {"type": "CIRCLE", "cx": d.center.x, "cy": d.center.y, "radius": d.radius}
    if t == "ARC":
        return {"type": "ARC", "cx": d.center.x, "cy": d.center.y, "radius": d.radius,
                "startAngleRad": math.radians(d.start_angle), "endAngleRad": math.radians(d.end_angle)}
    if t == "ELLIPSE":
        a = d.major_axis
        return {"type": "ELLIPSE", "cx": d.center.x, "cy": d.center.y, "smAxisX": a.x, "smAxisY": a.y,
                "semiMajor": math.sqrt(a.x * a.x + a.y * a.y + a.z * a.z), "axisRatio": d.ratio,
                "startAngleRad": d.start_param, "endAngleRad": d.end_param}
    if t == "SOLID":
        v = [d.vtx0, d.vtx1, d.vtx2, d.vtx3 if d.hasattr("vtx3") else d.vtx2]
        pts = [v[0], v[1]] + ([v[2]] if (v[2] - v[3]).magnitude_square < 1e-20 else [v[3], v[2]])
        return {"type": "SOLID", "pts": [[p.x, p.y] for p in pts]}
    if t == "LWPOLYLINE":
        pts = list(e.get_points("xyb"))
        return {"type": "LWPOLYLINE", "closed": e.closed, "points": [[p[0], p[1]] for p in pts],
                "bulges": [p[2] for p in pts]}
    if t == "POLYLINE" and e.is_2d_polyline:
        vs = list(e.vertices)
        return {"type": "POLYLINE_2D", "closed": e.is_closed,
                "points": [[v.dxf.location.x, v.dxf.location.y] for v in vs],
                "bulges": [v.dxf.bulge for v in vs]}
    if t == "POLYLINE" and e.is_3d_polyline:
        return {"type": "POLYLINE_3D", "closed": e.is_closed,
                "points": [[v.dxf.location.x, v.dxf.location.y, v.dxf.location.z] for v in e.vertices]}
    return None


DIMENSION_KINDS = ["DIMENSION_LINEAR", "DIMENSION_ALIGNED", "DIMENSION_ANG2LN", "DIMENSION_DIAMETER",
                   "DIMENSION_RADIUS", "DIMENSION_ANG3PT", "DIMENSION_ORDINATE", "DIMENSION_LINEAR"]


def kind_name(e):
    """The name the reading library gives the kind of an entity that is not converted."""
    kind = e.dxftype()
    if kind == "DIMENSION":
        return DIMENSION_KINDS[e.dimtype & 7]
    if kind == "POLYLINE":
        return "POLYLINE_PFACE" if e.is_poly_face_mesh else "POLYLINE_MESH"
    if kind == "INSERT" and (e.dxf.column_count > 1 or e.dxf.row_count > 1):
        return "MINSERT"
    if kind == "MLEADER":
        return "MULTILEADER"
    return kind


def entities_of(space, skipped, in_block=False):
    records = []
    for e in space:
        r = record_of(e)
        if r is None:
            kind = kind_name(e)
            # A block definition draws only its constant attribute definitions.
            if not (in_block and kind == "ATTDEF" and not e.dxf.flags & 2):
                skipped[kind] = skipped.get(kind, 0) + 1
            if e.dxftype() == "INSERT" and not in_block:
                for a in e.attribs:
                    skipped["ATTRIB"] = skipped.get("ATTRIB", 0) + 1
            continue
        r["layer"] = e.dxf.layer
        r["color"] = color_of(e)
        r["lineweight"] = e.dxf.lineweight if e.dxf.hasattr("lineweight") else -1
        records.append(r)
    return records


def expectations(path):
    doc = ezdxf.readfile(path)
    skipped = {}
    exp = {"dwgVersion": LABELS[doc.dxfversion], "insunits": doc.header.get("$INSUNITS", 0), "layers": []}
    for layer in doc.layers:
        entry = {"name": layer.dxf.name, "visible": layer.is_on(), "locked": layer.is_locked(),
                 "index": abs(layer.dxf.color), "lineweight": layer.dxf.lineweight}
        if layer.dxf.hasattr("true_color"):
            entry["rgb"] = list(colors.int2rgb(layer.dxf.true_color))
        if doc.dxfversion > "AC1009" and layer.transparency != 0:
            entry["alpha"] = colors.float2transparency(layer.transparency) & 0xFF
        exp["layers"].append(entry)
    exp["assets"] = []
    for block in doc.blocks:
        name = block.name
        if name.lower().startswith("*model_space") or name.lower().startswith("*paper_space"):
            continue
        base = block.block.dxf.base_point
        exp["assets"].append({"name": name, "baseX": base.x, "baseY": base.y,
                              "entities": entities_of(block, skipped, in_block=True)})
    exp["entities"] = entities_of(doc.modelspace(), skipped)
    exp["layouts"] = []
    for name in doc.layouts.names_in_taborder():
        if name == "Model":
            continue
        records = entities_of(doc.layouts.get(name), skipped)
        exp["layouts"].append({"name": name, "entities": records})
    exp["skipped"] = skipped
    return exp


def oracle(folder):
    os.makedirs(folder, exist_ok=True)
    for release in RELEASES:
        path = os.path.join(folder, "oracle_%s.dxf" % release)
        build(release).saveas(path)
        with open(path + ".expected.json", "w", encoding="utf-8") as f:
            json.dump(expectations(path), f, ensure_ascii=False, indent=1, sort_keys=True)


def bench(path, count):
    doc = ezdxf.new("R2018")
    doc.layers.add("Walls", color=1)
    msp = doc.modelspace()
    for i in range(count):
        x, y = (i % 1000) * 3.0, (i // 1000) * 3.0
        kind = i % 4
        if kind == 0:
            msp.add_line((x, y), (x + 2, y + 1), dxfattribs={"layer": "Walls"})
        elif kind == 1:
            msp.add_arc((x, y), 1.25, 15, 200)
        elif kind == 2:
            msp.add_lwpolyline([(x, y, 0, 0, 0.25), (x + 1, y), (x + 1, y + 1), (x, y + 1)], format="xyseb")
        else:
            msp.add_text("T%d" % i, dxfattribs={"insert": (x, y), "height": 0.25})
    doc.saveas(path)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "oracle":
        oracle(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "expect":
        with open(sys.argv[2] + ".expected.json", "w", encoding="utf-8") as f:
            json.dump(expectations(sys.argv[2]), f, ensure_ascii=False, indent=1, sort_keys=True)
    elif len(sys.argv) == 4 and sys.argv[1] == "bench":
        bench(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
