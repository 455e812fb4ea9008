// The DWG helper's model of dimensions, hatches, images, wipeouts and
// multileaders, through the translation to DXF groups and the DXF reader
// into the drawing model: what each kind carries, and what damaged and
// hostile models give. The fuzz corpus of the model reader replays here too.
#include "platform/dwg/ModelJson.h"
#include "platform/dwg/ModelToDxf.h"
#include "platform/dwg/dwg.h"

#include "platform/dwg/DrawingChecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VRO::DwgModel;
using VRO::test::Drawing;

constexpr double kPi = 3.14159265358979323846;

// A drawing whose model space holds `entities` (JSON items), with the
// tables and image definition the entities refer to.
std::string model(const std::string &entities, const char *release = "AC1032")
{
    // The entities are pasted in as they are, so several need commas between them and an empty
    // string leaves an empty list. Handles are hexadecimal text, except that the first style's
    // DIMTXSTY is the decimal number 17, which is 0x11, the handle of the text style "11". The
    // tests rely on these handles: 27 for the dimension style, 8C4 for the image definition and 1F
    // for the model space.
    return std::string(R"({"error":0,"version":{"hdr":")") + release + R"("},"model":{"header":{},
 "tables":{"LAYER":{"entries":[{"handle":"10","name":"0","standardFlag":0,"colorIndex":7,"lineweight":31}]},
  "STYLE":{"entries":[{"handle":"11","name":"Standard","font":"arial.ttf","widthFactor":1}]},
  "DIMSTYLE":{"entries":[
   {"handle":"27","name":"Standard","DIMTXSTY":17,"DIMTXT":2.5,"DIMASZ":1.5,"DIMDEC":2,
    "DIMCLRD":{"index":256,"rgb":3271557124,"method":195},"DIMCLRT":{"index":256,"rgb":3257698331,"method":194}},
   {"handle":"28","name":"ByLayer","DIMTXSTY":"zz","DIMCLRD":{"index":256,"rgb":3238002688,"method":192},
    "DIMCLRT":12}]},
  "BLOCK_RECORD":{"entries":[{"handle":"1F","name":"*Model_Space","flags":0,"basePoint":{"x":0,"y":0,"z":0},
   "entities":[)" + entities + R"(]}]}},
 "objects":{"IMAGEDEF":[{"handle":"8C4","ownerHandle":"8C2","fileName":"pic.png"}]}}})";
}

// Runs the whole chain once and keeps both ends, so a test can look at the DXF text as well as at
// the drawing read from it. The text is declared before the drawing and therefore outlives it.
struct Translated {
    std::string dxf;
    std::unique_ptr<Drawing> drawing;

    explicit Translated(const std::string &json)
    {
        Value document;
        std::string error;
        // EXPECT is used because the ASSERT macros return from the function and can't be used in a
        // constructor. After a failed parse the steps below still run, on whatever the document
        // then holds, so later failures of the same case may only follow from this one.
        EXPECT_TRUE(parse(json, document, error)) << error;
        dxf = toDxf(document);
        drawing = std::make_unique<Drawing>(dxf);
    }

    // Model-space entities, in file order.
    std::vector<const Dwg_Object *> entities() const
    {
        // The pointers lead into the drawing's own object array, so they are good only as long as
        // this Translated lives.
        std::vector<const Dwg_Object *> out;
        const Dwg_Data &d = drawing->dwg;
        for (uint32_t i = 0; i < d.num_objects; ++i) {
            const Dwg_Object &o = d.object[i];
            // The records that open and close a block are entities too, and counting them would
            // spoil the exact counts the tests expect. The owner isn't looked at: the result is
            // the model space's content because model() puts entities in no other block.
            if (o.supertype == DWG_SUPERTYPE_ENTITY && o.type != DWG_TYPE_BLOCK && o.type != DWG_TYPE_ENDBLK)
                out.push_back(&o);
        }
        return out;
    }
};

// Leaving out z still checks it, against 0, so a stray height fails the comparison.
void expectPoint(const dwg_point_3d &p, double x, double y, double z = 0)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// The overload for points stored without a height, such as a dimension's text point, hatch
// vertices and clip corners.
void expectPoint(const dwg_point_2d &p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// A missing reference gives 0, so comparing it with an expected handle fails the test instead of
// dereferencing null.
uint64_t handleOf(const Dwg_Object_Ref *ref) { return ref ? ref->absolute_ref : 0; }

// The check is run only after the drawing is known to hold exactly one entity of the given kind.
// It may therefore read the matching member of the entity's union without testing the kind again.
struct KindCase {
    const char *name;
    std::string entity;
    uint32_t type; // the drawing model's kind of the one entity it gives
    std::function<void(const Dwg_Object &)> check;
};

const char *const kDimensionCommon = R"("type":"DIMENSION","handle":"50","ownerBlockRecordSoftId":"1F","layer":"0",
 "colorIndex":256,"lineweight":29,"name":"*D1","definitionPoint":{"x":10,"y":20,"z":0},"textPoint":{"x":5,"y":6},
 "measurement":12.5,"styleName":"Standard",)";

// The common part ends with a comma, so `rest` must hold at least one member and must not end with
// a comma itself.
std::string dimension(const std::string &rest) { return "{" + std::string(kDimensionCommon) + rest + "}"; }

TEST(ModelToDxf, EachAnnotationKindCarriesTheFieldsTheConvertersRead)
{
    // In DXF the low bits of a dimension's type give its sort and 32, 64 and 128 are flags on top.
    // So 32 is sort 0 (linear), 33 is sort 1 (aligned), 163 is 128 + 32 + 3 (diameter) and 166 is
    // 128 + 32 + 6 (ordinate). The linear and aligned cases share one subclass marker, so only
    // this number tells them apart.
    const KindCase cases[] = {
        {"linear dimension: rotation from the helper, style by name",
         dimension(R"("subclassMarker":"AcDbAlignedDimension","dimensionType":32,
           "subDefinitionPoint1":{"x":1,"y":2,"z":0},"subDefinitionPoint2":{"x":3,"y":4,"z":0},
           "rotationAngle":0,"dimRotation":0.5235987755983091,"text":"<> mm")"),
         DWG_TYPE_DIMENSION_LINEAR,
         [](const Dwg_Object &o) {
             const Dwg_Entity_DIMENSION &d = *o.tio.entity->tio.DIMENSION;
             // This point and the text point come from the common part, while the two extension
             // line points come from the case itself.
             expectPoint(d.def_pt, 10, 20);
             expectPoint(d.text_midpt, 5, 6);
             expectPoint(d.xline1_pt, 1, 2);
             expectPoint(d.xline2_pt, 3, 4);
             // The case gives rotationAngle as 0 and dimRotation as about 30 degrees in radians,
             // so this passes only if the second one is used. The input differs from pi / 6 in its
             // last digits, which the tolerance of 1e-12 allows for.
             EXPECT_NEAR(d.dim_rotation, kPi / 6, 1e-12);
             EXPECT_DOUBLE_EQ(d.act_measurement, 12.5);
             EXPECT_STREQ(d.user_text, "<> mm");
             // The entity names its style only by "Standard". Handle 27 shows that the name was
             // looked up in the DIMSTYLE table of model().
             EXPECT_EQ(handleOf(d.dimstyle), 0x27u);
         }},
        {"aligned dimension", dimension(R"("subclassMarker":"AcDbAlignedDimension","dimensionType":33,
           "subDefinitionPoint1":{"x":1,"y":2,"z":0},"subDefinitionPoint2":{"x":3,"y":4,"z":0})"),
         DWG_TYPE_DIMENSION_ALIGNED,
         [](const Dwg_Object &o) {
             const Dwg_Entity_DIMENSION &d = *o.tio.entity->tio.DIMENSION;
             expectPoint(d.xline2_pt, 3, 4);
             // The case gives no rotation, and the comparison is exact, so none may be worked out
             // from the slope between the two points.
             EXPECT_EQ(d.dim_rotation, 0);
         }},
        {"radius dimension", dimension(R"("subclassMarker":"AcDbRadialDimension","dimensionType":36,
           "centerPoint":{"x":7,"y":8,"z":0},"leaderLength":1.5,"text":"")"),
         DWG_TYPE_DIMENSION_RADIUS,
         [](const Dwg_Object &o) {
             const Dwg_Entity_DIMENSION &d = *o.tio.entity->tio.DIMENSION;
             // A radius dimension's centerPoint ends up in first_arc_pt, the same field that takes
             // the vertex of a three-point angle below.
             expectPoint(d.first_arc_pt, 7, 8);
             EXPECT_DOUBLE_EQ(d.leader_len, 1.5);
             EXPECT_EQ(d.user_text, nullptr) << "an empty text is no text";
         }},
        {"diameter dimension", dimension(R"("subclassMarker":"AcDbDiametricDimension","dimensionType":163,
           "centerPoint":{"x":7,"y":8,"z":0})"),
         DWG_TYPE_DIMENSION_DIAMETER, [](const Dwg_Object &) {}},
        {"ordinate dimension, flag bits beyond the sort", dimension(R"("subclassMarker":"AcDbOrdinateDimension",
           "dimensionType":166)"),
         DWG_TYPE_DIMENSION_ORDINATE, [](const Dwg_Object &) {}},
        {"three-point angle", dimension(R"("subclassMarker":"AcDb3PointAngularDimension","dimensionType":37,
           "subDefinitionPoint1":{"x":1,"y":2,"z":0},"subDefinitionPoint2":{"x":3,"y":4,"z":0},
           "centerPoint":{"x":5,"y":6,"z":0})"),
         DWG_TYPE_DIMENSION_ANG3PT,
         [](const Dwg_Object &o) {
             const Dwg_Entity_DIMENSION &d = *o.tio.entity->tio.DIMENSION;
             // All three points keep separate places here: the two definition points go to the
             // extension line fields and the centre to first_arc_pt. The two-line angle has the
             // same input points but spreads them differently.
             expectPoint(d.xline1_pt, 1, 2);
             expectPoint(d.xline2_pt, 3, 4);
             expectPoint(d.first_arc_pt, 5, 6);
         }},
        {"two-line angle: the second line's start is group 15", dimension(R"("subclassMarker":"AcDb2LineAngularDimension",
           "dimensionType":34,"subDefinitionPoint1":{"x":1,"y":2,"z":0},"subDefinitionPoint2":{"x":3,"y":4,"z":0},
           "centerPoint":{"x":5,"y":6,"z":0})"),
         DWG_TYPE_DIMENSION_ANG2LN,
         [](const Dwg_Object &o) {
             const Dwg_Entity_DIMENSION &d = *o.tio.entity->tio.DIMENSION;
             expectPoint(d.xline1_pt, 1, 2);
             // For this sort the second definition point (3, 4) must not land in xline2_pt, which
             // stays at the origin. It is found in first_arc_pt instead, where the three-point
             // angle has its centerPoint.
             expectPoint(d.xline2_pt, 0, 0);
             expectPoint(d.first_arc_pt, 3, 4);
         }},
        {"hatch of a bulged polyline, a pattern",
         R"({"type":"HATCH","handle":"51","layer":"0","patternName":"ANSI31","solidFill":0,"associativity":1,
            "patternAngle":0.7853981633974483,"patternScale":2,"boundaryPaths":[
             {"boundaryPathTypeFlag":7,"hasBulge":true,"isClosed":true,
              "vertices":[{"x":0,"y":0,"bulge":0},{"x":4,"y":0,"bulge":1},{"x":4,"y":4,"bulge":0}]}]})",
         DWG_TYPE_HATCH,
         [](const Dwg_Object &o) {
             const Dwg_Entity_HATCH &h = *o.tio.entity->tio.HATCH;
             EXPECT_FALSE(h.is_solid_fill);
             // An ASSERT inside a check returns from the lambda only. That is enough to keep the
             // lines below from indexing an array that isn't there, and the loop then goes on to
             // the next case.
             ASSERT_EQ(h.num_paths, 1u);
             const Dwg_HATCH_Path &p = h.paths[0];
             // The flag is 1 + 2 + 4, and in DXF the 2 marks a polyline path. That bit decides
             // that the outline is held in polyline_paths and not in segs, so it has to survive
             // the translation.
             EXPECT_EQ(p.flag, 7u);
             EXPECT_TRUE(p.bulges_present);
             EXPECT_TRUE(p.closed);
             ASSERT_EQ(p.num_segs_or_paths, 3u);
             expectPoint(p.polyline_paths[1].point, 4, 0);
             // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle.
             // It belongs to the vertex where the arc starts: here the arc runs from (4, 0) to (4,
             // 4) with a radius of 2.
             EXPECT_DOUBLE_EQ(p.polyline_paths[1].bulge, 1);
         }},
        {"solid gradient hatch with every edge kind",
         R"({"type":"HATCH","handle":"52","layer":"0","patternName":"SOLID","solidFill":1,"gradientFlag":1,
            "boundaryPaths":[{"boundaryPathTypeFlag":1,"edges":[
             {"type":1,"start":{"x":0,"y":0},"end":{"x":10,"y":0}},
             {"type":2,"center":{"x":10,"y":5},"radius":5,"startAngle":-1.5707963267948966,"endAngle":1.5707963267948966,
              "isCCW":true},
             {"type":3,"center":{"x":5,"y":10},"end":{"x":5,"y":0},"lengthOfMinorAxis":0.5,"startAngle":0,
              "endAngle":3.141592653589793,"isCCW":false},
             {"type":4,"degree":3,"isRational":true,"knots":[0,0,0,0,1,1,1,1],
              "controlPoints":[{"x":0,"y":10,"w":1},{"x":-1,"y":7,"w":2},{"x":-1,"y":3,"w":2},{"x":0,"y":0,"w":1}],
              "fitDatum":[{"x":0,"y":10},{"x":0,"y":0}]}]}]})",
         DWG_TYPE_HATCH,
         [](const Dwg_Object &o) {
             const Dwg_Entity_HATCH &h = *o.tio.entity->tio.HATCH;
             EXPECT_TRUE(h.is_solid_fill);
             EXPECT_NE(h.is_gradient_fill, 0u);
             ASSERT_EQ(h.num_paths, 1u);
             const Dwg_HATCH_Path &p = h.paths[0];
             // Flag 1 lacks the polyline bit, so the outline is a list of edges. Together they
             // close: the line runs from (0, 0) to (10, 0), the arc goes on to (10, 10), the half
             // ellipse to (0, 10) and the spline back to (0, 0).
             ASSERT_EQ(p.num_segs_or_paths, 4u);
             const Dwg_HATCH_PathSeg *s = p.segs;
             EXPECT_EQ(s[0].curve_type, 1);
             expectPoint(s[0].second_endpoint, 10, 0);
             EXPECT_EQ(s[1].curve_type, 2);
             // An arc has no end points of its own in this structure: its centre is held in
             // first_endpoint.
             expectPoint(s[1].first_endpoint, 10, 5);
             EXPECT_DOUBLE_EQ(s[1].radius, 5);
             // The angles come back in radians and the negative start stays negative. It isn't
             // wrapped to three quarters of a turn.
             EXPECT_NEAR(s[1].start_angle, -kPi / 2, 1e-12);
             EXPECT_NEAR(s[1].end_angle, kPi / 2, 1e-12);
             EXPECT_TRUE(s[1].is_ccw);
             EXPECT_EQ(s[2].curve_type, 3);
             // For an elliptic edge this is the end of the major axis measured from the centre.
             // With the centre at (5, 10) the vector (5, 0) means the point (10, 10).
             expectPoint(s[2].second_endpoint, 5, 0);
             EXPECT_DOUBLE_EQ(s[2].radius, 0.5) << "an elliptic edge's axis ratio";
             EXPECT_FALSE(s[2].is_ccw);
             EXPECT_EQ(s[3].curve_type, 4);
             // Four control points of degree 3 need 4 + 3 + 1 = 8 knots, which the case gives. The
             // weights are present because the spline is rational.
             ASSERT_EQ(s[3].num_control_points, 4u);
             expectPoint(s[3].control_points[1].point, -1, 7);
             EXPECT_DOUBLE_EQ(s[3].control_points[1].weight, 2);
             ASSERT_EQ(s[3].num_fitpts, 2u);
             expectPoint(s[3].fitpts[1], 0, 0);
         }},
        {"image with its definition",
         R"({"type":"IMAGE","handle":"53","layer":"0","position":{"x":0,"y":15,"z":0},
            "uPixel":{"x":0.01,"y":0,"z":0},"vPixel":{"x":0,"y":0.02,"z":0},"imageSize":{"x":994,"y":965},
            "imageDefHandle":"8C4","flags":7,"clippingBoundaryType":1,"countBoundaryPoints":2,
            "clippingBoundaryPath":[{"x":-0.5,"y":-0.5,"z":993.5},{"x":964.5,"y":1e-300,"z":1e-300}]})",
         DWG_TYPE_IMAGE,
         [](const Dwg_Object &o) {
             const Dwg_Entity_IMAGE &i = *o.tio.entity->tio.IMAGE;
             expectPoint(i.pt0, 0, 15);
             // The two vectors span a single pixel, not the whole picture: 994 pixels of 0.01 make
             // it 9.94 wide, and 965 of 0.02 make it 19.3 high.
             expectPoint(i.uvec, 0.01, 0);
             expectPoint(i.vvec, 0, 0.02);
             expectPoint(i.image_size, 994, 965);
             EXPECT_EQ(i.display_props, 7);
             // The handle and the object behind it are checked separately, since a reference can
             // carry the right number without leading to an object.
             EXPECT_EQ(handleOf(i.imagedef), 0x8C4u);
             ASSERT_NE(i.imagedef, nullptr);
             EXPECT_NE(i.imagedef->obj, nullptr) << "the definition resolves";
             // The case shows how the outline is garbled. The corners (-0.5, -0.5) and (993.5,
             // 964.5) of a 994 by 965 image lie spread over x, y and z of the first point and x of
             // the second, so taking x and y of each would give a wrong outline.
             EXPECT_EQ(i.num_clip_verts, 0u) << "the model's image outline is unreadable and left out";
         }},
        {"wipeout polygon gets the closing vertex DXF stores",
         R"({"type":"WIPEOUT","handle":"54","layer":"0","position":{"x":2,"y":3,"z":0},
            "uPixel":{"x":10,"y":0,"z":0},"vPixel":{"x":0,"y":10,"z":0},"imageSize":{"x":1,"y":1},"flags":7,
            "imageDefHandle":0,"clippingBoundaryType":2,"clippingBoundaryPath":[
             {"x":-0.5,"y":0.5},{"x":0.5,"y":0.5},{"x":0.25,"y":-0.5},{"x":-0.5,"y":-0.5}]})",
         DWG_TYPE_WIPEOUT,
         [](const Dwg_Object &o) {
             // A wipeout is read through the same structure as an image.
             const Dwg_Entity_IMAGE &w = *o.tio.entity->tio.WIPEOUT;
             expectPoint(w.pt0, 2, 3);
             // Boundary type 2 is a polygon, so its four corners become five and the last repeats
             // the first, (-0.5, 0.5). Type 1 gives only two opposite corners, which the next case
             // expects to stay two.
             ASSERT_EQ(w.num_clip_verts, 5u);
             expectPoint(w.clip_verts[2], 0.25, -0.5);
             expectPoint(w.clip_verts[4], -0.5, 0.5);
         }},
        {"wipeout rectangle stays two corners",
         R"({"type":"WIPEOUT","handle":"55","layer":"0","uPixel":{"x":1,"y":0,"z":0},"vPixel":{"x":0,"y":1,"z":0},
            "flags":7,"clippingBoundaryType":1,"clippingBoundaryPath":[{"x":-0.5,"y":-0.5},{"x":0.5,"y":0.5}]})",
         DWG_TYPE_WIPEOUT,
         [](const Dwg_Object &o) { EXPECT_EQ(o.tio.entity->tio.WIPEOUT->num_clip_verts, 2u); }},
        {"multileader with a text and a dogleg",
         R"({"type":"MULTILEADER","handle":"56","layer":"0","arrowheadSize":0.18,"textHeight":2.5,"hasMText":true,
            "textContent":"Line one\\PLine two","textAnchor":{"x":13,"y":5,"z":0},"textRotation":0.25,
            "contentBasePosition":{"x":12,"y":5,"z":0},"doglegEnabled":true,"doglegLength":2.5,
            "leaderSections":[{"lastLeaderLinePointSet":true,"lastLeaderLinePoint":{"x":10,"y":5,"z":0},
             "doglegVectorSet":true,"doglegVector":{"x":1,"y":0,"z":0},"doglegLength":2.5,"leaderBranchIndex":0,
             "leaderLines":[{"vertices":[{"x":0,"y":0,"z":0},{"x":4,"y":2,"z":0}],"leaderLineIndex":0},
                            {"vertices":[{"x":1,"y":9,"z":0}],"leaderLineIndex":1}]}]})",
         DWG_TYPE_MULTILEADER,
         [](const Dwg_Object &o) {
             const Dwg_Entity_MULTILEADER &m = *o.tio.entity->tio.MULTILEADER;
             // The one arrowheadSize of the model has to reach both the entity and its context.
             EXPECT_DOUBLE_EQ(m.arrow_size, 0.18);
             EXPECT_DOUBLE_EQ(m.ctx.arrow_size, 0.18);
             EXPECT_DOUBLE_EQ(m.ctx.text_height, 2.5);
             EXPECT_TRUE(m.ctx.has_content_txt);
             // The JSON escape stands for a single backslash, so the text holds \P, the paragraph
             // mark of formatted text. It is passed on as it is and not turned into a line break.
             EXPECT_STREQ(m.ctx.content.default_text, "Line one\\PLine two");
             expectPoint(m.ctx.content.text_location, 13, 5);
             EXPECT_DOUBLE_EQ(m.ctx.content.text_rotation, 0.25);
             ASSERT_EQ(m.ctx.num_leaders, 1u);
             const Dwg_LEADER_Node &n = m.ctx.leaders[0];
             EXPECT_TRUE(n.has_dogleg);
             expectPoint(n.lastleaderlinept, 10, 5);
             expectPoint(n.dogleg_vector, 1, 0);
             // The case gives 2.5 both for the whole multileader and for this section, so this
             // line doesn't tell which of the two was taken.
             EXPECT_DOUBLE_EQ(n.landing_distance, 2.5);
             ASSERT_EQ(n.num_lines, 2u);
             ASSERT_EQ(n.lines[0].num_points, 2u);
             expectPoint(n.lines[0].points[1], 4, 2);
             // The leader's last point (10, 5) is kept in the node and isn't added to its lines,
             // so a line given with one vertex stays at one point.
             EXPECT_EQ(n.lines[1].num_points, 1u);
         }},
        {"a kind no converter reads keeps a bare record",
         R"({"type":"MLINE","handle":"57","layer":"0","vertices":[{"x":1,"y":2}]})", DWG_TYPE_MLINE,
         [](const Dwg_Object &o) { EXPECT_STREQ(o.name, "MLINE"); }},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Translated t(model(c.entity));
        // Only the critical bit is tested. A drawing whose code has other bits set still passes.
        EXPECT_EQ(t.drawing->code & DWG_ERR_CRITICAL, 0);
        VRO::test::expectConsistentModel(t.drawing->dwg);
        const auto entities = t.entities();
        // This ASSERT stands in the test body, so a wrong count ends the whole test and the cases
        // after it don't run. It also guards the access to entities[0] below.
        ASSERT_EQ(entities.size(), 1u);
        // The kind is compared through fixedtype, because the plain type of a class-based entity
        // such as a multileader is a number that depends on the drawing's class list.
        EXPECT_EQ(entities[0]->fixedtype, c.type);
        c.check(*entities[0]);
    }
}

TEST(ModelToDxf, DimensionStylesTakeTheirTextStyleIndexAndTrueColours)
{
    // No entities are needed, as the styles come from the tables in model(). They are expected in
    // table order, "Standard" first, and with no extra style added by the reader.
    const Translated t(model(""));
    const auto styles = t.drawing->ofType(DWG_TYPE_DIMSTYLE);
    ASSERT_EQ(styles.size(), 2u);
    const Dwg_Object_DIMSTYLE &standard = *styles[0]->tio.object->tio.DIMSTYLE;
    EXPECT_EQ(handleOf(standard.DIMTXSTY), 0x11u) << "the model gives the text style's handle as a number";
    // The value 3271557124 is 0xC3000004: the top byte is the method and the low byte the index 4.
    // The separate index member says 256 and must not be the one used.
    EXPECT_EQ(standard.DIMCLRD.index, 4) << "an index colour (method 0xC3) keeps its index";
    EXPECT_EQ(standard.DIMCLRT.index, 257) << "a true colour has no index: it is read as its RGB";
    // The value 3257698331 is 0xC22C881B. The mask keeps the colour 0x2C881B, and the top byte is
    // expected to be 0xC2 again.
    EXPECT_EQ(standard.DIMCLRT.rgb, 0xC2000000u | (3257698331u & 0xFFFFFFu));
    EXPECT_EQ(standard.DIMCLRD.rgb >> 24, 0u) << "an index colour gets no true colour";
    EXPECT_DOUBLE_EQ(standard.DIMTXT, 2.5);
    EXPECT_DOUBLE_EQ(standard.DIMASZ, 1.5);
    EXPECT_EQ(standard.DIMDEC, 2);
    const Dwg_Object_DIMSTYLE &byLayer = *styles[1]->tio.object->tio.DIMSTYLE;
    EXPECT_EQ(byLayer.DIMTXSTY, nullptr) << "a handle that is no number or hexadecimal text";
    // The index member says 256 here as well, but the value 3238002688 is 0xC1000000 and the
    // expected index is 0.
    EXPECT_EQ(byLayer.DIMCLRD.index, 0);
    EXPECT_EQ(byLayer.DIMCLRT.index, 12) << "a bare number is an index";
}

TEST(ModelToDxf, OldReleasesCarryTextBeyondAsciiAsEscapes)
{
    const Translated t(model(R"({"type":"MULTILEADER","handle":"56","layer":"0","hasMText":true,
        "textContent":"Gr\u00f6\u00dfe","leaderSections":[{"leaderLines":[{"vertices":[{"x":0,"y":0},{"x":1,"y":1}]}]}]})",
                             "AC1018"));
    const auto entities = t.entities();
    ASSERT_EQ(entities.size(), 1u);
    // Looks at the text between the two steps. Checking only the final drawing wouldn't show
    // whether the letters had travelled as escapes.
    EXPECT_NE(t.dxf.find("Gr\\U+00F6\\U+00DFe"), std::string::npos);
    const char *text = entities[0]->tio.entity->tio.MULTILEADER->ctx.content.default_text;
    ASSERT_NE(text, nullptr);
    // The drawing model of an old release holds Windows-1252 text.
    EXPECT_STREQ(text, "Gr\xF6\xDF" "e");
}

struct HostileCase {
    const char *name;
    std::string entities;
    size_t count;  // entities the drawing model must hold
    uint32_t type; // their kind, when there is one
};

TEST(ModelToDxf, DamagedAndHostileModelsGiveWhatTheyHoldAndNothingMore)
{
    // The raw string keeps \n as two characters, and the JSON parser turns them into real line
    // breaks. Written out unguarded, the text would end its own value and start a LINE record on
    // layer 0, and the case would then give two entities instead of one.
    const std::string injected = R"(x\n0\nLINE\n8\n0\n10\n1)";
    // The expected counts draw a line between two kinds of damage. A dimension whose subclass is
    // unknown or absent gives no entity at all, while an entity of a known kind stays even if its
    // fields are unusable. An aligned subclass whose type number can't be read, such as "one" or
    // 1e308, is expected as a linear dimension.
    const HostileCase cases[] = {
        {"dimension of a sort the model does not name",
         R"({"type":"DIMENSION","handle":"60","layer":"0","subclassMarker":"AcDbArcDimension"})", 0, 0},
        {"dimension without a subclass", R"({"type":"DIMENSION","handle":"60","layer":"0"})", 0, 0},
        {"dimension fields of the wrong types",
         R"({"type":"DIMENSION","handle":"60","layer":"0","subclassMarker":"AcDbAlignedDimension",
            "dimensionType":"one","definitionPoint":"here","textPoint":[1,2],"measurement":{},"text":7,
            "styleName":null,"dimRotation":"x"})",
         1, DWG_TYPE_DIMENSION_LINEAR},
        {"dimension numbers beyond any integer",
         R"({"type":"DIMENSION","handle":"60","layer":"0","subclassMarker":"AcDbAlignedDimension",
            "dimensionType":1e308,"measurement":-1e308,"dimRotation":1e308,"lineweight":-1e300,"colorIndex":1e300})",
         1, DWG_TYPE_DIMENSION_LINEAR},
        {"dimension text that tries to start records",
         R"({"type":"DIMENSION","handle":"60","layer":"0","subclassMarker":"AcDbRadialDimension","text":")" +
             injected + R"(","styleName":")" + injected + R"("})",
         1, DWG_TYPE_DIMENSION_RADIUS},
        {"hatch whose paths are no list", R"({"type":"HATCH","handle":"61","layer":"0","boundaryPaths":"many"})", 1,
         DWG_TYPE_HATCH},
        {"hatch paths and edges of every wrong shape",
         R"({"type":"HATCH","handle":"61","layer":"0","boundaryPaths":[null,5,"x",
            {"boundaryPathTypeFlag":2,"vertices":"no","hasBulge":"yes"},
            {"boundaryPathTypeFlag":1,"edges":[null,{"type":99},{"type":2},{"type":4,"controlPoints":7,"knots":{}}]},
            {"boundaryPathTypeFlag":-1e300,"edges":[{"type":1e300}]}]})",
         1, DWG_TYPE_HATCH},
        {"hatch pattern name that tries to start records",
         R"({"type":"HATCH","handle":"61","layer":"0","patternName":")" + injected + R"("})", 1, DWG_TYPE_HATCH},
        {"image with handles that are no handles",
         R"({"type":"IMAGE","handle":"62","layer":"0","imageDefHandle":"8C4\n0\nLINE"},
            {"type":"IMAGE","handle":"63","layer":"0","imageDefHandle":"FFFFFFFFFFFFFFFFF"},
            {"type":"IMAGE","handle":"64","layer":"0","imageDefHandle":-5},
            {"type":"IMAGE","handle":"65","layer":"0","imageDefHandle":1e300})",
         4, DWG_TYPE_IMAGE},
        {"wipeout outlines too short to close, or not lists",
         R"({"type":"WIPEOUT","handle":"66","layer":"0","clippingBoundaryType":2,"clippingBoundaryPath":[{"x":0,"y":0},
             {"x":1,"y":1}]},
            {"type":"WIPEOUT","handle":"67","layer":"0","clippingBoundaryType":2,"clippingBoundaryPath":{"x":0}})",
         2, DWG_TYPE_WIPEOUT},
        {"multileader text and markers that try to end its blocks",
         R"({"type":"MULTILEADER","handle":"68","layer":"0","hasMText":true,"textContent":"a\n301\n}\n0\nLINE",
            "leaderSections":[{"leaderLines":[{"vertices":"no"},null,{"vertices":[null,7]}]},"LEADER{",null]})",
         1, DWG_TYPE_MULTILEADER},
        {"multileader whose sections are no list",
         R"({"type":"MULTILEADER","handle":"69","layer":"0","leaderSections":{"a":1},"textContent":["x"]})", 1,
         DWG_TYPE_MULTILEADER},
        {"entities that are no objects", R"(null, 5, "HATCH", [])", 0, 0},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Translated t(model(c.entities));
        EXPECT_EQ(t.drawing->code & DWG_ERR_CRITICAL, 0);
        VRO::test::expectConsistentModel(t.drawing->dwg);
        const auto entities = t.entities();
        // The exact count catches both an entity that got lost and one that was smuggled in
        // through a text. With a count of 0 the loop below has nothing to do, so the type given
        // for such a case isn't used.
        ASSERT_EQ(entities.size(), c.count);
        for (const Dwg_Object *e : entities) {
            EXPECT_EQ(e->fixedtype, c.type);
            ASSERT_NE(e->tio.entity->tio.any, nullptr);
        }
    }

    // What the hostile texts hold comes through as text.
    const Translated t(model(R"({"type":"MULTILEADER","handle":"68","layer":"0","hasMText":true,
        "textContent":"a\n301\n}\n0\nLINE","leaderSections":[{"leaderLines":[{"vertices":[{"x":0,"y":0}]}]}]})"));
    const auto entities = t.entities();
    ASSERT_EQ(entities.size(), 1u);
    const Dwg_Entity_MULTILEADER &m = *entities[0]->tio.entity->tio.MULTILEADER;
    ASSERT_NE(m.ctx.content.default_text, nullptr);
    // Finding the word here shows that the text was carried over and not just dropped, which the
    // counts above can't tell.
    EXPECT_NE(std::string(m.ctx.content.default_text).find("LINE"), std::string::npos);
    EXPECT_EQ(m.ctx.num_leaders, 1u);
}

// The helper writes a coordinate that is not a finite number as null; it is
// no 0, so the entity holding it is left out and counted, as a DXF's is.
TEST(ModelToDxf, CoordinatesThatAreNoNumberLeaveTheirEntityOut)
{
    // `kept` and `skipped` are checked together, so an entity can't vanish without being counted.
    // One null coordinate removes its whole entity, as with the polyline whose first vertex is
    // good, but not its neighbours: the line before the bad point stays.
    const struct {
        const char *name;
        std::string entities;
        size_t kept;
        uint32_t skipped;
    } cases[] = {
        {"line start", R"({"type":"LINE","handle":"70","layer":"0","startPoint":{"x":null,"y":0,"z":0},
            "endPoint":{"x":1,"y":1,"z":0}})", 0, 1},
        {"circle centre", R"({"type":"CIRCLE","handle":"71","layer":"0","center":{"x":1,"y":null,"z":0},"radius":2})",
         0, 1},
        {"polyline vertex", R"({"type":"LWPOLYLINE","handle":"72","layer":"0","vertices":[{"x":0,"y":0},
            {"x":null,"y":5}]})", 0, 1},
        {"height", R"({"type":"LINE","handle":"73","layer":"0","startPoint":{"x":0,"y":0,"z":null},
            "endPoint":{"x":1,"y":1,"z":0}})", 0, 1},
        {"one bad among good", R"({"type":"LINE","handle":"74","layer":"0","startPoint":{"x":0,"y":0,"z":0},
            "endPoint":{"x":1,"y":1,"z":0}},{"type":"POINT","handle":"75","layer":"0","position":{"x":null,"y":0}})",
         1, 1},
        // A point the model leaves out altogether is read as the origin, as before.
        {"point left out", R"({"type":"LINE","handle":"76","layer":"0","endPoint":{"x":1,"y":1,"z":0}})", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Translated t(model(c.entities));
        // Leaving entities out must not make the reading as a whole fail.
        EXPECT_EQ(t.drawing->code & DWG_ERR_CRITICAL, 0);
        EXPECT_EQ(t.entities().size(), c.kept);
        EXPECT_EQ(t.drawing->dwg.num_nonfinite_skipped, c.skipped);
        VRO::test::expectConsistentModel(t.drawing->dwg);
    }
}

TEST(ModelToDxf, FuzzCorpusReplays)
{
    const QDir dir(QStringLiteral(VRO_TEST_DATA_DIR "/dwg/model_corpus"));
    // Sorting by name makes the files run in the same order on each machine.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // A missing or empty directory gives an empty list, and without this line the test would then
    // pass having replayed nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        Value document;
        std::string error;
        // The size is passed along because a corpus file may hold zero bytes, which would cut the
        // input short if it were taken as a C string.
        if (!parse(std::string_view(bytes.constData(), size_t(bytes.size())), document, error)) {
            // Being refused by the parser is a valid outcome for a corpus file, but it has to come
            // with a message.
            EXPECT_FALSE(error.empty());
            continue;
        }
        const std::string dxf = toDxf(document);
        const Drawing d(dxf);
        // The reading's result code isn't tested here, since arbitrary input may well give a poor
        // drawing. What is required is that the replay gets this far and that the model is
        // consistent.
        VRO::test::expectConsistentModel(d.dwg);
    }
}

} // namespace
