// Groups of texts, splines, hatches, multileaders and viewports land in their
// fields; lists hold what was stored; styles are found by name.
#include "platform/dwg/DxfTestText.h"
#include "platform/dwg/dwg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace VRO::test;

namespace {

// The constructor reads the text at once and keeps the result code; the destructor frees the
// model. References handed out by entity() and pointers from styleName() lead into dwg, so they
// must not outlive the Read they came from.
struct Read {
    Dwg_Data dwg;
    int code = 0;
    explicit Read(const std::string &dxf) { code = dxf_read_memory(dxf.data(), dxf.size(), &dwg); }
    ~Read() { dwg_free(&dwg); }
    // Gives the first entity of the kind in object order, so a test that needs two of a kind can't
    // reach the second through it.
    Dwg_Object_Entity &entity(uint32_t type)
    {
        // Both conditions matter: supertype tells whether tio.entity or tio.object is the member
        // to follow, and it is checked before the pointer is used.
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].type == type && dwg.object[i].supertype == DWG_SUPERTYPE_ENTITY)
                return *dwg.object[i].tio.entity;
        ADD_FAILURE() << "no entity of kind " << type;
        static Dwg_Object_Entity none;
        return none;
    }
    // Follows a reference to the style's name. A null reference, a handle that resolved to nothing
    // and a reference to another kind of object give nullptr, so a string comparison fails instead
    // of the test crashing.
    const char *styleName(const Dwg_Object_Ref *ref)
    {
        if (!ref || !ref->obj || ref->obj->type != DWG_TYPE_STYLE)
            return nullptr;
        return ref->obj->tio.object->tio.STYLE->name;
    }
};

// The handles are hexadecimal: "13" is checked below as 0x13 and "14" as 0x14. The dimension style
// gives its handle in group 105, the others in group 5. Entities below spell some of these names
// in another case ("notes", "BIG", "a"), so changing the names here also changes what the lookups
// prove.
const std::string kTables = section("TABLES", {{0, "STYLE"}, {5, "11"}, {2, "Standard"},
                                               {0, "STYLE"}, {5, "12"}, {2, "Notes"},
                                               {0, "DIMSTYLE"}, {105, "13"}, {2, "Big"},
                                               {0, "LAYER"}, {5, "14"}, {2, "A"}});

} // namespace

TEST(DxfAnnotationReader, TextsAndTheirStyles)
{
    // The MTEXT text comes in pieces, groups 3 first and group 1 last, joined in file order. Group
    // 101 opens an embedded object whose groups reuse the codes 1 and 40; if the reader went on
    // storing after it, "not ours" would reach the text and 9 the text height.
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
    // The 90 degrees of group 50 become a direction, (cos 90°, sin 90°) = (0, 1). The cosine of a
    // rounded pi/2 is a tiny number and not exactly 0, hence the tolerance on x alone.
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

    // Attributes and their definitions are read through the same struct, so the prompt field
    // exists here too. The ATTRIB carries a group 3 on purpose to show that it isn't stored there.
    const Dwg_Entity_ATTDEF &a = *r.entity(DWG_TYPE_ATTRIB).tio.ATTRIB;
    EXPECT_STREQ(a.default_value, "v");
    EXPECT_STREQ(a.tag, "TAG");
    EXPECT_EQ(a.prompt, nullptr) << "only definitions have prompts";
    EXPECT_EQ(a.flags, 4);
    // An unknown name differs from a missing one: "Nowhere" leaves the reference null, while the
    // TEXT above without group 7 got "Standard". Users of style must therefore expect null.
    EXPECT_EQ(a.style, nullptr) << "a style that is not in the table";

    // The value 4 in group 70 selects the radius kind. The lookup by DWG_TYPE_DIMENSION_RADIUS
    // checks that, while the fields sit in the struct shared through tio.DIMENSION.
    const Dwg_Entity_DIMENSION &d = *r.entity(DWG_TYPE_DIMENSION_RADIUS).tio.DIMENSION;
    ASSERT_NE(d.dimstyle, nullptr);
    EXPECT_EQ(d.dimstyle->absolute_ref, 0x13u);
    EXPECT_EQ(d.first_arc_pt.y, 2);
    EXPECT_EQ(d.leader_len, 3);
}

TEST(DxfAnnotationReader, SplinesAndHatches)
{
    // The same group code changes meaning with its place. In the first hatch path 72 says that
    // bulges follow and 10 adds a vertex; in the second 72 starts an edge, and 10 is an arc's
    // centre, a spline's control point or a line's start. The seed point after group 98 uses 10
    // once more and must not reach a path. The counts 99, 99 and 9 are too large on purpose.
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
    // The flags 5 are 1 + 4: bit 1 is closed and bit 4 is rational.
    EXPECT_TRUE(s.closed_b);
    EXPECT_TRUE(s.rational);
    EXPECT_TRUE(s.weighted);
    EXPECT_EQ(s.degree, 2);
    ASSERT_EQ(s.num_knots, 2u) << "counts are what was stored, not what was announced";
    ASSERT_EQ(s.num_ctrl_pts, 3u);
    EXPECT_EQ(s.ctrl_pts[0].w, 2) << "weights listed before the points belong to them in order";
    EXPECT_EQ(s.ctrl_pts[1].w, 3);
    // Two weights for three points: the last point has none and gets 1, the neutral weight, not 0.
    EXPECT_EQ(s.ctrl_pts[2].w, 1);
    EXPECT_EQ(s.ctrl_pts[0].z, 3);
    ASSERT_EQ(s.num_fit_pts, 1);
    EXPECT_EQ(s.fit_pts[0].y, 7);
    EXPECT_EQ(s.beg_tan_vec.x, 1);
    // Group 23 comes without a 13 before it, so y has to be stored by its own code and not only
    // after an x.
    EXPECT_EQ(s.end_tan_vec.y, 9);

    const Dwg_Entity_HATCH &h = *r.entity(DWG_TYPE_HATCH).tio.HATCH;
    EXPECT_TRUE(h.is_solid_fill);
    EXPECT_EQ(h.is_gradient_fill, 1u);
    EXPECT_EQ(h.extrusion.z, -1);
    ASSERT_EQ(h.num_paths, 2u) << "the seed point and the group 92 after the boundary start no path";
    // Flag 2 marks a polyline path, whose entries are in polyline_paths; the other path lists its
    // edges in segs. num_segs_or_paths counts whichever of the two applies, so the flag has to be
    // looked at first.
    const Dwg_HATCH_Path &poly = h.paths[0];
    EXPECT_EQ(poly.flag, 2u);
    EXPECT_TRUE(poly.bulges_present);
    EXPECT_TRUE(poly.closed);
    ASSERT_EQ(poly.num_segs_or_paths, 2u);
    EXPECT_EQ(poly.polyline_paths[0].bulge, 0.5);
    EXPECT_EQ(poly.polyline_paths[1].point.y, 3);
    const Dwg_HATCH_Path &edges = h.paths[1];
    // The group 97 and the handle 330 between the second and third edges don't end the path: the
    // line edge after them is still counted.
    ASSERT_EQ(edges.num_segs_or_paths, 3u);
    EXPECT_EQ(edges.segs[0].curve_type, 2);
    EXPECT_EQ(edges.segs[0].radius, 2);
    EXPECT_NEAR(edges.segs[0].end_angle, 3.141592653589793, 1e-15);
    EXPECT_TRUE(edges.segs[0].is_ccw);
    EXPECT_EQ(edges.segs[1].curve_type, 4);
    // The spline edge holds one control point with its weight from group 42, then one fit point
    // from groups 11 and 21. In the line edge that follows, group 11 is the second endpoint
    // instead.
    ASSERT_EQ(edges.segs[1].num_control_points, 1u);
    EXPECT_EQ(edges.segs[1].control_points[0].weight, 0.5);
    ASSERT_EQ(edges.segs[1].num_fitpts, 1u);
    EXPECT_EQ(edges.segs[1].fitpts[0].x, 7);
    EXPECT_EQ(edges.segs[2].second_endpoint.x, 1);
}

TEST(DxfAnnotationReader, MultileadersViewportsAndPlacedImages)
{
    // The bracket strings set the level that a code belongs to. Group 10 is the last leader point
    // inside LEADER{ but a vertex inside LEADER_LINE{, and group 304 is the content text in the
    // context but opens a line within a leader. The 10 with 99 after the final closing bracket
    // lies outside the context, so the leader points must not take it.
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
    // Two arrow sizes exist: group 42 before the context sets the entity's 1.5, and group 140
    // inside it sets the context's 3.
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
    // A line without points and a leader without lines are kept as empty entries, so code that
    // walks them must not assume a first element.
    EXPECT_EQ(root.lines[1].num_points, 0u);
    EXPECT_EQ(m.ctx.leaders[1].num_lines, 0u);

    const Dwg_Entity_VIEWPORT &v = *r.entity(DWG_TYPE_VIEWPORT).tio.VIEWPORT;
    EXPECT_EQ(v.id, 3);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.VIEWCTR.x, 7);
    EXPECT_NEAR(v.twist_angle, 3.141592653589793, 1e-15);
    // The three groups 331 make three slots in file order, even where a handle leads nowhere;
    // group 340 adds no fourth. A loop over the list has to check both the reference and its obj
    // before using a layer.
    ASSERT_EQ(v.num_frozen_layers, 3u);
    ASSERT_NE(v.frozen_layers[0], nullptr);
    EXPECT_EQ(v.frozen_layers[0]->absolute_ref, 0x14u);
    EXPECT_EQ(v.frozen_layers[1], nullptr) << "handle 0 names nothing";
    ASSERT_NE(v.frozen_layers[2], nullptr);
    EXPECT_EQ(v.frozen_layers[2]->obj, nullptr) << "a dangling handle is kept, never trusted";

    const Dwg_Entity_IMAGE &w = *r.entity(DWG_TYPE_WIPEOUT).tio.WIPEOUT;
    EXPECT_EQ(w.display_props, 3);
    // Group 91 announces nine vertices, but two groups 14 follow. The second has no group 24, so
    // its y is 0 and not the 2 of the vertex before it.
    ASSERT_EQ(w.num_clip_verts, 2u);
    EXPECT_EQ(w.clip_verts[0].y, 2);
    EXPECT_EQ(w.clip_verts[1].y, 0);

    const Dwg_Entity_UNDERLAY &u = *r.entity(DWG_TYPE_PDFUNDERLAY).tio.PDFUNDERLAY;
    EXPECT_NEAR(u.angle, 1.5707963267948966, 1e-15);
    EXPECT_EQ(u.scale.y, 2);
    EXPECT_EQ(u.definition_id, nullptr);
}

TEST(DxfAnnotationReader, Release12ViewportsTakeTheirViewFromExtendedData)
{
    // The view list of a release 12 viewport, in its fixed order.
    const auto mview = [](const Groups &head, const Groups &tail) {
        // Some rows below replace g[0] and g[1] by index to change the application and the list's
        // name, so these two groups must stay first. The first 1070 belongs to the list's head and
        // isn't the view mode.
        Groups g = {{1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1070, "16"}};
        g.insert(g.end(), head.begin(), head.end());
        g.insert(g.end(), tail.begin(), tail.end());
        g.push_back({1002, "}"});
        return g;
    };
    // Values are told apart by their order, not by their codes. The first point is the target and
    // the second the direction; the reals start with twist 90, height 50 and centre 10, 20. The
    // 1070 with 1 is the view mode that ends up in bit 0 of status_flag.
    const Groups view = {{1010, "1"}, {1020, "2"}, {1030, "3"}, {1010, "0"}, {1020, "-1"}, {1030, "1"},
                         {1040, "90"}, {1040, "50"}, {1040, "10"}, {1040, "20"}, {1040, "50"}, {1040, "0"},
                         {1040, "0"}, {1070, "1"}, {1070, "100"}};
    // Layers are named here, not given by handle. "a" finds the table's "A"; "Nowhere" matches
    // nothing and leaves no slot, so the list ends up with one entry, unlike group 331, which
    // keeps an empty slot.
    const Groups frozen = {{1002, "{"}, {1003, "a"}, {1003, "Nowhere"}, {1002, "}"}};
    struct Row {
        const char *name;
        Groups groups;
        bool taken;      // the list's view is the viewport's
        double height;   // VIEWSIZE
        size_t frozen;
    };
    // The rows show what a list needs before it is taken: two points and four reals. "unclosed
    // lists" has just these and gives height 9, while "one point only" and "too few reals" each
    // miss one condition. Missing closing braces don't spoil a list, but a closing brace in place
    // of the opening one does.
    const Row rows[] = {
        {"the whole list", mview(view, frozen), true, 50, 1},
        {"without frozen layers", mview(view, {}), true, 50, 0},
        {"groups of a later release win", [&] {
             // One group 45 is enough to set the whole list aside: the height is its 7, and the
             // frozen layers of the list are dropped too.
             Groups g = {{45, "7"}};
             const Groups x = mview(view, frozen);
             g.insert(g.end(), x.begin(), x.end());
             return g;
         }(), false, 7, 0},
        {"another application's list", [&] {
             Groups g = mview(view, frozen);
             g[0].second = "OTHER";
             return g;
         }(), false, 0, 0},
        {"a list that is no view list", [&] {
             Groups g = mview(view, frozen);
             g[1].second = "OTHER";
             return g;
         }(), false, 0, 0},
        {"one point only", mview({{1010, "1"}, {1020, "2"}, {1030, "3"}, {1040, "90"}, {1040, "50"}, {1040, "1"},
                                  {1040, "2"}}, {}), false, 0, 0},
        {"too few reals", mview({{1010, "1"}, {1010, "0"}, {1040, "90"}, {1040, "50"}}, {}), false, 0, 0},
        {"values that are no numbers", mview({{1010, "x"}, {1020, "2"}, {1010, "0"}, {1040, "?"}, {1040, "50"},
                                              {1040, ""}, {1040, "1e999"}}, {}), true, 50, 0},
        {"a closing brace first", {{1001, "ACAD"}, {1000, "MVIEW"}, {1002, "}"}, {1010, "1"}}, false, 0, 0},
        {"unclosed lists", {{1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1010, "1"}, {1010, "0"}, {1040, "0"},
                            {1040, "9"}, {1040, "0"}, {1040, "0"}, {1002, "{"}, {1003, "A"}}, true, 9, 1},
        {"a list cut short", {{1001, "ACAD"}, {1000, "MVIEW"}}, false, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Group 40 is the viewport's width on the sheet and 41 its height there. Neither is the
        // view height, so a row whose list isn't taken and that has no group 45 expects VIEWSIZE
        // 0.
        Groups entity = {{0, "VIEWPORT"}, {10, "5"}, {20, "5"}, {40, "8"}, {41, "6"}, {68, "1"}, {69, "2"}};
        entity.insert(entity.end(), row.groups.begin(), row.groups.end());
        Read r(drawing(kTables + section("ENTITIES", entity)));
        const Dwg_Entity_VIEWPORT &v = *r.entity(DWG_TYPE_VIEWPORT).tio.VIEWPORT;
        EXPECT_EQ(v.width, 8);
        EXPECT_EQ(v.VIEWSIZE, row.height);
        EXPECT_EQ(v.num_frozen_layers, row.frozen);
        for (uint32_t i = 0; i < v.num_frozen_layers; ++i) {
            ASSERT_NE(v.frozen_layers[i], nullptr);
            ASSERT_NE(v.frozen_layers[i]->obj, nullptr);
            EXPECT_STREQ(v.frozen_layers[i]->obj->tio.object->tio.LAYER->name, "A");
        }
        // A refused list must leave no trace: the direction keeps a z of 1, and bit 0, which the
        // view mode in the list would set, stays clear.
        if (!row.taken) {
            EXPECT_EQ(v.VIEWDIR.z, 1);
            EXPECT_EQ(v.status_flag & 1, 0u);
            continue;
        }
        // In the row with bad numbers "1e999" overflows and "x" and "?" can't be parsed; whatever
        // replaces them has to be finite.
        EXPECT_TRUE(std::isfinite(v.VIEWDIR.x) && std::isfinite(v.view_target.x) && std::isfinite(v.VIEWCTR.x));
    }

    // The whole list, field by field.
    Groups entity = {{0, "VIEWPORT"}, {40, "8"}, {41, "6"}, {69, "2"}};
    const Groups list = mview(view, frozen);
    entity.insert(entity.end(), list.begin(), list.end());
    Read r(drawing(kTables + section("ENTITIES", entity)));
    const Dwg_Entity_VIEWPORT &v = *r.entity(DWG_TYPE_VIEWPORT).tio.VIEWPORT;
    EXPECT_EQ(v.view_target.x, 1);
    EXPECT_EQ(v.view_target.y, 2);
    EXPECT_EQ(v.view_target.z, 3);
    EXPECT_EQ(v.VIEWDIR.y, -1);
    EXPECT_EQ(v.VIEWDIR.z, 1);
    EXPECT_NEAR(v.twist_angle, 1.5707963267948966, 1e-15);
    EXPECT_EQ(v.VIEWCTR.x, 10);
    EXPECT_EQ(v.VIEWCTR.y, 20);
    EXPECT_EQ(v.status_flag & 1, 1u) << "view mode 1: a perspective view";
}

// The extended data holds pairs: a 1070 names the colour, 176 for the lines or 178 for the text,
// and the next 1071 holds its value. A pair counts only under the expected application name, and a
// new 1001 forgets a code that was read before it.
TEST(DxfAnnotationReader, DimensionStyleTrueColoursComeFromTheirExtendedData)
{
    struct Row {
        const char *name;
        Groups groups;
        // The stored value is 0xC2 in the top byte and 24 bits of colour below it: 1193046 is
        // 0x123456 and gives 0xC2123456. The marker byte keeps black, 0xC2000000, apart from 0. A
        // value of -1 is cut to its low 24 bits, 0xFFFFFF.
        uint32_t lineRgb, textRgb; // 0: no true colour
        // The index is 257 when just a true colour was given, but an index colour that is also
        // present stays, as the 5 does.
        int16_t lineIndex, textIndex;
    };
    const char *app = kDimStyleColourApp;
    const Row rows[] = {
        {"both colours", {{1001, app}, {1070, "176"}, {1071, "1193046"}, {1070, "178"}, {1071, "16711680"}},
         0xC2123456u, 0xC2FF0000u, 257, 257},
        {"beside an index colour", {{176, "5"}, {1001, app}, {1070, "176"}, {1071, "255"}}, 0xC20000FFu, 0, 5, 0},
        {"another application", {{1001, "OTHER"}, {1070, "176"}, {1071, "255"}}, 0, 0, 0, 0},
        {"after another application", {{1001, "OTHER"}, {1070, "176"}, {1001, app}, {1071, "255"}}, 0, 0, 0, 0},
        {"a value without its code", {{1001, app}, {1071, "255"}}, 0, 0, 0, 0},
        {"a code of no colour", {{1001, app}, {1070, "177"}, {1071, "255"}}, 0, 0, 0, 0},
        {"a value beyond 24 bits", {{1001, app}, {1070, "176"}, {1071, "-1"}}, 0xC2FFFFFFu, 0, 257, 0},
        {"a value that is no number", {{1001, app}, {1070, "176"}, {1071, "red"}}, 0xC2000000u, 0, 257, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Groups style = {{0, "DIMSTYLE"}, {105, "13"}, {2, "Big"}};
        style.insert(style.end(), row.groups.begin(), row.groups.end());
        Read r(drawing(section("TABLES", style)));
        // Objects are searched by type because the reader may add others to the model; the table
        // holds a single style, so the last match is also the first.
        const Dwg_Object_DIMSTYLE *found = nullptr;
        for (uint32_t i = 0; i < r.dwg.num_objects; ++i)
            if (r.dwg.object[i].type == DWG_TYPE_DIMSTYLE)
                found = r.dwg.object[i].tio.object->tio.DIMSTYLE;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->DIMCLRD.rgb, row.lineRgb);
        EXPECT_EQ(found->DIMCLRT.rgb, row.textRgb);
        EXPECT_EQ(found->DIMCLRD.index, row.lineIndex);
        EXPECT_EQ(found->DIMCLRT.index, row.textIndex);
    }
}
