// The DXF exporter end to end: a small drawing written through the export
// worker, read back with our DXF reader and with ezdxf; its refusals, its
// warnings and the worker's failures.
#include "exchange/dwg/DwgExporter.h"
#include "exchange/dwg/DxfDataTagRecords.h"
#include "exchange/dwg/DxfEntityRecords.h"

#include "platform/dwg/dwg.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "storage/DocumentAssetStore.h"

#include "DxfExportFixture.h"
#include "support/Ezdxf.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

using namespace VRO;

namespace {

constexpr double kPi = 3.14159265358979323846;

class DwgExporterTest : public vro_test::DxfExportFixture
{
protected:
    // Coordinates are divided by the scale and Y changes its sign, so at the default of 10 the
    // scene point (200, 100) is written as (20, -10). No asset store is passed, which means
    // texture fills cannot become images through this helper.
    DxfExportResult exportTo(const QString &path, const QString &worker = QStringLiteral(VRO_PLOTCAST_PATH),
                             double scale = 10)
    {
        DwgExporter exporter;
        return exporter.exportToDxf(space, path, scale, worker, nullptr);
    }
};

// Tests compare this list before and after an export and do not ask for an empty one, since files
// of earlier runs may still lie in the temporary folder. The comparison needs that no other export
// starts or ends there in the meantime.
QStringList leftoverTempFiles()
{
    return QDir(QDir::tempPath()).entryList({"plotcast_*.json"}, QDir::Files);
}

// A stand-in worker: a shell script of `body`, executable.
QString shellScript(const QTemporaryDir &dir, const char *name, const char *body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    // Closing writes out what QFile still buffers, and it has to happen before the script is
    // started: Linux refuses to run a file that is still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST_F(DwgExporterTest, RefusesWithoutSpaceOrScale)
{
    DwgExporter exporter;
    const QString out = dir.filePath("x.dxf");
    struct Case
    {
        GeneralSceneDescription *space;
        double scale;
        const char *error;
    };
    // The space is tested before the scale, as the row with both wrong shows. NaN is the row to
    // watch when the scale test is changed: a comparison with NaN is false, so a test written as
    // "scale <= 0" would let it through, while "not greater than 0" catches it.
    const Case cases[] = {{nullptr, 10, "exportToDxf: null GeneralSceneDescription"},
                          {nullptr, 0, "exportToDxf: null GeneralSceneDescription"},
                          {space, 0, "exportToDxf: unitScale must be > 0"},
                          {space, -10, "exportToDxf: unitScale must be > 0"},
                          {space, std::nan(""), "exportToDxf: unitScale must be > 0"}};
    for (const Case &c : cases) {
        const DxfExportResult r = exporter.exportToDxf(c.space, out, c.scale, VRO_PLOTCAST_PATH, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        EXPECT_TRUE(r.warnings.isEmpty());
        // A refusal comes before the output is touched, so no empty or half-written drawing is
        // left behind.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(DwgExporterTest, EmptySpaceWritesAnEmptyDrawing)
{
    const QStringList before = leftoverTempFiles();
    const QString out = dir.filePath("empty.dxf");
    const DxfExportResult r = exportTo(out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_TRUE(r.warnings.isEmpty());
    Dwg_Data dwg;
    // The reader answers with a set of bits. Just the critical ones are tested, so a lesser
    // complaint does not fail the test.
    EXPECT_EQ(dxf_read_file(out.toLocal8Bit().constData(), &dwg) & DWG_ERR_CRITICAL, 0);
    // BLOCK and ENDBLK count as entities to the reader although they merely frame a block
    // definition, and an empty drawing has them too. They are left out so that the total speaks of
    // drawn objects.
    int entities = 0;
    for (uint32_t i = 0; i < dwg.num_objects; ++i)
        entities += dwg.object[i].supertype == DWG_SUPERTYPE_ENTITY && dwg.object[i].fixedtype != DWG_TYPE_BLOCK
                    && dwg.object[i].fixedtype != DWG_TYPE_ENDBLK;
    dwg_free(&dwg);
    EXPECT_EQ(entities, 0);
    EXPECT_EQ(leftoverTempFiles(), before) << "the temporary JSON is removed";
}

// ezdxf's view of a file: per entity its type, layer and key numbers. The
// file must pass ezdxf's audit without errors and without repairs.
QJsonArray ezdxfEntities(const QString &path, QString *layersOut)
{
    // The layout of "pts" depends on the type: a line gives x and y of both ends, a circle its
    // centre and radius, a light polyline x, y and bulge for each vertex, so a rectangle gives
    // twelve numbers. Colour and lineweight are added when the entity has them; a missing key
    // reads as 0 through toInt(). Text is decoded because DXF may hold letters outside ASCII as
    // escapes.
    const QJsonObject root = test::runEzdxf(R"(
from ezdxf.lldxf.encoding import decode_dxf_unicode
# ezdxf adds "Defpoints" itself when it loads a file.
layers = sorted((l.dxf.name, l.is_on()) for l in doc.layers if l.dxf.name != "Defpoints")
out = []
for e in doc.modelspace():
    d = {"type": e.dxftype(), "layer": e.dxf.layer}
    t = e.dxftype()
    if t == "LINE": d["pts"] = [e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
    elif t == "CIRCLE": d["pts"] = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius]
    elif t == "ARC": d["pts"] = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle]
    elif t == "LWPOLYLINE": d["pts"] = [v for p in e.get_points("xyb") for v in p]; d["closed"] = e.closed
    elif t == "TEXT": d["text"] = decode_dxf_unicode(e.dxf.text); d["pts"] = [e.dxf.insert.x, e.dxf.insert.y, e.dxf.height]
    elif t == "ELLIPSE": d["pts"] = [e.dxf.center.x, e.dxf.center.y, e.dxf.major_axis.x, e.dxf.major_axis.y, e.dxf.ratio]
    elif t in ("SOLID",): d["pts"] = [e.dxf.vtx0.x, e.dxf.vtx0.y, e.dxf.vtx1.x, e.dxf.vtx1.y, e.dxf.vtx2.x, e.dxf.vtx2.y, e.dxf.vtx3.x, e.dxf.vtx3.y]
    if e.dxf.hasattr("true_color"): d["rgb"] = e.dxf.true_color
    if e.dxf.hasattr("lineweight"): d["lw"] = e.dxf.lineweight
    out.append(d)
result.update({"entities": out, "layers": layers})
)", path);
    // An EXPECT, because GoogleTest allows ASSERT just in functions that return void. After a
    // failed audit the entities are still handed back and compared.
    EXPECT_TRUE(test::auditClean(root)) << path.toStdString();
    *layersOut = QString::fromUtf8(QJsonDocument(root.value("layers").toArray()).toJson(QJsonDocument::Compact));
    return root.value("entities").toArray();
}

// Compares a JSON array with the wanted numbers, each to within 1e-9. An ASSERT in here ends this
// helper and not the calling test, so later checks still run.
void expectNumbers(const QJsonValue &got, std::initializer_list<double> want, const std::string &what)
{
    const QJsonArray a = got.toArray();
    ASSERT_EQ(a.size(), qsizetype(want.size())) << what;
    qsizetype i = 0;
    for (double w : want) {
        EXPECT_NEAR(a.at(i).toDouble(), w, 1e-9) << what << " [" << i << "]";
        ++i;
    }
}

TEST_F(DwgExporterTest, SmallDrawingReadsBackInBothReaders)
{
    auto *rigType = doc.addObjectType(QStringLiteral("Rig"));
    auto *hiddenType = doc.addObjectType(QStringLiteral("Hidden"));
    // A visibility of 0.2 is low enough for the type's layer to be written as switched off. The
    // objects on it are exported all the same.
    static_cast<ObjectType *>(hiddenType)->setVisibility(0.2);

    // Start and end are relative to the location: (100, 50) plus (-100, -50) is the origin, and
    // (100, 50) plus (100, 50) is (200, 100), written as (20, -10).
    auto *line = add<LineObject>(rigType);
    line->setLocation({100, 50, 0});
    line->setStartPoint({-100, -50, 0});
    line->setEndPoint({100, 50, 0});

    auto *polyline = add<PolylineObject>(hiddenType);
    polyline->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    // Two bulges for three points: the vertex without one is written with 0.
    polyline->setBulges({0, 0.5});
    polyline->appearance().isClosed.setValue(true);

    auto *arc = add<ArcObject>();
    arc->setRadius(30);
    arc->setStartAngle(kPi / 4);
    arc->setEndAngle(kPi / 2);

    // A filled circle with a stroke: its fill record, then its outline.
    auto *circle = add<CircleObject>(rigType);
    circle->setLocation({200, 0, 0});
    circle->setRadius(20);
    circle->appearance().isClosed.setValue(true);
    circle->appearance().fillOpacity.setValue(0.5);
    circle->appearance().fillColor.setValue(int(0xFF00FF00u));

    auto *text = add<TextObject>(rigType);
    text->setLocation({10, 20, 0});
    text->setFontSize(12);
    text->setRichText(QStringLiteral("<p>B\u00fchne</p><p>zwei</p>"));
    text->setTextColor(int(0xFF112233u));

    auto *rectangle = add<RectangleObject>();
    rectangle->setCorner1({0, 20, 0});
    rectangle->setCorner2({100, 50, 0});

    // The one object here without an export. It is counted as skipped and named in a warning, and
    // the export still succeeds.
    doc.addObject<PdfObject>();

    const QString out = dir.filePath("plan.dxf");
    const DxfExportResult r = exportTo(out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Line, polyline, arc and rectangle give one record each, the filled circle two and the text
    // two, which makes 8. The readers below find 9 entities, because the boundary polyline of the
    // hatch is an entity of its own in the file but not a record.
    EXPECT_EQ(r.written, 8) << "the two lines of the text are two records";
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.warnings, QStringList{"Skipped 1 PdfObject (export not yet supported)"});

    // Our reader.
    Dwg_Data dwg;
    ASSERT_EQ(dxf_read_file(out.toLocal8Bit().constData(), &dwg) & DWG_ERR_CRITICAL, 0);
    std::map<std::string, int> kinds;
    // Starts as false, so a file that lacks the layer altogether fails the same check as one that
    // leaves it on.
    bool hiddenOff = false;
    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        const Dwg_Object &o = dwg.object[i];
        if (o.fixedtype == DWG_TYPE_LAYER && std::strcmp(o.tio.object->tio.LAYER->name, "Hidden") == 0)
            hiddenOff = o.tio.object->tio.LAYER->off;
        if (o.supertype == DWG_SUPERTYPE_ENTITY && o.fixedtype != DWG_TYPE_BLOCK && o.fixedtype != DWG_TYPE_ENDBLK)
            ++kinds[o.name];
        if (o.fixedtype == DWG_TYPE_LINE) {
            EXPECT_NEAR(o.tio.entity->tio.LINE->end.x, 20, 1e-9);
            EXPECT_NEAR(o.tio.entity->tio.LINE->end.y, -10, 1e-9);
        }
    }
    dwg_free(&dwg);
    EXPECT_TRUE(hiddenOff);
    // Three light polylines: the drawn one, the rectangle and the boundary of the circle's hatch.
    EXPECT_EQ(kinds, (std::map<std::string, int>{
                         {"ARC", 1}, {"CIRCLE", 1}, {"HATCH", 1}, {"LINE", 1}, {"LWPOLYLINE", 3}, {"TEXT", 2}}))
        << "the hatch keeps its boundary polyline";

    // ezdxf as the second reader.
    QString layers;
    const QJsonArray entities = ezdxfEntities(out, &layers);
    // The layers arrive sorted by name as compact JSON, each with its on state, so one comparison
    // covers names, states and the absence of further layers.
    EXPECT_EQ(layers, QStringLiteral(R"([["0",true],["Hidden",false],["Rig",true]])"));
    ASSERT_EQ(entities.size(), 9);
    QStringList order;
    for (const QJsonValue &e : entities)
        order << e.toObject().value("type").toString();
    // The checks below pick entities by position and rely on this order. The circle's fill takes
    // places 3 and 4, boundary first, which puts its outline at 5, the two lines of text at 6 and
    // 7 and the rectangle at 8.
    EXPECT_EQ(order, (QStringList{"LINE", "LWPOLYLINE", "ARC", "LWPOLYLINE", "HATCH", "CIRCLE", "TEXT", "TEXT",
                                  "LWPOLYLINE"}));

    const QJsonObject l = entities.at(0).toObject();
    EXPECT_EQ(l.value("layer").toString(), "Rig");
    expectNumbers(l.value("pts"), {0, 0, 20, -10}, "line");
    EXPECT_EQ(l.value("rgb").toInt(), 0xFF);
    // DXF holds lineweights in hundredths of a millimetre, so 25 stands for 0.25 mm.
    EXPECT_EQ(l.value("lw").toInt(), 25);

    const QJsonObject p = entities.at(1).toObject();
    EXPECT_EQ(p.value("layer").toString(), "Hidden");
    EXPECT_TRUE(p.value("closed").toBool());
    // Bulges change sign with the mirrored Y axis.
    expectNumbers(p.value("pts"), {0, 0, 0, 10, 0, -0.5, 10, -10, 0}, "polyline");

    // The arc measures its angles against the flipped Y axis already: π/4 to
    // π/2 stays 45° to 90° (degrees in DXF).
    expectNumbers(entities.at(2).toObject().value("pts"), {0, 0, 3, 45, 90}, "arc");
    expectNumbers(entities.at(5).toObject().value("pts"), {20, 0, 2}, "circle");
    // The hatch keeps the colour digits of the fill; the leading FF of 0xFF00FF00 is the colour's
    // alpha and does not appear in this value.
    EXPECT_EQ(entities.at(4).toObject().value("rgb").toInt(), 0x00FF00);

    // One text per line, each on its baseline: the box's top left (1, -2)
    // lowered by the font's ascent, the second line one line spacing lower.
    // The font is the one the file's text style gives back on import.
    QFont font(QStringLiteral("Arial"));
    // Font size 12 makes 12 × 254 = 3048 scene units, which is 304.8 in the drawing at scale 10.
    // The metrics are taken at the full pixel size and divided by the scale afterwards, so the
    // expected baselines follow whatever font the machine gives for this name.
    font.setPixelSize(12 * 254);
    const QFontMetricsF metrics(font);
    const double height = 12 * 254 / 10.0;
    const QJsonObject t1 = entities.at(6).toObject(), t2 = entities.at(7).toObject();
    EXPECT_EQ(t1.value("text").toString(), QStringLiteral("B\u00fchne"));
    EXPECT_EQ(t2.value("text").toString(), QStringLiteral("zwei"));
    EXPECT_EQ(t1.value("rgb").toInt(), 0x112233);
    EXPECT_EQ(t2.value("rgb").toInt(), 0x112233);
    expectNumbers(t1.value("pts"), {1, -(20 + metrics.ascent()) / 10, height}, "first line");
    expectNumbers(t2.value("pts"), {1, -(20 + metrics.ascent() + metrics.lineSpacing()) / 10, height}, "second line");

    // Rectangle corners (0,20) and (100,50) at scale 10.
    expectNumbers(entities.at(8).toObject().value("pts"), {0, -2, 0, 10, -2, 0, 10, -5, 0, 0, -5, 0}, "rectangle");
}

TEST_F(DwgExporterTest, RecordRulesOfTheSerializers)
{
    using namespace dxfexport;
    // Angles are brought into one turn by adding or taking away 2π: -0.5 becomes 2π - 0.5 = 5.7832
    // and 7 becomes 7 - 2π = 0.7168.
    EXPECT_NEAR(reduceAngle(-0.5), 5.783185307179586, 1e-15);
    EXPECT_NEAR(reduceAngle(7), 0.7168146928204138, 1e-15);
    struct AlphaCase
    {
        double opacity;
        std::optional<int> alpha;
    };
    // Opacity is limited to 0 to 1, multiplied by 255 and rounded, and a result of 255 means no
    // alpha at all. 0.5 gives 127.5 and so 128, 0.998 gives 254.49 and so 254, while 0.999 gives
    // 254.745, which rounds to 255 and counts as opaque.
    for (const AlphaCase &c : {AlphaCase{1, std::nullopt}, AlphaCase{0.5, 128}, AlphaCase{0.998, 254},
                               AlphaCase{0.999, std::nullopt}, AlphaCase{-0.2, 0}, AlphaCase{1.5, std::nullopt}})
        EXPECT_EQ(fillAlpha(c.opacity), c.alpha) << c.opacity;
    // Ten times the stroke width as a whole number: 2.5 gives 25, and 0.04 gives 0.4, which ends
    // as 0.
    EXPECT_EQ(lineweight(2.5), 25);
    EXPECT_EQ(lineweight(0.04), 0);

    auto *hatch = add<HatchObject>();
    // Six points that the loop sizes below cut into loops: sizes 3 and 3 make two triangles. The
    // points stay the same for all cases, so what changes in the record comes from the sizes
    // alone.
    hatch->setPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 0, 0}, {30, 10, 0}});
    struct HatchCase
    {
        std::vector<double> sizes;
        const char *type;
        int loops;
    };
    // In {3, 0, 3} the zero ends the walk and leaves one triangle, which is small enough for a
    // SOLID. Seven asks for more points than the six there are, and the answer is one HATCH loop.
    // NaN, infinity and 1e300 have to be caught before they are turned into an integer, since C++
    // leaves such a conversion undefined.
    for (const HatchCase &c : {HatchCase{{3, 3}, "HATCH", 2}, HatchCase{{3, 0, 3}, "SOLID", 1},
                               HatchCase{{7}, "HATCH", 1}, HatchCase{{-1}, "HATCH", 1},
                               // Damaged counts: truncated, or ending the walk.
                               HatchCase{{2.9, 3.5}, "HATCH", 1}, HatchCase{{std::nan("")}, "HATCH", 1},
                               HatchCase{{1e300}, "HATCH", 1},
                               HatchCase{{std::numeric_limits<double>::infinity()}, "HATCH", 1}}) {
        hatch->setLoopSizes(c.sizes);
        const QJsonObject r = serializeHatch(*hatch, 10, "0");
        EXPECT_EQ(r.value("type").toString(), QString::fromLatin1(c.type));
        // A SOLID carries its corners directly and has no loops, so the count is compared for
        // hatches alone.
        if (QLatin1String(c.type) == QLatin1String("HATCH")) {
            EXPECT_EQ(r.value("loops").toArray().size(), c.loops);
        }
    }

    // Gradient stops average their colours; the alpha digits are dropped.
    auto *rectangle = add<RectangleObject>();
    rectangle->appearance().fillType.setValue(2);
    rectangle->appearance().fillOpacity.setValue(1.0);
    rectangle->appearance().fillGradient.setValue(R"({"stops":[[0,"#FF0000"],[1,"#0000FFFF"],[1,"nonsense"]]})");
    const QJsonObject fill = serializeFill(*rectangle, {rectangleLoop(*rectangle)}, 10, "0");
    // The stops are averaged without regard to their positions, and the one that is no colour is
    // left out: red and blue give 127.5 each, rounded to 128, which is 0x800080 or 8388736.
    // "#0000FFFF" has to be read with its alpha last; with the alpha first it would be cyan.
    EXPECT_EQ(fill.value("rgb").toInt(), 8388736);
    EXPECT_FALSE(fill.contains("a"));

    // A closing point repeated within 1e-6 is dropped: a square is a SOLID.
    const QJsonObject square =
        serializeFill(*rectangle, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1e-7, 0}}}, 10, "0");
    // Five points go in and the last lies 1e-7 from the first, so four remain. A SOLID holds at
    // most four corners; with the fifth kept the square would have to be a HATCH.
    EXPECT_EQ(square.value("type").toString(), "SOLID");
}

TEST(DxfLeaderArrows, SolidTrianglesOfFilledArrows)
{
    struct Case
    {
        QPointF direction;
        double size;
        bool made;
        QPointF base1, base2; // drawing units at scale 10, tip at world (100, 100)
    };
    // The base lies one length behind the tip, its corners half a width to either side, and the
    // width is 0.8 of the length. Size 0 stands for 40: from the tip at x 100 the base is at 60
    // with y 116 and 84, written as (6, -11.6) and (6, -8.4). A direction that is zero, nearly
    // zero or NaN cannot be normalised, so no arrow is made.
    const Case cases[] = {
        {{1, 0}, 0, true, {6, -11.6}, {6, -8.4}},   // 40 long, 32 wide
        {{2, 0}, 10, true, {9, -10.4}, {9, -9.6}},  // 10 long, 8 wide; direction normalised
        {{0, -3}, 10, true, {10.4, -11}, {9.6, -11}},
        {{0, 0}, 10, false, {}, {}},
        {{1e-12, 0}, 0, false, {}, {}},
        {{std::nan(""), 0}, 0, false, {}, {}},
    };
    for (const Case &c : cases) {
        LeaderMarker marker;
        marker.kind = 1;
        marker.point = {100, 100};
        marker.direction = c.direction;
        marker.size = c.size;
        const std::optional<QJsonObject> solid = dxfexport::leaderArrowSolid(marker, "Tags", 0x123456, 10);
        // Compared before the early exit below, so a row that should give an arrow cannot slip by
        // without one. It is an ASSERT because the checks after it read the record.
        ASSERT_EQ(solid.has_value(), c.made) << c.direction.x() << "," << c.direction.y();
        if (!solid)
            continue;
        EXPECT_EQ(solid->value("type").toString(), "SOLID");
        EXPECT_EQ(solid->value("layer").toString(), "Tags");
        EXPECT_EQ(solid->value("rgb").toInt(), 0x123456);
        EXPECT_FALSE(solid->contains("a"));
        const QJsonArray pts = solid->value("pts").toArray();
        ASSERT_EQ(pts.size(), 3);
        // The tip comes first and the two base corners follow in a fixed order, which the
        // comparison depends on.
        expectNumbers(pts.at(0), {10, -10}, "tip");
        expectNumbers(pts.at(1), {c.base1.x(), c.base1.y()}, "corner 2");
        expectNumbers(pts.at(2), {c.base2.x(), c.base2.y()}, "corner 3");
    }
}

TEST_F(DwgExporterTest, EmptyShapeFieldsHideTheTagFrame)
{
    auto *target = add<CircleObject>();
    target->setRadius(10);
    target->setLocation({1000, 0, 0});
    struct Case
    {
        QString html;
        bool frameKept;
        bool textKept;
    };
    // The target has no purpose set, so the field in the first row comes out empty, and its
    // "empty=shape" then takes away the tag's frame and text together. The second row has no
    // field, so both of its parts are written.
    const Case cases[] = {
        {"<p>{object.purpose|empty=shape}</p>", false, false},
        {"<p>Fixed text</p>", true, true},
    };
    std::vector<std::pair<RectangleObject *, TextObject *>> made;
    for (const Case &c : cases) {
        auto *tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        // Without a leader, so only the frames and texts are counted.
        tag->setPlacement(int(TagPlacement::Offset));
        auto *frame = add<RectangleObject>();
        frame->setCorner1({-100, -100, 0});
        frame->setCorner2({100, 100, 0});
        auto *text = add<TextObject>();
        text->setRichText(c.html);
        // The link is set from both ends: the tag lists the child and the child names the tag as
        // its parent group.
        for (SceneObject *child : {static_cast<SceneObject *>(frame), static_cast<SceneObject *>(text)}) {
            tag->childrenLink().addLink(child);
            child->parentGroupLink().setLink(tag);
        }
        made.emplace_back(frame, text);
    }
    const DxfExportResult r = exportTo(dir.filePath("tags.dxf"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The target's circle, the kept frame and the kept text.
    EXPECT_EQ(r.written, 3);
    // The kinds show which shapes were kept, which the count of 3 alone would not: the tag without
    // a field gives the polyline of its frame and its text.
    QString layers;
    QStringList kinds;
    for (const QJsonValue &e : ezdxfEntities(dir.filePath("tags.dxf"), &layers))
        kinds << e.toObject().value("type").toString();
    EXPECT_EQ(kinds, (QStringList{"CIRCLE", "LWPOLYLINE", "TEXT"}));
}

// A tag placed with a leader writes it from its target to the tag, unless it
// is placed at an offset or lost its target.
TEST_F(DwgExporterTest, TagLeadersAreWrittenWhileActive)
{
    struct Case
    {
        const char *name;
        TagPlacement placement;
        bool withTarget;
        bool leader;
    };
    const Case cases[] = {
        {"with leader", TagPlacement::WithLeader, true, true},
        {"at an offset", TagPlacement::Offset, true, false},
        {"detached", TagPlacement::WithLeader, false, false},
    };
    // Numbers the output files, so a case reads back the drawing it wrote itself and not one left
    // by the case before.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *target = add<CircleObject>();
        target->setRadius(10);
        // Far from the tag's text box of 100 by 40 near the origin, which leaves a real distance
        // for the leader to cross.
        target->setLocation({1000, 0, 0});
        auto *tag = doc.addObject<DataTagInstance>();
        if (c.withTarget)
            tag->targetLink().setLink(target);
        tag->setPlacement(int(c.placement));
        auto *text = add<TextObject>();
        text->setRichText(QStringLiteral("<p>Tag</p>"));
        text->setWidth(100);
        text->setHeight(40);
        tag->childrenLink().addLink(text);
        text->parentGroupLink().setLink(tag);
        const QString path = dir.filePath(QStringLiteral("leader%1.dxf").arg(index++));
        const DxfExportResult r = exportTo(path);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QString layers;
        QStringList kinds;
        for (const QJsonValue &e : ezdxfEntities(path, &layers))
            kinds << e.toObject().value("type").toString();
        // The circle and the text are written as other types, so a light polyline in the file can
        // come from the leader alone.
        EXPECT_EQ(kinds.contains(QStringLiteral("LWPOLYLINE")), c.leader) << kinds.join(' ').toStdString();
        // The fixture's document is shared by the cases. Without this a leader of the first case
        // would turn up in the files of the next two.
        doc.removeObjects({tag->id(), text->id(), target->id()});
    }
}

TEST_F(DwgExporterTest, TextureRectanglesBecomeImagesBesideTheDrawing)
{
    DocumentAssetStore store;
    // Names that would be awkward or harmful as file names. Slashes, the backslash and the colon
    // each become an underscore, which gives ".._.._Logo_1.png". Two dots alone just get the
    // suffix and become "...png", and a name of blanks falls back to "image.png".
    const QString logo = store.importImageData(vro_test::pngBytes(4, 2), QStringLiteral("../..\\Logo:1"));
    ASSERT_FALSE(logo.isEmpty());
    const QString dots = store.importImageData(vro_test::pngBytes(2, 2), QStringLiteral(".."));
    const QString unnamed = store.importImageData(vro_test::pngBytes(2, 2), QStringLiteral("   "));
    // Makes a closed rectangle filled with the picture of the given id, fill type 1. With a stroke
    // of 0 it has no outline record, so the image is all it can give.
    auto texture = [&](const QString &id, glm::dvec3 a, glm::dvec3 b, double stroke) {
        auto *r = add<RectangleObject>();
        r->setCorner1(a);
        r->setCorner2(b);
        r->appearance().isClosed.setValue(true);
        r->appearance().fillOpacity.setValue(1.0);
        r->appearance().fillType.setValue(1);
        r->appearance().fillTextureId.setValue(id);
        r->appearance().strokeWidth.setValue(stroke);
        return r;
    };
    // Two rectangles share one picture: it is written once and referred to twice, which is why
    // four images need just three files.
    texture(logo, {0, 0, 0}, {40, 20, 0}, 0);
    texture(logo, {100, 0, 0}, {140, 20, 0}, 0);
    // The one rectangle with a stroke. It gives an image and then its outline, the light polyline
    // in the expected order below.
    texture(dots, {0, 100, 0}, {20, 120, 0}, 2.5);
    texture(unnamed, {0, 200, 0}, {20, 220, 0}, 0);
    // An id the store does not know: no image record is made, and the first warning counts it.
    texture(QStringLiteral("missing"), {0, 0, 0}, {1, 1, 0}, 0);
    // A picture fill on a shape that is not a rectangle cannot become an image. Without a stroke
    // the circle leaves no record at all, just the second warning.
    auto *circle = add<CircleObject>();
    circle->setRadius(5);
    circle->appearance().strokeWidth.setValue(0);
    circle->appearance().isClosed.setValue(true);
    circle->appearance().fillOpacity.setValue(1.0);
    circle->appearance().fillType.setValue(1);

    const QString out = dir.filePath("plan.dxf");
    DwgExporter exporter;
    const DxfExportResult r = exporter.exportToDxf(space, out, 10, VRO_PLOTCAST_PATH, &store);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.written, 5) << "four images and one outline";
    EXPECT_EQ(r.warnings, (QStringList{"1 image(s) could not be written (missing image data)",
                                       "1 texture fill(s) on non-rectangular shapes exported without their image",
                                       "3 image file(s) written to plan_images (keep this folder beside the DXF)"}));
    // Asset names become plain file names inside the folder (one a hidden file).
    EXPECT_EQ(QDir(dir.filePath("plan_images")).entryList(QDir::Files | QDir::Hidden), (QStringList{"...png", ".._.._Logo_1.png", "image.png"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("plan_images/.._.._Logo_1.png")));

    QString layers;
    const QJsonArray entities = ezdxfEntities(out, &layers);
    QStringList kinds;
    for (const QJsonValue &e : entities)
        kinds << e.toObject().value("type").toString();
    EXPECT_EQ(kinds, (QStringList{"IMAGE", "IMAGE", "IMAGE", "LWPOLYLINE", "IMAGE"}));

    // Without a store no image can be made; the outline still follows.
    const DxfExportResult noStore = exporter.exportToDxf(space, dir.filePath("other.dxf"), 10, VRO_PLOTCAST_PATH, nullptr);
    // All five rectangles now lack their data, the four that had a picture before and the one with
    // the unknown id. The outline of the stroked one is the single record left.
    EXPECT_EQ(noStore.written, 1);
    EXPECT_EQ(noStore.warnings.value(0), "5 image(s) could not be written (missing image data)");
}

TEST_F(DwgExporterTest, WorkerFailuresAreReported)
{
    add<LineObject>();
    auto script = [&](const char *name, const char *body) { return shellScript(dir, name, body); };
    struct Case
    {
        QString worker;
        QString error;
    };
    // The message is the exit code followed by what the worker printed, standard output before
    // standard error and without the last line break: "out" and "err" become two lines. A silent
    // worker leaves just the code, with no colon after it.
    const Case cases[] = {
        {script("talks.sh", "#!/bin/sh\necho 'bad input'\nexit 1\n"), "Export worker exited with code 1: bad input"},
        {script("quiet.sh", "#!/bin/sh\nexit 3\n"), "Export worker exited with code 3"},
        // plotcast says why on standard error.
        {script("stderr.sh", "#!/bin/sh\necho \"plotcast: cannot open output 'x' for writing\" >&2\nexit 1\n"),
         "Export worker exited with code 1: plotcast: cannot open output 'x' for writing"},
        {script("both.sh", "#!/bin/sh\necho out\necho err >&2\nexit 2\n"), "Export worker exited with code 2: out\nerr"},
    };
    const QStringList before = leftoverTempFiles();
    for (const Case &c : cases) {
        const DxfExportResult r = exportTo(dir.filePath("out.dxf"), c.worker);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        // Records are made and counted before the worker runs, so its failure does not take the
        // count away.
        EXPECT_EQ(r.written, 1) << "counts survive a failed run";
    }
    const DxfExportResult missing = exportTo(dir.filePath("out.dxf"), dir.filePath("no-such-worker"));
    EXPECT_FALSE(missing.ok);
    // The text after the colon comes from the system and may differ, so just the beginning is
    // compared.
    EXPECT_TRUE(missing.error.startsWith("Export worker failed to start: ")) << missing.error.toStdString();
    EXPECT_EQ(leftoverTempFiles(), before);

    // Paths with shell syntax reach the worker as they are.
    const QString odd = dir.filePath("a b; $(touch pwned) 'q'.dxf");
    const DxfExportResult r = exportTo(odd);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(QFile::exists(odd));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

TEST_F(DwgExporterTest, TurnedArcsAndTallEllipses)
{
    using namespace dxfexport;
    struct ArcCase {
        double start, end, theta;
        double dxfStart, dxfEnd;
    };
    // The rotation is subtracted and the result brought into one turn: 0.3 - 0.5 = -0.2 becomes
    // 6.0832 and 1.2 - 0.5 gives 0.7. A start larger than the end is right, since a DXF arc runs
    // counter-clockwise and may pass through zero. These records hold radians; degrees appear in
    // the written file.
    const ArcCase arcs[] = {
        {0.3, 1.2, 0.5, 6.083185307179586, 0.7},
        {kPi / 4, kPi / 2, 0, kPi / 4, kPi / 2},
        {kPi / 2, kPi, 0, kPi / 2, kPi},
        {1.2, 0.3, 0.5, 6.083185307179586, 0.7}, // the smaller angle starts
        {0.3, 1.2, -kPi, 0.3 + kPi, 1.2 + kPi},
    };
    for (const ArcCase &c : arcs) {
        auto *arc = add<ArcObject>();
        arc->setRadius(20);
        arc->setStartAngle(c.start);
        arc->setEndAngle(c.end);
        arc->setRotation({0, 0, c.theta});
        const QJsonObject r = serializeArc(*arc, 10, "0");
        EXPECT_NEAR(r.value("start").toDouble(), c.dxfStart, 1e-12) << c.start << " " << c.end << " " << c.theta;
        EXPECT_NEAR(r.value("end").toDouble(), c.dxfEnd, 1e-12) << c.start << " " << c.end << " " << c.theta;
    }

    struct EllipseCase {
        double a, b, theta;
        double majorX, majorY, ratio;
    };
    // The major axis is a vector from the centre, divided by the scale and mirrored in Y. With
    // half-axes 10 and 40 turned by π/6 the longer one points along (-sin, cos) × 40 = (-20,
    // 34.64), which becomes (-2, -3.464), and the ratio is 10 / 40 = 0.25.
    const EllipseCase ellipses[] = {
        {20, 10, 0, 2, 0, 0.5},
        {20, 10, kPi / 2, 0, -2, 0.5},
        // Tall: the local y half-axis is the major one, so the ratio stays below 1.
        {10, 20, 0, 0, -2, 0.5},
        {10, 40, kPi / 6, -2, -2 * std::sqrt(3.0), 0.25},
        {10, 10, 0.3, std::cos(0.3), -std::sin(0.3), 1},
        {0, 0, 0, 0, 0, 1},
        // No semi-major axis: nothing to write but a zero axis, and DXF wants 0 < ratio.
        {0, 20, 0, 0, 0, 1},
        {0, 20, kPi / 3, 0, 0, 1},
    };
    for (const EllipseCase &c : ellipses) {
        auto *ellipse = add<EllipseObject>();
        ellipse->setSemiMajor(c.a);
        ellipse->setSemiMinor(c.b);
        ellipse->setRotation({0, 0, c.theta});
        const QJsonObject r = serializeEllipse(*ellipse, 10, "0");
        const std::string what = std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.theta);
        EXPECT_NEAR(r.value("majorX").toDouble(), c.majorX, 1e-12) << what;
        EXPECT_NEAR(r.value("majorY").toDouble(), c.majorY, 1e-12) << what;
        EXPECT_NEAR(r.value("ratio").toDouble(), c.ratio, 1e-12) << what;
        // Tested besides the exact value because DXF asks for a ratio above 0 and at most 1, also
        // where both half-axes are zero.
        EXPECT_LE(r.value("ratio").toDouble(), 1.0) << what;
        EXPECT_GT(r.value("ratio").toDouble(), 0.0) << what;
    }
}

TEST_F(DwgExporterTest, LayerNamesTakeOnlyWhatDxfAllows)
{
    // Each forbidden character becomes one underscore, and neighbours are not merged. Spaces,
    // dots, hyphens, brackets and letters outside ASCII stay, so names remain readable in the
    // drawing.
    const std::pair<QString, QString> names[] = {
        {"Plan: Level 1/Truss", "Plan_ Level 1_Truss"},
        {R"(a<b>c\d"e)", "a_b_c_d_e"},
        {"x;y?z*w|v=u`t,s", "x_y_z_w_v_u_t_s"},
        {QString::fromUtf8("B\u00fchne 1 (Saal)-A.b_c"), QString::fromUtf8("B\u00fchne 1 (Saal)-A.b_c")},
    };
    for (const auto &[name, dxf] : names)
        EXPECT_EQ(dxfexport::dxfLayerName(name), dxf) << name.toStdString();

    // The entity and its layer record take the same name, and ezdxf finds
    // nothing to repair.
    auto *type = doc.addObjectType(QStringLiteral("Truss: Level 1, \"upper\""));
    // Switches the layer off so that the state in the last check comes from this type's own
    // record. If entity and layer record were named differently, the file would show a further
    // layer.
    static_cast<ObjectType *>(type)->setVisibility(0.2);
    auto *line = add<LineObject>(type);
    line->setEndPoint({10, 0, 0});
    const QString out = dir.filePath("layers.dxf");
    const DxfExportResult r = exportTo(out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QString layers;
    const QJsonArray entities = ezdxfEntities(out, &layers);
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0).toObject().value("layer").toString(), "Truss_ Level 1_ _upper_");
    EXPECT_EQ(layers, QStringLiteral(R"([["0",true],["Truss_ Level 1_ _upper_",false]])"));
}

TEST_F(DwgExporterTest, BlockMembersAreLeftToTheirInstances)
{
    auto *asset = doc.addObject<Asset>();
    auto *loose = add<LineObject>();
    loose->setEndPoint({10, 0, 0});
    auto *member = add<LineObject>();
    member->setEndPoint({0, 10, 0});
    // Belonging to an asset is what keeps an object out of the drawing here, although it sits in
    // the same document as the loose line.
    member->parentAssetLink().setLink(asset);
    auto *memberText = add<TextObject>();
    memberText->setRichText("<p>in the block</p>");
    memberText->parentAssetLink().setLink(asset);

    const QString out = dir.filePath("blocks.dxf");
    const DxfExportResult r = exportTo(out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.skipped, 0) << "passed over, not counted";
    EXPECT_TRUE(r.warnings.isEmpty());
    QString layers;
    const QJsonArray entities = ezdxfEntities(out, &layers);
    ASSERT_EQ(entities.size(), 1);
    expectNumbers(entities.at(0).toObject().value("pts"), {0, 0, 1, 0}, "the loose line");
}

TEST_F(DwgExporterTest, TheTemporaryJsonIsGoneOnEveryPath)
{
    add<LineObject>()->setEndPoint({10, 0, 0});
    auto script = [&](const char *name, const char *body) { return shellScript(dir, name, body); };
    struct Case {
        const char *what;
        QString worker;
        bool fileLimit; // the temporary file cannot take the whole document
        bool ok;
        QString errorStart;
    };
    // The script replaces its shell with sleep through exec, so stopping the worker stops the
    // sleeping program itself and leaves no child behind that still holds the output open.
    const Case cases[] = {
        {"success", VRO_PLOTCAST_PATH, false, true, ""},
        {"worker failure", script("fails.sh", "#!/bin/sh\nexit 1\n"), false, false, "Export worker exited with code 1"},
        {"time-out", script("sleeps.sh", "#!/bin/sh\nexec sleep 60\n"), false, false, "Export worker timed out"},
        {"no worker", dir.filePath("no-such-worker"), false, false, "Export worker failed to start: "},
        {"short write", VRO_PLOTCAST_PATH, true, false, "Failed to write export temp file: " + QDir::tempPath()},
    };
    for (const Case &c : cases) {
        const QStringList before = leftoverTempFiles();
        DwgExporter exporter;
        // Short limits, in milliseconds, so that the time-out case ends within seconds and does
        // not wait out the script's 60.
        exporter.setWorkerTimeLimits(5000, 1500);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        if (c.fileLimit) {
            // Writing past the size limit sends this signal, which ends the process by default.
            // Ignored, it lets the write fail with an error that the exporter can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // 16 bytes are less than the JSON needs. The hard limit keeps its old value, because a
            // process without special rights could not raise it again afterwards.
            const rlimit small{16, saved.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const DxfExportResult r = exporter.exportToDxf(space, dir.filePath("out.dxf"), 10, c.worker, nullptr);
        // Put back right after the export and before any check, because the limit holds for the
        // whole process and would also cut short a test log written to a file.
        if (c.fileLimit)
            setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error.toStdString();
        // A success has to leave the error empty. An empty start would otherwise match any text,
        // since startsWith() with an empty string is true.
        EXPECT_TRUE(c.errorStart.isEmpty() ? r.error.isEmpty() : r.error.startsWith(c.errorStart))
            << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.written, 1) << c.what;
        EXPECT_EQ(leftoverTempFiles(), before) << c.what;
    }
}

// The JSON the exporter hands its worker, caught by a stand-in that keeps a copy.
TEST_F(DwgExporterTest, WhatEachObjectProducesInTheWorkerJson)
{
    const QString copy = dir.filePath("copy.json");
    // The worker gets the path of the JSON as its first argument and the exporter removes that
    // file afterwards, so the script has to copy it while it runs. cp ends with code 0, which
    // counts as a successful export even though no DXF is written.
    const QString keeper =
        shellScript(dir, "keeper.sh", ("#!/bin/sh\ncp \"$1\" '" + copy.toUtf8() + "'\n").constData());
    struct Case {
        const char *what;
        std::function<void()> make;
        QStringList records;
        // Objects of a type without an export. Groups and records left out for their numbers are
        // not part of this count.
        int skipped;
        QStringList warnings;
        int nonFinite = 0;
    };
    auto filledCircle = [&](double stroke) {
        auto *c = add<CircleObject>();
        c->setRadius(10);
        c->appearance().isClosed.setValue(true);
        c->appearance().fillOpacity.setValue(1.0);
        c->appearance().strokeWidth.setValue(stroke);
    };
    // An object's own Visible flag does not keep it out of the file. A blank paragraph between two
    // others gives no record, yet a text that is wholly empty gives one when it belongs to no tag.
    // A picture fill that cannot be written leaves a warning and no record.
    const Case cases[] = {
        {"filled circle without stroke: its fill only", [&] { filledCircle(0); }, {"HATCH"}, 0, {}},
        {"filled circle with stroke: fill, then outline", [&] { filledCircle(0.25); }, {"HATCH", "CIRCLE"}, 0, {}},
        {"texture on a polyline without stroke",
         [&] {
             auto *p = add<PolylineObject>();
             p->setPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
             p->appearance().isClosed.setValue(true);
             p->appearance().fillOpacity.setValue(1.0);
             p->appearance().fillType.setValue(1);
             p->appearance().strokeWidth.setValue(0);
         },
         {}, 0, {"1 texture fill(s) on non-rectangular shapes exported without their image"}},
        {"an object whose own Visible flag is off", [&] { add<LineObject>()->setVisible(false); }, {"LINE"}, 0, {}},
        {"a group is passed over uncounted", [&] { doc.addObject<SceneGroup>(); }, {}, 0, {}},
        {"a blank paragraph between two lines",
         [&] { add<TextObject>()->setRichText("<p>a</p><p></p><p>b</p>"); }, {"TEXT", "TEXT"}, 0, {}},
        {"an empty text outside any tag still gives its record", [&] { add<TextObject>()->setRichText(""); },
         {"TEXT"}, 0, {}},
        {"a type without an export", [&] { doc.addObject<PdfObject>(); }, {}, 1,
         {"Skipped 1 PdfObject (export not yet supported)"}},
        // Far from the origin a point overflows into infinity, which JSON
        // cannot carry: such records are left out, said and counted.
        {"records past the double range are left out and said",
         [&] {
             // Location and end point are finite by themselves, but 1e308 + 1.5e308 = 2.5e308 is
             // past the largest double, about 1.8e308, and becomes infinity. With the negative
             // twin and the circle whose radius is NaN that makes three records left out, and the
             // plain line added last is still written.
             for (double x : {1.5e308, -1.5e308}) {
                 auto *far = add<LineObject>();
                 far->setLocation({1e308 * (x > 0 ? 1 : -1), 0, 0});
                 far->setEndPoint({x, 0, 0});
             }
             auto *circle = add<CircleObject>();
             circle->setRadius(std::numeric_limits<double>::quiet_NaN());
             add<LineObject>()->setEndPoint({10, 0, 0});
         },
         {"LINE"}, 0, {"3 record(s) left out (a number that is not finite)"}, 3},
    };
    for (const Case &c : cases) {
        doc.commitTransaction();
        doc.openTransaction("case");
        // The links are copied into a vector first, so removing them does not disturb the loop.
        // Once emptied, the space holds just what the next case puts in it.
        for (DocumentObject *member : std::vector<DocumentObject *>(space->objectsLink().linkedObjects()))
            space->objectsLink().removeLink(member);
        c.make();
        // Without this a case whose export handed over no JSON would read the copy of the case
        // before and could pass on it.
        QFile::remove(copy);
        const DxfExportResult r = exportTo(dir.filePath("case.dxf"), keeper);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
        QFile json(copy);
        ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << c.what;
        const QJsonObject root = QJsonDocument::fromJson(json.readAll()).object();
        QStringList types;
        for (const QJsonValue &e : root.value("entities").toArray())
            types << e.toObject().value("type").toString();
        EXPECT_EQ(types, c.records) << c.what;
        // The count covers the records that reached the worker, so those left out for their
        // numbers are not in it.
        EXPECT_EQ(r.written, c.records.size()) << c.what;
        EXPECT_EQ(r.nonFinite, c.nonFinite) << c.what;
    }
}

} // namespace
