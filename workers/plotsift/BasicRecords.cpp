// Records of the simple geometric kinds: plain X and Y as stored, no
// extrusion, elevation or thickness applied.
#include "workers/common/DrawingJson.h"
#include "workers/plotsift/EntityRecords.h"

#include <cmath>

namespace VRO::worker {

namespace {

// Writes [x,y] with no comma before or after; the caller places the separators.
void point(std::string &out, const dwg_point_2d &p)
{
    out.push_back('[');
    appendNumber(out, p.x);
    out.push_back(',');
    appendNumber(out, p.y);
    out.push_back(']');
}

} // namespace

// startRecord leaves the object open after the layer, and each appendNumberKey brings its own
// leading comma, so the closing brace must come last. The other writers here follow the same
// pattern, and return an empty string when the entity pointer is null.
std::string writeLineRecord(const EntityInput &in)
{
    const Dwg_Entity_LINE *r = in.entity.tio.LINE;
    if (!r)
        return {};
    std::string out = startRecord("LINE", in.layer);
    appendNumberKey(out, "startX", r->start.x);
    appendNumberKey(out, "startY", r->start.y);
    appendNumberKey(out, "endX", r->end.x);
    appendNumberKey(out, "endY", r->end.y);
    out.push_back('}');
    return out;
}

std::string writePointRecord(const EntityInput &in)
{
    const Dwg_Entity_POINT *r = in.entity.tio.POINT;
    if (!r)
        return {};
    std::string out = startRecord("POINT", in.layer);
    appendNumberKey(out, "x", r->x);
    appendNumberKey(out, "y", r->y);
    out.push_back('}');
    return out;
}

// The type only sets the record's label; the fields are read through RAY whatever it says. The
// direction goes out with its stored length, not scaled to one.
std::string writeRayRecord(const EntityInput &in, const char *type)
{
    const Dwg_Entity_RAY *r = in.entity.tio.RAY;
    if (!r)
        return {};
    std::string out = startRecord(type, in.layer);
    appendNumberKey(out, "x", r->point.x);
    appendNumberKey(out, "y", r->point.y);
    appendNumberKey(out, "dx", r->vector.x);
    appendNumberKey(out, "dy", r->vector.y);
    out.push_back('}');
    return out;
}

std::string writeCircleRecord(const EntityInput &in)
{
    const Dwg_Entity_CIRCLE *r = in.entity.tio.CIRCLE;
    if (!r)
        return {};
    std::string out = startRecord("CIRCLE", in.layer);
    appendNumberKey(out, "cx", r->center.x);
    appendNumberKey(out, "cy", r->center.y);
    appendNumberKey(out, "radius", r->radius);
    out.push_back('}');
    return out;
}

// The angles are neither wrapped nor sorted: an arc from 5.8 to 0.3 is written with its start
// greater than its end.
std::string writeArcRecord(const EntityInput &in)
{
    const Dwg_Entity_ARC *r = in.entity.tio.ARC;
    if (!r)
        return {};
    std::string out = startRecord("ARC", in.layer);
    appendNumberKey(out, "cx", r->center.x);
    appendNumberKey(out, "cy", r->center.y);
    appendNumberKey(out, "radius", r->radius);
    appendNumberKey(out, "startAngleRad", r->start_angle);
    appendNumberKey(out, "endAngleRad", r->end_angle);
    out.push_back('}');
    return out;
}

std::string writeEllipseRecord(const EntityInput &in)
{
    const Dwg_Entity_ELLIPSE *r = in.entity.tio.ELLIPSE;
    if (!r)
        return {};
    const dwg_point_3d &a = r->sm_axis;
    std::string out = startRecord("ELLIPSE", in.layer);
    appendNumberKey(out, "cx", r->center.x);
    appendNumberKey(out, "cy", r->center.y);
    appendNumberKey(out, "smAxisX", a.x);
    appendNumberKey(out, "smAxisY", a.y);
    // The length includes Z, though only X and Y of the axis are written. An axis of (3, 0, 4)
    // gives smAxisX 3, smAxisY 0 and semiMajor 5, so the two agree only for an axis without Z.
    appendNumberKey(out, "semiMajor", std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z));
    appendNumberKey(out, "axisRatio", r->axis_ratio);
    appendNumberKey(out, "startAngleRad", r->start_angle);
    appendNumberKey(out, "endAngleRad", r->end_angle);
    out.push_back('}');
    return out;
}

// Writes three points for a triangle and four otherwise. Corners (0,0), (2,0), (0,1), (2,1) come
// out as (0,0), (2,0), (2,1), (0,1), which walks round the rectangle without crossing.
std::string writeSolidRecord(const EntityInput &in)
{
    const Dwg_Entity_SOLID *r = in.entity.tio.SOLID;
    if (!r)
        return {};
    std::string out = startRecord("SOLID", in.layer);
    out += ",\"pts\":[";
    point(out, r->corner1);
    out.push_back(',');
    point(out, r->corner2);
    out.push_back(',');
    const double dx = r->corner3.x - r->corner4.x, dy = r->corner3.y - r->corner4.y;
    // A squared distance, so the limit of 1e-20 below means corners 3 and 4 closer than 1e-10.
    // They then count as one point, and corner 3 alone ends the outline.
    const double d = dx * dx + dy * dy;
    // Stored corners run 1, 2, 3, 4 as a bow tie; the outline is 1, 2, 4, 3.
    if (d < 1e-20) {
        point(out, r->corner3);
    } else {
        point(out, r->corner4);
        out.push_back(',');
        point(out, r->corner3);
    }
    out += "]}";
    return out;
}

} // namespace VRO::worker
