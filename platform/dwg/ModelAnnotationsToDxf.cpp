/*
 * Turns dimensions, hatches, images, wipeouts and multileaders held as model values into DXF group
 * codes. annotationKind decides whether an entity can be written and under which name;
 * writeAnnotationGroups takes that name and hands the entity to one writer. The writers share a
 * DxfGroupWriter, and the order of their calls matters, because DXF reuses a code for different
 * things depending on what came before it. Where a list goes out with a count, the count comes
 * first and has to match the items that follow.
 */
#include "platform/dwg/ModelAnnotationsToDxf.h"

#include <utility>
#include <vector>

namespace VRO::DwgModel {
namespace {

// The model names a dimension's sort by its subclass; linear and aligned
// share one, told apart by the low bits of the stored flag.
int dimensionSort(const Value &e)
{
    static const std::pair<std::string_view, int> sorts[] = {
        {"AcDb2LineAngularDimension", 2}, {"AcDbDiametricDimension", 3},  {"AcDbRadialDimension", 4},
        {"AcDb3PointAngularDimension", 5}, {"AcDbOrdinateDimension", 6},
    };
    const std::string &marker = e["subclassMarker"].string();
    // This marker alone does not settle the number, so it is handled ahead of the table. A
    // dimensionType of 33 gives 33 & 7 = 1 and sort 1; 32 gives 0, as does every low value other
    // than 1.
    if (marker == "AcDbAlignedDimension")
        return (e["dimensionType"].integer() & 7) == 1 ? 1 : 0;
    for (const auto &[name, sort] : sorts)
        if (marker == name)
            return sort;
    // An unlisted marker yields -1, which annotationKind turns into an empty kind so that the
    // entity is never dispatched.
    return -1;
}

// Needs a sort of 0 or more. With -1 the OR below would set every bit of group 70, so callers
// check annotationKind first.
void dimension(DxfGroupWriter &w, const Value &e)
{
    const int sort = dimensionSort(e);
    w.text(2, e["name"]);
    w.point(10, e["definitionPoint"]);
    w.point(11, e["textPoint"]);
    // The low three bits are rebuilt from the sort and bits 3 to 7 are kept from the stored flag.
    // A radial dimension stored as 163 becomes 160 | 4 = 164.
    w.integer(70, (e["dimensionType"].integer() & 0xF8) | sort);
    // Without group 1 a DXF reader shows the measured value, so an empty override is left out.
    if (!e["text"].string().empty())
        w.text(1, e["text"]);
    w.real(42, e["measurement"].number());
    w.text(3, e["styleName"]);
    switch (sort) {
    case 0:
    case 1:
        w.point(13, e["subDefinitionPoint1"]);
        w.point(14, e["subDefinitionPoint2"]);
        // The rotation of a linear dimension comes from the helper: the
        // library's model leaves it out.
        if (sort == 0)
            w.real(50, e["dimRotation"].number() * kDegreesPerRadian);
        break;
    case 3:
    case 4:
        w.point(15, e["centerPoint"]);
        w.real(40, e["leaderLength"].number());
        break;
    case 2:
        // The model's two-line angle holds the first line's start, the
        // second line's start and the arc's point; the first line's end
        // (group 14) is not in it.
        w.point(13, e["subDefinitionPoint1"]);
        w.point(15, e["subDefinitionPoint2"]);
        w.point(16, e["centerPoint"]);
        break;
    case 5:
        w.point(13, e["subDefinitionPoint1"]);
        w.point(14, e["subDefinitionPoint2"]);
        w.point(15, e["centerPoint"]);
        break;
    default:
        w.point(13, e["subDefinitionPoint1"]);
        w.point(14, e["subDefinitionPoint2"]);
        break;
    }
}

void point2(DxfGroupWriter &w, int code, const Value &p) { w.point(code, p, false); }

// Decides both which edges are counted and which are written, so hatch must use it in both places.
// A type added here needs its own case in hatchEdge, or it would be written as a spline.
bool knownEdge(const Value &edge)
{
    const long long type = edge["type"].integer();
    return edge.isObject() && type >= 1 && type <= 4;
}

void hatchEdge(DxfGroupWriter &w, const Value &edge)
{
    const long long type = edge["type"].integer();
    w.integer(72, type);
    switch (type) {
    case 1:
        point2(w, 10, edge["start"]);
        point2(w, 11, edge["end"]);
        break;
    case 2:
    case 3:
        // Circular and elliptic arcs share this layout. Only the ellipse has group 11, the end of
        // its major axis, and its group 40 carries the minor axis instead of a radius.
        point2(w, 10, edge["center"]);
        if (type == 3)
            point2(w, 11, edge["end"]);
        w.real(40, type == 2 ? edge["radius"].number() : edge["lengthOfMinorAxis"].number());
        w.real(50, edge["startAngle"].number() * kDegreesPerRadian);
        w.real(51, edge["endAngle"].number() * kDegreesPerRadian);
        w.integer(73, edge["isCCW"].boolean() ? 1 : 0);
        break;
    // Only type 4, the spline, arrives here, since hatch filters edges through knownEdge. The knot
    // and control point counts precede both lists.
    default: {
        const bool rational = edge["isRational"].boolean();
        const auto &knots = edge["knots"].items();
        const auto &control = edge["controlPoints"].items();
        const auto &fit = edge["fitDatum"].items();
        w.integer(94, edge["degree"].integer(3));
        w.integer(73, rational ? 1 : 0);
        w.integer(74, edge["isPeriodic"].boolean() ? 1 : 0);
        w.integer(95, static_cast<long long>(knots.size()));
        w.integer(96, static_cast<long long>(control.size()));
        for (const Value &k : knots)
            w.real(40, k.number());
        for (const Value &c : control) {
            // A weight belongs to the control point just before it, so the two are written in
            // pairs, and only when group 73 said the spline is rational.
            point2(w, 10, c);
            if (rational)
                w.real(42, c["w"].number(1));
        }
        w.integer(97, static_cast<long long>(fit.size()));
        for (const Value &f : fit)
            point2(w, 11, f);
        break;
    }
    }
}

void hatch(DxfGroupWriter &w, const Value &e)
{
    w.real(10, 0);
    w.real(20, 0);
    w.real(30, 0);
    w.extrusion(e["extrusionDirection"]);
    w.text(2, e["patternName"]);
    w.integer(70, e["solidFill"].integer() != 0 ? 1 : 0);
    w.integer(71, e["associativity"].integer() != 0 ? 1 : 0);
    // Entries that are not objects are dropped before counting. With three entries of which one is
    // not an object, group 91 says 2 and two paths follow.
    std::vector<const Value *> paths;
    for (const Value &p : e["boundaryPaths"].items())
        if (p.isObject())
            paths.push_back(&p);
    w.integer(91, static_cast<long long>(paths.size()));
    for (const Value *p : paths) {
        const long long flag = (*p)["boundaryPathTypeFlag"].integer();
        w.integer(92, flag);
        // Bit 2 marks a polyline path: flag 3 takes this branch, flag 1 the edge list. Groups 72
        // and 73 mean bulges and closed here, but edge type and direction in hatchEdge.
        if (flag & 2) {
            const bool bulges = (*p)["hasBulge"].boolean();
            const auto &vertices = (*p)["vertices"].items();
            w.integer(72, bulges ? 1 : 0);
            w.integer(73, (*p)["isClosed"].boolean() ? 1 : 0);
            w.integer(93, static_cast<long long>(vertices.size()));
            for (const Value &v : vertices) {
                point2(w, 10, v);
                if (bulges)
                    w.real(42, v["bulge"].number());
            }
        } else {
            // Counted in a pass of its own because group 93 must precede the edges. Types 1, 2 and
            // 7 give a count of 2, and the same test then skips the 7.
            long long count = 0;
            for (const Value &edge : (*p)["edges"].items())
                count += knownEdge(edge);
            w.integer(93, count);
            for (const Value &edge : (*p)["edges"].items())
                if (knownEdge(edge))
                    hatchEdge(w, edge);
        }
        // No source object handles are written, so the count that ends each path is zero.
        w.integer(97, 0);
    }
    w.integer(75, e["hatchStyle"].integer());
    w.integer(76, e["patternType"].integer(1));
    // Angle and scale apply to pattern fills only, so a solid fill goes without them.
    if (e["solidFill"].integer() == 0) {
        w.real(52, e["patternAngle"].number() * kDegreesPerRadian);
        w.real(41, e["patternScale"].number(1));
    }
    if (e["gradientFlag"].integer() != 0)
        w.integer(450, 1);
}

// Both kinds share the groups up to 283. Images return before the outline, so anything added after
// that point reaches wipeouts only.
void image(DxfGroupWriter &w, const Value &e, bool wipeout)
{
    w.point(10, e["position"]);
    w.point(11, e["uPixel"]);
    w.point(12, e["vPixel"]);
    point2(w, 13, e["imageSize"]);
    if (!wipeout)
        w.handle(340, e["imageDefHandle"]);
    w.integer(70, e["flags"].integer());
    w.integer(280, e["clipping"].integer());
    w.integer(281, e["brightness"].integer(50));
    w.integer(282, e["contrast"].integer(50));
    w.integer(283, e["fade"].integer());
    // An image's clip outline comes out of the library's model unreadable
    // (its two-value points read as three), and the converters draw an image
    // by its frame: only a wipeout's outline is carried.
    if (!wipeout)
        return;
    const auto &outline = e["clippingBoundaryPath"].items();
    const long long boundaryType = e["clippingBoundaryType"].integer(1);
    // DXF repeats a polygon's first vertex at its end; the DWG form does not.
    const bool closing = boundaryType == 2 && outline.size() >= 3 &&
                         (outline.front()["x"].number() != outline.back()["x"].number() ||
                          outline.front()["y"].number() != outline.back()["y"].number());
    w.integer(71, boundaryType);
    // Counts the repeated vertex too. A polygon of four distinct corners gives 5 and five group 14
    // points; one that already ends on its first vertex is written unchanged. Boundary types other
    // than 2 are never closed.
    w.integer(91, static_cast<long long>(outline.size() + (closing ? 1 : 0)));
    for (const Value &v : outline)
        point2(w, 14, v);
    if (closing)
        point2(w, 14, outline.front());
}

// The brace strings delimit nested blocks, so each opening group needs its closing one: 302 with
// 303, and 304 with 305 for every line. No count of lines is written, so skipping a non-object
// leaves nothing to adjust.
void leaderSection(DxfGroupWriter &w, const Value &s)
{
    w.group(302, "LEADER{");
    w.integer(290, s["lastLeaderLinePointSet"].boolean() ? 1 : 0);
    w.integer(291, s["doglegVectorSet"].boolean() ? 1 : 0);
    if (s["lastLeaderLinePoint"].isObject())
        w.point(10, s["lastLeaderLinePoint"]);
    if (s["doglegVector"].isObject())
        w.point(11, s["doglegVector"]);
    w.integer(90, s["leaderBranchIndex"].integer());
    w.real(40, s["doglegLength"].number());
    for (const Value &line : s["leaderLines"].items()) {
        if (!line.isObject())
            continue;
        w.group(304, "LEADER_LINE{");
        for (const Value &v : line["vertices"].items())
            w.point(10, v);
        w.integer(91, line["leaderLineIndex"].integer());
        w.group(305, "}");
    }
    w.group(303, "}");
}

// Groups between 300 and 301 form the context block, and several codes change meaning after it.
// Group 41 is the text height inside and the dogleg length outside; 290 is the text flag inside
// and the landing flag outside. Moving a call across the closing brace would change what it says.
void multileader(DxfGroupWriter &w, const Value &e)
{
    const bool hasText = e["hasMText"].boolean();
    w.group(300, "CONTEXT_DATA{");
    w.real(40, e["contentScale"].number(1));
    w.point(10, e["contentBasePosition"]);
    w.real(41, e["textHeight"].number());
    w.real(140, e["arrowheadSize"].number());
    w.real(145, e["landingGap"].number());
    w.integer(290, hasText ? 1 : 0);
    if (hasText) {
        w.text(304, e["textContent"]);
        w.point(11, e["normal"]);
        w.point(12, e["textAnchor"]);
        w.point(13, e["textDirection"]);
        w.real(42, e["textRotation"].number());
        w.real(43, e["textWidth"].number());
    }
    w.integer(296, e["hasBlock"].boolean() ? 1 : 0);
    w.point(110, e["planeOrigin"]);
    w.point(111, e["planeXAxisDirection"]);
    w.point(112, e["planeYAxisDirection"]);
    w.integer(297, e["planeNormalReversed"].boolean() ? 1 : 0);
    for (const Value &s : e["leaderSections"].items())
        if (s.isObject())
            leaderSection(w, s);
    w.group(301, "}");
    w.integer(170, e["leaderLineType"].integer(1));
    w.integer(290, e["landingEnabled"].boolean() ? 1 : 0);
    w.integer(291, e["doglegEnabled"].boolean() ? 1 : 0);
    w.real(41, e["doglegLength"].number());
    w.real(42, e["arrowheadSize"].number());
    w.integer(172, e["contentType"].integer());
}

} // namespace

// An empty result means the entity cannot be written here. The views returned refer to string
// literals, not to the entity's own type string, so they stay valid after the entity is gone.
std::string_view annotationKind(const Value &e)
{
    const std::string &type = e["type"].string();
    if (type == "DIMENSION")
        return dimensionSort(e) < 0 ? std::string_view() : std::string_view("DIMENSION");
    for (std::string_view kind : {"HATCH", "IMAGE", "WIPEOUT", "MULTILEADER"})
        if (type == kind)
            return kind;
    return {};
}

// Expects the kind that annotationKind gave for the same entity. An empty or unlisted kind writes
// nothing.
void writeAnnotationGroups(DxfGroupWriter &w, std::string_view kind, const Value &e)
{
    if (kind == "DIMENSION")
        dimension(w, e);
    else if (kind == "HATCH")
        hatch(w, e);
    else if (kind == "IMAGE" || kind == "WIPEOUT")
        image(w, e, kind == "WIPEOUT");
    else if (kind == "MULTILEADER")
        multileader(w, e);
}

} // namespace VRO::DwgModel
