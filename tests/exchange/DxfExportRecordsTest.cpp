// The records of the DXF export JSON one builder at a time: the file's exact
// form, the keys outlines take from their stroke, tag leaders and the shapes
// empty fields hide, text records, and image records with their files.
#include "exchange/dwg/DwgExporter.h"
#include "exchange/dwg/DxfDataTagRecords.h"
#include "exchange/dwg/DxfEntityRecords.h"
#include "exchange/dwg/DxfImageRecords.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include "DxfExportFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <unordered_set>

using namespace VRO;
using namespace VRO::dxfexport;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tests run on objects made in the fixture's document while the transaction from SetUp is
// still open. Whatever comes from add() starts as an open blue outline 2.5 wide without fill, so a
// test that needs a fill, an image or another stroke sets it itself.
class DxfExportRecords : public vro_test::DxfExportFixture
{
protected:
    // A tag on a circle target, with one text child; placed with a leader.
    DataTagInstance *tagWithText(const QString &html, TextObject **textOut = nullptr)
    {
        // The label is what a field such as {object.@name} reads through the tag's target link, so
        // tests expect "Spot 1" from it. No purpose is set, which makes {object.purpose} the blank
        // field of these tests. The location leaves a tag near the origin a distance for its
        // leader to cross.
        auto *target = add<CircleObject>();
        target->setRadius(10);
        target->setLocation({1000, 0, 0});
        target->setLabel(QStringLiteral("Spot 1"));
        auto *tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        tag->setPlacement(int(TagPlacement::WithLeader));
        auto *text = add<TextObject>();
        text->setRichText(html);
        text->setWidth(100);
        text->setHeight(40);
        // The text joins the tag last, with its content and size already set. Callers that need
        // the text itself, to give it a type or another parent, get it through textOut.
        adopt(tag, text);
        if (textOut)
            *textOut = text;
        return tag;
    }
    // A tag takes its children through its own addChild, any other parent through the child's
    // group link. The tests that depend on child order call this in that order.
    static void adopt(SceneObject *parent, SceneObject *child)
    {
        if (auto *tag = qobject_cast<DataTagInstance *>(parent))
            tag->addChild(child);
        else
            child->parentGroupLink().setLink(parent);
    }
};

// Compares the first two numbers of a JSON array and ignores further ones, such as the third
// number of a polyline vertex. The function returns void because ASSERT needs that; a failed
// ASSERT leaves only this helper, and the calling test goes on.
void expectPoint(const QJsonValue &got, double x, double y, const std::string &what)
{
    const QJsonArray a = got.toArray();
    ASSERT_GE(a.size(), 2) << what;
    EXPECT_NEAR(a.at(0).toDouble(), x, 1e-9) << what;
    EXPECT_NEAR(a.at(1).toDouble(), y, 1e-9) << what;
}

// The exporter's JSON, caught by a stand-in worker that keeps a copy.
TEST_F(DxfExportRecords, TheFileIsCompactSortedAndInShortestNumbers)
{
    const QString copy = dir.filePath("copy.json");
    const QString keeper = dir.filePath("keeper.sh");
    {
        // The inner block closes the file before the script is run. This flushes its text, and
        // Linux refuses to execute a file that is still open for writing.
        QFile f(keeper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The worker gets the path of the JSON as its first argument. The script copies that file
        // to a place the test knows, so the check does not depend on how long the exporter keeps
        // its own. The quotes hold both paths together if they contain spaces.
        f.write("#!/bin/sh\ncp \"$1\" '" + copy.toUtf8() + "'\n");
    }
    QFile::setPermissions(keeper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Runs one whole export and returns the JSON bytes the worker saw. The old copy goes first, so
    // a run whose worker never started cannot pass on the bytes of the run before. The checks are
    // EXPECT because a lambda that returns a value cannot use ASSERT.
    const auto exported = [&] {
        QFile::remove(copy);
        DwgExporter exporter;
        const DxfExportResult r = exporter.exportToDxf(space, dir.filePath("out.dxf"), 10, keeper, nullptr);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        QFile f(copy);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };

    EXPECT_EQ(exported(), QByteArray(R"({"entities":[]})")) << "no layer records: no \"layers\" key";

    // The object type gives the record its layer name and is what makes the "layers" list appear.
    // At scale 10 with y mirrored, (100, 50) becomes (10, -5) and (201, 150) becomes (20.1, -15).
    // 201 is chosen for its fraction: 20.1 must be written just so, with no trailing digits.
    auto *rig = doc.addObjectType(QStringLiteral("Rig"));
    auto *line = add<LineObject>(rig);
    line->setStartPoint({100, 50, 0});
    line->setEndPoint({201, 150, 0});
    // The comparison is byte for byte, so it also fixes the order of the keys and the absence of
    // blanks. The fixture's stroke 0xFF0000FF gives 255 once its alpha is dropped, and its width
    // 2.5 gives the weight 25.
    EXPECT_EQ(exported(),
              QByteArray(R"({"entities":[{"layer":"Rig","lw":25,"rgb":255,"type":"LINE","x1":10,"x2":20.1,"y1":-5,)"
                         R"("y2":-15}],"layers":[{"name":"Rig","visible":true}]})"));
}

// Every outline record takes "rgb" and "lw" from the stroke by one rule, and
// never "a".
TEST_F(DxfExportRecords, OutlinesTakeTheirStrokeKeysByOneRule)
{
    // An expected value without content means that the key must be missing from the record, which
    // is not the same as a key holding 0: black is "rgb" 0 and a very thin line is "lw" 0.
    struct Stroke
    {
        const char *what;
        quint32 argb;
        bool inherited;
        double width;
        std::optional<int> rgb, lw;
    };
    // At scale 10 a width of 2.5 gives 25, so 0.04 stands for 0.4 and 0.05 for 0.5, the two sides
    // of the rounding step. A width of zero or less drops the key, while a tiny positive one keeps
    // it with the value 0. The colour rows use 0x80FF0000, whose low 24 bits are 16711680.
    const Stroke strokes[] = {
        {"red with alpha 128", 0x80FF0000u, false, 2.5, 16711680, 25},
        {"inherited: no colour of its own", 0xFF00FF00u, true, 2.5, std::nullopt, 25},
        {"no width", 0xFF00FF00u, false, 0, 0x00FF00, std::nullopt},
        {"a negative width", 0xFF00FF00u, false, -1, 0x00FF00, std::nullopt},
        {"0.04 rounds down to 0", 0xFF000000u, false, 0.04, 0, 0},
        {"0.05 rounds up to 1", 0xFF000000u, false, 0.05, 0, 1},
        // The weight is a count of 0 or more, also past what an int holds.
        {"a width beyond the int range", 0xFF000000u, false, 1e12, 0, std::numeric_limits<int>::max()},
        {"an infinite width", 0xFF000000u, false, std::numeric_limits<double>::infinity(), 0,
         std::numeric_limits<int>::max()},
    };
    // One object of each kind is made once and restyled for every stroke. Arc, polyline and spline
    // get some geometry of their own here; the others keep the shape they are created with, as
    // only the stroke keys matter.
    auto *line = add<LineObject>();
    auto *circle = add<CircleObject>();
    auto *point = doc.addObject<PointObject>();
    auto *arc = add<ArcObject>();
    arc->setRadius(10);
    arc->setEndAngle(1);
    auto *ellipse = add<EllipseObject>();
    auto *rectangle = add<RectangleObject>();
    auto *polyline = add<PolylineObject>();
    polyline->setPoints({{0, 0, 0}, {10, 0, 0}});
    auto *spline = add<SplineObject>();
    spline->setFitPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    // The builders differ in their arguments, the circle taking its radius separately, so each is
    // wrapped in a call without arguments. The wrappers refer to the local pointers above and must
    // not outlive this test. The object stands beside its builder so the loop can restyle it
    // first.
    const std::vector<std::pair<SceneObject2D *, std::function<QJsonObject()>>> builders = {
        {line, [&] { return serializeLine(*line, 10, "L"); }},
        {circle, [&] { return serializeCircle(*circle, 5, 10, "L"); }},
        {point, [&] { return serializePoint(*point, 10, "L"); }},
        {arc, [&] { return serializeArc(*arc, 10, "L"); }},
        {ellipse, [&] { return serializeEllipse(*ellipse, 10, "L"); }},
        {rectangle, [&] { return serializeRectangle(*rectangle, 10, "L"); }},
        {polyline, [&] { return serializePolyline(*polyline, 10, "L"); }},
        {spline, [&] { return serializeSplineOutline(*spline, 10, "L"); }},
    };
    for (const Stroke &c : strokes) {
        // All 8 strokes meet all 8 builders, 64 records in total. Colour, inheritance and width
        // are all set on each pass, so nothing is carried over from the stroke before.
        for (const auto &[object, build] : builders) {
            object->appearance().strokeColor.setValue(int(c.argb));
            object->appearance().strokeInherited.setValue(c.inherited);
            object->appearance().strokeWidth.setValue(c.width);
            const QJsonObject r = build();
            const std::string what = std::string(c.what) + ", " + r.value("type").toString().toStdString();
            EXPECT_EQ(r.value("layer").toString(), "L") << what;
            EXPECT_EQ(r.contains("rgb"), c.rgb.has_value()) << what;
            if (c.rgb) {
                // The default of -1 is no valid colour. With the usual default of 0, a value of
                // the wrong type would pass as black.
                EXPECT_EQ(r.value("rgb").toInt(-1), *c.rgb) << what;
            }
            EXPECT_EQ(r.contains("lw"), c.lw.has_value()) << what;
            if (c.lw) {
                EXPECT_EQ(r.value("lw").toInt(-1), *c.lw) << what;
            }
            // The stroke with alpha 128 gives this check its weight: even a half transparent
            // outline must not carry an opacity key.
            EXPECT_FALSE(r.contains("a")) << what;
        }
    }
}

// The group at (50, 20) and the circle at (50, 30) add up to (100, 50) in the world, which is (10,
// -5) in drawing units. The radius 20 times scale x 2 is 40, so 4 in the drawing; scale y would
// have given 6. The turn of 0.7 must move neither value.
TEST_F(DxfExportRecords, CentresFollowTheWorldLocationAndOnlyScaleXSizesTheRadius)
{
    auto *group = doc.addObject<SceneGroup>();
    group->setLocation({50, 20, 0});
    auto *circle = add<CircleObject>();
    circle->setRadius(20);
    circle->setLocation({50, 30, 0});
    circle->setRotation({0, 0, 0.7});
    circle->setScale({2, 3, 1});
    circle->parentGroupLink().setLink(group);
    const QJsonObject c = serializeCircle(*circle, circle->radius(), 10, "0");
    EXPECT_EQ(c.value("type").toString(), "CIRCLE");
    EXPECT_NEAR(c.value("cx").toDouble(), 10, 1e-9);
    EXPECT_NEAR(c.value("cy").toDouble(), -5, 1e-9);
    EXPECT_NEAR(c.value("r").toDouble(), 4, 1e-9) << "twice the radius, in drawing units";

    // A free point placed directly at the world position of the grouped circle's centre must give
    // the same coordinates, so both kinds of record map places in one way.
    auto *point = doc.addObject<PointObject>();
    point->setLocation({100, 50, 0});
    const QJsonObject p = serializePoint(*point, 10, "0");
    EXPECT_NEAR(p.value("x").toDouble(), 10, 1e-9);
    EXPECT_NEAR(p.value("y").toDouble(), -5, 1e-9);
}

// The object type wins over the design layer, and "0", the layer every DXF drawing has, is the
// last resort. For a nested type the whole path "Rig-Truss" is the name, not just its last part.
TEST_F(DxfExportRecords, LayerIsTheTypePathElseTheDesignLayerElseZero)
{
    auto *stage = doc.addDesignLayer(QStringLiteral("Stage"));
    auto *truss = doc.addObjectTypePath(QStringLiteral("Rig-Truss"), nullptr);
    struct Case
    {
        const char *what;
        DocumentObject *layer, *type;
        const char *name;
    };
    const Case cases[] = {
        {"type and layer", stage, truss, "Rig-Truss"},
        {"layer only", stage, nullptr, "Stage"},
        {"neither", nullptr, nullptr, "0"},
    };
    for (const Case &c : cases) {
        auto *line = add<LineObject>();
        // Both links are set in each case, also to null, so the result rests on the row alone and
        // not on what a new object is linked to.
        line->designLayerLink().setLink(c.layer);
        line->objectTypeLink().setLink(c.type);
        EXPECT_EQ(resolveLayer(*line), QString::fromLatin1(c.name)) << c.what;
    }
}

// The stored gradient is outside data: whatever is damaged in it, only stops
// that read as colours count, and with none the fill colour stands.
TEST_F(DxfExportRecords, DamagedGradientsLeaveTheFillColour)
{
    struct Case
    {
        const char *what;
        QString gradient;
        int fillType;
        int rgb;
    };
    // The brackets are balanced, so depth is the only thing wrong with this text. A reader that
    // recursed without limit could exhaust the stack on it; Qt's JSON parser reports an error
    // beyond its nesting limit.
    const QString deep = QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']'));
    // Fill type 2 reads the gradient and type 0 does not. The nine character colour keeps its
    // first six digits, 123456, where QColor alone would take the first two as alpha. In the mixed
    // row the bad stop drops out and red and blue average to 127.5 each, rounded to 0x80, hence
    // 0x800080.
    const Case cases[] = {
        {"not JSON", QStringLiteral("stops: red"), 2, 0x112233},
        {"empty text", QString(), 2, 0x112233},
        {"an array at the top", QStringLiteral(R"([[0,"#ff0000"]])"), 2, 0x112233},
        {"no stops", QStringLiteral("{}"), 2, 0x112233},
        {"stops not an array", QStringLiteral(R"({"stops":{"0":"#ff0000"}})"), 2, 0x112233},
        {"no stop at all", QStringLiteral(R"({"stops":[]})"), 2, 0x112233},
        {"stops that are no pairs", QStringLiteral(R"({"stops":[5,"#ff0000",null,{}]})"), 2, 0x112233},
        {"a stop without its colour", QStringLiteral(R"({"stops":[[0]]})"), 2, 0x112233},
        {"a colour that is a number", QStringLiteral(R"({"stops":[[0,16711680]]})"), 2, 0x112233},
        {"a colour that does not parse", QStringLiteral(R"({"stops":[[0,"#gg0000"],[1,"#ff00"]]})"), 2, 0x112233},
        {"nine characters lose their alpha", QStringLiteral(R"({"stops":[[0,"#12345678"]]})"), 2, 0x123456},
        {"a bad stop among good ones", QStringLiteral(R"({"stops":[[0,"#ff000080"],[1,"bad"],[1,"#0000ff"]]})"), 2,
         0x800080},
        {"nested twenty thousand deep", deep, 2, 0x112233},
        {"stops of a solid fill are not read", QStringLiteral(R"({"stops":[[0,"#ff0000"]]})"), 0, 0x112233},
    };
    // One rectangle serves all cases. Its fill colour 0x112233 occurs in no gradient above, so
    // finding it in the record shows that the code fell back to it; the alpha 0x80 must not show
    // in "rgb".
    auto *rectangle = add<RectangleObject>();
    rectangle->appearance().fillColor.setValue(int(0x80112233u));
    for (const Case &c : cases) {
        rectangle->appearance().fillType.setValue(c.fillType);
        rectangle->appearance().fillGradient.setValue(c.gradient);
        // The loop handed over is the rectangle's own outline. It matters only as something to
        // fill, since the test looks at the colour alone.
        const QJsonObject fill = serializeFill(*rectangle, {rectangleLoop(*rectangle)}, 10, "0");
        EXPECT_EQ(fill.value("rgb").toInt(-1), c.rgb) << c.what;
    }
}

// Among the end styles tried here only 1 yields a filled arrow, one SOLID each; 0, 2, 3 and 4 add
// no record. The row 3/1 shows that a lone arrow at the tag end directly follows the line, with no
// gap left for the object end.
TEST_F(DxfExportRecords, TagLeadersAreALineThenFilledArrowsObjectEndFirst)
{
    struct Case
    {
        int objectEnd, tagEnd;
        QStringList records;
        std::vector<int> arrowMarkers; // 0 object end, 1 tag end
    };
    const Case cases[] = {
        {1, 3, {"LWPOLYLINE", "SOLID"}, {0}},
        {1, 1, {"LWPOLYLINE", "SOLID", "SOLID"}, {0, 1}},
        {3, 1, {"LWPOLYLINE", "SOLID"}, {1}},
        {2, 4, {"LWPOLYLINE"}, {}},
        {0, 0, {"LWPOLYLINE"}, {}},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.objectEnd) + "/" + std::to_string(c.tagEnd);
        auto *type = doc.addObjectType(QStringLiteral("Tags"));
        TextObject *text = nullptr;
        DataTagInstance *tag = tagWithText("<p>Tag</p>", &text);
        // The leader has no layer of its own and takes that of the tag's 2D child. The type is
        // therefore set on the text and not on the tag.
        text->objectTypeLink().setLink(type);
        tag->setLocation({0, 300, 0});
        tag->leader().objectEnd.setValue(c.objectEnd);
        tag->leader().tagEnd.setValue(c.tagEnd);
        tag->leader().strokeColor.setValue(int(0x80FF8000u));
        tag->leader().strokeWidth.setValue(2.5);

        const QList<QJsonObject> records = dataTagLeaderEntities(*tag, 10);
        QStringList kinds;
        for (const QJsonObject &r : records)
            kinds << r.value("type").toString();
        // The count must be right before the records are indexed below, so this check ends the
        // test on failure. Comparing the whole list also fixes the order: the line first, then the
        // arrow of the object end, then that of the tag end.
        ASSERT_EQ(kinds, c.records) << what;

        const QJsonObject line = records.front();
        EXPECT_FALSE(line.value("closed").toBool(true)) << what;
        EXPECT_EQ(line.value("layer").toString(), "Tags") << what;
        EXPECT_EQ(line.value("rgb").toInt(), 0xFF8000) << what;
        EXPECT_EQ(line.value("lw").toInt(), 25) << what;
        EXPECT_FALSE(line.contains("a")) << what;
        // World points mirrored into drawing units, object end first.
        LeaderInputs inputs;
        inputs.objectPoint = tag->objectPointWorld();
        inputs.frame = tag->worldBounds();
        inputs.anchor = QPointF(0, 300);
        // The expected points come from the same geometry function with the tag's own object
        // point, bounds and location. The test thus checks how points become records, meaning
        // scale, mirroring and order, and not the route the leader takes.
        const LeaderGeometry geometry = buildLeaderGeometry(tag->leaderSpec(), inputs);
        const QJsonArray verts = line.value("verts").toArray();
        ASSERT_EQ(verts.size(), geometry.points.size()) << what;
        for (qsizetype i = 0; i < verts.size(); ++i) {
            EXPECT_EQ(verts.at(i).toArray().size(), 3) << what;
            expectPoint(verts.at(i), geometry.points[i].x() / 10, -geometry.points[i].y() / 10, what);
            // A vertex has three numbers and the last must be present and 0. The default of -1
            // tells a missing or non-numeric value from a real 0.
            EXPECT_EQ(verts.at(i).toArray().at(2).toDouble(-1), 0.0) << what;
        }
        // This check does not lean on the geometry function: the line must start exactly at the
        // object point, so a reversed list of points would show here.
        expectPoint(verts.first(), tag->objectPointWorld().x() / 10, -tag->objectPointWorld().y() / 10, what);
        for (size_t k = 0; k < c.arrowMarkers.size(); ++k) {
            const LeaderMarker &marker = c.arrowMarkers[k] == 0 ? geometry.objectEnd : geometry.tagEnd;
            // Record 0 is the line, so arrow k is record k + 1. The first corner of each solid
            // must be the marker's point, which makes the tip sit on the end of the leader.
            const QJsonObject solid = records[qsizetype(k) + 1];
            expectPoint(solid.value("pts").toArray().at(0), marker.point.x() / 10, -marker.point.y() / 10,
                        what + " arrow tip");
            EXPECT_EQ(solid.value("rgb").toInt(), 0xFF8000) << what;
            EXPECT_EQ(solid.value("layer").toString(), "Tags") << what;
            // Arrows share the colour and layer of the line but are filled areas, so a line weight
            // has no place in them.
            EXPECT_FALSE(solid.contains("lw")) << what;
        }

        // Without a stroke width the line has no "lw".
        tag->leader().strokeWidth.setValue(0);
        EXPECT_FALSE(dataTagLeaderEntities(*tag, 10).front().contains("lw")) << what;
    }

    // A tag without 2D children puts its leader on "0"; one standing on its
    // object point draws nothing, arrows or not.
    auto *bare = doc.addObject<DataTagInstance>();
    auto *target = add<CircleObject>();
    target->setLocation({1000, 0, 0});
    bare->targetLink().setLink(target);
    bare->setPlacement(int(TagPlacement::WithLeader));
    bare->setLocation({0, 300, 0});
    const QList<QJsonObject> bareRecords = dataTagLeaderEntities(*bare, 10);
    ASSERT_FALSE(bareRecords.isEmpty());
    EXPECT_EQ(bareRecords.front().value("layer").toString(), "0");
    bare->leader().tagEnd.setValue(1);
    // The object point is read with the tag at its old place, and then the tag is moved onto it.
    // The leader then has no length, and the arrow set on the line above must vanish with it.
    bare->setLocation(glm::dvec3(bare->objectPointWorld().x(), bare->objectPointWorld().y(), 0));
    EXPECT_TRUE(dataTagLeaderEntities(*bare, 10).isEmpty());
}

TEST_F(DxfExportRecords, AnEmptyShapeFieldHidesTheNearestEarlierShapeUnderTheText)
{
    // The target of each tag has a label but no purpose, so this field comes out blank and its
    // "empty=shape" option takes effect.
    const QString empty = QStringLiteral("<p>{object.purpose|empty=shape}</p>");
    auto frame = [&](double half) {
        auto *r = add<RectangleObject>();
        r->setCorner1({-half, -half, 0});
        r->setCorner2({half, half, 0});
        return r;
    };
    auto text = [&](const QString &html, glm::dvec3 at) {
        auto *t = add<TextObject>();
        t->setRichText(html);
        t->setLocation(at);
        t->setWidth(20);
        t->setHeight(10);
        return t;
    };
    struct Case
    {
        const char *what;
        // The children are made by a function so that each case builds its own inside the loop and
        // not while the table is filled. Braced lists are evaluated from left to right, so objects
        // are created in the order they are listed.
        std::function<std::vector<SceneObject2D *>()> children;
        std::vector<int> hidden; // indices into the children
    };
    // Order decides. With frames of half size 200 and 100 around the same centre, the text picks
    // index 1, the last shape before it, and the outer frame stays. Two empty texts on one frame
    // both pick index 0, which the set holds once. A shape listed after the text is never looked
    // at, nor is another text.
    const Case cases[] = {
        {"two empty texts on one frame hide it once",
         [&] { return std::vector<SceneObject2D *>{frame(100), text(empty, {0, 0, 0}), text(empty, {5, 5, 0})}; },
         {0}},
        {"the nearest earlier shape that holds the centre",
         [&] { return std::vector<SceneObject2D *>{frame(200), frame(100), text(empty, {0, 0, 0})}; }, {1}},
        {"a text's centre on no shape hides nothing",
         [&] { return std::vector<SceneObject2D *>{frame(100), text(empty, {500, 500, 0})}; }, {}},
        {"shapes after the text and texts are no candidates",
         [&] {
             return std::vector<SceneObject2D *>{text(QStringLiteral("<p>x</p>"), {0, 0, 0}), text(empty, {0, 0, 0}),
                                                 frame(100)};
         },
         {}},
        {"a field with a value hides nothing",
         [&] {
             return std::vector<SceneObject2D *>{frame(100), text(QStringLiteral("<p>{object.@name|empty=shape}</p>"),
                                                                  {0, 0, 0})};
         },
         {}},
    };
    for (const Case &c : cases) {
        auto *target = add<CircleObject>();
        target->setLabel(QStringLiteral("Spot 1"));
        auto *tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        const std::vector<SceneObject2D *> children = c.children();
        // Adopting in list order makes the positions in the table the positions in the tag, and
        // "earlier" in the cases means exactly this order.
        for (SceneObject2D *child : children)
            adopt(tag, child);
        std::unordered_set<UniqueId> suppressed;
        // The results are added to a set the caller passes in, which is why it starts empty for
        // each case. It holds ids and not pointers, so the expected set is built from the
        // children's ids.
        collectSuppressedTagShapes(*tag, suppressed);
        std::unordered_set<UniqueId> want;
        for (int i : c.hidden)
            want.insert(children[size_t(i)]->id());
        EXPECT_EQ(suppressed, want) << c.what;
    }
}

TEST_F(DxfExportRecords, TextRecordsTakeHeightTurnTextAndOneColour)
{
    struct Case
    {
        const char *what;
        QString html;
        double fontSize, scaleY, rotation;
        quint32 textColor;
        // The record's "h" and "rot" are given in drawing terms. At scale 10, 12 points give
        // 304.8, or 25.4 for each point, and a scale y of -2 doubles this to 609.6 without a sign.
        // The turn changes sign because y is mirrored.
        double h, rot;
        QString text;
        int rgb;
        // The "a" key appears only for a text colour that is not fully opaque. Alpha 128 is
        // written as 128, and alpha 255 leaves the key out.
        std::optional<int> a;
    };
    const QString red = QStringLiteral("<span style=\"color:#ff0000\">");
    // A colour in the rich text counts only if all visible fragments share it; otherwise the text
    // colour stands. In the "a b" row with two red spans, the blank between them has no colour and
    // must not break the agreement. In the row where b is plain, b itself lacks the colour and
    // does break it.
    const Case cases[] = {
        {"12 points at scale 10", "<p>Truss</p>", 12, 1, 0, 0xFF000000u, 304.8, 0, "Truss", 0, std::nullopt},
        {"size 0 is 12 points; a negative scale y sizes as its positive", "<p>x</p>", 0, -2, 0, 0xFF000000u, 609.6,
         0, "x", 0, std::nullopt},
        {"turned 30 degrees", "<p>x</p>", 12, 1, kPi / 6, 0xFF000000u, 304.8, -kPi / 6, "x", 0, std::nullopt},
        {"every fragment red", "<p>" + red + "a</span> " + red + "b</span></p>", 12, 1, 0, 0xFF000000u, 304.8, 0,
         "a b", 0xFF0000, std::nullopt},
        {"one fragment blue", "<p>" + red + "a</span> <span style=\"color:#0000ff\">b</span></p>", 12, 1, 0,
         0xFF112233u, 304.8, 0, "a b", 0x112233, std::nullopt},
        {"one fragment without a colour", "<p>" + red + "a</span> b</p>", 12, 1, 0, 0xFF112233u, 304.8, 0, "a b",
         0x112233, std::nullopt},
        {"text colour alpha 128", "<p>x</p>", 12, 1, 0, 0x80112233u, 304.8, 0, "x", 0x112233, 128},
        {"red fragments keep the text colour's alpha", "<p>" + red + "x</span></p>", 12, 1, 0, 0x80112233u, 304.8, 0,
         "x", 0xFF0000, 128},
        {"braces outside a tag stay as typed", "<p>{object.@name}</p>", 12, 1, 0, 0xFF000000u, 304.8, 0,
         "{object.@name}", 0, std::nullopt},
        {"spaces outside a tag stay", "<p>&nbsp;a&nbsp;</p>", 12, 1, 0, 0xFF000000u, 304.8, 0, " a ", 0,
         std::nullopt},
        {"blank outside a tag still gives a record", "<p></p>", 12, 1, 0, 0xFF000000u, 304.8, 0, "", 0,
         std::nullopt},
        {"no rich text at all", "", 12, 1, 0, 0xFF000000u, 304.8, 0, "", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        auto *text = add<TextObject>();
        text->setRichText(c.html);
        text->setFontSize(c.fontSize);
        text->setScale({1, c.scaleY, 1});
        text->setRotation({0, 0, c.rotation});
        text->setTextColor(int(c.textColor));
        const std::vector<QJsonObject> records = serializeText(*text, 10, "T");
        // Each text here is a single line and gives exactly one record, even when it is blank. The
        // check must end the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(records.size(), 1u) << c.what;
        const QJsonObject &r = records.front();
        EXPECT_EQ(r.value("type").toString(), "TEXT") << c.what;
        EXPECT_EQ(r.value("layer").toString(), "T") << c.what;
        EXPECT_NEAR(r.value("h").toDouble(), c.h, 1e-9) << c.what;
        EXPECT_NEAR(r.value("rot").toDouble(), c.rot, 1e-12) << c.what;
        EXPECT_EQ(r.value("text").toString(), c.text) << c.what;
        EXPECT_EQ(r.value("rgb").toInt(-1), c.rgb) << c.what;
        EXPECT_EQ(r.contains("a"), c.a.has_value()) << c.what;
        if (c.a) {
            EXPECT_EQ(r.value("a").toInt(), *c.a) << c.what;
        }
        EXPECT_FALSE(r.contains("lw")) << c.what;
    }
}

// Damaged sizes and turns: a number that cannot be written shows only where
// the input was damaged (the exporter then leaves that record out), and a
// huge but finite size still gives a whole record.
TEST_F(DxfExportRecords, DamagedTextSizesAndTurnsSpoilOnlyTheirOwnNumbers)
{
    // Each row damages one input and states which numbers may suffer. Scale and font size may
    // spoil only the height, a bad turn only the place. The size 1e300 is extreme but finite, and
    // all its results must stay finite.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *what;
        double fontSize, scaleY, rotation;
        bool finiteHeight, finitePlace;
    };
    const Case cases[] = {
        {"scale y not a number", 12, nan, 0, false, true},
        {"infinite scale y", 12, inf, 0, false, true},
        {"turn not a number", 12, 1, nan, true, false},
        {"infinite font size", inf, 1, 0, false, true},
        {"huge font size", 1e300, 1, 0, true, true},
    };
    for (const Case &c : cases) {
        auto *text = add<TextObject>();
        // Two paragraphs give two records. The second line is the sharper test: it is placed below
        // the first, and an infinite or undefined height must still not leak into its x and y.
        text->setRichText(QStringLiteral("<p>a</p><p>b</p>"));
        text->setFontSize(c.fontSize);
        text->setScale({1, c.scaleY, 1});
        text->setRotation({0, 0, c.rotation});
        const std::vector<QJsonObject> records = serializeText(*text, 10, "T");
        ASSERT_EQ(records.size(), 2u) << c.what;
        for (const QJsonObject &r : records) {
            // The numbers are read from the objects in memory, where a QJsonValue can hold NaN or
            // infinity. JSON text has no form for either, so this is the last point at which they
            // can be told apart from other missing values.
            EXPECT_EQ(std::isfinite(r.value("h").toDouble()), c.finiteHeight) << c.what;
            EXPECT_EQ(std::isfinite(r.value("x").toDouble()) && std::isfinite(r.value("y").toDouble()),
                      c.finitePlace)
                << c.what;
        }
    }
}

// Rich text is the document's own data: the files its backgrounds, images
// and style sheets name are never opened (a pipe would hold the export, a
// device fill the memory). The pipe tells: a reader on it is the fault, and
// its end is fed at once so the run comes back.
TEST_F(DxfExportRecords, FilesNamedInRichTextAreNeverOpened)
{
    const QString pipe = dir.filePath("named.png");
    // Opening a pipe for reading blocks until someone opens it for writing. A builder that
    // followed the name would therefore stop here, visibly, instead of failing quietly on a
    // missing file.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case
    {
        const char *what;
        QString html;
        QString text;
    };
    // Each row names the pipe in another way that HTML has for pointing at a file. The text around
    // it must survive; the image itself leaves U+FFFC, the object replacement character, between
    // "a" and "z".
    const Case cases[] = {
        {"a paragraph background", "<p style=\"background-image:url(" + pipe + ")\">c</p>", "c"},
        {"a body background", "<body background=\"" + pipe + "\">b</body>", "b"},
        {"a cell background", "<table><tr><td background=\"" + pipe + "\">t</td></tr></table>", "t"},
        {"an image", "<p>a<img src=\"" + pipe + "\">z</p>", QStringLiteral("a\uFFFCz")},
        {"a style sheet", "<html><head><link rel=\"stylesheet\" href=\"" + pipe + "\"></head><body>s</body></html>",
         "s"},
    };
    for (const Case &c : cases) {
        auto *text = add<TextObject>();
        text->setRichText(c.html);
        // The builder runs on its own thread because it would hang if it opened the pipe, and the
        // test must stay free to notice and release it. The test does not touch the text object
        // again until the run is over.
        std::future<std::vector<QJsonObject>> run =
            std::async(std::launch::async, [text] { return serializeText(*text, 10, "T"); });
        bool opened = false;
        const bool finished = VRO::test::waitUntil([&] {
            if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                return true;
            // Opening for writing with O_NONBLOCK fails at once when the pipe has no reader.
            // Success thus proves that the builder holds or awaits the pipe, and the close that
            // follows gives it an end of file so that it can go on.
            const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) {
                opened = true;
                ::close(end);
            }
            return false;
        });
        EXPECT_FALSE(opened) << c.what;
        // The result is fetched only after the wait reports that the run is over, because get()
        // would otherwise block this thread.
        ASSERT_TRUE(finished) << c.what;
        const std::vector<QJsonObject> records = run.get();
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records.front().value("text").toString(), c.text) << c.what;
    }
}

TEST_F(DxfExportRecords, TagTextsResolveTheirFieldsAndVanishWhenBlank)
{
    struct Case
    {
        const char *what;
        QString html;
        int groupsBetween; // groups between the text and its tag
        std::optional<QString> text;
    };
    // Only text that belongs to a tag has its fields filled in. There a blank result gives no
    // record and a filled one is trimmed, while text without a brace keeps its spaces. With n
    // groups between, the tag is n + 1 steps up: 62 groups make 63 steps, still found, and 63 make
    // 64, where the braces stay as typed.
    const Case cases[] = {
        {"a blank field gives no record", "<p>{object.purpose}</p>", 0, std::nullopt},
        {"a field with a value, trimmed", "<p>&nbsp;{object.@name}&nbsp;</p>", 0, QStringLiteral("Spot 1")},
        {"no brace: read as typed, spaces kept", "<p>&nbsp;plain&nbsp;</p>", 0, QStringLiteral(" plain ")},
        {"the tag 63 steps up still owns the text", "<p>{object.purpose}</p>", 62, std::nullopt},
        {"the tag 64 steps up is out of reach", "<p>{object.purpose}</p>", 63, QStringLiteral("{object.purpose}")},
    };
    for (const Case &c : cases) {
        TextObject *text = nullptr;
        DataTagInstance *tag = tagWithText(c.html, &text);
        // The chain grows downward from the tag, each new group hanging below the last. With no
        // groups, the text is simply linked to the tag again.
        SceneObject *below = tag;
        for (int i = 0; i < c.groupsBetween; ++i) {
            auto *group = doc.addObject<SceneGroup>();
            group->parentGroupLink().setLink(below);
            below = group;
        }
        // The helper made the text a direct child of the tag. This link moves it to the end of the
        // chain, so the tag is reached only by climbing through the groups.
        text->parentGroupLink().setLink(below);
        const std::vector<QJsonObject> records = serializeText(*text, 10, "0");
        ASSERT_EQ(records.size(), c.text ? 1u : 0u) << c.what;
        if (c.text) {
            EXPECT_EQ(records.front().value("text").toString(), *c.text) << c.what;
        }
    }
}

TEST_F(DxfExportRecords, ImageFilesTakeTheAssetNameOncePerAsset)
{
    DocumentAssetStore store;
    ImageExportContext context;
    context.store = &store;
    // The folder is named twice: the bare name goes into the records as a relative path, and the
    // full path is where the files are written. Both must end in the same folder, or the records
    // would point to nothing.
    context.folderName = QStringLiteral("plan_images");
    context.folderPath = dir.filePath(context.folderName);
    // The MIME type is overwritten after the import, so the bytes are still those of a PNG. This
    // lets the cases vary the file suffix without needing real images of each format.
    const auto image = [&](const QString &name, const QString &mime = QString()) {
        const QString id = store.importImageData(vro_test::pngBytes(4, 2), name);
        if (!mime.isEmpty())
            store.asset<ImageAsset>(id)->mimeType = mime;
        return id;
    };
    const auto rectangleOf = [&](const QString &id) {
        auto *r = add<RectangleObject>();
        r->setCorner2({40, 20, 0});
        r->appearance().fillTextureId.setValue(id);
        return r;
    };
    // All rows share one context, so their order matters. Names clash without regard to case:
    // "Logo", "logo" and "LOGO" become Logo, logo_2 and LOGO_3. A slash and a star turn into
    // underscores, a blank name becomes "image", and "image/JPEG" in capitals is not matched and
    // falls back to .png.
    struct Case
    {
        QString id;
        const char *path;
    };
    const QString logo = image("Logo");
    const Case cases[] = {
        {logo, "plan_images/Logo.png"},
        {image("logo"), "plan_images/logo_2.png"},
        {image("LOGO"), "plan_images/LOGO_3.png"},
        {logo, "plan_images/Logo.png"}, // the same asset again: no second file
        {image("stage plan/b7*", "image/jpeg"), "plan_images/stage plan_b7_.jpg"},
        {image("   "), "plan_images/image.png"},
        {image("capitals", "image/JPEG"), "plan_images/capitals.png"},
        {image("web", "image/webp"), "plan_images/web.webp"},
    };
    for (const Case &c : cases) {
        const std::optional<QJsonObject> r = serializeImage(*rectangleOf(c.id), 10, "L", context);
        ASSERT_TRUE(r.has_value()) << c.path;
        EXPECT_EQ(r->value("path").toString(), QString::fromUtf8(c.path));
        QFile file(dir.filePath(QString::fromUtf8(c.path)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.path;
        // The file must equal the asset's data even where the suffix says .jpg or .webp, so the
        // builder copies and does not convert.
        EXPECT_EQ(file.readAll(), store.asset<ImageAsset>(c.id)->data) << "the bytes as stored: " << c.path;
    }
    // Eight rows give seven files, because the second use of the first logo takes the path already
    // noted in the context. The listing of the folder confirms that nothing extra was left there.
    EXPECT_EQ(context.writtenPaths.size(), 7);
    EXPECT_EQ(QDir(context.folderPath).entryList(QDir::Files).size(), 7);
    EXPECT_EQ(context.failedCount, 0) << "the exporter counts failures, not the builder";
}

// The image folder is named after the DXF file without its last suffix.
TEST_F(DxfExportRecords, TheImageFolderTakesTheDrawingsBaseName)
{
    DocumentAssetStore store;
    const QString id = store.importImageData(vro_test::pngBytes(4, 2), QStringLiteral("Logo"));
    auto *r = add<RectangleObject>();
    r->setCorner2({40, 20, 0});
    // The fixture's add() makes an open outline with no fill. The rectangle must be closed and
    // opaque, with the image fill type 1, before a full export treats it as an image.
    r->appearance().isClosed.setValue(true);
    r->appearance().fillOpacity.setValue(1.0);
    r->appearance().fillType.setValue(1);
    r->appearance().fillTextureId.setValue(id);
    const QString worker = dir.filePath("done.sh");
    {
        QFile f(worker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The exporter judges the worker by its exit code here. The script writes no drawing, yet
        // the export counts as done and the image folder can be checked.
        f.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(worker, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DwgExporter exporter;
    const DxfExportResult result = exporter.exportToDxf(space, dir.filePath("plan.rev.dxf"), 10, worker, &store);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Only ".dxf" is cut off and the inner dot stays, so "plan.rev.dxf" leads to "plan.rev_images"
    // and not to "plan_images".
    EXPECT_TRUE(QFileInfo(dir.filePath("plan.rev_images/Logo.png")).isFile());
    EXPECT_TRUE(result.warnings.contains(
        QStringLiteral("1 image file(s) written to plan.rev_images (keep this folder beside the DXF)")))
        << result.warnings.join('\n').toStdString();
}

TEST_F(DxfExportRecords, ImageRecordsSpanTheRectangleByPixelVectors)
{
    DocumentAssetStore store;
    const QString id = store.importImageData(vro_test::pngBytes(4, 2), QStringLiteral("pic"));
    ImageExportContext context{&store, dir.filePath("p_images"), QStringLiteral("p_images"), {}, {}, 0};
    struct Case
    {
        const char *what;
        glm::dvec3 corner1, corner2;
        double rotation;
        double px0, py0, ux, uy, vx, vy;
    };
    // The rectangle of 40 by 20 is 4 by 2 in the drawing, and the image has 4 by 2 pixels, so one
    // pixel is one unit long. The origin is the lower left corner: (0, 20) becomes (0, -2). Turned
    // by 90 degrees that corner moves to (-20, 0), thus (-2, 0). Swapped corners must not flip the
    // image.
    const Case cases[] = {
        {"plain", {0, 0, 0}, {40, 20, 0}, 0, 0, -2, 1, 0, 0, 1},
        {"corners swapped", {40, 20, 0}, {0, 0, 0}, 0, 0, -2, 1, 0, 0, 1},
        // Turned 90 degrees in the plan: both vectors turn by -90 degrees.
        {"turned", {0, 0, 0}, {40, 20, 0}, kPi / 2, -2, 0, 0, -1, 1, 0},
    };
    for (const Case &c : cases) {
        auto *r = add<RectangleObject>();
        r->setCorner1(c.corner1);
        r->setCorner2(c.corner2);
        r->setRotation({0, 0, c.rotation});
        r->appearance().fillTextureId.setValue(id);
        // A wide stroke is set on purpose, so that a weight or colour key copied from the
        // appearance would show up in the key list below.
        r->appearance().strokeWidth.setValue(5);
        const std::optional<QJsonObject> image = serializeImage(*r, 10, "L", context);
        ASSERT_TRUE(image.has_value()) << c.what;
        const QStringList keys = image->keys();
        // QJsonObject returns its keys sorted, so one comparison with a sorted list proves that
        // all keys are there and no others.
        EXPECT_EQ(keys, (QStringList{"layer", "path", "px0", "py0", "sh", "sw", "type", "ux", "uy", "vx", "vy"}))
            << c.what << ": no colour, weight or opacity";
        EXPECT_EQ(image->value("type").toString(), "IMAGE");
        EXPECT_EQ(image->value("layer").toString(), "L");
        const double got[] = {image->value("px0").toDouble(), image->value("py0").toDouble(),
                              image->value("ux").toDouble(),  image->value("uy").toDouble(),
                              image->value("vx").toDouble(),  image->value("vy").toDouble()};
        const double want[] = {c.px0, c.py0, c.ux, c.uy, c.vx, c.vy};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << c.what << " [" << i << "]";
        // These are the pixel counts of the source, not its size in the drawing. Multiplied by the
        // two pixel vectors they give the full rectangle again.
        EXPECT_EQ(image->value("sw").toInt(), 4);
        EXPECT_EQ(image->value("sh").toInt(), 2);
    }
}

// Damaged and hostile sources of an image: each gives no record, and a file
// that could not be written whole is not taken as written.
TEST_F(DxfExportRecords, ImagesThatCannotBeMadeGiveNoRecord)
{
    DocumentAssetStore store;
    const QString good = store.importImageData(vro_test::pngBytes(4, 2), QStringLiteral("full"));
    const QString piped = store.importImageData(vro_test::pngBytes(2, 2), QStringLiteral("piped"));
    const QString raw = store.importRawData(QByteArray("%PDF-1.4"), QStringLiteral("application/pdf"), "doc");
    const QString emptied = store.importImageData(vro_test::pngBytes(2, 2), QStringLiteral("emptied"));
    // The data is cleared after the import, so the asset still exists under its id and only its
    // content is gone. The next asset is spoiled the other way round: its bytes stay and its
    // height becomes 0.
    store.asset<ImageAsset>(emptied)->data.clear();
    const QString flat = store.importImageData(vro_test::pngBytes(2, 2), QStringLiteral("flat"));
    store.asset<ImageAsset>(flat)->height = 0;

    const QString folderName = QStringLiteral("x_images");
    const QString folder = dir.filePath(folderName);
    // The folder is made in advance so that names inside it can be occupied before the builder
    // gets there. It also lets the cases fail on the file and not on the folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The names the images would take are already a device and a pipe.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), folder + "/full.png"));
    // Nobody reads this pipe, so a plain open for writing would block for good. The builder has to
    // turn the name down without waiting on it. The link to /dev/full is the other trap: it opens
    // normally, but each write to it fails for lack of space.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/piped.png").constData(), 0600), 0);

    struct Case
    {
        const char *what;
        const DocumentAssetStore *store;
        QString id;
    };
    const Case cases[] = {
        {"no store", nullptr, good},
        {"no asset under the id", &store, QStringLiteral("missing")},
        {"no id", &store, QString()},
        {"data without a pixel size", &store, raw},
        {"empty data", &store, emptied},
        {"zero height", &store, flat},
        {"a full device under the file name", &store, good},
        {"a pipe under the file name", &store, piped},
    };
    for (const Case &c : cases) {
        // Each case starts with a fresh context, so an entry found in it afterwards can only come
        // from the failed attempt itself.
        ImageExportContext context{c.store, folder, folderName, {}, {}, 0};
        auto *r = add<RectangleObject>();
        r->setCorner2({10, 10, 0});
        r->appearance().fillTextureId.setValue(c.id);
        EXPECT_FALSE(serializeImage(*r, 10, "0", context).has_value()) << c.what;
        EXPECT_TRUE(context.writtenPaths.isEmpty()) << c.what;
        EXPECT_TRUE(context.usedNames.isEmpty()) << c.what << ": a later image tries the same name again";
    }

    // Without a store no folder is made.
    ImageExportContext none{nullptr, dir.filePath("none_images"), QStringLiteral("none_images"), {}, {}, 0};
    auto *r = add<RectangleObject>();
    r->appearance().fillTextureId.setValue(good);
    EXPECT_FALSE(serializeImage(*r, 10, "0", none).has_value());
    EXPECT_FALSE(QFileInfo::exists(none.folderPath));
}

} // namespace
