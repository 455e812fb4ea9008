// Groups of texts, splines, hatches, multileaders and viewports land in their
// fields; lists hold what was stored; styles are found by name.
#include "platform/dwg/DxfTestText.h"
#include "platform/dwg/dwg.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VRO::test;

namespace {

struct Read {
    Dwg_Data dwg;
    int code = 0;
    explicit Read(const std::string &dxf) { code = dxf_read_memory(dxf.data(), dxf.size(), &dwg); }
    ~Read() { dwg_free(&dwg); }
    Dwg_Object_Entity &entity(uint32_t type)
    {
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].type == type && dwg.object[i].supertype == DWG_SUPERTYPE_ENTITY)
                return *dwg.object[i].tio.entity;
        ADD_FAILURE() << "no entity of kind " << type;
        static Dwg_Object_Entity none;
        return none;
    }
    const char *styleName(const Dwg_Object_Ref *ref)
    {
        if (!ref || !ref->obj || ref->obj->type != DWG_TYPE_STYLE)
            return nullptr;
        return ref->obj->tio.object->tio.STYLE->name;
    }
};

const std::string kTables = section("TABLES", {{0, "STYLE"}, {5, "11"}, {2, "Standard"},
                                               {0, "STYLE"}, {5, "12"}, {2, "Notes"},
                                               {0, "DIMSTYLE"}, {105, "13"}, {2, "Big"},
                                               {0, "LAYER"}, {5, "14"}, {2, "A"}});

} // namespace

TEST(DxfAnnotationReader, TextsAndTheirStyles)
{
    Read r(drawing(kTables + section("ENTITIES", {{0, "MTEXT"}, {7, "notes"}, {3, "first "}, {3, "second "},
                                                  {1, "last"}, {50, "90"}, {46, "7"}, {101, "Embedded Object"},
                                                  {1, "not ours"}, {40, "9"},
                                                  {0, "TEXT"}, {1, "t"}, {72, "2"}, {73, "3"}, {11, "4"}, {21, "5"},
                                                  {0, "ATTRIB"}, {100, "AcDbText"}, {1, "v"}, {7, "Nowhere"},
                                                  {100, "AcDbAttribute"}, {2, "TAG"}, {3, "no prompt here"}, {70, "4"},
                                                  {0, "DIMENSION"}, {3, "BIG"}, {70, "4"}, {15, "1"}, {25, "2"},
                                                  {40, "3"}})));
    ASSERT_EQ(r.code, 0);
    const Dwg_Entity_MTEXT &m = *r.entity(DWG_TYPE_MTEXT).tio.MTEXT;
    EXPECT_STREQ(m.text, "first second last");
    EXPECT_NEAR(m.x_axis_dir.x, 0, 1e-15);
    EXPECT_EQ(m.x_axis_dir.y, 1);
    EXPECT_EQ(m.rect_height, 7);
    EXPECT_EQ(m.text_height, 0) << "groups after the embedded object are not the text's";
    EXPECT_STREQ(r.styleName(m.style), "Notes");

    const Dwg_Entity_TEXT &t = *r.entity(DWG_TYPE_TEXT).tio.TEXT;
    EXPECT_STREQ(t.text_value, "t");
    EXPECT_EQ(t.horiz_alignment, 2);
    EXPECT_EQ(t.vert_alignment, 3);
    EXPECT_EQ(t.alignment_pt.y, 5);
    EXPECT_STREQ(r.styleName(t.style), "Standard") << "no group 7: the default style";

    const Dwg_Entity_ATTDEF &a = *r.entity(DWG_TYPE_ATTRIB).tio.ATTRIB;
    EXPECT_STREQ(a.default_value, "v");
    EXPECT_STREQ(a.tag, "TAG");
    EXPECT_EQ(a.prompt, nullptr) << "only definitions have prompts";
    EXPECT_EQ(a.flags, 4);
    EXPECT_EQ(a.style, nullptr) << "a style that is not in the table";

    const Dwg_Entity_DIMENSION &d = *r.entity(DWG_TYPE_DIMENSION_RADIUS).tio.DIMENSION;
    ASSERT_NE(d.dimstyle, nullptr);
    EXPECT_EQ(d.dimstyle->absolute_ref, 0x13u);
    EXPECT_EQ(d.first_arc_pt.y, 2);
    EXPECT_EQ(d.leader_len, 3);
}

TEST(DxfAnnotationReader, SplinesAndHatches)
{
    Read r(drawing(section("ENTITIES", {{0, "SPLINE"}, {70, "5"}, {71, "2"}, {72, "99"}, {73, "99"}, {40, "0"},
                                        {40, "1"}, {41, "2"}, {41, "3"}, {10, "1"}, {20, "2"}, {30, "3"}, {10, "4"},
                                        {10, "5"}, {11, "6"}, {21, "7"}, {12, "1"}, {23, "9"},
                                        {0, "HATCH"}, {70, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}, {91, "2"},
                                        {92, "2"}, {72, "1"}, {73, "1"}, {93, "9"}, {10, "0"}, {20, "1"}, {42, "0.5"},
                                        {10, "2"}, {20, "3"},
                                        {92, "1"}, {93, "3"}, {72, "2"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "90"},
                                        {51, "180"}, {73, "1"}, {72, "4"}, {94, "3"}, {73, "1"}, {10, "5"}, {20, "6"},
                                        {42, "0.5"}, {97, "1"}, {11, "7"}, {21, "8"}, {97, "1"}, {330, "AB"},
                                        {72, "1"}, {10, "0"}, {11, "1"},
                                        {75, "1"}, {98, "1"}, {10, "99"}, {20, "99"}, {92, "2"}, {450, "1"}})));
    const Dwg_Entity_SPLINE &s = *r.entity(DWG_TYPE_SPLINE).tio.SPLINE;
    EXPECT_TRUE(s.closed_b);
    EXPECT_TRUE(s.rational);
    EXPECT_TRUE(s.weighted);
    EXPECT_EQ(s.degree, 2);
    ASSERT_EQ(s.num_knots, 2u) << "counts are what was stored, not what was announced";
    ASSERT_EQ(s.num_ctrl_pts, 3u);
    EXPECT_EQ(s.ctrl_pts[0].w, 2) << "weights listed before the points belong to them in order";
    EXPECT_EQ(s.ctrl_pts[1].w, 3);
    EXPECT_EQ(s.ctrl_pts[2].w, 1);
    EXPECT_EQ(s.ctrl_pts[0].z, 3);
    ASSERT_EQ(s.num_fit_pts, 1);
    EXPECT_EQ(s.fit_pts[0].y, 7);
    EXPECT_EQ(s.beg_tan_vec.x, 1);
    EXPECT_EQ(s.end_tan_vec.y, 9);

    const Dwg_Entity_HATCH &h = *r.entity(DWG_TYPE_HATCH).tio.HATCH;
    EXPECT_TRUE(h.is_solid_fill);
    EXPECT_EQ(h.is_gradient_fill, 1u);
    EXPECT_EQ(h.extrusion.z, -1);
    ASSERT_EQ(h.num_paths, 2u) << "the seed point and the group 92 after the boundary start no path";
    const Dwg_HATCH_Path &poly = h.paths[0];
    EXPECT_EQ(poly.flag, 2u);
    EXPECT_TRUE(poly.bulges_present);
    EXPECT_TRUE(poly.closed);
    ASSERT_EQ(poly.num_segs_or_paths, 2u);
    EXPECT_EQ(poly.polyline_paths[0].bulge, 0.5);
    EXPECT_EQ(poly.polyline_paths[1].point.y, 3);
    const Dwg_HATCH_Path &edges = h.paths[1];
    ASSERT_EQ(edges.num_segs_or_paths, 3u);
    EXPECT_EQ(edges.segs[0].curve_type, 2);
    EXPECT_EQ(edges.segs[0].radius, 2);
    EXPECT_NEAR(edges.segs[0].end_angle, 3.141592653589793, 1e-15);
    EXPECT_TRUE(edges.segs[0].is_ccw);
    EXPECT_EQ(edges.segs[1].curve_type, 4);
    ASSERT_EQ(edges.segs[1].num_control_points, 1u);
    EXPECT_EQ(edges.segs[1].control_points[0].weight, 0.5);
    ASSERT_EQ(edges.segs[1].num_fitpts, 1u);
    EXPECT_EQ(edges.segs[1].fitpts[0].x, 7);
    EXPECT_EQ(edges.segs[2].second_endpoint.x, 1);
}

TEST(DxfAnnotationReader, MultileadersViewportsAndPlacedImages)
{
    Read r(drawing(kTables + section("ENTITIES", {{0, "MULTILEADER"}, {42, "1.5"}, {300, "CONTEXT_DATA{"}, {41, "2"},
                                                  {140, "3"}, {290, "1"}, {304, "Text"}, {12, "4"}, {22, "5"},
                                                  {302, "LEADER{"}, {291, "1"}, {10, "6"}, {11, "1"}, {40, "7"},
                                                  {304, "LEADER_LINE{"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"},
                                                  {305, "}"}, {304, "LEADER_LINE{"}, {305, "}"}, {303, "}"},
                                                  {302, "LEADER{"}, {303, "}"}, {301, "}"}, {10, "99"},
                                                  {0, "VIEWPORT"}, {69, "3"}, {40, "5"}, {41, "6"}, {12, "7"},
                                                  {51, "180"}, {331, "14"}, {331, "0"}, {331, "77"}, {340, "14"},
                                                  {0, "WIPEOUT"}, {70, "3"}, {91, "9"}, {14, "1"}, {24, "2"}, {14, "3"},
                                                  {0, "PDFUNDERLAY"}, {50, "90"}, {42, "2"}})));
    const Dwg_Entity_MULTILEADER &m = *r.entity(DWG_TYPE_MULTILEADER).tio.MULTILEADER;
    EXPECT_EQ(m.arrow_size, 1.5);
    EXPECT_EQ(m.ctx.text_height, 2);
    EXPECT_EQ(m.ctx.arrow_size, 3);
    EXPECT_TRUE(m.ctx.has_content_txt);
    EXPECT_STREQ(m.ctx.content.default_text, "Text");
    EXPECT_EQ(m.ctx.content.text_location.y, 5);
    ASSERT_EQ(m.ctx.num_leaders, 2u);
    const Dwg_LEADER_Node &root = m.ctx.leaders[0];
    EXPECT_TRUE(root.has_dogleg);
    EXPECT_EQ(root.lastleaderlinept.x, 6);
    EXPECT_EQ(root.dogleg_vector.x, 1);
    EXPECT_EQ(root.landing_distance, 7);
    ASSERT_EQ(root.num_lines, 2u);
    ASSERT_EQ(root.lines[0].num_points, 2u);
    EXPECT_EQ(root.lines[0].points[1].y, 4);
    EXPECT_EQ(root.lines[1].num_points, 0u);
    EXPECT_EQ(m.ctx.leaders[1].num_lines, 0u);

    const Dwg_Entity_VIEWPORT &v = *r.entity(DWG_TYPE_VIEWPORT).tio.VIEWPORT;
    EXPECT_EQ(v.id, 3);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.VIEWCTR.x, 7);
    EXPECT_NEAR(v.twist_angle, 3.141592653589793, 1e-15);
    ASSERT_EQ(v.num_frozen_layers, 3u);
    ASSERT_NE(v.frozen_layers[0], nullptr);
    EXPECT_EQ(v.frozen_layers[0]->absolute_ref, 0x14u);
    EXPECT_EQ(v.frozen_layers[1], nullptr) << "handle 0 names nothing";
    ASSERT_NE(v.frozen_layers[2], nullptr);
    EXPECT_EQ(v.frozen_layers[2]->obj, nullptr) << "a dangling handle is kept, never trusted";

    const Dwg_Entity_IMAGE &w = *r.entity(DWG_TYPE_WIPEOUT).tio.WIPEOUT;
    EXPECT_EQ(w.display_props, 3);
    ASSERT_EQ(w.num_clip_verts, 2u);
    EXPECT_EQ(w.clip_verts[0].y, 2);
    EXPECT_EQ(w.clip_verts[1].y, 0);

    const Dwg_Entity_UNDERLAY &u = *r.entity(DWG_TYPE_PDFUNDERLAY).tio.PDFUNDERLAY;
    EXPECT_NEAR(u.angle, 1.5707963267948966, 1e-15);
    EXPECT_EQ(u.scale.y, 2);
    EXPECT_EQ(u.definition_id, nullptr);
}
