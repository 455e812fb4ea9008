// Polyline records: lightweight polylines carry their vertices; old-style 2D
// and 3D polylines are followed by their VERTEX entities in the object list.
#include "workers/common/DrawingJson.h"
#include "workers/plotsift/EntityRecords.h"

#include <vector>

namespace VRO::worker {

namespace {

struct VertexValues {
    double x, y, z, bulge;
};

// Used to end a walk as well as to name a header. LWPOLYLINE is left out because it carries its
// own vertices, so meeting one does not end a sequence.
bool isPolylineHeader(uint32_t type)
{
    return type == DWG_TYPE_POLYLINE_2D || type == DWG_TYPE_POLYLINE_3D || type == DWG_TYPE_POLYLINE_PFACE ||
           type == DWG_TYPE_POLYLINE_MESH;
}

// Walks forward from the polyline to its SEQEND, taking the vertices of
// `vertexType`. The walk also ends at the next polyline: a sequence never
// holds one, and going on would make a file of polylines without SEQENDs
// cost quadratic time.
template <class Take> void walkVertices(const EntityInput &in, uint32_t vertexType, Take &&take)
{
    const Dwg_Data &dwg = in.drawing;
    // The index counts as a position in dwg.object only if the element there is this very object.
    // For a copied object, or one from another drawing, the address test fails and no vertices are
    // taken, instead of walking from an unrelated place.
    if (!dwg.object || in.object.index >= dwg.num_objects || &dwg.object[in.object.index] != &in.object)
        return;
    for (uint32_t i = in.object.index + 1; i < dwg.num_objects; ++i) {
        const Dwg_Object &o = dwg.object[i];
        if (o.supertype != DWG_SUPERTYPE_ENTITY)
            break;
        if (o.type == DWG_TYPE_SEQEND || isPolylineHeader(o.type))
            break;
        // Entities of other types inside the sequence are passed over without ending it. The test
        // of tio.any lets the callbacks dereference their own member of the union without a null
        // check.
        if (o.type != vertexType || !o.tio.entity || !o.tio.entity->tio.any)
            continue;
        take(*o.tio.entity);
    }
}

void appendClosed(std::string &out, bool closed)
{
    out += ",\"closed\":";
    out += closed ? "true" : "false";
}

// Points and bulges are parallel arrays of equal length: bulges[i] belongs to points[i]. Two
// vertices (0,0) and (5,0) with bulges 0 and 1 give two pairs in "points" and the two numbers 0
// and 1 in "bulges".
std::string write2dRecord(const char *type, const std::string &layer, bool closed,
                          const std::vector<VertexValues> &vertices)
{
    std::string out = startRecord(type, layer);
    appendClosed(out, closed);
    out += ",\"points\":[";
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i)
            out.push_back(',');
        out.push_back('[');
        appendNumber(out, vertices[i].x);
        out.push_back(',');
        appendNumber(out, vertices[i].y);
        out.push_back(']');
    }
    out += "],\"bulges\":[";
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i)
            out.push_back(',');
        appendNumber(out, vertices[i].bulge);
    }
    out += "]}";
    return out;
}

} // namespace

std::string writeLwpolylineRecord(const EntityInput &in)
{
    const Dwg_Entity_LWPOLYLINE *r = in.entity.tio.LWPOLYLINE;
    // An empty string stands for "no record" in all three writers here.
    if (!r || r->num_points == 0 || !r->points)
        return {};
    std::vector<VertexValues> vertices(r->num_points);
    for (uint32_t i = 0; i < r->num_points; ++i) {
        // The bulge array may be missing or shorter than the point array. With 4 points and 2
        // bulges, vertices 2 and 3 get 0.
        const double bulge = (r->bulges && i < r->num_bulges) ? r->bulges[i] : 0.0;
        vertices[i] = {r->points[i].x, r->points[i].y, 0, bulge};
    }
    // The closed bit is 512 here, but 1 in the two old-style polylines below.
    return write2dRecord("LWPOLYLINE", in.layer, (r->flag & 512) != 0, vertices);
}

std::string writePolyline2dRecord(const EntityInput &in)
{
    const Dwg_Entity_POLYLINE_2D *r = in.entity.tio.POLYLINE_2D;
    if (!r)
        return {};
    std::vector<VertexValues> main, frame;
    walkVertices(in, DWG_TYPE_VERTEX_2D, [&](const Dwg_Object_Entity &e) {
        const Dwg_Entity_VERTEX_2D &v = *e.tio.VERTEX_2D;
        // Spline frame control points are kept apart; curve-fit vertices are ordinary.
        ((v.flag & 16) ? frame : main).push_back({v.point.x, v.point.y, 0, v.bulge});
    });
    // The two lists are never mixed: with 10 ordinary vertices and 4 frame points the record has
    // 10 points, and the frame is used only if it is all there is.
    const std::vector<VertexValues> &chosen = main.empty() ? frame : main;
    if (chosen.empty())
        return {};
    return write2dRecord("POLYLINE_2D", in.layer, (r->flag & 1) != 0, chosen);
}

std::string writePolyline3dRecord(const EntityInput &in)
{
    const Dwg_Entity_POLYLINE_3D *r = in.entity.tio.POLYLINE_3D;
    if (!r)
        return {};
    // Built apart from the record, so that a polyline without vertices can still return an empty
    // string.
    std::string points;
    size_t count = 0;
    walkVertices(in, DWG_TYPE_VERTEX_3D, [&](const Dwg_Object_Entity &e) {
        const Dwg_Entity_VERTEX_3D &v = *e.tio.VERTEX_3D;
        if (count++)
            points.push_back(',');
        points.push_back('[');
        appendNumber(points, v.point.x);
        points.push_back(',');
        appendNumber(points, v.point.y);
        points.push_back(',');
        appendNumber(points, v.point.z);
        points.push_back(']');
    });
    if (count == 0)
        return {};
    std::string out = startRecord("POLYLINE_3D", in.layer);
    appendClosed(out, (r->flag & 1) != 0);
    out += ",\"points\":[";
    out += points;
    out += "]}";
    return out;
}

} // namespace VRO::worker
