#!/usr/bin/python3.11
"""DXF fixtures for the drawing reader and the import worker, made with ezdxf.

  make_dxf_fixtures.py oracle <folder>        one drawing per release R12..R2018,
                                              each with <name>.expected.json: what
                                              ezdxf reads back from the written file
  make_dxf_fixtures.py expect <file.dxf>      what ezdxf reads from any drawing, into
                                              <file.dxf>.expected.json beside it
  make_dxf_fixtures.py bench <file> <count>   one drawing of <count> lines, arcs,
                                              polylines and texts (benchmarks)
  make_dxf_fixtures.py bench-annotations <file> <count>
                                              one drawing of <count> multi-line
                                              texts, hatches with arc edges,
                                              splines and inserts (benchmarks)

Run with Debian's interpreter (python3-ezdxf); the expectations come from
reading each file back with ezdxf, not from the values put in.
"""
import html
import json
import math
import os
import sys

import ezdxf
import ezdxf.render.mleader
from ezdxf import colors
from ezdxf.entities.boundary_paths import PolylinePath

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
        add_annotations(doc, msp, sheet2, release)
    return doc


def add_annotations(doc, msp, sheet, release):
    """Texts, splines, block references, dimensions, hatches, leaders,
    viewports and placed images."""
    doc.styles.new("Fixed", dxfattribs={"font": "romans.shx", "height": 3.5})
    ds = doc.dimstyles.new("Scaled")
    ds.dxf.dimtxt = 2.5
    ds.dxf.dimscale = 10
    ds.dxf.dimasz = 1.5
    ds.dxf.dimlfac = 0.5
    ds.dxf.dimdec = 3
    ds.dxf.dimclrt = 1
    doc.blocks.get("Chair").add_attdef("MAKER", (1, 1), text="Acme & Co", dxfattribs={"flags": 2})
    msp.add_text("fixed <height> & style", dxfattribs={"insert": (3, 4), "height": 0, "style": "Fixed",
                                                      "rotation": 30})
    centred = msp.add_text("centred", dxfattribs={"height": 1.25, "halign": 1, "valign": 2})
    centred.dxf.insert = (10, 10)
    centred.dxf.align_point = (12, 11)
    msp.add_mtext("first\\Psecond {\\W0.8;narrow} and {\\H2x;big}",
                  dxfattribs={"insert": (5, 6), "char_height": 2, "width": 40, "attachment_point": 5,
                              "text_direction": (0, 1, 0)})
    msp.add_mtext("x" * 600 + " long", dxfattribs={"insert": (0, -5), "char_height": 1})
    msp.add_spline(fit_points=[(0, 0), (5, 3), (10, 0), (15, 4)])
    msp.add_open_spline([(0, 0), (2, 5), (6, 5), (8, 0), (12, -3)], degree=3)
    msp.add_rational_spline([(0, 0), (4, 8), (8, 0)], weights=[1, 2, 1], degree=2)
    msp.add_blockref("Chair", (30, 30), dxfattribs={"xscale": -1, "yscale": 30, "zscale": 2, "rotation": 90})
    grid = msp.add_blockref("Row", (50, 50), dxfattribs={"column_count": 4, "row_count": 3,
                                                          "column_spacing": 5, "row_spacing": 5})
    del grid
    dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0), angle=0, dimstyle="Scaled")
    dim.render()
    adim = msp.add_aligned_dim(p1=(0, 0), p2=(6, 8), distance=2, dimstyle="Scaled")
    adim.render()
    rdim = msp.add_radius_dim(center=(20, 20), radius=5, angle=45, dimstyle="Scaled")
    rdim.render()
    hatch = msp.add_hatch(color=3)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    edges = hatch.paths.add_edge_path()
    edges.add_line((20, 0), (30, 0))
    edges.add_line((30, 0), (30, 10))
    edges.add_line((30, 10), (20, 10))
    edges.add_line((20, 10), (20, 0))
    arcs = msp.add_hatch()
    arcs.set_pattern_fill("ANSI31", scale=0.5)
    arc_path = arcs.paths.add_edge_path()
    arc_path.add_arc((0, 0), 5, 0, 360)
    msp.add_leader([(0, 0), (5, 5), (10, 5)])
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Note", char_height=2.5)
    ml.add_leader_line(ezdxf.render.mleader.ConnectionSide.left, [(40, 40), (45, 45)])
    ml.build(insert=ezdxf.math.Vec2(50, 45))
    msp.add_wipeout([(10, 20), (110, 20), (110, 70), (10, 70)])
    image_def = doc.add_image_def(filename="pictures/stage.png", size_in_pixel=(640, 480))
    msp.add_image(image_def, insert=(100, 100), size_in_units=(64, 48), rotation=0)
    pdf_def = doc.add_underlay_def(filename="missing plan.pdf", fmt="pdf", name="3")
    msp.add_underlay(pdf_def, insert=(0, 0), scale=(2, 2, 1))
    sheet.add_viewport(center=(100, 100), size=(120, 80), view_center_point=(10, 20), view_height=50,
                      dxfattribs={"layer": "Walls"})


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
    if t == "TEXT":
        r = {"type": "TEXT", "x": d.insert.x, "y": d.insert.y, "rotationRad": math.radians(d.rotation)}
        plain = d.text
        if plain.isascii() and "%%" not in plain:
            r["html"] = "<p>" + html.escape(plain, quote=False) + "</p>"
        style = e.doc.styles.get(d.style) if e.doc and e.doc.styles.has_entry(d.style) else None
        if d.height != 0:
            r["height"] = d.height
        elif style is not None:
            r["height"] = style.dxf.height
        if d.get("halign", 0) or d.get("valign", 0):
            r.update({"halign": d.get("halign", 0), "valign": d.get("valign", 0),
                      "ax": d.align_point.x, "ay": d.align_point.y})
        return r
    if t in ("ATTRIB", "ATTDEF"):
        r = {"type": "DYNTEXT", "kind": t.lower(), "x": d.insert.x, "y": d.insert.y, "tag": d.tag,
             "flags": d.flags}
        if t == "ATTDEF":
            r["defaultValue"] = d.text
        return r
    if t == "MTEXT":
        direction = d.text_direction if d.hasattr("text_direction") else None
        angle = math.atan2(direction.y, direction.x) if direction else math.radians(d.get("rotation", 0))
        return {"type": "MTEXT", "x": d.insert.x, "y": d.insert.y, "rawMtext": e.text, "width": d.get("width", 0),
                "height": d.char_height, "attachment": d.attachment_point, "rotationRad": angle}
    if t == "SPLINE":
        if e.fit_point_count():
            return {"type": "SPLINE", "closed": e.closed, "fit_pts": [[p[0], p[1]] for p in e.fit_points]}
        tool = e.construction_tool()
        knots = list(e.knots)
        p = e.dxf.degree
        u0, u1 = knots[p], knots[len(knots) - 1 - p]
        count = max(20, 4 * e.control_point_count())
        params = [u0 + (i / (count - 1)) * (u1 - u0) for i in range(count)]
        return {"type": "SPLINE", "closed": e.closed, "fit_pts": [[v.x, v.y] for v in tool.points(params)]}
    if t == "INSERT":
        name = d.name
        if name.lower().startswith("*model_space") or name.lower().startswith("*paper_space"):
            return None
        return {"type": "INSERT", "blockName": name, "x": d.insert.x, "y": d.insert.y,
                "rotationRad": math.radians(d.rotation), "scaleX": d.xscale, "scaleY": d.yscale,
                "scaleZ": d.zscale}
    if t == "DIMENSION" and e.dimtype & 7 in (0, 1, 4):
        kind = {0: "DIMENSION_LINEAR", 1: "DIMENSION_ALIGNED", 4: "DIMENSION_RADIUS"}[e.dimtype & 7]
        r = {"type": kind, "defX": d.defpoint.x, "defY": d.defpoint.y, "userText": d.get("text", ""),
             "textMidX": d.text_midpoint.x, "textMidY": d.text_midpoint.y}
        if d.hasattr("actual_measurement"):
            r["measurement"] = d.actual_measurement
        if kind == "DIMENSION_RADIUS":
            r.update({"arcX": d.defpoint4.x, "arcY": d.defpoint4.y, "leaderLen": d.get("leader_length", 0)})
        else:
            r.update({"x1": d.defpoint2.x, "y1": d.defpoint2.y, "x2": d.defpoint3.x, "y2": d.defpoint3.y})
            if kind == "DIMENSION_LINEAR":
                r["dimRotationRad"] = math.radians(d.get("angle", 0))
        style = e.doc.dimstyles.get(d.dimstyle) if e.doc else None
        if style is not None and e.doc.dxfversion > "AC1009":
            scale = style.dxf.get("dimscale", 1) or 1
            if style.dxf.get("dimtxt", 0) > 0:
                r["textHeight"] = style.dxf.dimtxt * (scale if scale > 0 else 1)
            if style.dxf.get("dimasz", 0) > 0:
                r["arrowSize"] = style.dxf.dimasz * (scale if scale > 0 else 1)
            r["dimDec"] = style.dxf.get("dimdec", 4)
            lfac = style.dxf.get("dimlfac", 1)
            if lfac not in (0, 1):
                r["dimLFac"] = lfac
        return r
    if t == "HATCH":
        loops = []
        for path in e.paths:
            if isinstance(path, PolylinePath):
                if any(v[2] for v in path.vertices):
                    return {"type": "HATCH"}
                loops.append([c for v in path.vertices for c in (v[0], v[1])])
            elif all(edge.EDGE_TYPE == "LineEdge" for edge in path.edges):
                pts = []
                for k, edge in enumerate(path.edges):
                    pts += [edge.start_point[0], edge.start_point[1]]
                    if k == len(path.edges) - 1:
                        pts += [edge.end_point[0], edge.end_point[1]]
                loops.append(pts)
            else:
                return {"type": "HATCH", "solid": bool(d.solid_fill)}
        return {"type": "HATCH", "solid": bool(d.solid_fill), "loops": loops}
    if t == "LEADER":
        return {"type": "LEADER", "points": [[v[0], v[1]] for v in e.vertices],
                "arrowOn": bool(d.get("has_arrowhead", 1))}
    if t == "MULTILEADER":
        ctx = e.context
        lines = []
        for root in ctx.leaders:
            for line in root.lines:
                if len(line.vertices) >= 2:
                    lines.append([c for v in line.vertices for c in (v.x, v.y)])
            if root.has_dogleg_vector and root.dogleg_length != 0:
                p, v, n = root.last_leader_point, root.dogleg_vector, root.dogleg_length
                lines.append([p.x, p.y, p.x + v.x * n, p.y + v.y * n])
        r = {"type": "MULTILEADER", "lines": lines,
             "arrowSize": ctx.arrow_head_size if ctx.arrow_head_size > 0 else d.arrow_head_size}
        if ctx.mtext is not None and ctx.mtext.default_content:
            r["text"] = {"x": ctx.mtext.insert.x, "y": ctx.mtext.insert.y, "height": ctx.char_height,
                         "rotationRad": ctx.mtext.rotation}
        return r
    if t == "VIEWPORT":
        if d.get("id", 2) == 1:
            return None
        if e.doc.dxfversion == "AC1009":
            # Release 12 keeps the view in extended data; no release 12
            # fixture draws a viewport, so only the frame is recorded.
            return {"type": "VIEWPORT", "cx": d.center.x, "cy": d.center.y, "width": d.width, "height": d.height}
        return {"type": "VIEWPORT", "cx": d.center.x, "cy": d.center.y, "width": d.width, "height": d.height,
                "viewCtrX": d.view_center_point.x, "viewCtrY": d.view_center_point.y, "viewSize": d.view_height,
                "status": d.get("flags", 0), "frozenLayers": []}
    if t == "IMAGE":
        return {"type": "IMAGE", "path": e.image_def.dxf.filename, "px0": d.insert.x, "py0": d.insert.y,
                "ux": d.u_pixel.x, "uy": d.u_pixel.y, "vx": d.v_pixel.x, "vy": d.v_pixel.y,
                "sw": d.image_size.x, "sh": d.image_size.y}
    if t == "WIPEOUT":
        return {"type": "WIPEOUT", "verts": [[v.x, v.y] for v in e.boundary_path_wcs()]}
    if t == "PDFUNDERLAY":
        return None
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


warnings = []


def entities_of(space, skipped, in_block=False):
    records = []
    for e in space:
        r = record_of(e)
        if r is not None and r["type"] == "INSERT" and e.dxf.get("column_count", 1) * e.dxf.get("row_count", 1) > 1:
            warnings.append('MINSERT "%s" treated as single INSERT (grid not supported)' % e.dxf.name)
        if e.dxftype() == "PDFUNDERLAY":
            warnings.append("Skipped 1 PDFUNDERLAY: referenced PDF not found (%s)" % e.get_underlay_def().dxf.filename)
            continue
        if e.dxftype() == "VIEWPORT" and r is None:
            continue
        if r is not None and e.dxftype() == "ATTDEF" and not e.dxf.flags & 2:
            continue
        if r is None:
            kind = kind_name(e)
            # A block definition draws only its constant attribute definitions.
            if not (in_block and kind == "ATTDEF" and not e.dxf.flags & 2):
                skipped[kind] = skipped.get(kind, 0) + 1
            continue
        r["layer"] = e.dxf.layer
        r["color"] = color_of(e)
        r["lineweight"] = e.dxf.lineweight if e.dxf.hasattr("lineweight") else -1
        records.append(r)
        # An insert's attributes follow its record.
        if e.dxftype() == "INSERT" and not in_block:
            records += entities_of(e.attribs, skipped)
    return records


def expectations(path):
    doc = ezdxf.readfile(path)
    skipped = {}
    exp = {"dwgVersion": LABELS[doc.dxfversion], "insunits": doc.header.get("$INSUNITS", 0), "layers": []}
    for layer in doc.layers:
        entry = {"name": layer.dxf.name, "visible": layer.is_on() and not layer.is_frozen(), "locked": layer.is_locked(),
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
        layout = doc.layouts.get(name)
        records = entities_of(layout, skipped)
        # Without layout objects (release 12) a sheet is named by its block.
        if doc.dxfversion == "AC1009":
            name = layout.block_record.dxf.name
        exp["layouts"].append({"name": name, "entities": records})
    exp["skipped"] = skipped
    exp["warnings"] = list(warnings)
    warnings.clear()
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


def bench_annotations(path, count):
    doc = ezdxf.new("R2018")
    seat = doc.blocks.new("Seat")
    seat.add_circle((0, 0), 0.5)
    msp = doc.modelspace()
    for i in range(count):
        x, y = (i % 1000) * 3.0, (i // 1000) * 3.0
        kind = i % 4
        if kind == 0:
            msp.add_mtext("{\\fArial|b1;Row %d}\\P\\W0.8;seat {\\H2x;%d}\\S1/2;" % (i, i),
                          dxfattribs={"insert": (x, y), "char_height": 0.25, "width": 2})
        elif kind == 1:
            hatch = msp.add_hatch(color=3)
            edges = hatch.paths.add_edge_path()
            edges.add_line((x, y), (x + 2, y))
            edges.add_arc((x + 1, y), 1, 0, 180)
            edges.add_line((x, y), (x, y))
        elif kind == 2:
            msp.add_open_spline([(x, y), (x + 0.5, y + 1), (x + 1, y), (x + 1.5, y + 1), (x + 2, y), (x + 2.5, y + 1)])
        else:
            msp.add_blockref("Seat", (x, y), dxfattribs={"rotation": i % 360})
    doc.saveas(path)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "oracle":
        oracle(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "expect":
        with open(sys.argv[2] + ".expected.json", "w", encoding="utf-8") as f:
            json.dump(expectations(sys.argv[2]), f, ensure_ascii=False, indent=1, sort_keys=True)
    elif len(sys.argv) == 4 and sys.argv[1] == "bench":
        bench(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "bench-annotations":
        bench_annotations(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
