/*
 * Checks the exact JSON written for lines, points, rays, circles, arcs, ellipses, solids and
 * polylines. Whole strings are compared, so field order and number formatting are part of what is
 * fixed here. Each test fills records through the pointers entity() returns and then converts
 * objects by the position in which they were added. Old-style polylines are different in that
 * their vertices are separate objects: build() lays out the sequence, and converting object 0 has
 * to collect what follows it.
 */
#include "FakeDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using VRO::test::FakeDrawing;

namespace {
// Only handle 7 has a name; entities added without a layer are expected on "0".
const VRO::worker::HandleTextTable kLayers = {{7, "Walls"}};
}

// The expected strings are matched to the entities by position, so a new entity needs its string
// at the same place in the list.
TEST(GeometryRecords, BasicKinds)
{
    FakeDrawing d;
    auto *line = d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE", 7);
    // The Z of 99 must vanish, and the downward extrusion must not mirror X: endX stays 10.
    line->end = {10, 5, 99};
    line->extrusion = {0, 0, -1};
    // The ends differ only in Z, so the flat line has no length, yet it is still written.
    auto *zline = d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE", 7);
    zline->start = {1, 2, 3};
    zline->end = {1, 2, 9};
    auto *point = d.entity<Dwg_Entity_POINT>(DWG_TYPE_POINT, "POINT");
    point->x = std::numeric_limits<double>::quiet_NaN();
    // Large numbers switch to exponent form, here 1e+21.
    point->y = 1e21;
    auto *ray = d.entity<Dwg_Entity_RAY>(DWG_TYPE_RAY, "RAY");
    ray->point = {1, 2, 0};
    ray->vector = {3, 4, 0};
    auto *xline = d.entity<Dwg_Entity_RAY>(DWG_TYPE_XLINE, "XLINE");
    // A ray or construction line without a direction is kept with dx and dy of 0 rather than
    // dropped.
    xline->vector = {0, 0, 0};
    auto *circle = d.entity<Dwg_Entity_CIRCLE>(DWG_TYPE_CIRCLE, "CIRCLE");
    circle->center = {-1.5, 2.25, 0};
    circle->radius = 0;
    circle->extrusion = {0, 0, -1};
    auto *arc = d.entity<Dwg_Entity_ARC>(DWG_TYPE_ARC, "ARC");
    arc->radius = 2;
    // The start lies beyond the end, so the arc passes through angle 0. Both angles are written as
    // they are, neither swapped nor normalised.
    arc->start_angle = 5.5;
    arc->end_angle = 0.5;
    auto *ellipse = d.entity<Dwg_Entity_ELLIPSE>(DWG_TYPE_ELLIPSE, "ELLIPSE");
    ellipse->center = {1, 1, 0};
    // The length uses all three components, sqrt(9 + 0 + 16) = 5, while smAxisX and smAxisY give
    // only the flat part, 3 and 0.
    ellipse->sm_axis = {3, 0, 4};
    ellipse->axis_ratio = 0.5;
    // A full turn comes out as 6.283185307, which fixes the output at ten significant digits.
    ellipse->end_angle = 2 * M_PI;

    const char *expected[] = {
        "{\"type\":\"LINE\",\"layer\":\"Walls\",\"startX\":0,\"startY\":0,\"endX\":10,\"endY\":5}",
        "{\"type\":\"LINE\",\"layer\":\"Walls\",\"startX\":1,\"startY\":2,\"endX\":1,\"endY\":2}",
        // A NaN read from a DWG is left unset (and counted for the warning), not made 0.
        "{\"type\":\"POINT\",\"layer\":\"0\",\"x\":null,\"y\":1e+21}",
        "{\"type\":\"RAY\",\"layer\":\"0\",\"x\":1,\"y\":2,\"dx\":3,\"dy\":4}",
        "{\"type\":\"XLINE\",\"layer\":\"0\",\"x\":0,\"y\":0,\"dx\":0,\"dy\":0}",
        "{\"type\":\"CIRCLE\",\"layer\":\"0\",\"cx\":-1.5,\"cy\":2.25,\"radius\":0}",
        "{\"type\":\"ARC\",\"layer\":\"0\",\"cx\":0,\"cy\":0,\"radius\":2,\"startAngleRad\":5.5,\"endAngleRad\":0.5}",
        "{\"type\":\"ELLIPSE\",\"layer\":\"0\",\"cx\":1,\"cy\":1,\"smAxisX\":3,\"smAxisY\":0,\"semiMajor\":5,"
        "\"axisRatio\":0.5,\"startAngleRad\":0,\"endAngleRad\":6.283185307}",
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(d.convert(i, kLayers), expected[i]) << i;
}

// The entity part exists but its record pointer is null. Such an entity is dropped without
// entering the tally, unlike a kind that is not converted at all.
TEST(GeometryRecords, KindsWithoutTheirRecordAreLeftOut)
{
    const uint32_t types[] = {DWG_TYPE_LINE, DWG_TYPE_POINT, DWG_TYPE_RAY, DWG_TYPE_XLINE, DWG_TYPE_CIRCLE,
                              DWG_TYPE_ARC, DWG_TYPE_ELLIPSE, DWG_TYPE_SOLID, DWG_TYPE_LWPOLYLINE,
                              DWG_TYPE_POLYLINE_2D, DWG_TYPE_POLYLINE_3D};
    for (uint32_t type : types) {
        FakeDrawing d;
        d.entity(type, "X", 0, false);
        EXPECT_EQ(d.convert(0), "") << type;
        EXPECT_TRUE(d.counts.empty()) << type;
    }
}

// The third and fourth corners are stored crosswise, so the outline is written as 1, 2, 4, 3:
// corners (0,3) and (4,3) come out as [4,3],[0,3]. When the two nearly coincide, one is dropped
// and a triangle remains; a gap of 1e-11 counts as equal, 1e-10 does not. Only this pair is
// compared: in the fourth case corner 3 equals corner 1 and four points stay. A NaN equals
// nothing, so it also keeps four, with null in its place.
TEST(GeometryRecords, SolidCornersInOutlineOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        dwg_point_2d c3, c4;
        const char *pts;
    } cases[] = {
        {{0, 3}, {0, 3}, "[[0,0],[4,0],[0,3]]"},
        {{0, 3}, {4, 3}, "[[0,0],[4,0],[4,3],[0,3]]"},
        {{0, 3}, {0, 3 + 1e-11}, "[[0,0],[4,0],[0,3]]"},
        {{0, 0}, {1e-10, 0}, "[[0,0],[4,0],[1e-10,0],[0,0]]"},
        {{0, nan}, {0, 3}, "[[0,0],[4,0],[0,3],[0,null]]"},
    };
    for (const auto &c : cases) {
        FakeDrawing d;
        auto *solid = d.entity<Dwg_Entity_SOLID>(DWG_TYPE_SOLID, "SOLID");
        solid->corner2 = {4, 0};
        solid->corner3 = c.c3;
        solid->corner4 = c.c4;
        EXPECT_EQ(d.convert(0), std::string("{\"type\":\"SOLID\",\"layer\":\"0\",\"pts\":") + c.pts + "}");
    }
}

// Bit 512 of the flag alone closes the polyline. A flag of 1 does not, and clearing just 512 from
// 0xFFFF opens it again. Missing bulges are filled with 0 up to the number of points, so both
// lists always have the same length here: four points with bulges 0.5 and -1 give [0.5,-1,0,0].
TEST(GeometryRecords, LightweightPolylines)
{
    const struct {
        std::vector<dwg_point_2d> points;
        std::vector<double> bulges;
        uint16_t flag;
        const char *json; // after the layer
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 5}}, {}, 512,
         ",\"closed\":true,\"points\":[[0,0],[10,0],[10,5]],\"bulges\":[0,0,0]}"},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0.5, -1}, 0,
         ",\"closed\":false,\"points\":[[0,0],[1,0],[1,1],[0,1]],\"bulges\":[0.5,-1,0,0]}"},
        {{{2, 3}}, {0.25}, 0, ",\"closed\":false,\"points\":[[2,3]],\"bulges\":[0.25]}"},
        {{{0, 0}, {1, 1}}, {}, 1, ",\"closed\":false,\"points\":[[0,0],[1,1]],\"bulges\":[0,0]}"},
        {{{0, 0}, {1, 1}}, {}, 0xFFFF, ",\"closed\":true,\"points\":[[0,0],[1,1]],\"bulges\":[0,0]}"},
        {{{0, 0}, {1, 1}}, {}, 0xFFFF & ~512, ",\"closed\":false,\"points\":[[0,0],[1,1]],\"bulges\":[0,0]}"},
    };
    for (const auto &c : cases) {
        FakeDrawing d;
        auto *p = d.entity<Dwg_Entity_LWPOLYLINE>(DWG_TYPE_LWPOLYLINE, "LWPOLYLINE");
        // The record holds plain pointers into these copies, so they must outlive the convert()
        // call below.
        std::vector<dwg_point_2d> points = c.points;
        std::vector<double> bulges = c.bulges;
        p->flag = c.flag;
        p->num_points = static_cast<uint32_t>(points.size());
        p->points = points.data();
        p->num_bulges = static_cast<uint32_t>(bulges.size());
        p->bulges = bulges.empty() ? nullptr : bulges.data();
        EXPECT_EQ(d.convert(0), std::string("{\"type\":\"LWPOLYLINE\",\"layer\":\"0\"") + c.json);
    }
    // A polyline without points writes nothing, not an empty list.
    FakeDrawing empty;
    empty.entity<Dwg_Entity_LWPOLYLINE>(DWG_TYPE_LWPOLYLINE, "LWPOLYLINE");
    EXPECT_EQ(empty.convert(0), "");
}

namespace {

// A compact description of an object list: P/Q/F/M 2D, 3D, polyface and mesh
// polylines, v/w 2D and 3D vertices (v16 frame control, v8 curve fit), S
// SEQEND, L a line, O a non-graphical object, x a vertex without record.
void build(FakeDrawing &d, const std::vector<std::string> &items)
{
    // n is the item's position counted from 1, header included. The first vertex after a "P" is
    // therefore (2,-2) with bulge 0.2, and the expected lists show directly which items were
    // taken.
    double n = 0;
    for (const std::string &item : items) {
        n += 1;
        switch (item[0]) {
        // Any second character sets the flag to 1, which closes the polyline; "P" alone leaves it
        // open.
        case 'P': d.entity<Dwg_Entity_POLYLINE_2D>(DWG_TYPE_POLYLINE_2D, "POLYLINE_2D")->flag = item.size() > 1; break;
        case 'Q': d.entity<Dwg_Entity_POLYLINE_3D>(DWG_TYPE_POLYLINE_3D, "POLYLINE_3D")->flag = item.size() > 1; break;
        case 'F': d.entity<Dwg_Entity_POLYLINE_PFACE>(DWG_TYPE_POLYLINE_PFACE, "POLYLINE_PFACE"); break;
        case 'v': {
            auto *v = d.entity<Dwg_Entity_VERTEX_2D>(DWG_TYPE_VERTEX_2D, "VERTEX_2D");
            // The Z of 7 must not show up in a 2D polyline's points.
            v->point = {n, -n, 7};
            v->bulge = n / 10;
            v->flag = static_cast<uint16_t>(item.size() > 1 ? std::stoi(item.substr(1)) : 0);
            break;
        }
        case 'w': d.entity<Dwg_Entity_VERTEX_3D>(DWG_TYPE_VERTEX_3D, "VERTEX_3D")->point = {n, -n, n * 2}; break;
        case 'x': d.entity(DWG_TYPE_VERTEX_2D, "VERTEX_2D", 0, false); break;
        case 'S': d.entity(DWG_TYPE_SEQEND, "SEQEND"); break;
        case 'L': d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE"); break;
        case 'O': d.nonGraphical(DWG_TYPE_DICTIONARY, "DICTIONARY"); break;
        }
    }
}

} // namespace

// Gathering starts behind the polyline and ends at a SEQEND, a non-graphical object, another
// polyline or the end of the list. Other entities in between are stepped over: in P, v, L, v the
// points come from positions 2 and 4. Frame control vertices (flag 16) are left out as soon as
// there are others, but used when there is nothing else. If no vertex is found, nothing is
// written.
TEST(GeometryRecords, OldStylePolylinesGatherTheirVertices)
{
    const struct {
        const char *what;
        std::vector<std::string> items;
        const char *json; // after the layer; "" for nothing written
    } cases[] = {
        {"up to the SEQEND", {"P1", "v", "v", "S", "v", "v"},
         ",\"closed\":true,\"points\":[[2,-2],[3,-3]],\"bulges\":[0.2,0.3]}"},
        {"up to a non-graphical object", {"P", "v", "v", "O", "v"},
         ",\"closed\":false,\"points\":[[2,-2],[3,-3]],\"bulges\":[0.2,0.3]}"},
        {"past an unrelated entity", {"P", "v", "L", "v", "S"},
         ",\"closed\":false,\"points\":[[2,-2],[4,-4]],\"bulges\":[0.2,0.4]}"},
        {"past vertices of the other kind and without record", {"P", "w", "x", "v", "S"},
         ",\"closed\":false,\"points\":[[4,-4]],\"bulges\":[0.4]}"},
        {"fitted vertices, not the frame", {"P", "v16", "v8", "v16", "v8", "S"},
         ",\"closed\":false,\"points\":[[3,-3],[5,-5]],\"bulges\":[0.3,0.5]}"},
        {"frame only", {"P", "v16", "v16", "S"},
         ",\"closed\":false,\"points\":[[2,-2],[3,-3]],\"bulges\":[0.2,0.3]}"},
        {"no vertex", {"P", "S", "v"}, ""},
        {"last object", {"P"}, ""},
        // Another polyline starts a sequence of its own: without a SEQEND the
        // first one ends there rather than taking the next one's vertices.
        {"up to the next polyline", {"P", "v", "P", "v", "v", "S"},
         ",\"closed\":false,\"points\":[[2,-2]],\"bulges\":[0.2]}"},
        {"up to a polyface polyline", {"P", "v", "F", "v", "S"},
         ",\"closed\":false,\"points\":[[2,-2]],\"bulges\":[0.2]}"},
    };
    for (const auto &c : cases) {
        FakeDrawing d;
        build(d, c.items);
        const std::string out = d.convert(0);
        if (*c.json) {
            EXPECT_EQ(out, std::string("{\"type\":\"POLYLINE_2D\",\"layer\":\"0\"") + c.json) << c.what;
        } else {
            EXPECT_EQ(out, "") << c.what;
        }
    }
}

// Here the 2D vertex at position 3 is the foreign one and is skipped. Points keep their Z, twice
// the position, and there is no bulge list. The vertex after the SEQEND is not taken.
TEST(GeometryRecords, ThreeDimensionalPolylines)
{
    FakeDrawing d;
    build(d, {"Q1", "w", "v", "w", "S", "w"});
    EXPECT_EQ(d.convert(0),
              "{\"type\":\"POLYLINE_3D\",\"layer\":\"0\",\"closed\":true,\"points\":[[2,-2,4],[4,-4,8]]}");
    FakeDrawing none;
    // As in 2D, a polyline that meets its SEQEND at once gives no record.
    build(none, {"Q", "S"});
    EXPECT_EQ(none.convert(0), "");
}
