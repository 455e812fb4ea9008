// The drawing importer's pieces on hand-made reader records: unit table,
// colour and stroke rules, each entity kind, inserts, texts, the passes of
// apply, damaged and hostile reader output, and the reader run itself.
#include "exchange/dwg/DrawingFiles.h"
#include "exchange/dwg/DwgImporter.h"
#include "exchange/dwg/DxfEntityRecords.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LeaderObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "storage/DocumentStore.h"
#include "render2d/providers/TextViewProvider.h"
#include "tests/render2d/providers/ProviderTestSupport.h"

#include "support/FifoReaderWatch.h"
#include "support/FileNamingHtml.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <set>

using namespace VRO;

namespace {

// Written to sixteen digits, which is as close to pi as a double gets, so that the arc and ellipse
// rows can be compared within 1e-12.
constexpr double kPi = 3.141592653589793;

// Parses a record written inline in a test. Parse errors are not reported: malformed text gives an
// empty object, which convertEntity takes as a record without a type and answers with nullptr, so
// a typo in a row shows up as a missing object and not as a JSON failure.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Reads an attribute by name for values without a getter that the test could use. The name is
// looked up at run time, so a misspelt name or a wrong Kind fails the test at this point instead
// of at compile time. The object itself must not be null.
template <typename Kind>
auto named(DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<Kind *>(object->attributeByName(QString::fromLatin1(name)));
    EXPECT_NE(attribute, nullptr) << name;
    using Value = std::decay_t<decltype(attribute->value())>;
    // After a failed lookup the caller gets a default value, so the test carries on and reports
    // its other mismatches instead of dereferencing null. Value is the decayed type, so what is
    // returned is a copy and not a reference into the attribute.
    return attribute ? Value(attribute->value()) : Value();
}

// A document with the types "0" and "Walls" and the working tables of one import.
struct Fixture
{
    // The document owns whatever a test converts. The pointers in types and assets are borrowed
    // from it and hold only while it lives.
    Document document;
    // The map sorts its keys, and "0" comes before "Walls". An entity on an unknown layer takes
    // the type of the first key, so this order is what makes "0" the fallback in the tests.
    QMap<QString, ObjectType *> types;
    // Layer colours carry no alpha; that comes from opacities. "0" has the odd colour 1, 2, 3, so
    // 0xff010203 in a result shows that the layer's colour was used and not the black fallback.
    QMap<QString, QColor> colors{{"Walls", QColor(0, 128, 255)}, {"0", QColor(1, 2, 3)}};
    // Stroke widths by layer, in scene units. "0" has none, so a line on it without a weight of
    // its own gets the fallback width of 1.0, while one on "Walls" gets 5.0.
    QMap<QString, double> widths{{"Walls", 5.0}};
    // 64 / 255 is the alpha byte 0x40, which is why expected colours on "Walls" begin with 0x40.
    // Layers that are not listed count as opaque.
    QMap<QString, double> opacities{{"Walls", 64 / 255.0}};
    // Only convertInsert is handed this map, to find a block by its name; convert below does not
    // use it.
    QMap<QString, Asset *> assets;

    // Opens a transaction and leaves it open for the fixture's whole life, so whatever a test adds
    // or converts afterwards happens inside it. Tests that look at undo steps use a Document of
    // their own instead.
    Fixture()
    {
        document.openTransaction("test");
        for (const char *name : {"0", "Walls"})
            types.insert(name, dynamic_cast<ObjectType *>(document.addObjectType(name)));
    }
    // Runs a single record through convertEntity with the default scale of ten scene units to a
    // drawing unit. There is no asset store and no drawing folder, so pictures become outlines. A
    // nullptr result does not mean that nothing was made: leaders and dimensions in model space
    // return nullptr although their objects are in the document.
    SceneObject *convert(const QJsonObject &entity, double scale = 10.0, Asset *parent = nullptr)
    {
        return convertEntity(entity, scale, nullptr, types, colors, widths, opacities, &document, parent, nullptr, {});
    }
};

// Keeps the addresses of the objects in document order, so that two snapshots are equal only if
// the same objects stand in the same order. The pointers own nothing; after an undo or a refused
// import they are good for comparing, not for reading through.
std::vector<DocumentObject *> snapshot(const Document &document)
{
    std::vector<DocumentObject *> objects;
    for (const auto &object : document.objects())
        objects.push_back(object.get());
    return objects;
}

} // namespace

class DwgImporterTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the types are registered
    // before any test builds a document and registration is not repeated per test.
    static void SetUpTestSuite() { registerDocumentTypes(); }
};

TEST_F(DwgImporterTest, UnitTableGivesScaleLabelAndKnownness)
{
    // Three functions answer for the same code, so a row holds all three answers. The known flag
    // matters because the scale alone cannot tell an unknown unit from millimetres: both give 10.
    struct Row
    {
        int code;
        double scale;
        const char *label;
        bool known;
    };
    // The scale is the number of scene units in one drawing unit, with ten to the millimetre: an
    // inch is 25.4 x 10 = 254, a metre 10000, an angstrom 0.000001. Codes 0, 17, 20, 22 and -4
    // check the gaps and both ends of the table, where the answer falls back to 10 and "Unknown".
    const Row rows[] = {
        {0, 10, "Unknown", false},         {1, 254, "Inches (in)", true},       {2, 3048, "Feet (ft)", true},
        {4, 10, "Millimeters (mm)", true}, {6, 10000, "Meters (m)", true},      {11, 0.000001, "Angstroms", true},
        {16, 1000000, "Hectometers (hm)", true}, {17, 10, "Unknown", false}, {20, 10, "Unknown", false},
        {21, 3048.006096, "US Survey Feet (ft)", true}, {22, 10, "Unknown", false}, {-4, 10, "Unknown", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_DOUBLE_EQ(DwgImporter::scaleForInsunits(row.code), row.scale);
        EXPECT_EQ(DwgImporter::labelForInsunits(row.code), QString::fromUtf8(row.label));
        EXPECT_EQ(DwgImporter::isKnownInsunits(row.code), row.known);
    }
}

TEST_F(DwgImporterTest, StrokeFollowsColourOpacityAndLineweightRules)
{
    // An entity record and the stroke it must give against the fixture's layer tables. The
    // record's "color" and "lw" may be a value of their own, "L" for the layer's, or be missing,
    // which the rows show to mean the same as "L".
    struct Row
    {
        const char *name;
        const char *entity;
        quint32 color; // expected ARGB; ignored when inherited
        bool inherited;
        // In scene units. A weight counts hundredths of a millimetre, so it is divided by ten: 25
        // is 0.25 mm, or 2.5 units. Fractions are cut off first, so 13.9 counts as 13 and gives
        // 1.3.
        double width;
    };
    // A colour that none of the rows can produce. It is put on the line beforehand, so the
    // by-block row can show that an inherited stroke leaves the stored colour alone. A component
    // outside 0 to 255, on the other hand, turns the colour black and does not fall back to the
    // layer's.
    const quint32 kept = 0x12345678u;
    const Row rows[] = {
        {"rgb", R"({"layer":"0","color":{"r":255,"g":0,"b":0},"lw":25})", 0xffff0000u, false, 2.5},
        {"rgb with alpha", R"({"layer":"0","color":{"r":255,"g":0,"b":0,"a":128}})", 0x80ff0000u, false, 1.0},
        {"component out of range", R"({"layer":"Walls","color":{"r":1,"g":2,"b":300}})", 0x40000000u, false, 5.0},
        {"negative component", R"({"layer":"0","color":{"r":-1,"g":2,"b":3}})", 0xff000000u, false, 1.0},
        {"by block", R"({"layer":"0","color":"K"})", kept, true, 1.0},
        {"white", R"({"layer":"Walls","color":"W","lw":"L"})", 0x40000000u, false, 5.0},
        {"by layer, unknown layer", R"({"layer":"Nowhere","color":"L"})", 0xff000000u, false, 1.0},
        {"by layer with alpha", R"({"layer":"Walls","color":"L"})", 0x400080ffu, false, 5.0},
        {"alpha on entity wins", R"({"layer":"Walls","color":{"r":0,"g":0,"b":0,"a":255}})", 0xff000000u, false,
         5.0},
        {"lineweight truncated", R"({"layer":"0","lw":13.9})", 0xff010203u, false, 1.3},
        {"lineweight zero is a hairline", R"({"layer":"0","lw":0})", 0xff010203u, false, kHairlineStrokeWidth},
        {"lineweight below one hundredth", R"({"layer":"0","lw":0.7})", 0xff010203u, false, kHairlineStrokeWidth},
        {"lineweight by layer without one", R"({"layer":"0","lw":"L"})", 0xff010203u, false, 1.0},
        {"colour of wrong type", R"({"layer":"0","color":[1,2,3]})", 0xff010203u, false, 1.0},
    };
    // One fixture serves all rows. That works because applyStrokeAppearance is given the tables
    // and a fresh line each time, so no row depends on the line of another.
    Fixture f;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *line = f.document.addObject<LineObject>();
        // The attribute stores ARGB in a signed int, hence the casts to int here and back to
        // quint32 when it is compared.
        line->appearance().strokeColor.setValue(int(kept));
        applyStrokeAppearance(line, record(row.entity), f.colors, f.widths, f.opacities);
        EXPECT_EQ(line->appearance().strokeInherited.value(), row.inherited);
        // An inherited row is compared with the colour set beforehand, the others with the row's
        // own. The alpha byte is part of the comparison: on "Walls", which has 64 / 255, the blue
        // 0080ff is stored as 0x400080ff.
        EXPECT_EQ(quint32(line->appearance().strokeColor.value()), row.inherited ? kept : row.color);
        EXPECT_NEAR(line->appearance().strokeWidth.value(), row.width, 1e-12);
    }
    // A width of 0 switches the stroke off; the thinnest weight must still
    // draw, and go back out as the weight it came in as.
    EXPECT_GT(kHairlineStrokeWidth, 0.0);
    // The way back to a drawing file must give weight 0 again. If the hairline constant grew to a
    // tenth of a unit or more, it could come out as a real weight of one hundredth.
    EXPECT_EQ(dxfexport::lineweight(kHairlineStrokeWidth), 0);
    // Starts as true, so the check below proves that resolveColor writes false and does not just
    // leave the flag untouched.
    bool byBlock = true;
    EXPECT_EQ(resolveColor(QJsonValue("W"), "0", f.colors, &byBlock), QColor(0, 0, 0));
    EXPECT_FALSE(byBlock);
    // Here the raw answer is seen: 256 is one past the largest component and gives an invalid
    // colour. Turning that into black is left to the callers, as the out of range rows above show.
    EXPECT_FALSE(resolveColor(record(R"({"c":{"r":1,"g":2,"b":256}})").value("c"), "0", f.colors).isValid());
    // A layer without an entry is opaque. With 0 as the default, an entity on a layer that the
    // table lacks would vanish.
    EXPECT_DOUBLE_EQ(resolveOpacity(QJsonValue("L"), "Nowhere", f.opacities), 1.0);
}

// Drawing coordinates have y upwards and plan coordinates have y downwards, so expected values are
// multiplied by ten and have their y negated. Objects are placed at the middle of their extent,
// and their points are stored relative to it.
TEST_F(DwgImporterTest, GeometryKindsMapToPlanCoordinates)
{
    Fixture f;
    auto *line = dynamic_cast<LineObject *>(
        f.convert(record(R"({"type":"LINE","layer":"Unknown","startX":0,"startY":0,"endX":10,"endY":5})")));
    ASSERT_NE(line, nullptr);
    // From (0, 0) to (10, 5) in the drawing is (0, 0) to (100, -50) in the plan. The middle is
    // (50, -25), and taking it off the two ends leaves (-50, 25) and (50, -25).
    EXPECT_EQ(line->location(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(line->startPoint(), glm::dvec3(-50, 25, 0));
    EXPECT_EQ(line->endPoint(), glm::dvec3(50, -25, 0));
    // An unknown layer takes the type of the first key: "0".
    EXPECT_EQ(line->objectTypeLink().linkedObject(), f.types.value("0"));

    // Type names are matched with their case, so "line" is as unknown as "TABLE" or a record with
    // no type at all. These give nullptr and no object, which the caller has to expect.
    EXPECT_EQ(f.convert(record(R"({"type":"line","layer":"0"})")), nullptr);
    EXPECT_EQ(f.convert(record(R"({"type":"TABLE","layer":"0"})")), nullptr);
    EXPECT_EQ(f.convert(record(R"({"layer":"0"})")), nullptr);

    // A record without a layer converts as well. The y of -2 comes out as +20, which shows that
    // the sign is flipped and not merely set.
    auto *point = dynamic_cast<PointObject *>(f.convert(record(R"({"type":"POINT","x":1.5,"y":-2})")));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->location(), glm::dvec3(15, 20, 0));

    // Angles in radians as the record gives them, and as the arc must hold them. Unlike
    // coordinates they keep their sense: -pi/2 becomes 3 pi/2, the same angle one turn on, and not
    // pi/2.
    struct ArcRow
    {
        double start, end, wantStart, wantEnd;
    };
    // The start is brought into one turn from 0, and the end is moved by whole turns until it lies
    // after the start. Equal angles therefore mean a full circle, 1 to 1 + 2 pi, and an end of 7.0
    // loses one turn and becomes about 0.717, still after 0.5.
    for (const ArcRow &row : {ArcRow{-kPi / 2, 0, 3 * kPi / 2, 2 * kPi}, ArcRow{1, 1, 1, 1 + 2 * kPi},
                              ArcRow{0.5, 7.0, 0.5, 7.0 - 2 * kPi}}) {
        QJsonObject entity = record(R"({"type":"ARC","cx":1,"cy":2,"radius":3})");
        entity.insert("startAngleRad", row.start);
        entity.insert("endAngleRad", row.end);
        auto *arc = dynamic_cast<ArcObject *>(f.convert(entity));
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(arc->startAngle(), row.wantStart, 1e-12);
        // The end gets a wider tolerance than the start, as it may be the result of several
        // additions of a full turn.
        EXPECT_NEAR(arc->endAngle(), row.wantEnd, 1e-9);
        EXPECT_EQ(arc->location(), glm::dvec3(10, -20, 0));
        EXPECT_DOUBLE_EQ(arc->radius(), 30);
        // The rule the arc keeps whatever the record said: the end lies after the start and at
        // most one turn beyond it. An empty or negative sweep would break code that walks from
        // start to end.
        EXPECT_LT(arc->startAngle(), arc->endAngle());
        EXPECT_LE(arc->endAngle(), arc->startAngle() + 2 * kPi);
    }

    auto *circle = dynamic_cast<CircleObject *>(f.convert(record(R"({"type":"CIRCLE","cx":4,"cy":4,"radius":2.5})")));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->location(), glm::dvec3(40, -40, 0));
    EXPECT_DOUBLE_EQ(circle->radius(), 25);
    // A circle in a drawing is an outline. Without the zero fill it would cover whatever lies
    // under it.
    EXPECT_DOUBLE_EQ(circle->appearance().fillOpacity.value(), 0.0);

    // Construction lines and rays become the same class, told apart by isInfinite. The direction
    // is a unit vector with y flipped and is not scaled.
    struct RayRow
    {
        const char *json;
        glm::dvec3 direction;
        bool infinite;
    };
    // A zero direction cannot be normalised, so it falls back to the x axis instead of dividing by
    // zero. The last row has length 5: (3, 4) becomes (0.6, 0.8) and, with y flipped, (0.6, -0.8).
    for (const RayRow &row : {RayRow{R"({"type":"XLINE","dx":0,"dy":0})", {1, 0, 0}, true},
                              RayRow{R"({"type":"RAY","dx":0,"dy":0})", {1, 0, 0}, false},
                              RayRow{R"({"type":"RAY","x":1,"y":1,"dx":3,"dy":4})", {0.6, -0.8, 0}, false}}) {
        auto *ray = dynamic_cast<ConstructionLineObject *>(f.convert(record(row.json)));
        ASSERT_NE(ray, nullptr) << row.json;
        EXPECT_NEAR(ray->direction().x, row.direction.x, 1e-12);
        EXPECT_NEAR(ray->direction().y, row.direction.y, 1e-12);
        EXPECT_EQ(ray->isInfinite(), row.infinite);
    }
}

TEST_F(DwgImporterTest, EllipsesAndPolylines)
{
    Fixture f;
    // The conversion takes one of two ways: an ellipse with no angles or a full turn stays an
    // EllipseObject, while a part of one is sampled into an open polyline.
    struct Row
    {
        const char *json;
        // Half a turn gives 33 points, or 32 steps, which matches 64 steps to the full turn. A
        // sweep of 0.1 would need about one step but still gets 16, so 17 points is the least.
        // Angles of 1e300 end at that same count and do not ask for a huge number of points.
        int points; // 0: a full ellipse object
    };
    const Row rows[] = {
        {R"({"type":"ELLIPSE","cx":1,"cy":1,"smAxisX":5,"smAxisY":0,"semiMajor":5,"axisRatio":0.5})", 0},
        {R"({"type":"ELLIPSE","smAxisX":5,"semiMajor":5,"axisRatio":0.5,"startAngleRad":0,"endAngleRad":6.283185307179586})",
         0},
        {R"({"type":"ELLIPSE","smAxisX":5,"semiMajor":5,"axisRatio":0.5,"startAngleRad":0,"endAngleRad":3.141592653589793})",
         33},
        {R"({"type":"ELLIPSE","smAxisX":5,"semiMajor":5,"axisRatio":0.5,"startAngleRad":0,"endAngleRad":0.1})", 17},
        {R"({"type":"ELLIPSE","smAxisX":5,"semiMajor":5,"axisRatio":0.5,"startAngleRad":1e300,"endAngleRad":-1e300})", 17},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        SceneObject *object = f.convert(record(row.json));
        if (row.points == 0) {
            auto *ellipse = dynamic_cast<EllipseObject *>(object);
            ASSERT_NE(ellipse, nullptr);
            // The semi-major axis is scaled, 5 x 10 = 50, and the semi-minor one is that times the
            // ratio, 50 x 0.5 = 25.
            EXPECT_DOUBLE_EQ(ellipse->semiMajor(), 50);
            EXPECT_DOUBLE_EQ(ellipse->semiMinor(), 25);
        } else {
            auto *polyline = dynamic_cast<PolylineObject *>(object);
            ASSERT_NE(polyline, nullptr);
            EXPECT_EQ(int(polyline->points().size()), row.points);
            // An elliptical arc must stay open. Closed, it would be drawn with a chord between its
            // ends that the drawing does not have.
            EXPECT_FALSE(polyline->isClosed());
        }
    }
    // Half an ellipse of semi-axes 50 and 25: its first point lies on the major axis.
    auto *half = dynamic_cast<PolylineObject *>(f.convert(record(rows[2].json)));
    // Points are relative to the polyline's location, so that is added back before comparing.
    // Index 16 is the middle of 33 points, a quarter turn along: (0, 25) in the drawing, and thus
    // y = -25 in the plan.
    ASSERT_NE(half, nullptr);
    EXPECT_NEAR(half->location().x + half->points().front().x, 50, 1e-9);
    EXPECT_NEAR(half->location().y + half->points().front().y, 0, 1e-9);
    EXPECT_NEAR(half->location().y + half->points()[16].y, -25, 1e-9);

    // The axis vector gives the rotation. (0, 5) points up at pi/2 in the drawing, and the flipped
    // y makes that -pi/2 in the plan.
    auto *turned = dynamic_cast<EllipseObject *>(
        f.convert(record(R"({"type":"ELLIPSE","smAxisX":0,"smAxisY":5,"semiMajor":5,"axisRatio":0.5})")));
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->rotation().z, -kPi / 2, 1e-12);

    // The plan corners are (0, 0), (100, 0) and (100, -50), so the middle of their box is (50,
    // -25). This is the centre of the extent and not the mean of the points, which would put x at
    // about 66.7.
    auto *lw = dynamic_cast<PolylineObject *>(f.convert(record(
        R"({"type":"LWPOLYLINE","closed":true,"points":[[0,0],[10,0],[10,5]],"bulges":[0.5,0.25]})")));
    ASSERT_NE(lw, nullptr);
    EXPECT_EQ(lw->location(), glm::dvec3(50, -25, 0));
    // Must hold before the points are read by index below, so it ends the test when it fails.
    ASSERT_EQ(lw->points().size(), 3u);
    EXPECT_EQ(lw->points()[0], glm::dvec3(-50, 25, 0));
    EXPECT_EQ(lw->points()[2], glm::dvec3(50, -25, 0));
    // Flipping y mirrors the shape, so an arc segment that bulged to one side now has to bulge to
    // the other: the sign of a bulge changes and its size does not. Two bulges for three points
    // are taken as they are, without padding.
    EXPECT_EQ(lw->bulges(), std::vector<double>({-0.5, -0.25}));
    EXPECT_TRUE(lw->isClosed());

    auto *noBulges = dynamic_cast<PolylineObject *>(f.convert(record(R"({"type":"POLYLINE_2D","points":[[0,0],[1,1]],"bulges":[]})")));
    ASSERT_NE(noBulges, nullptr);
    // An empty list leaves the same bulges as a polyline that was never given any, so later code
    // need not tell the two cases apart.
    EXPECT_EQ(noBulges->bulges(), PolylineObject().bulges());

    // Covers points of three, two and zero usable numbers: they become (10, -20, 30), (30, -40, 0)
    // and (0, 0, 0). What is missing or not a number counts as 0, and the point is kept.
    auto *threeD = dynamic_cast<PolylineObject *>(
        f.convert(record(R"({"type":"POLYLINE_3D","points":[[1,2,3],[3,4],["x"]]})")));
    ASSERT_NE(threeD, nullptr);
    // The location has only x and y. Heights stay in the points themselves, so the 3 of the first
    // point is found there as 30.
    EXPECT_EQ(threeD->location().z, 0.0);
    EXPECT_DOUBLE_EQ(threeD->points()[0].z, 30);
    EXPECT_EQ(threeD->points()[2], glm::dvec3(0, 0, 0) - glm::dvec3(threeD->location().x, threeD->location().y, 0));

    // A polyline without points is still made, at the origin. The middle of no points must not be
    // computed from empty bounds, which could leave a location that is no number.
    auto *empty = dynamic_cast<PolylineObject *>(f.convert(record(R"({"type":"LWPOLYLINE"})")));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->points().empty());
    EXPECT_EQ(empty->location(), glm::dvec3(0, 0, 0));

    // The tangent is a direction, so it is scaled and flipped to (10, -10) but not moved by the
    // location, unlike the fit points: (0, 0) lies at (-20, 10) from the middle (20, -10).
    auto *spline = dynamic_cast<SplineObject *>(
        f.convert(record(R"({"type":"SPLINE","fit_pts":[[0,0],[4,2]],"beg_tan":[1,1],"closed":true})")));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->location(), glm::dvec3(20, -10, 0));
    EXPECT_EQ(spline->fitPoints()[0], glm::dvec3(-20, 10, 0));
    EXPECT_EQ(spline->beginTangent(), glm::dvec3(10, -10, 0));
    EXPECT_TRUE(spline->isClosed());

    // Block content is linked to its asset and still returned.
    auto *asset = f.document.addObject<Asset>();
    for (const char *json : {R"({"type":"LINE"})", R"({"type":"CIRCLE"})", R"({"type":"SPLINE"})",
                             R"({"type":"TEXT","html":"x"})", R"({"type":"DYNTEXT"})"}) {
        // With an asset given, the content has to carry the link to its block, or it would count
        // as loose model content. The sample takes in a text and an attribute text as well as
        // plain geometry.
        SceneObject *object = f.convert(record(json), 10.0, asset);
        ASSERT_NE(object, nullptr) << json;
        EXPECT_EQ(object->parentAssetLink().linkedObject(), asset) << json;
    }
}

// An insert places a block. Its position, rotation and scale go onto an Actor that refers to the
// block's asset, and the block's content is not copied.
TEST_F(DwgImporterTest, InsertsBecomeActorsOfTheirBlocks)
{
    Fixture f;
    auto *chair = f.document.addObject<Asset>();
    f.assets.insert("Chair", chair);
    // The expected rotation has its sign changed, as y is flipped, while scale factors pass
    // through unchanged, a mirroring -1 included.
    struct Row
    {
        const char *json;
        glm::dvec3 location, rotation, scale;
        bool inherited;
        // Not compared when the colour is inherited. For "L" the layer's colour comes opaque,
        // 0xff0080ff, though "Walls" is translucent in the fixture: convertInsert is not given the
        // opacities.
        quint32 color;
        // May be null. A name that no block has still gives an actor, with its place and scale but
        // no asset behind it, so the caller must not take the link for granted.
        Asset *asset;
        ObjectType *type;
    };
    const Row rows[] = {
        {R"({"layer":"Walls","blockName":"Chair","x":100,"y":50,"rotationRad":1.5708,"color":"L"})",
         {1000, -500, 0}, {0, 0, -1.5708}, {1, 1, 1}, false, 0xff0080ffu, chair, f.types.value("Walls")},
        {R"({"layer":"Nowhere","blockName":"Missing","scaleX":-1,"scaleY":2,"scaleZ":3,"color":"K"})",
         {0, 0, 0}, {0, 0, 0}, {-1, 2, 3}, true, 0, nullptr, f.types.value("0")},
        {R"({"blockName":"Chair","color":"W"})", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0xff000000u, chair,
         f.types.value("0")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        // Takes the asset map in place of the width and opacity tables. Assets must be in that map
        // before inserts are converted, because the name is looked up during the call.
        Actor *actor = convertInsert(record(row.json), 10.0, nullptr, f.types, f.colors, f.assets, &f.document);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->location(), row.location);
        EXPECT_EQ(actor->rotation(), row.rotation);
        EXPECT_EQ(actor->scale(), row.scale);
        EXPECT_EQ(actor->blockColorInherited(), row.inherited);
        // With an inherited colour the stored value has no meaning, so the test leaves it open.
        if (!row.inherited) {
            EXPECT_EQ(quint32(actor->blockColor()), row.color);
        }
        EXPECT_EQ(actor->assetDef().linkedObject(), row.asset);
        EXPECT_EQ(actor->objectTypeLink().linkedObject(), row.type);
    }
}

TEST_F(DwgImporterTest, TextsArePlacedByTheirAnchors)
{
    Fixture f;
    // Rebuilds the text measure independently, so the box can be checked against it. Font size
    // times 254 gives a pixel size in which one pixel is one scene unit, so the metrics compare
    // directly with plan widths and heights. An empty family keeps the application's default font.
    const auto metricsFor = [](double fontSize, const QString &family) {
        QFont font;
        if (!family.isEmpty())
            font.setFamily(family);
        // Qt needs a pixel size above 0, and a very small text would be cut to 0 here, hence the
        // floor of 1.
        font.setPixelSize(std::max(1, int(fontSize * 254.0)));
        return QFontMetricsF(font);
    };

    // A plain text is given by the left end of its baseline, while the box is placed by its top
    // left corner. The importer has to lay the text out to know how far the baseline lies below
    // the top.
    auto *plain = dynamic_cast<TextObject *>(
        f.convert(record(R"({"type":"TEXT","layer":"0","x":10,"y":20,"height":2.5,"html":"<p>note</p>"})")));
    ASSERT_NE(plain, nullptr);
    const QFontMetricsF plainMetrics = metricsFor(25.0 / 254.0, {});
    // Height 2.5 at ten units is 25 scene units, and font sizes count in steps of 254 units, so
    // the size is 25 / 254, about 0.098.
    EXPECT_DOUBLE_EQ(plain->fontSize(), 25.0 / 254.0);
    // Moved up by its first line's ascent, which is most of a line.
    const double ascent = -200 - plain->location().y;
    EXPECT_NEAR(plain->location().x, 100, 1e-9);
    // Bounds and not an exact value, as the default font differs between systems. The ascent is
    // positive because up in the plan is a smaller y.
    EXPECT_GT(ascent, 0.6 * plainMetrics.lineSpacing());
    EXPECT_LT(ascent, plain->height());
    // The lower bound keeps the text from wrapping or being cut off. The upper one, a fifth more,
    // catches a box measured in the wrong unit or at the wrong size.
    EXPECT_GE(plain->width(), plainMetrics.horizontalAdvance("note"));
    EXPECT_LT(plain->width(), 1.2 * plainMetrics.horizontalAdvance("note"));
    EXPECT_GE(plain->height(), plainMetrics.lineSpacing());
    EXPECT_LT(plain->height(), 1.2 * plainMetrics.lineSpacing());
    EXPECT_EQ(quint32(plain->textColor()), 0xff010203u);

    // Once an alignment is set, the point that counts is (ax, ay) and not (x, y): here (30, 40),
    // or (300, -400) in the plan. The differing x and y of 1 would show a mix-up at once.
    auto *centred = dynamic_cast<TextObject *>(f.convert(record(
        R"({"type":"TEXT","x":1,"y":1,"height":2.5,"html":"<p>centred</p>","halign":1,"valign":2,"ax":30,"ay":40})")));
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->alignment(), 1);
    EXPECT_EQ(centred->verticalAnchor(), 1);
    EXPECT_GE(centred->width(), plainMetrics.horizontalAdvance("centred"));
    // Centred both ways, so the top left corner lies half a width to the left of the point and
    // half a height above it. The box's own measured size is used, so the check holds for any
    // font.
    EXPECT_NEAR(centred->location().x, 300 - centred->width() / 2, 1e-9);
    EXPECT_NEAR(centred->location().y, -400 - centred->height() / 2, 1e-9);

    // Turned a quarter counter-clockwise in the drawing, the anchor shift turns
    // with the text: left by half the width becomes down, up by half the
    // height becomes left.
    auto *turned = dynamic_cast<TextObject *>(f.convert(record(
        R"({"type":"TEXT","height":2.5,"html":"<p>centred</p>","halign":1,"valign":2,"ax":30,"ay":40,"rotationRad":1.5707963267948966})")));
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->rotation().z, -kPi / 2, 1e-12);
    // A quarter turn takes an offset (x, y) to (y, -x) in plan coordinates, so the upright shift
    // of (-w/2, -h/2) becomes (-h/2, w/2). Leaving out the turn would put the text off by half the
    // difference of its sides.
    EXPECT_NEAR(turned->location().x, 300 - turned->height() / 2, 1e-9);
    EXPECT_NEAR(turned->location().y, -400 + turned->width() / 2, 1e-9);

    // Horizontal values 3 and 5 do not use the alignment point although the record has one. The
    // text goes to (1, 1), or (10, -10), and is lifted by the ascent found above, which fits
    // because the height is the same.
    for (const char *fit : {R"({"type":"TEXT","x":1,"y":1,"height":2.5,"html":"a","halign":3,"ax":30,"ay":40})",
                            R"({"type":"TEXT","x":1,"y":1,"height":2.5,"html":"a","halign":5,"ax":30,"ay":40})"}) {
        auto *text = dynamic_cast<TextObject *>(f.convert(record(fit)));
        ASSERT_NE(text, nullptr);
        EXPECT_NEAR(text->location().x, 10, 1e-9) << fit;
        EXPECT_NEAR(text->location().y, -10 - ascent, 1e-9) << fit;
        EXPECT_EQ(text->alignment(), 0) << fit;
    }

    // Attachment 9 puts the point at the bottom right corner. With no column width in the record
    // the box width stays 0, so the shift to the left has to come from the widest line as laid
    // out.
    auto *bottomRight = dynamic_cast<TextObject *>(f.convert(record(
        R"({"type":"MTEXT","x":0,"y":0,"height":2.5,"attachment":9,"html":"<p>a</p><p>wider line</p>","blocks":[{"index":0,"leftMargin":2,"tabStops":[1,2]}]})")));
    ASSERT_NE(bottomRight, nullptr);
    EXPECT_EQ(bottomRight->alignment(), 2);
    EXPECT_EQ(bottomRight->verticalAnchor(), 2);
    EXPECT_DOUBLE_EQ(bottomRight->width(), 0.0);
    // Two paragraphs and the space between them; the shift left is the
    // wider paragraph's line.
    EXPECT_GE(bottomRight->height(), 2 * plainMetrics.lineSpacing());
    // The bounds are tied to "wider line". Were the shift taken from the first paragraph, the
    // single letter, the text would stand far too near the point.
    EXPECT_LT(bottomRight->location().x, -plainMetrics.horizontalAdvance("wider line") * 0.95);
    EXPECT_GT(bottomRight->location().x, -plainMetrics.horizontalAdvance("wider line") * 1.2);
    // The bottom edge lies on the point at y = 0, so the top edge is one full height above it.
    EXPECT_NEAR(bottomRight->location().y, -bottomRight->height(), 1e-9);
    // Lengths in the paragraph data are scaled like coordinates, leftMargin 2 to 20 and tab stops
    // 1 and 2 to 10 and 20, while the index stays a plain number. The comparison is on the exact
    // text, so spacing and the order of keys count.
    EXPECT_EQ(named<AttributeString>(bottomRight, "BlocksMetadata"),
              QStringLiteral(R"([{"index":0,"leftMargin":20,"tabStops":[10,20]}])"));
    // Data that the record lacks is stored as an empty string and not as an empty list.
    EXPECT_TRUE(named<AttributeString>(bottomRight, "RunsMetadata").isEmpty());

    // Also shows what the class gives on its own, so the checks below do not fix numbers that
    // belong to TextObject.
    const TextObject defaults;
    // One below and one above the nine attachment points. Neither may index past the table; the
    // class's own alignment stays.
    for (const char *json : {R"({"type":"MTEXT","attachment":0,"html":"<p>x</p>"})",
                             R"({"type":"MTEXT","attachment":10,"html":"<p>x</p>"})"}) {
        auto *text = dynamic_cast<TextObject *>(f.convert(record(json)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->alignment(), defaults.alignment()) << json;
        EXPECT_EQ(text->verticalAnchor(), defaults.verticalAnchor()) << json;
    }

    auto *coloured = dynamic_cast<TextObject *>(f.convert(record(
        R"({"type":"MTEXT","layer":"Walls","html":"<p><span style=\"color:rgb(1,2,3)\">x</span></p>","runs":[{"start":0}]})")));
    ASSERT_NE(coloured, nullptr);
    // HTML that names a colour must not get the layer's on top: the text colour stays at the class
    // default, where the "Walls" blue would otherwise stand.
    EXPECT_EQ(coloured->textColor(), defaults.textColor());
    EXPECT_EQ(named<AttributeString>(coloured, "RunsMetadata"), QStringLiteral(R"([{"start":0}])"));

    auto *breaks = dynamic_cast<TextObject *>(f.convert(record(R"({"type":"MTEXT","height":2.5,"html":"<p>a<br/>b</p>"})")));
    ASSERT_NE(breaks, nullptr);
    // A line break inside one paragraph counts towards the height just as a second paragraph does.
    // The upper bound makes sure that it is counted once.
    EXPECT_GE(breaks->height(), 2 * plainMetrics.lineSpacing());
    EXPECT_LT(breaks->height(), 3 * plainMetrics.lineSpacing());
    EXPECT_DOUBLE_EQ(breaks->width(), 0.0);

    // An attribute text goes to its point without the lift by the ascent that a plain text gets,
    // so (1, 2) is simply (10, -20). The tag becomes the label, and prompt, default and flags are
    // kept as attributes.
    auto *hidden = dynamic_cast<TextObject *>(f.convert(record(
        R"({"type":"DYNTEXT","x":1,"y":2,"tag":"SEAT","prompt":"Seat?","defaultValue":"A1","flags":1,"color":{"r":255,"g":0,"b":0}})")));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isDynamic());
    // Flag 1 hides the text by its alpha alone. The red stays in the lower bytes, so the colour is
    // not lost while the text is hidden.
    EXPECT_EQ(quint32(hidden->textColor()), 0x00ff0000u);
    EXPECT_EQ(hidden->label(), QStringLiteral("SEAT"));
    EXPECT_EQ(hidden->location(), glm::dvec3(10, -20, 0));
    EXPECT_EQ(named<AttributeString>(hidden, "DynamicPrompt"), QStringLiteral("Seat?"));
    EXPECT_EQ(named<AttributeString>(hidden, "DynamicDefault"), QStringLiteral("A1"));
    EXPECT_EQ(named<AttributeInt>(hidden, "DynamicFlags"), 1);
    auto *untagged = dynamic_cast<TextObject *>(f.convert(record(R"({"type":"DYNTEXT"})")));
    ASSERT_NE(untagged, nullptr);
    // Without a tag the label keeps what the class gives it and is not overwritten with an empty
    // one.
    EXPECT_EQ(untagged->label(), defaults.label());
}

// The heights a paragraph text sets inside itself are written as for a
// drawing in millimetres: they follow the drawing's own unit as its text
// height does, so a stacked fraction in an inch drawing keeps two thirds of
// its line's size instead of shrinking to a pixel.
TEST_F(DwgImporterTest, HeightsInsideATextFollowTheDrawingUnit)
{
    Fixture f;
    // A 1 and 400 zeros, which is 1e400 and above the largest double of about 1.8e308. Every
    // character is a digit, so a check of the form alone lets it through and the conversion itself
    // has to be tested.
    const std::string kBeyondADouble = "1" + std::string(400, '0');
    // Wraps a size in the markup of a stacked fraction. The size is passed as text, so damaged
    // values can be put in as well as numbers.
    const auto span = [](const char *size) {
        return QStringLiteral("<p>2<span style=\"font-size:%1pt\">\u00bd</span></p>").arg(QLatin1String(size));
    };
    struct Case
    {
        const char *name;
        double scale;
        QString html;
        QString expected;
    };
    // Sizes are multiplied by scale / 10 and written with four decimals. In inches that is 25.4,
    // so 0.003445 becomes 0.0875; in metres it is 1000, so 0.0001378 becomes 0.1378. A nested span
    // is scaled by the same factor once, not by its parent's on top.
    const Case cases[] = {
        {"millimetres keep their sizes", 10.0, span("0.0394"), span("0.0394")},
        {"inches", 254.0, span("0.003445"), span("0.0875")},
        {"metres", 10000.0, span("0.0001378"), span("0.1378")},
        {"two spans, nested", 254.0,
         "<p><span style=\"font-size:0.01pt\">a<span style=\"font-size:0.1000pt\">b</span></span></p>",
         "<p><span style=\"font-size:0.2540pt\">a<span style=\"font-size:2.5400pt\">b</span></span></p>"},
        // Damaged and hostile sizes are left as they came.
        {"no number", 254.0, span(""), span("")},
        {"a negative size", 254.0, span("-1"), span("-1")},
        {"a word", 254.0, span("abc"), span("abc")},
        {"an exponent", 254.0, span("1e5"), span("1e5")},
        {"beyond a double", 254.0, span(kBeyondADouble.c_str()), span(kBeyondADouble.c_str())},
        {"an unclosed span", 254.0, "<p><span style=\"font-size:0.1", "<p><span style=\"font-size:0.1"},
        {"the words as text", 254.0, "<p>&lt;span style=\"font-size:1pt\"&gt;</p>",
         "<p>&lt;span style=\"font-size:1pt\"&gt;</p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject mtext{{"type", "MTEXT"}, {"height", 0.125}, {"html", c.html}};
        auto *text = dynamic_cast<TextObject *>(f.convert(mtext, c.scale));
        ASSERT_NE(text, nullptr);
        // Compared as std::string so that a failure prints the markup readably.
        EXPECT_EQ(text->richText().toStdString(), c.expected.toStdString());
    }
    // A leader's note is a paragraph text too.
    const size_t before = f.document.objects().size();
    // A leader returns nullptr, and the texts of the rows above are still in the same document.
    // The note is therefore looked for among the objects added after the count was taken.
    f.convert(record(
        R"({"type":"MULTILEADER","lines":[[0,0,10,0]],"text":{"html":"<p><span style=\"font-size:0.01pt\">n</span></p>","height":0.125}})"),
        254.0);
    const TextObject *note = nullptr;
    for (size_t i = before; i < f.document.objects().size(); ++i)
        if (auto *t = dynamic_cast<TextObject *>(f.document.objects()[i].get()))
            note = t;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->richText(), QStringLiteral("<p><span style=\"font-size:0.2540pt\">n</span></p>"));
}

// Everything a drawing gives is text: the images, backgrounds and style
// sheets its HTML names are never read while the import measures it, so a
// text naming a pipe cannot hang the import.
TEST_F(DwgImporterTest, FilesNamedInATextsHtmlAreNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One path serves all cases. It is an absolute path, so the markup could be followed without
    // any search folder.
    const QString pipe = dir.filePath(QStringLiteral("named.png"));
    std::vector<test::FileNamingHtml> cases = test::htmlNamingFile(pipe);
    // The quote inside the font name ends the style attribute early, and what follows turns into a
    // real image tag. A family name copied into HTML without escaping gives just this.
    cases.push_back({"an image in a font name as an older reader wrote it",
                     "<p><span style=\"font-family:\"><img src=\"" + pipe + "\"><b x=\";\">Hello</span></p>"});
    for (const char *type : {"TEXT", "MTEXT"}) {
        for (const test::FileNamingHtml &c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.what);
            // Set up before the conversion, so that the pipe is there while the text is measured.
            // It is made anew for each case, and an opening in one case is not counted against the
            // next.
            test::FifoReaderWatch watch(pipe);
            ASSERT_TRUE(watch.made());
            QJsonObject entity{{"type", type}, {"height", 2.5}, {"html", c.html}};
            // With a width the paragraph text is laid out in a column. That is another way through
            // the measuring than a text that may run on freely.
            if (QLatin1String(type) == QLatin1String("MTEXT"))
                entity.insert("width", 40);
            Fixture f;
            auto *text = dynamic_cast<TextObject *>(f.convert(entity));
            ASSERT_NE(text, nullptr);
            // The markup is kept exactly as it came. Measuring must avoid the files without
            // rewriting the text that is stored.
            EXPECT_EQ(text->richText(), c.html);
            // The text was still measured: a height that is zero or no number would mean that the
            // layout was skipped altogether.
            EXPECT_TRUE(std::isfinite(text->height()) && text->height() > 0.0);
            EXPECT_FALSE(watch.opened());
        }
    }
}

// Laid out by the plan view itself, an imported text shows every word
// whole and breaks only where the drawing does: a single-line text stays on
// one line, a paragraph text breaks between words, and the box is tall
// enough for every line it lays out (a line below the box is cut off).
TEST_F(DwgImporterTest, ImportedTextsShowWholeInThePlan)
{
    // Each case goes through the conversion and then through the plan's own text view, because the
    // two measure separately. A difference between them is what would cut off or wrap a text.
    struct Case
    {
        const char *name;
        const char *json;
        double scale;
        // Cases with -1 depend on the font for their count, so only the places of the breaks are
        // checked there.
        int lines; // -1: as many as the width needs, between words
    };
    const Case cases[] = {
        {"a single word", R"({"type":"TEXT","height":2.5,"html":"<p>Elevation</p>"})", 10.0, 1},
        {"small text", R"({"type":"TEXT","height":0.18,"html":"<p>Elevation 1:50</p>"})", 254.0, 1},
        {"a fractional size", R"({"type":"TEXT","height":2.67,"html":"<p>SPLINE</p>"})", 10.0, 1},
        {"a font the system names", R"({"type":"TEXT","height":1,"fontFamily":"arial.ttf","html":"<p>Hello this is a single line text</p>"})", 254.0, 1},
        {"centred on its point", R"({"type":"TEXT","height":2.5,"halign":1,"ax":5,"ay":5,"html":"<p>ORDINATE</p>"})", 10.0, 1},
        {"paragraph text without width", R"({"type":"MTEXT","height":2.5,"attachment":5,"html":"<p>Sample annotation</p>"})", 10.0, 1},
        {"a word wider than its column", R"({"type":"MTEXT","height":2.5,"width":6,"attachment":5,"html":"<p>CIRCLE</p>"})", 10.0, 1},
        {"a column narrower than two words", R"({"type":"MTEXT","height":0.18,"width":1.02,"attachment":1,"html":"<p>Cell with 2 blocks</p>"})", 254.0, -1},
        {"two paragraphs in a column", R"({"type":"MTEXT","height":1,"width":15.74,"html":"<p>this is a Mtext</p><p>with multiple lines in it</p>"})", 254.0, 2},
        {"a long paragraph", R"({"type":"MTEXT","height":4,"width":40,"attachment":5,"html":"<p>This table will be imported as an Insert entity ORDINATE</p>"})", 10.0, -1},
        {"tabs in a small text", R"({"type":"MTEXT","height":0.35,"html":"<p>A<span style=\"white-space:pre\">\t</span>B<span style=\"white-space:pre\">\t</span>C</p>"})", 10.0, 1},
        {"tabs in a text in metres", R"({"type":"MTEXT","height":0.35,"html":"<p>A<span style=\"white-space:pre\">\t</span>B<span style=\"white-space:pre\">\t</span>C</p>"})", 10000.0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each case, with a document of its own and a view provider for the text.
        test::ProviderHarness h;
        const QMap<QString, QColor> colours;
        const QMap<QString, double> none;
        // Types, colours, widths and opacities are all empty, which the conversion must stand:
        // layout does not depend on the layer tables.
        auto *text = dynamic_cast<TextObject *>(
            convertEntity(record(c.json), c.scale, nullptr, {}, colours, none, none, &h.doc, nullptr, nullptr, {}));
        ASSERT_NE(text, nullptr);
        auto *view = qobject_cast<TextViewProvider *>(h.provider(text));
        ASSERT_NE(view, nullptr);
        Renderable2D *shown = h.record(text);
        // Checked before the call below, since the layout document is read after the raster
        // callback has run.
        ASSERT_TRUE(shown && shown->rasterCallback);
        shown->rasterCallback(4.0);
        const QTextDocument *layout = view->layoutDocument();
        ASSERT_NE(layout, nullptr);

        // Counts lines as laid out, over all paragraphs, and looks at each break on the way.
        int lines = 0;
        for (QTextBlock block = layout->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *laid = block.layout();
            ASSERT_NE(laid, nullptr);
            // Starts at 1 because the first line of a paragraph has no break before it. For the
            // others the character just before the line must be a space; anything else means that
            // a word was split.
            for (int i = 1; i < laid->lineCount(); ++i) {
                const int start = laid->lineAt(i).textStart();
                EXPECT_TRUE(start > 0 && block.text().at(start - 1).isSpace())
                    << "broken inside a word: " << block.text().left(start).toStdString() << " / "
                    << block.text().mid(start).toStdString();
            }
            lines += laid->lineCount();
        }
        if (c.lines > 0)
            EXPECT_EQ(lines, c.lines);
        // The layout works in canvas units, and canvasFactor brings them back to scene units. The
        // small allowance is for rounding alone and is far less than any line.
        const double laidHeight = view->canvasFactor() * layout->size().height();
        EXPECT_LE(laidHeight, text->height() * (1.0 + 1e-9)) << "the box cuts off a line";
        // A width of 0 means that the text has no column and may run as wide as it likes, so there
        // is nothing to compare with.
        if (text->width() > 0.0)
            EXPECT_LE(view->canvasFactor() * layout->idealWidth(), text->width() * (1.0 + 1e-9));
    }
}

namespace {

// The reader's output read as scan reads it, for a drawing with no folder.
DwgScanResult resultOf(const QByteArray &json, const QString &baseName = QStringLiteral("plan"))
{
    // The base name gets an extension because the importer derives the design layer's name from
    // the file name. "plan" thus arrives as "plan.dxf" and gives a layer named "plan".
    DwgScanResult result = DwgImporter::readWorkerOutput(json, baseName + QStringLiteral(".dxf"));
    // With no folder, the files that a record names have no place to be looked for, so the results
    // do not depend on where the tests are run.
    result.sourceFolder.clear();
    return result;
}

template <typename T>
std::vector<T *> all(const Document &document)
{
    // Goes by dynamic_cast, so derived classes are found too: asking for DimensionObject gives
    // linear, aligned and radius ones. The order is the document's, which the tests rely on when
    // they take the first or last match.
    std::vector<T *> found;
    for (const auto &object : document.objects())
        if (auto *typed = dynamic_cast<T *>(object.get()))
            found.push_back(typed);
    return found;
}

// Finds a type by its full path, levels joined with "-", and not by its bare name: "A-WALL" is
// found while "WALL" is not. It gives the first match or nullptr, and so cannot show that a path
// exists twice; the layer path test counts for itself.
ObjectType *typeAt(const Document &document, const QString &path)
{
    for (ObjectType *type : all<ObjectType>(document))
        if (type->displayPath() == path)
            return type;
    return nullptr;
}

} // namespace

TEST_F(DwgImporterTest, ApplyBuildsLayersBlocksAndEntitiesInOrder)
{
    Document document;
    document.openTransaction("setup");
    // Made and committed in a transaction of its own, so it lies in an earlier undo step than the
    // import.
    auto *existing = dynamic_cast<ObjectType *>(document.addObjectType("Kept"));
    existing->setVisibility(1.0);
    document.commitTransaction();

    // "Row" uses "Chair" before it is defined and "Twice" is defined two times, so blocks have to
    // be created before their content is converted. The hatch has no loops and makes nothing, yet
    // must not give a warning.
    const QByteArray json = R"({
      "layers":[{"name":"A-WALL","color":{"r":255,"g":0,"b":0},"lw":50},
                {"name":"Kept","visible":false},
                {"name":"Off","visible":false,"alpha":64}],
      "assets":[{"name":"Row","entities":[{"type":"INSERT","blockName":"Chair"}]},
                {"name":"Chair","baseX":5,"baseY":2,"entities":[{"type":"LINE","startX":5,"startY":2,"endX":5,"endY":2},
                                                              {"type":"DIMENSION_LINEAR"}]},
                {"name":"Twice","entities":[{"type":"POINT"}]},
                {"name":"Twice","entities":[{"type":"POINT"},{"type":"POINT"}]}],
      "entities":[{"type":"LINE","layer":"A-WALL","endX":1},{"type":"INSERT","blockName":"Row","layer":"Off"},
                  {"type":"HATCH"}]})";
    QString error;
    const QStringList warnings = DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(warnings.isEmpty());

    // A-WALL is WALL below A, found again by its path.
    ObjectType *wall = typeAt(document, "A-WALL");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name(), QStringLiteral("WALL"));
    ASSERT_NE(wall->parentType(), nullptr);
    EXPECT_EQ(wall->parentType()->name(), QStringLiteral("A"));
    // The layer "Kept" is switched off in the drawing, but the type was there before. An import
    // does not hide what the user already has; only types that it makes take the drawing's
    // visibility.
    EXPECT_DOUBLE_EQ(existing->visibility(), 1.0);
    ASSERT_NE(typeAt(document, "Off"), nullptr);
    EXPECT_DOUBLE_EQ(typeAt(document, "Off")->visibility(), 0.0);
    // No layer "0" is in the list. The import adds its type anyway, as the one that entities on
    // unknown layers fall back to.
    EXPECT_NE(typeAt(document, "0"), nullptr);

    std::map<QString, std::vector<Asset *>> assets;
    for (Asset *asset : all<Asset>(document))
        assets[asset->name()].push_back(asset);
    ASSERT_EQ(assets["Chair"].size(), 1u);
    Asset *chair = assets["Chair"][0];
    // Base point (5, 2) at scale 10 shifts the content by (-50, 20); the
    // dimension belongs to the block as well.
    ASSERT_EQ(chair->childObjects().size(), 2);
    auto *chairLine = dynamic_cast<LineObject *>(chair->childObjects().linkedObjects().front());
    ASSERT_NE(chairLine, nullptr);
    // The line's point (5, 2) is (50, -20) in the plan, and the shift of (-50, 20) brings it to
    // the origin, where the block's base belongs.
    EXPECT_EQ(chairLine->location(), glm::dvec3(0, 0, 0));
    // "Row" inserts "Chair", defined after it.
    ASSERT_EQ(assets["Row"].size(), 1u);
    ASSERT_EQ(assets["Row"][0]->childObjects().size(), 1);
    auto *nested = dynamic_cast<Actor *>(assets["Row"][0]->childObjects().linkedObjects().front());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->assetDef().linkedObject(), chair);
    // Two blocks of one name: the later holds all content.
    ASSERT_EQ(assets["Twice"].size(), 2u);
    EXPECT_EQ(assets["Twice"][0]->childObjects().size(), 0);
    // One point from the first definition and two from the second. Content is assigned by name,
    // and for a doubled name the later asset is the one found.
    EXPECT_EQ(assets["Twice"][1]->childObjects().size(), 3);

    LineObject *modelLine = nullptr;
    // Both the block's line and the model's are LineObjects. The one without a parent asset is the
    // model's.
    for (LineObject *line : all<LineObject>(document))
        if (line->parentAssetLink().linkedId().isNull())
            modelLine = line;
    ASSERT_NE(modelLine, nullptr);
    EXPECT_EQ(quint32(modelLine->appearance().strokeColor.value()), 0xffff0000u);
    // Weight 50 of the layer, or 0.5 mm, is 5.0 scene units. The entity names no weight or colour,
    // so both come from "A-WALL".
    EXPECT_DOUBLE_EQ(modelLine->appearance().strokeWidth.value(), 5.0);
    EXPECT_EQ(modelLine->objectTypeLink().linkedObject(), wall);
    auto *layer = dynamic_cast<DesignLayer *>(modelLine->designLayerLink().linkedObject());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name(), QStringLiteral("plan"));

    // One undo step takes all of it away, the earlier type stays.
    EXPECT_EQ(document.undoText(), QStringLiteral("Import DWG"));
    // A single undo has to remove types, assets, entities and layer together. The last check
    // compares pointers: "Kept" is the same object as before and not one made again.
    document.undo();
    EXPECT_TRUE(all<Asset>(document).empty());
    EXPECT_TRUE(all<LineObject>(document).empty());
    EXPECT_EQ(typeAt(document, "A-WALL"), nullptr);
    EXPECT_EQ(typeAt(document, "Kept"), existing);
}

// Layer names with "-" are paths of types; levels are shared, trimmed and
// found again among the document's types, and a layer naming a level made on
// the way down still gives it its visibility.
TEST_F(DwgImporterTest, LayerPathsBuildOneTypeTree)
{
    Document document;
    document.openTransaction("setup");
    // The stroke colour is set before the import, so the level made below this type can be seen to
    // take it over.
    auto *kept = dynamic_cast<ObjectType *>(document.addObjectType("Kept"));
    kept->setStrokeColour(int(0xff112233u));
    document.commitTransaction();

    // " B - C " checks trimming, "D--E" and "-F" empty levels that are dropped. "A" comes after
    // two paths that have already made it, and "G-H" after "G-H-I", so a level made on the way is
    // named by a layer of its own later.
    const QByteArray json = R"({"layers":[{"name":"A-WALL"},{"name":"A-DOOR","visible":false},{"name":"A","visible":false},
        {"name":" B - C "},{"name":"D--E"},{"name":"-F"},{"name":"Kept-Sub"},{"name":"G-H-I","visible":false},
        {"name":"G-H"}],"entities":[]})";
    QString error;
    DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    struct Case
    {
        const char *path;
        const char *parent; // displayed path of the parent, empty for a top-level type
        double visibility;
    };
    // "A" is hidden by its own record, but "A-WALL" keeps 1.0: visibility is set on the type the
    // layer names and is not passed down. "G" and "B" have no layer of their own and stay visible.
    const Case cases[] = {
        {"A", "", 0.0},       {"A-WALL", "A", 1.0}, {"A-DOOR", "A", 0.0}, {"B", "", 1.0},
        {"B-C", "B", 1.0},    {"D-E", "D", 1.0},    {"F", "", 1.0},       {"Kept-Sub", "Kept", 1.0},
        {"G-H", "G", 1.0},    {"G-H-I", "G-H", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<ObjectType *> found;
        for (ObjectType *type : all<ObjectType>(document))
            if (type->displayPath() == QLatin1String(c.path))
                found.push_back(type);
        // Exactly one type for each path. If the levels were not shared, "A" would exist once for
        // each of its paths, and typeAt alone would not notice.
        ASSERT_EQ(found.size(), 1u);
        ObjectType *parent = found.front()->parentType();
        EXPECT_EQ(parent ? parent->displayPath() : QString(), QLatin1String(c.parent));
        EXPECT_DOUBLE_EQ(found.front()->visibility(), c.visibility);
    }
    // A level below an earlier type takes on its colours, as types made by hand do.
    EXPECT_EQ(quint32(typeAt(document, "Kept-Sub")->strokeColour()), 0xff112233u);
    // Kept, A, WALL, DOOR, B, C, D, E, F, Sub, G, H, I and the drawing's "0".
    EXPECT_EQ(all<ObjectType>(document).size(), 14u);
}

// After an import the new design layer and the type of the last layer it made
// (or found again as a level made on the way) stay active; the type "0" that
// the import adds for a drawing without such a layer does not take over.
TEST_F(DwgImporterTest, TheImportLeavesItsLastMadeTypeActive)
{
    struct Row
    {
        const char *name;
        QByteArray layers;
        const char *active; // display path of the active type afterwards; empty: the one before
    };
    // The active type follows the last layer that made a type or named a level made by this
    // import. A layer matching a type from before the import, a blank one, or an empty list
    // changes nothing.
    const Row rows[] = {
        {"no layer 0", R"([{"name":"Walls"},{"name":"Doors"}])", "Doors"},
        {"layer 0 first", R"([{"name":"0"},{"name":"A-WALL"}])", "A-WALL"},
        {"layer 0 last", R"([{"name":"A-WALL"},{"name":"0"}])", "0"},
        {"a level of an earlier path", R"([{"name":"A-WALL"},{"name":"A"}])", "A"},
        {"a level named again", R"([{"name":"A-WALL"},{"name":"A"},{"name":"A"}])", "A"},
        {"a layer that was a type before", R"([{"name":"A-WALL"},{"name":"Kept"}])", "A-WALL"},
        {"a blank layer last", R"([{"name":"Walls"},{"name":"  "}])", "Walls"},
        {"only known layers", R"([{"name":"Kept"}])", ""},
        {"no layers", "[]", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Document document;
        document.openTransaction("setup");
        DocumentObject *kept = document.addObjectType("Kept");
        // Made active beforehand, so the rows with an empty expectation have a definite type that
        // must still be active afterwards.
        document.setActiveObjectType(kept);
        document.commitTransaction();
        QString error;
        DwgImporter().apply(resultOf(R"({"layers":)" + row.layers + "}"), &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_NE(typeAt(document, "0"), nullptr);
        // The addresses are compared below, so a second type with the same path would not pass for
        // the wanted one.
        DocumentObject *wanted = *row.active ? typeAt(document, QString::fromUtf8(row.active)) : kept;
        ASSERT_NE(wanted, nullptr);
        auto *activeType = dynamic_cast<ObjectType *>(document.activeObjectType());
        EXPECT_EQ(activeType, wanted) << (activeType ? activeType->displayPath().toStdString() : std::string("none"));
        auto *active = dynamic_cast<DesignLayer *>(document.activeDesignLayer());
        // The design layer is checked in every row, those without layers included: the import
        // makes its own layer active even when it leaves the type alone.
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->name(), QStringLiteral("plan"));
    }
}

// A layer whose name makes no type (blank) stands for no type: what lies on
// it, and what lies on a layer the drawing lacks when that blank name is the
// first of all, gets the document's active type, not the first of the map.
TEST_F(DwgImporterTest, ALayerThatMakesNoTypeLeavesItsObjectsTheActiveType)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        const char *type; // display path of the line's type
    };
    // A blank name sorts before "0", so with a layer " " the first key of the type map has no type
    // behind it. The line on "Nowhere" then gets the active type, "Walls", while without the blank
    // layer it gets "0". A name of 7 is no string and counts as an empty name.
    const Row rows[] = {
        {"on a blank layer", R"({"layers":[{"name":"Walls"},{"name":"  "}],"entities":[{"type":"LINE","layer":"  "}]})",
         "Walls"},
        {"on a nameless layer", R"({"layers":[{"name":"Walls"},{"name":7}],"entities":[{"type":"LINE","layer":""}]})",
         "Walls"},
        {"on a missing layer, blank name first",
         R"({"layers":[{"name":"Walls"},{"name":" "}],"entities":[{"type":"LINE","layer":"Nowhere"}]})", "Walls"},
        {"on a missing layer", R"({"layers":[{"name":"Walls"}],"entities":[{"type":"LINE","layer":"Nowhere"}]})",
         "0"},
        {"on a named layer", R"({"layers":[{"name":"Walls"},{"name":"  "}],"entities":[{"type":"LINE","layer":"0"}]})",
         "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Document document;
        QString error;
        DwgImporter().apply(resultOf(row.json), &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const std::vector<LineObject *> lines = all<LineObject>(document);
        // The line must be there in each row. A layer without a type affects the type link alone
        // and does not drop the entity.
        ASSERT_EQ(lines.size(), 1u);
        auto *type = dynamic_cast<ObjectType *>(lines.front()->objectTypeLink().linkedObject());
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->displayPath(), QString::fromUtf8(row.type));
        EXPECT_EQ(all<ObjectType>(document).size(), 2u) << "Walls and 0; a blank name makes none";
    }
}

TEST_F(DwgImporterTest, TheImportDesignLayerIsNamedAfterTheDrawingFile)
{
    struct Row
    {
        const char *baseName;
        bool existing;     // the document already has a layer of the wanted name
        const char *layer; // the layer the line lands on; empty: none made
        int made;          // design layers the import adds
    };
    // Only the last extension is taken off, so "site.rev.dxf" keeps "site.rev". An empty name has
    // a fallback, but one of spaces does not; it is refused and the entities come in without a
    // design layer.
    const Row rows[] = {
        {"plan", false, "plan", 1},
        {"plan", true, "plan", 0},
        {"", false, "Imported DWG", 1},
        {"   ", false, "", 0}, // the document refuses a blank name
        {"site.rev", false, "site.rev", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.baseName);
        Document document;
        // With a layer of the wanted name in place the import uses it and adds none, so importing
        // the same drawing twice does not pile up layers.
        if (row.existing) {
            document.openTransaction("setup");
            document.addDesignLayer(QString::fromUtf8(row.layer));
            document.commitTransaction();
        }
        // The count is taken after the setup, so the layer made there is not taken for one of the
        // import's.
        const size_t layersBefore = all<DesignLayer>(document).size();
        QString error;
        DwgImporter().apply(resultOf(R"({"entities":[{"type":"LINE","endX":1}]})", QString::fromUtf8(row.baseName)),
                            &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(int(all<DesignLayer>(document).size() - layersBefore), row.made);
        const std::vector<LineObject *> lines = all<LineObject>(document);
        ASSERT_EQ(lines.size(), 1u);
        auto *layer = dynamic_cast<DesignLayer *>(lines.front()->designLayerLink().linkedObject());
        // With no layer made, the line's link must be empty and not point to some other layer.
        if (!*row.layer) {
            EXPECT_EQ(layer, nullptr);
            continue;
        }
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->name(), QString::fromUtf8(row.layer));
    }
}

namespace {

// Scene objects from index `first` on, in the order they were made.
std::vector<SceneObject *> sceneObjectsFrom(const Document &document, size_t first)
{
    std::vector<SceneObject *> found;
    // Goes by index because the callers mark a starting point by the number of objects. Objects
    // that are not scene objects, such as types and layers, are left out.
    for (size_t i = first; i < document.objects().size(); ++i)
        if (auto *scene = dynamic_cast<SceneObject *>(document.objects()[i].get()))
            found.push_back(scene);
    return found;
}

// What an instance of the asset shows: its members and, through groups,
// their parts.
void collectShown(const std::vector<DocumentObject *> &items, std::set<DocumentObject *> &shown)
{
    for (DocumentObject *item : items) {
        // Inserting into the set does two jobs: it records the item, and it stops the walk when
        // the item was seen before. Groups that contain each other, or an object listed twice,
        // therefore end the recursion instead of repeating it.
        if (!item || !shown.insert(item).second)
            continue;
        if (auto *group = dynamic_cast<SceneGroup *>(item))
            collectShown(group->childrenLink().linkedObjects(), shown);
    }
}

} // namespace

TEST_F(DwgImporterTest, EverythingAConversionMakesInABlockBelongsToTheBlock)
{
    // Block "B" has its base point at (100, 0): at scale 10 its content moves
    // by (-1000, 0) against the same records in model space.
    const char *dimension = R"({"type":"DIMENSION_LINEAR","x1":110,"y1":0,"x2":140,"y2":0,"defX":125,"defY":5,
                                "textMidX":125,"textMidY":7})";
    const char *multileader = R"({"type":"MULTILEADER","lines":[[110,0,120,10]],
                                  "text":{"x":121,"y":11,"html":"<p>Note</p>","height":2.5}})";
    // The same records are imported twice, once into model space and once inside a block, and the
    // two results are compared.
    struct Row
    {
        const char *name;
        QByteArray entities; // the block's records
        int members;         // objects outside any group, listed in ChildObjects
    };
    // A dimension counts as 1 because its parts sit in its own group. A leader is its line and
    // arrowhead, a multileader adds the text, and the last row is the sum of its two records, 1 +
    // 3 = 4.
    const Row rows[] = {
        {"linear dimension", QByteArray("[") + dimension + "]", 1},
        {"aligned dimension",
         R"([{"type":"DIMENSION_ALIGNED","x1":110,"y1":0,"x2":130,"y2":20,"defX":115,"defY":25}])", 1},
        {"radius dimension", R"([{"type":"DIMENSION_RADIUS","defX":120,"defY":0,"arcX":123,"arcY":4,"leaderLen":2}])",
         1},
        {"leader", R"([{"type":"LEADER","points":[[110,0],[120,10],[130,10]]}])", 2},
        {"multileader: lines, arrowhead and text", QByteArray("[") + multileader + "]", 3},
        {"text", R"([{"type":"TEXT","x":110,"y":2,"html":"<p>A</p>","height":2.5}])", 1},
        {"hatch", R"([{"type":"HATCH","loops":[[110,0,120,0,120,10,110,10]]}])", 1},
        {"image", R"([{"type":"IMAGE","path":"none.png","px0":110,"py0":0,"ux":0.1,"uy":0,"vx":0,"vy":0.1,
                      "sw":100,"sh":50}])", 1},
        {"dimension and multileader", QByteArray("[") + dimension + "," + multileader + "]", 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The reference import. The two documents are separate, so nothing of one can be counted
        // in the other.
        Document model;
        QString error;
        DwgImporter().apply(resultOf("{\"entities\":" + row.entities + "}"), &model, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        Document document;
        DwgImporter().apply(resultOf(R"({"assets":[{"name":"B","baseX":100,"baseY":0,"entities":)" + row.entities
                                     + R"(}],"entities":[{"type":"INSERT","blockName":"B","x":100}]})"),
                            &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const std::vector<Asset *> assets = all<Asset>(document);
        ASSERT_EQ(assets.size(), 1u);
        Asset *block = assets.front();

        // All of it carries the block; nothing but the instance is loose.
        std::vector<SceneObject *> made, topLevel;
        for (SceneObject *object : sceneObjectsFrom(document, 0)) {
            // The one insert in the model space. It is the instance and not part of the block, so
            // it must not carry the block's link.
            if (dynamic_cast<Actor *>(object)) {
                EXPECT_TRUE(object->parentAssetLink().linkedId().isNull());
                continue;
            }
            EXPECT_EQ(object->parentAssetLink().linkedObject(), block) << object->typeName().toStdString();
            made.push_back(object);
            // What has no parent group should be listed by the asset itself; the rest is reached
            // through its group.
            if (object->parentGroupLink().linkedId().isNull())
                topLevel.push_back(object);
        }
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(int(topLevel.size()), row.members);
        std::vector<SceneObject *> listed;
        for (DocumentObject *member : block->childObjects().linkedObjects())
            listed.push_back(dynamic_cast<SceneObject *>(member));
        // Compares the same objects in the same order. A part listed as well as grouped would be
        // drawn twice, and one that is in neither place would not be drawn.
        EXPECT_EQ(listed, topLevel);
        // An instance shows every part.
        std::set<DocumentObject *> shown;
        collectShown(block->childObjects().linkedObjects(), shown);
        for (SceneObject *object : made)
            EXPECT_TRUE(shown.count(object)) << object->typeName().toStdString();

        // The same shapes as in model space, moved by the base point; model
        // space groups leader parts under a leader object, a block does not.
        std::vector<SceneObject *> inModel;
        // In model space a leader's parts get a LeaderObject around them, which the block does not
        // have. It is left out so that the two lists match one to one.
        for (SceneObject *object : sceneObjectsFrom(model, 0))
            if (!dynamic_cast<LeaderObject *>(object))
                inModel.push_back(object);
        ASSERT_EQ(inModel.size(), made.size());
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(made[i]->typeName().toStdString());
            EXPECT_EQ(made[i]->typeName(), inModel[i]->typeName());
            // World positions are used because grouped parts are stored relative to their group.
            // The base point of 100 at scale 10 is the 1000 taken off x; y stays, as the base has
            // y = 0.
            const glm::dvec3 expected = inModel[i]->worldTransform().location - glm::dvec3(1000, 0, 0);
            const glm::dvec3 at = made[i]->worldTransform().location;
            EXPECT_NEAR(at.x, expected.x, 1e-6);
            EXPECT_NEAR(at.y, expected.y, 1e-6);
        }
        for (SceneObject *object : topLevel) {
            if (object->typeName() == QLatin1String("DimensionLinearObject")) {
                // The dimension sits midway between its points, (110 + 140) / 2 = 125, or 1250 in
                // the plan, and the base point takes 1000 off. This checks the group itself, where
                // the loop above compares against the model import.
                EXPECT_DOUBLE_EQ(object->location().x, 250.0);
            }
        }
    }
}

TEST_F(DwgImporterTest, DamagedAndHostileReaderOutputNeverHarmsTheDocument)
{
    // Five thousand opening brackets that are never closed. The parser has to give up with an
    // error and must not run out of stack.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "[";
    // A large but valid record, which must not be refused for its size. It makes a polyline, so
    // its row expects no lines.
    QByteArray manyPoints = R"({"entities":[{"type":"LWPOLYLINE","points":[)";
    for (int i = 0; i < 20000; ++i)
        manyPoints += (i ? ",[" : "[") + QByteArray::number(i) + ",1]";
    manyPoints += "]}]}";
    struct Row
    {
        const char *name;
        QByteArray json;
        bool refused;   // apply reports an error and the document stays as it was
        int lines;      // model-space lines built otherwise
        int warnings;
    };
    // Output that is not a JSON object is refused as a whole. Inside an object, members of the
    // wrong type are passed over or read as defaults: the mistyped line is still built.
    // Coordinates beyond the scene's range drop that entity and give a warning, and a block base
    // of 1e308 is treated likewise.
    const Row rows[] = {
        {"empty", "", true, 0, 0},
        {"not json", "Segmentation fault", true, 0, 0},
        {"truncated", R"({"entities":[{"type":"LINE")", true, 0, 0},
        {"array", "[1,2,3]", true, 0, 0},
        {"deep nesting", deep, true, 0, 0},
        {"empty object", "{}", false, 0, 0},
        {"wrong member types", R"({"layers":5,"assets":"x","entities":{"type":"LINE"}})", false, 0, 0},
        {"elements of wrong types", R"({"layers":[1,"a",null],"assets":[2],"entities":[3,"LINE",[],null]})", false, 0,
         0},
        {"mistyped entity members",
         R"({"entities":[{"type":"LINE","startX":"1","endX":true,"color":{"r":"x"},"lw":"heavy","layer":7}]})", false, 1,
         0},
        {"coordinates beyond range", R"({"entities":[{"type":"LINE","endX":1e300},{"type":"LINE","endX":1}]})", false, 1,
         1},
        {"hostile block base", R"({"assets":[{"name":"B","baseX":1e308,"entities":[{"type":"LINE"}]}]})", false, 0, 1},
        {"insert of itself", R"({"assets":[{"name":"B","entities":[{"type":"INSERT","blockName":"B"}]}],
                                "entities":[{"type":"INSERT","blockName":"B"}]})", false, 0, 0},
        // Without a stop at the first repeat a sheet insert of A expands
        // (2^17 - 1) times.
        {"sheet insert of a block inserting itself twice",
         R"({"assets":[{"name":"A","entities":[{"type":"LINE","endX":1},{"type":"INSERT","blockName":"A"},
                                               {"type":"INSERT","blockName":"A"}]}],
             "layouts":[{"entities":[{"type":"INSERT","blockName":"A"}]}]})", false, 1, 0},
        {"sheet insert of blocks inserting each other",
         R"({"assets":[{"name":"A","entities":[{"type":"LINE","endX":1},{"type":"INSERT","blockName":"B"}]},
                       {"name":"B","entities":[{"type":"LINE","endX":2},{"type":"INSERT","blockName":"A"},
                                               {"type":"INSERT","blockName":"A"}]}],
             "layouts":[{"entities":[{"type":"INSERT","blockName":"A"},{"type":"INSERT","blockName":"B"}]}]})", false,
         5, 0}, // A: its line and B's; B: its line and A's twice
        {"many points", manyPoints, false, 0, 0},
        {"nul in names", QByteArray(R"({"layers":[{"name":"a\u0000b"}],"entities":[{"type":"LINE","layer":"a\u0000b"}]})"),
         false, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Document document;
        const std::vector<DocumentObject *> before = snapshot(document);
        // Taken before the import, because a refused one must leave no undo step and an accepted
        // one exactly one, even for an empty object.
        const QStringList undoBefore = document.undoStackNames();
        QString error;
        // Runs with compression on, so the pass that folds wipeouts meets the damaged records as
        // well.
        const QStringList warnings = DwgImporter().apply(resultOf(row.json), &document, 10.0, nullptr, true, &error);
        if (row.refused) {
            EXPECT_FALSE(error.isEmpty());
            // The same objects in the same order: a refused import must not even have made
            // something and taken it back under a new address.
            EXPECT_EQ(snapshot(document), before);
            EXPECT_EQ(document.undoStackNames(), undoBefore);
            EXPECT_FALSE(document.hasActiveTransaction());
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(int(warnings.size()), row.warnings);
        int lines = 0;
        for (LineObject *line : all<LineObject>(document)) {
            // Lines in a block belong to its asset and are not counted. Those on a sheet have no
            // asset, which is how the sheet rows get their counts.
            if (line->parentAssetLink().linkedId().isNull())
                ++lines;
            // Checked for block lines as well: whatever was built has finite coordinates.
            EXPECT_TRUE(std::isfinite(line->location().x) && std::isfinite(line->endPoint().x));
        }
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(document.undoStackNames().size(), undoBefore.size() + 1);
        EXPECT_FALSE(document.hasActiveTransaction());
        document.undo();
        // The number of objects is compared after the undo, so nothing of the import is left
        // behind.
        EXPECT_EQ(snapshot(document).size(), before.size());
    }

    // No document, or a scale that is no positive number: refused as well.
    for (const double scale : {0.0, -10.0, std::nan(""), HUGE_VAL}) {
        Document document;
        QString error;
        DwgImporter().apply(resultOf("{}"), &document, scale, nullptr, false, &error);
        EXPECT_FALSE(error.isEmpty()) << scale;
        EXPECT_TRUE(document.undoStackNames().isEmpty());
    }
    QString error;
    DwgImporter().apply(resultOf("{}"), nullptr, 10.0, nullptr, false, &error);
    EXPECT_FALSE(error.isEmpty());

    // A scan that failed is refused whatever object it holds.
    DwgScanResult failed = resultOf(R"({"entities":[{"type":"LINE","endX":1}]})");
    ASSERT_TRUE(failed.ok);
    // The object with its line stays in the result, so the refusal can come only from the flag.
    failed.ok = false;
    Document untouched;
    error.clear();
    DwgImporter().apply(failed, &untouched, 10.0, nullptr, false, &error);
    EXPECT_EQ(error, QStringLiteral("The drawing data could not be read."));
    EXPECT_TRUE(all<LineObject>(untouched).empty());
    EXPECT_TRUE(untouched.undoStackNames().isEmpty());
}

TEST_F(DwgImporterTest, ScanRunsTheReaderAndKeepsItsAnswer)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("site.rev.dxf");
    // An empty file will do. The reader scripts below print fixed answers and do not look into it.
    QFile(drawing).open(QIODevice::WriteOnly);
    // Writes a shell script that stands for the reader and returns its path. The path is the same
    // each time, so a new script replaces the one before and must be run before the next is
    // written.
    const auto worker = [&](const QByteArray &body) {
        const QString path = dir.filePath("reader.sh");
        QFile script(path);
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        // Without the execute bit the script could not be started, and the rows would all end in
        // the same start error.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    struct Row
    {
        const char *name;
        QByteArray body;
        bool ok;
        const char *error; // exact, or the end of the text after '*'
    };
    // The answer counts, not the exit code: a JSON object is accepted after exit 3, and an error
    // object is reported by its own text. When nothing usable is printed, what the reader wrote to
    // stderr is added to the message, so its reason is not lost.
    const Row rows[] = {
        {"error object", R"(echo '{"error":"Usage"}'; exit 1)", false, "Usage"},
        {"document despite exit code",
         R"(echo '{"dwgVersion":"2018","insunits":2,"layers":[{}],"assets":[],"entities":[{},{}],"warnings":["w",3]}'; exit 3)",
         true, ""},
        {"empty output with stderr", "echo broken >&2", false, "*\nWorker stderr: broken\n"},
        {"array", "echo '[]'", false, "Failed to parse worker output: not a JSON object"},
        {"error of another type", R"(echo '{"error":{"x":1}}')", false, "The drawing reader reported an error."},
        {"insunits not whole", R"(echo '{"insunits":4.5}')", true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DwgScanResult result = DwgImporter().scan(drawing, worker(row.body));
        EXPECT_EQ(result.ok, row.ok);
        const QString wanted = QString::fromUtf8(row.error);
        // The asterisk marks a message whose beginning comes from the JSON parser and may vary;
        // only its end is compared.
        if (wanted.startsWith('*')) {
            EXPECT_TRUE(result.error.endsWith(wanted.mid(1))) << result.error.toStdString();
        } else {
            EXPECT_EQ(result.error, wanted);
        }
        if (!row.ok) {
            // A failed scan carries no half-read data. Callers can show the counts without looking
            // at the flag first.
            EXPECT_TRUE(result.root.isEmpty());
            EXPECT_EQ(result.entityCount, 0);
            EXPECT_TRUE(result.warnings.isEmpty());
        } else {
            // The name keeps its inner dot, and the folder is stored as an absolute path, so
            // pictures beside the drawing can be found later from any working directory.
            EXPECT_EQ(result.fileBaseName, QStringLiteral("site.rev"));
            EXPECT_EQ(result.sourceFolder, QDir(dir.path()).absolutePath());
        }
    }
    // Counts are taken from the lists as they are: the entities are empty objects and still count
    // as two. A warning that is a number is kept as its text, "3".
    const DwgScanResult counted = DwgImporter().scan(drawing, worker(rows[1].body));
    EXPECT_EQ(counted.dwgVersion, QStringLiteral("2018"));
    EXPECT_EQ(counted.insunits, 2);
    EXPECT_EQ(counted.layerCount, 1);
    EXPECT_EQ(counted.entityCount, 2);
    EXPECT_EQ(counted.warnings, QStringList({"w", "3"}));

    // The answer is kept parsed; apply builds from that object alone, even
    // once the reader has gone.
    const DwgScanResult line = DwgImporter().scan(drawing, worker(R"(echo '{"entities":[{"type":"LINE","endX":4}]}')"));
    ASSERT_TRUE(line.ok) << line.error.toStdString();
    EXPECT_EQ(line.root.value("entities").toArray().size(), 1);
    // Removes the reader before apply runs, so apply would fail if it tried to start it again.
    QFile::remove(dir.filePath("reader.sh"));
    Document built;
    QString applyError;
    DwgImporter().apply(line, &built, 10.0, nullptr, false, &applyError);
    EXPECT_TRUE(applyError.isEmpty()) << applyError.toStdString();
    EXPECT_EQ(all<LineObject>(built).size(), 1u);

    const DwgScanResult missing = DwgImporter().scan(drawing, dir.filePath("no-such-reader"));
    EXPECT_FALSE(missing.ok);
    // The rest of the message comes from the system and is not compared.
    EXPECT_TRUE(missing.error.startsWith("Worker process failed to start: ")) << missing.error.toStdString();

    // With the debug switch the reader is asked for detail and a copy of its answer is kept.
    qputenv("VRO_DWG_IMPORT_DEBUG", "");
    // The variable is set but empty, so its presence is enough. The script answers with timings
    // only if its second argument is --verbose, and a successful scan thus proves that the switch
    // was passed on.
    const DwgScanResult debug = DwgImporter().scan(
        drawing, worker(R"(if [ "$2" = "--verbose" ]; then echo '{"timings":{"read":1}}'; else echo '{"error":"no"}'; fi)"));
    // Unset before the first check that could end the test, so a failure does not leave the switch
    // on for later tests. Apply needs the path in the result and not the variable.
    qunsetenv("VRO_DWG_IMPORT_DEBUG");
    ASSERT_TRUE(debug.ok) << debug.error.toStdString();
    EXPECT_EQ(debug.debugJsonPath, QDir(QDir::tempPath()).filePath("site.rev.dxf.import_debug.json"));
    Document document;
    // Apply adds its own figures to the copy kept by scan, under "importer", beside the reader's
    // own timings.
    DwgImporter().apply(debug, &document, 10.0, nullptr, false);
    QFile copy(debug.debugJsonPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QJsonObject timings = QJsonDocument::fromJson(copy.readAll()).object().value("timings").toObject();
    EXPECT_EQ(timings.value("read").toInt(), 1);
    // With compression off the merge count is -1, which tells a pass that did not run from one
    // that found nothing.
    EXPECT_EQ(timings.value("importer").toObject().value("compressMergedCount").toInt(), -1);
    EXPECT_EQ(timings.value("importer").toObject().value("compressWipeoutCount").toInt(), 0);
    // The copy lies in the system's temporary folder and not in this test's directory, so it has
    // to be removed by hand.
    copy.remove();
}

// A reader that neither ends nor stops printing is killed at the time limit,
// and what it printed by then is no answer.
TEST_F(DwgImporterTest, AStuckReaderIsKilledAtItsTimeLimit)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("plan.dxf");
    QFile(drawing).open(QIODevice::WriteOnly);
    // The script writes its process id here, so the test can ask afterwards whether that process
    // still exists.
    const QString pidFile = dir.filePath("pid");
    struct Row
    {
        const char *name;
        QByteArray body; // runs as the reader, with its pid in pidFile
    };
    // exec makes sleep take over the shell's process, so the id written before is the id of what
    // hangs. Without it the shell would be one process and sleep another, and killing the first
    // would leave the second running.
    const Row rows[] = {
        {"silent", "exec sleep 60"},
        {"a whole answer, then no end", R"(echo '{"entities":[{"type":"LINE"}]}'; exec sleep 60)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the id of the row before. A file found after the scan was therefore written by
        // this row's reader.
        QFile::remove(pidFile);
        const QString path = dir.filePath("reader.sh");
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\n" + row.body + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QElapsedTimer clock;
        clock.start();
        // Passes short limits in place of the defaults. The reader would sleep for 60 seconds, so
        // ending within 30 shows that it was stopped, with plenty of room for a slow machine.
        const DwgScanResult result = DwgImporter().scan(drawing, path, 5000, 500);
        EXPECT_LT(clock.elapsed(), 30000) << "the reader was waited for, not stopped";
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("Worker process timed out (120 s)."));
        // The second row prints a complete answer before it hangs, and even that is dropped: a
        // reader that did not end may not have finished what it had to say.
        EXPECT_TRUE(result.root.isEmpty());
        EXPECT_EQ(result.entityCount, 0);

        QFile written(pidFile);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the reader never ran";
        const pid_t pid = pid_t(written.readAll().trimmed().toLong());
        // An unreadable file would give 0, and kill with process id 0 addresses the test's own
        // process group, which exists. The check below would then say nothing about the reader.
        ASSERT_GT(pid, 0);
        // Killed and reaped before scan returned: no such process is left.
        EXPECT_EQ(::kill(pid, 0), -1);
        // Signal 0 sends nothing and only asks whether the process exists. One that was killed but
        // not waited for would still be found, so this error shows that it was reaped as well.
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(DwgImporterTest, FillsWipeoutsAndImages)
{
    Fixture f;
    // An opacity that is not 1, so the row without solid fill can show that its factor is applied
    // on top of the layer's.
    f.opacities.insert("Glass", 0.8);
    struct HatchRow
    {
        const char *json;
        std::vector<double> loops; // empty: nothing made
        double opacity;
    };
    // A loop is a flat list of x and y, and a spare last number is ignored. Loops with fewer than
    // three points are dropped: five numbers are two points, seven are three. A hatch that is not
    // solid gets half the opacity, 0.8 x 0.5 = 0.4, and one with no loop left makes no object.
    const HatchRow hatches[] = {
        {R"({"type":"HATCH","loops":[[0,0,1,0,1],[0,0,4,0,4,4,0,4]]})", {4}, 1.0},
        {R"({"type":"HATCH","loops":[[0,0,1,0,1,1,9]]})", {3}, 1.0},
        {R"({"type":"HATCH","layer":"Glass","solid":false,"loops":[[0,0,1,0,1,1]]})", {3}, 0.4},
        {R"({"type":"HATCH","loops":[[0,0,1,0,1]]})", {}, 0},
        {R"({"type":"HATCH","loops":[]})", {}, 0},
        {R"({"type":"HATCH","loops":"x"})", {}, 0},
    };
    for (const HatchRow &row : hatches) {
        SCOPED_TRACE(row.json);
        auto *hatch = dynamic_cast<HatchObject *>(f.convert(record(row.json)));
        if (row.loops.empty()) {
            EXPECT_EQ(hatch, nullptr);
            continue;
        }
        ASSERT_NE(hatch, nullptr);
        // Sizes are counted in points, not in numbers: the square's eight numbers give {4}. They
        // divide the one list of points into loops, so a dropped loop must be missing from both.
        EXPECT_EQ(hatch->loopSizes(), row.loops);
        EXPECT_EQ(hatch->points().size(), size_t(row.loops[0]));
        EXPECT_DOUBLE_EQ(hatch->appearance().fillOpacity.value(), row.opacity);
        // A hatch is fill alone. Its boundary is not drawn unless the drawing has lines there.
        EXPECT_DOUBLE_EQ(hatch->appearance().strokeWidth.value(), 0.0);
    }
    auto *square = dynamic_cast<HatchObject *>(f.convert(record(hatches[0].json)));
    ASSERT_NE(square, nullptr);
    // The dropped loop does not count towards the extent. The square from (0, 0) to (4, 4) has its
    // middle at (2, 2), or (20, -20).
    EXPECT_EQ(square->location(), glm::dvec3(20, -20, 0));

    auto *wipeout = dynamic_cast<PolylineObject *>(
        f.convert(record(R"({"type":"WIPEOUT","verts":[[0,0],[2,0],[2,1]],"color":{"r":10,"g":20,"b":30}})")));
    ASSERT_NE(wipeout, nullptr);
    // The fill is the inverse of the record's colour: 255 less 10, 20 and 30 is 245, 235 and 225,
    // or f5, eb, e1.
    EXPECT_EQ(quint32(wipeout->appearance().fillColor.value()), 0xfff5ebe1u);
    EXPECT_DOUBLE_EQ(wipeout->appearance().strokeWidth.value(), 0.0);
    EXPECT_TRUE(wipeout->isClosed());
    EXPECT_EQ(wipeout->location(), glm::dvec3(10, -5, 0));
    // Fill shapes without enough corners make nothing. The solid below has two points, which
    // enclose no area.
    EXPECT_EQ(f.convert(record(R"({"type":"WIPEOUT","verts":[]})")), nullptr);
    EXPECT_EQ(f.convert(record(R"({"type":"SOLID","pts":[[0,0],[1,1]]})")), nullptr);
    auto *solid = dynamic_cast<PolylineObject *>(
        f.convert(record(R"({"type":"SOLID","layer":"Walls","pts":[[0,0],[4,0],[0,3]]})")));
    ASSERT_NE(solid, nullptr);
    // For a solid the layer's alpha goes into the fill opacity and the colour itself is stored
    // opaque. If it were in both, the transparency would count twice.
    EXPECT_EQ(quint32(solid->appearance().fillColor.value()), 0xff0080ffu);
    EXPECT_NEAR(solid->appearance().fillOpacity.value(), 64 / 255.0, 1e-12);

    // Images: without a store an outline; with one the picture, found beside
    // the drawing when its absolute path is stale.
    const char *image =
        R"({"type":"IMAGE","path":"/nowhere/stale/stage.png","px0":0,"py0":0,"ux":0.1,"uy":0,"vx":0,"vy":0.1,"sw":100,"sh":50})";
    RectangleObject *outline = nullptr;
    {
        // Captures the log for this one conversion, so the line is certain to belong to it.
        LogCapture log;
        outline = dynamic_cast<RectangleObject *>(f.convert(record(image)));
        EXPECT_EQ(log.linesStartingWith("[DwgImporter] IMAGE"),
                  QStringList{"[DwgImporter] IMAGE file not found, placed as outline: /nowhere/stale/stage.png"});
    }
    ASSERT_NE(outline, nullptr);
    // The two vectors are the size of one pixel: 0.1 x 100 by 0.1 x 50 is 10 by 5 units, or 100 by
    // 50 in the plan. The rectangle is placed by its middle, (50, -25), with corners half the size
    // away.
    EXPECT_EQ(outline->location(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(outline->corner1(), glm::dvec3(-50, -25, 0));
    EXPECT_EQ(outline->corner2(), glm::dvec3(50, 25, 0));
    EXPECT_DOUBLE_EQ(outline->rotation().z, 0.0);
    EXPECT_DOUBLE_EQ(outline->appearance().fillOpacity.value(), 0.0);
    EXPECT_DOUBLE_EQ(outline->appearance().strokeWidth.value(), 1.0);
    // A pixel of zero length along one side gives a picture without area or direction, so not even
    // an outline is made.
    EXPECT_EQ(f.convert(record(R"({"type":"IMAGE","ux":0,"uy":0,"vx":0.1,"sw":10,"sh":10})")), nullptr);

    QTemporaryDir dir;
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("stage.png")));
    // A store lets the picture be taken in. It has to stay alive while its contents are checked
    // below.
    DocumentStore store;
    ASSERT_TRUE(store.create(dir.filePath("doc.VRO"))) << store.lastError().toStdString();
    // The same record as before, now with a folder that holds a stage.png. The absolute path does
    // not exist, so the file is found by its name beside the drawing.
    auto *filled = dynamic_cast<RectangleObject *>(convertEntity(record(image), 10.0, nullptr, f.types, f.colors,
                                                                 f.widths, f.opacities, &f.document, nullptr,
                                                                 &store.assetStore(), dir.path()));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->appearance().fillType.value(), int(Appearance2D::Texture));
    // The object keeps the id of the picture and not its path, so the document does not need the
    // original file any more.
    EXPECT_TRUE(store.assetStore().hasAsset(filled->appearance().fillTextureId.value()));
    EXPECT_DOUBLE_EQ(filled->appearance().fillOpacity.value(), 1.0);

    // Paths as the drawing stores them, Windows ones included.
    ASSERT_TRUE(QDir(dir.path()).mkpath("img"));
    QImage other(2, 2, QImage::Format_RGB32);
    other.fill(Qt::blue);
    ASSERT_TRUE(other.save(dir.filePath("img/inner.png")));
    struct PathRow
    {
        const char *path;
        bool found;
    };
    // Backslashes are treated as separators on every platform. An absolute path is tried by its
    // last part, so a picture in the folder itself is found, while a relative one keeps its
    // subfolder.
    const PathRow paths[] = {
        {"C:\\plans\\img\\stage.png", true},  // beside the drawing
        {"img\\inner.png", true},                // below the drawing's folder
        {"\\\\server\\share\\stage.png", true}, // a network share's picture, beside the drawing
        {"img/inner.png", true},
        {"C:\\plans\\img\\missing.png", false},
        {"", false},
    };
    for (const PathRow &row : paths) {
        SCOPED_TRACE(row.path);
        QJsonObject entity = record(image);
        entity.insert("path", QString::fromUtf8(row.path));
        auto *picture = dynamic_cast<RectangleObject *>(convertEntity(entity, 10.0, nullptr, f.types, f.colors,
                                                                      f.widths, f.opacities, &f.document, nullptr,
                                                                      &store.assetStore(), dir.path()));
        ASSERT_NE(picture, nullptr);
        // A picture that is not found is still placed, as an outline, so the row differs in its
        // fill and not in whether an object exists.
        EXPECT_EQ(picture->appearance().fillType.value() == int(Appearance2D::Texture), row.found);
        if (row.found) {
            EXPECT_TRUE(store.assetStore().hasAsset(picture->appearance().fillTextureId.value()));
        }
    }
}

TEST_F(DwgImporterTest, LeadersBecomeGroupedLinesArrowheadsAndTexts)
{
    // The counts and sizes of what a leader record leaves in the document. Lengths are in scene
    // units.
    struct Row
    {
        const char *json;
        int lines;          // open polylines made
        double arrowLength; // 0: no arrowhead
        double halfWidth;
        bool text;
        double width;
    };
    // With no arrow size given, the head is half the first segment, up to 180: a segment of 100
    // gives 50, one of 2000 gives 180. A given size is taken as it is, 2.5 x 10 = 25, even on a
    // shorter line. The half width is 0.18 of the length, so 50 gives 9. If the first two points
    // coincide there is no direction and no head.
    const Row rows[] = {
        {R"({"type":"MULTILEADER","lines":[[0,0,10,0]]})", 1, 50, 9, false, 1.0},
        {R"({"type":"MULTILEADER","lines":[[0,0,200,0]],"lw":35})", 1, 180, 32.4, false, 3.5},
        {R"({"type":"LEADER","points":[[0,0],[1,0]],"arrowSize":2.5,"lw":"L"})", 1, 25, 4.5, false, 1.0},
        {R"({"type":"LEADER","points":[[3,3],[3,3],[5,5]]})", 1, 0, 0, false, 1.0},
        {R"({"type":"MULTILEADER","lines":[[0,0,5],[0,0,1,1]],"text":{"html":"<p>Note</p>","x":2,"y":2,"height":2.5}})",
         1, 7.0710678118654755, 1.2727922061357855, true, 1.0},
        {R"({"type":"LEADER","points":[[0,0]]})", 0, 0, 0, false, 0},
        {R"({"type":"MULTILEADER","lines":[[1,2,3]]})", 0, 0, 0, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        Fixture f;
        const size_t before = f.document.objects().size();
        // Nothing is returned because a leader is several objects. They are found by going through
        // what was added after the count.
        EXPECT_EQ(f.convert(record(row.json)), nullptr);
        std::vector<PolylineObject *> open, closed;
        std::vector<TextObject *> texts;
        std::vector<LeaderObject *> groups;
        for (size_t i = before; i < f.document.objects().size(); ++i) {
            DocumentObject *object = f.document.objects()[i].get();
            // The arrowhead is a closed triangle and the leader line is open, which is how the two
            // are told apart although both are polylines.
            if (auto *polyline = dynamic_cast<PolylineObject *>(object))
                (polyline->isClosed() ? closed : open).push_back(polyline);
            if (auto *text = dynamic_cast<TextObject *>(object))
                texts.push_back(text);
            if (auto *group = dynamic_cast<LeaderObject *>(object))
                groups.push_back(group);
        }
        EXPECT_EQ(int(open.size()), row.lines);
        EXPECT_EQ(closed.size(), row.arrowLength > 0 ? 1u : 0u);
        EXPECT_EQ(texts.size(), row.text ? 1u : 0u);
        // One group holds the whole record. If no line is left, no group is made either, so no
        // empty one stays behind.
        EXPECT_EQ(groups.size(), row.lines > 0 ? 1u : 0u);
        for (PolylineObject *line : open) {
            EXPECT_DOUBLE_EQ(line->appearance().strokeWidth.value(), row.width);
            EXPECT_EQ(line->parentGroupLink().linkedObject(), groups.front());
        }
        if (row.arrowLength > 0) {
            PolylineObject *arrow = closed.front();
            std::vector<glm::dvec3> world;
            // Points are relative to the location, so it is added back before the distances are
            // measured.
            for (const glm::dvec3 &p : arrow->points())
                world.push_back(p + glm::dvec3(arrow->location().x, arrow->location().y, 0));
            ASSERT_EQ(world.size(), 3u);
            // The first point is the tip and the other two are the corners of the base, so the
            // middle of those two gives the length and the half width.
            const glm::dvec3 base = (world[1] + world[2]) / 2.0;
            EXPECT_NEAR(std::hypot(base.x - world[0].x, base.y - world[0].y), row.arrowLength, 1e-9);
            EXPECT_NEAR(std::hypot(world[1].x - base.x, world[1].y - base.y), row.halfWidth, 1e-9);
            EXPECT_DOUBLE_EQ(arrow->appearance().fillOpacity.value(), 1.0);
        }
        if (row.text) {
            // The note goes to its own point (2, 2) and not to the end of the line.
            EXPECT_EQ(texts.front()->location(), glm::dvec3(20, -20, 0));
            EXPECT_EQ(quint32(texts.front()->textColor()), 0xff000000u);
        }
    }

    // A label that carries its own colour keeps it.
    {
        Fixture f;
        const size_t before = f.document.objects().size();
        f.convert(record(R"({"type":"MULTILEADER","layer":"Walls","lines":[[0,0,10,0]],
                             "text":{"html":"<p><span style=\"color:rgb(1,2,3)\">own</span></p>"}})"));
        f.convert(record(R"({"type":"MULTILEADER","layer":"Walls","lines":[[0,0,10,0]],"text":{"html":"<p>plain</p>"}})"));
        std::vector<TextObject *> texts;
        for (size_t i = before; i < f.document.objects().size(); ++i)
            if (auto *text = dynamic_cast<TextObject *>(f.document.objects()[i].get()))
                texts.push_back(text);
        ASSERT_EQ(texts.size(), 2u);
        // The first label names a colour in its HTML, so the object's colour stays at the default.
        // The second does not and takes the layer's, opaque in spite of the layer's alpha.
        EXPECT_EQ(texts[0]->textColor(), TextObject().textColor());
        EXPECT_EQ(quint32(texts[1]->textColor()), 0xff0080ffu);
    }

    // Inside a block: no group; the first line comes back, the rest keep their asset.
    Fixture f;
    auto *asset = f.document.addObject<Asset>();
    // With an asset given, the return value differs from model space: one object comes back even
    // though several were made, so the caller cannot take the result for the whole leader.
    SceneObject *first = f.convert(record(R"({"type":"MULTILEADER","lines":[[0,0,10,0]],"text":{"html":"x"}})"), 10.0, asset);
    auto *line = dynamic_cast<PolylineObject *>(first);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isClosed());
    int linked = 0;
    for (const auto &object : f.document.objects()) {
        EXPECT_EQ(dynamic_cast<LeaderObject *>(object.get()), nullptr);
        if (auto *scene = dynamic_cast<SceneObject *>(object.get()); scene && scene->parentAssetLink().linkedObject() == asset)
            ++linked;
    }
    // The line, its arrowhead and the text. An object without the link would be left out of the
    // block, as there is no group to reach it through.
    EXPECT_EQ(linked, 3);
}

TEST_F(DwgImporterTest, CompressedImportFoldsWipeoutsOntoTheirOutlines)
{
    // The first wipeout has the outline's corners and repeats its first one at the end, so the two
    // must match in spite of that. The second lies elsewhere and has no outline to fold onto.
    const QByteArray json = R"({"entities":[
        {"type":"LWPOLYLINE","closed":false,"points":[[0,0],[100,0],[100,50],[0,50]]},
        {"type":"WIPEOUT","verts":[[0,0],[100,0],[100,50],[0,50],[0,0]],"color":{"r":0,"g":0,"b":0}},
        {"type":"WIPEOUT","verts":[[500,500],[600,500],[600,600]]}]})";
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        Document document;
        QString error;
        DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, compress, &error);
        ASSERT_TRUE(error.isEmpty());
        const std::vector<PolylineObject *> polylines = all<PolylineObject>(document);
        // Folding removes one wipeout and fills its outline; the other stays as an object of its
        // own. Without compression all three records remain.
        ASSERT_EQ(polylines.size(), compress ? 2u : 3u);
        // The outline came in open with four corners. Taking over the fill closes it as well,
        // since it now stands for the wiped area.
        EXPECT_EQ(polylines[0]->isClosed(), compress);
        EXPECT_DOUBLE_EQ(polylines[0]->appearance().fillOpacity.value(), compress ? 1.0 : 0.0);
        // Undo takes back fills and removals with the rest.
        document.undo();
        EXPECT_TRUE(all<PolylineObject>(document).empty());
    }
}

TEST_F(DwgImporterTest, DimensionsTakeTheirPointsAndStyle)
{
    Fixture f;
    const size_t before = f.document.objects().size();
    // A dimension in model space returns nullptr too, so it is looked for among the newly added
    // objects.
    EXPECT_EQ(f.convert(record(
                  R"({"type":"DIMENSION_LINEAR","x1":0,"y1":0,"x2":10,"y2":0,"defX":5,"defY":3,"dimRotationRad":1.5707963267948966})")),
              nullptr);
    DimensionLinearObject *linear = nullptr;
    for (size_t i = before; i < f.document.objects().size(); ++i)
        if (auto *found = dynamic_cast<DimensionLinearObject *>(f.document.objects()[i].get()))
            linear = found;
    ASSERT_NE(linear, nullptr);
    // Placed midway between the two measured points. They and the point on the dimension line are
    // stored relative to that: (5, 3) is (50, -30) in the plan and (0, -30) from the middle.
    EXPECT_EQ(linear->location(), glm::dvec3(50, 0, 0));
    EXPECT_EQ(named<AttributeVector>(linear, "Point1"), glm::dvec3(-50, 0, 0));
    EXPECT_EQ(named<AttributeVector>(linear, "Point2"), glm::dvec3(50, 0, 0));
    EXPECT_EQ(named<AttributeVector>(linear, "LinePoint"), glm::dvec3(0, -30, 0));
    EXPECT_DOUBLE_EQ(named<AttributeFloat>(linear, "DimLineAngle"), -1.5707963267948966);

    // Converts a record and gives the dimension it added, or nullptr. It looks only behind the
    // count taken at its start, so earlier dimensions in the shared fixture are not found again.
    const auto dimension = [&](const char *json) -> DimensionObject * {
        const size_t first = f.document.objects().size();
        EXPECT_EQ(f.convert(record(json)), nullptr);
        for (size_t i = first; i < f.document.objects().size(); ++i)
            if (auto *found = dynamic_cast<DimensionObject *>(f.document.objects()[i].get()))
                return found;
        return nullptr;
    };
    struct TextRow
    {
        const char *userText;
        const char *override;
    };
    // "<>" stands for the measured value, so a text containing it is no replacement for that
    // value. Neither is a blank one. Anything else overrides the measurement and is trimmed.
    for (const TextRow &row : {TextRow{"<> mm", ""}, TextRow{"   ", ""}, TextRow{" 12.5 ", "12.5"}, TextRow{"a<>b", ""}}) {
        EXPECT_EQ(dimensionOverrideText(QString::fromUtf8(row.userText)), QString::fromUtf8(row.override)) << row.userText;
    }

    struct StyleRow
    {
        const char *json;
        const char *prefix;
        const char *suffix;
        int unit; // -1: the default
        int zin;  // -1: the default
    };
    // What stands before "<>" is the prefix and what follows is the suffix; a text without it is a
    // suffix as a whole. Trailing zeros are suppressed when bit 8 is set: 8 and 12 have it, 0 and
    // 3 do not. Linear unit 4 maps to 5, while 2 keeps the default.
    const StyleRow styles[] = {
        {R"({"type":"DIMENSION_ALIGNED","x2":1,"dimPost":"<> mm","dimLUnit":2,"dimZin":8})", "", " mm", -1, 1},
        {R"({"type":"DIMENSION_ALIGNED","x2":1,"dimPost":"approx <>","dimLUnit":4,"dimZin":12})", "approx ", "", 5, 1},
        {R"({"type":"DIMENSION_ALIGNED","x2":1,"dimPost":"m","dimZin":3})", "", "m", -1, 0},
        {R"({"type":"DIMENSION_ALIGNED","x2":1,"dimPost":"<>","dimZin":0})", "", "", -1, 0},
    };
    const DimensionAlignedObject defaults;
    for (const StyleRow &row : styles) {
        SCOPED_TRACE(row.json);
        DimensionObject *styled = dimension(row.json);
        ASSERT_NE(dynamic_cast<DimensionAlignedObject *>(styled), nullptr);
        EXPECT_EQ(styled->textPrefix(), QString::fromUtf8(row.prefix));
        EXPECT_EQ(named<AttributeString>(styled, "TextSuffix"), QString::fromUtf8(row.suffix));
        EXPECT_EQ(styled->unit(), row.unit < 0 ? defaults.unit() : row.unit);
        EXPECT_EQ(named<AttributeBool>(styled, "SuppressTrailingZeros"), row.zin == 1);
    }

    // A text height or arrow size that is not above zero would make the dimension unreadable, so
    // the class defaults stay.
    DimensionObject *sizes = dimension(R"({"type":"DIMENSION_LINEAR","x2":1,"textHeight":0,"arrowSize":-1})");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->fontSize(), defaults.fontSize());
    EXPECT_EQ(sizes->arrowSize(), defaults.arrowSize());
    DimensionObject *styled = dimension(
        R"({"type":"DIMENSION_LINEAR","x2":10,"textHeight":2.54,"arrowSize":1.5,"dimDec":3,"dimLFac":0.5,"dimRnd":0.25,
            "color":{"r":0,"g":255,"b":0},"lineColorRgb":{"r":255,"g":0,"b":0}})");
    ASSERT_NE(styled, nullptr);
    // 2.54 x 10 is 25.4 scene units, and divided by 254 that is a font size of 0.1. The arrow size
    // stays in scene units, 1.5 x 10 = 15.
    EXPECT_DOUBLE_EQ(styled->fontSize(), 0.1);
    EXPECT_DOUBLE_EQ(styled->arrowSize(), 15);
    EXPECT_EQ(styled->precision(), 3);
    // The measuring factor is a pure number and is not scaled. Rounding is a length, so 0.25
    // becomes 2.5.
    EXPECT_DOUBLE_EQ(named<AttributeFloat>(styled, "MeasurementScale"), 0.5);
    EXPECT_DOUBLE_EQ(named<AttributeFloat>(styled, "Rounding"), 2.5);
    // The lines take lineColorRgb and the label takes color, so the two parts of a dimension can
    // differ.
    EXPECT_EQ(quint32(styled->strokeColor()), 0xffff0000u);
    EXPECT_EQ(quint32(named<AttributeInt>(styled, "TextColor")), 0xff00ff00u);

    // The label lands on the drawing's text point; a point at the origin counts as none.
    DimensionObject *kept = dimension(R"({"type":"DIMENSION_LINEAR","x2":10,"defY":3,"textMidX":0,"textMidY":0})");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->textOffset(), glm::dvec3(0, 0, 0));
    DimensionObject *moved = dimension(R"({"type":"DIMENSION_LINEAR","x2":10,"defY":3,"textMidX":0,"textMidY":5})");
    ASSERT_NE(moved, nullptr);
    // The drawing gives an absolute text point, but the object stores an offset from where its
    // label would stand by itself. The test therefore reads the handle's place in the world: (0,
    // 5) is (0, -50).
    EXPECT_NEAR(moved->textHandleWorld().x(), 0, 1e-6);
    EXPECT_NEAR(moved->textHandleWorld().y(), -50, 1e-6);

    auto *radius = dynamic_cast<DimensionRadiusObject *>(
        dimension(R"({"type":"DIMENSION_RADIUS","defX":20,"defY":20,"arcX":23,"arcY":24,"leaderLen":2})"));
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->location(), glm::dvec3(200, -200, 0));
    // The point on the arc is relative to the centre, (3, 4) or (30, -40), and the leader length
    // is scaled as well.
    EXPECT_EQ(named<AttributeVector>(radius, "ArcPoint"), glm::dvec3(30, -40, 0));
    EXPECT_DOUBLE_EQ(named<AttributeFloat>(radius, "LeaderLength"), 20);
}

namespace {

// A sheet and the paper linked to it. Both pointers are borrowed from the document and end with
// it.
struct Sheet
{
    GeneralSceneDescription *sheet = nullptr;
    PaperProperties *paper = nullptr;
};

// A space counts as a sheet only if it is linked to paper, so the model space is left out. The
// order is the one in which the sheets were made.
std::vector<Sheet> sheetsOf(const Document &document)
{
    std::vector<Sheet> sheets;
    for (const auto &object : document.objects())
        if (auto *sheet = dynamic_cast<GeneralSceneDescription *>(object.get()))
            if (auto *paper = dynamic_cast<PaperProperties *>(sheet->paperSetupLink().linkedObject()))
                sheets.push_back({sheet, paper});
    return sheets;
}

} // namespace

// The drawing goes into the model space, the first space without paper, even
// while a sheet that comes before it is the active space; that sheet is
// active again afterwards.
TEST_F(DwgImporterTest, ModelSpaceReceivesTheDrawingWhileASheetIsActive)
{
    Document document;
    document.openTransaction("setup");
    auto *paper = document.addObject<PaperProperties>();
    auto *sheet = static_cast<GeneralSceneDescription *>(
        document.addObject(std::make_unique<GeneralSceneDescription>()));
    // The link to paper is what makes this space a sheet. The two spaces made next have none, and
    // the first of them is the model.
    sheet->paperSetupLink().setLink(paper);
    auto *model = static_cast<GeneralSceneDescription *>(
        document.addObject(std::make_unique<GeneralSceneDescription>()));
    auto *later = static_cast<GeneralSceneDescription *>(
        document.addObject(std::make_unique<GeneralSceneDescription>()));
    // Set last, so that the sheet is the active space when the import begins.
    document.setActiveContainer(sheet);
    document.commitTransaction();

    QString error;
    DwgImporter().apply(resultOf(R"({"entities":[{"type":"LINE","endX":1}]})"), &document,
                        10.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const std::vector<LineObject *> lines = all<LineObject>(document);
    ASSERT_EQ(lines.size(), 1u);
    // Membership is checked in all three spaces: the line must be in the first one without paper
    // and in neither of the others.
    EXPECT_TRUE(model->containsMember(lines.front()));
    EXPECT_FALSE(sheet->containsMember(lines.front()));
    EXPECT_FALSE(later->containsMember(lines.front()));
    EXPECT_EQ(document.activeContainer(), sheet);
}

TEST_F(DwgImporterTest, LayoutsBecomeSheetsInTabOrderWithFreeNames)
{
    Document document;
    document.openTransaction("setup");
    auto *existing = document.addObject<PaperProperties>();
    // No sheet has this name, only a paper setup, and that alone is enough to make the name taken
    // for the import.
    existing->setLabel("Sheet 1");
    document.commitTransaction();
    const QByteArray json = R"({"layouts":[
        {"name":"Sheet 1","tabOrder":2},
        {"name":"  Sheet 1 "},
        {"name":"Sheet 1","tabOrder":1},
        {},
        5]})";
    QString error;
    LogCapture log;
    const QStringList warnings = DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(log.linesStartingWith("[DwgImporter] Layouts:"), QStringList{"[DwgImporter] Layouts: 5 sheets, 0 viewports"});
    QStringList names;
    // The sheet and its paper are renamed together, so their labels stay equal.
    for (const Sheet &sheet : sheetsOf(document)) {
        names.append(sheet.sheet->label());
        EXPECT_EQ(sheet.paper->label(), sheet.sheet->label());
    }
    // The three that share a name, one of them after trimming, get the next free numbers. The
    // empty record and the bare number still make sheets and are named after their place in the
    // list.
    EXPECT_EQ(names, QStringList({"Sheet 1 (2)", "Sheet 1 (3)", "Sheet 1 (4)", "Layout 4", "Layout 5"}));
    // A record with no paper, limits or extents is an A3 landscape sheet.
    const Sheet last = sheetsOf(document).back();
    EXPECT_EQ(last.paper->attributeByName("PaperSize")->toVariant().toInt(), 1);
    EXPECT_EQ(last.paper->attributeByName("Orientation")->toVariant().toInt(), 1);

    // No layouts: no sheet, no line, no warning.
    Document empty;
    // Takes out the lines captured so far, so the check that nothing is logged for an empty list
    // does not see those of the first import.
    log.take();
    EXPECT_TRUE(DwgImporter().apply(resultOf(R"({"layouts":[]})"), &empty, 10.0, nullptr, false, &error).isEmpty());
    EXPECT_TRUE(sheetsOf(empty).empty());
    EXPECT_TRUE(log.linesStartingWith("[DwgImporter] Layouts:").isEmpty());
}

TEST_F(DwgImporterTest, LayoutPaperSizeScaleAndPlacement)
{
    struct Row
    {
        const char *layout;
        int size;
        int orientation;
        double customW, customH;
        double marginLeft; // < 0: class default
        // A paper point moves by the margins, and y counts down from the top. In the first row x
        // is (1 + 3) x 10 = 40 and y is (210 - 1 - 4) x 10 = 2050. Turned a quarter, the left
        // margin is the file's bottom one, so x becomes 50.
        glm::dvec3 line;   // where a line from paper point (1, 1) to (1, 1) lands
    };
    // Sizes within about half a millimetre count as the standard format, but y still uses the
    // given height: 2974 - 10 = 2964. At 1:2 in inches one paper unit is 254 / 2 = 127. Without
    // paper the extents get a border of 5 units on each side, 100 by 50 becoming 110 by 60, and
    // the plot scale is not used.
    const Row rows[] = {
        {R"({"paperW":297,"paperH":210,"rotation":0,"marginL":3,"marginB":4})", 0, 1, 0, 0, 3, {40, 2050, 0}},
        {R"({"paperW":210,"paperH":297,"rotation":1,"marginL":3,"marginB":4})", 0, 1, 0, 0, 4, {50, 2090, 0}},
        {R"({"paperW":420.5,"paperH":297.4})", 1, 1, 0, 0, 0, {10, 2964, 0}},
        {R"({"paperW":421,"paperH":297})", 8, 0, 421, 297, 0, {10, 2960, 0}},
        {R"({"paperW":297,"paperH":210,"paperUnit":0,"scaleNum":1,"scaleDen":2,"limMinX":0,"limMinY":0,"limMaxX":23.385826771653543,"limMaxY":16.535433070866144})",
         0, 1, 0, 0, 0, {127, 2100 - 127, 0}},
        {R"({"extMinX":0,"extMinY":0,"extMaxX":100,"extMaxY":50,"scaleNum":7,"scaleDen":1})", 8, 0, 110, 60, -1,
         {60, 540, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.layout);
        Document document;
        QJsonObject layout = record(row.layout);
        // The probe point is added to each layout here, so the rows hold nothing but paper
        // settings.
        layout.insert("entities", QJsonArray({record(R"({"type":"POINT","x":1,"y":1})")}));
        QJsonObject root;
        root.insert("layouts", QJsonArray({layout}));
        DwgImporter().apply(resultOf(QJsonDocument(root).toJson()), &document, 10.0, nullptr, false);
        const std::vector<Sheet> sheets = sheetsOf(document);
        ASSERT_EQ(sheets.size(), 1u);
        PaperProperties *paper = sheets[0].paper;
        EXPECT_EQ(named<AttributeInt>(paper, "PaperSize"), row.size);
        EXPECT_EQ(named<AttributeInt>(paper, "Orientation"), row.orientation);
        // The custom sizes have a meaning only for the custom format; for the standard ones the
        // test leaves them open.
        if (row.size == 8) {
            EXPECT_NEAR(named<AttributeFloat>(paper, "CustomWidth"), row.customW, 1e-9);
            EXPECT_NEAR(named<AttributeFloat>(paper, "CustomHeight"), row.customH, 1e-9);
        }
        PaperProperties defaults;
        // When the file has no paper, its margins say nothing, so the class's own margin is
        // expected, read from a fresh object.
        EXPECT_DOUBLE_EQ(named<AttributeFloat>(paper, "MarginLeft"),
                         row.marginLeft < 0 ? named<AttributeFloat>(&defaults, "MarginLeft") : row.marginLeft);
        PointObject *point = nullptr;
        for (PointObject *found : all<PointObject>(document))
            point = found;
        ASSERT_NE(point, nullptr);
        EXPECT_TRUE(sheets[0].sheet->containsMember(point));
        EXPECT_NEAR(point->location().x, row.line.x, 1e-6);
        EXPECT_NEAR(point->location().y, row.line.y, 1e-6);
    }
}

TEST_F(DwgImporterTest, ViewportsFramesViewsAndWarnings)
{
    // A viewport record, and whether it gives a viewport at all, with the kind of view, its scale
    // and its resolution.
    struct Row
    {
        const char *viewport;
        bool made;
        const char *kind;
        double sourceScale;
        int dpi;
    };
    // A viewport without area is dropped, and a view size of 0 gives scale 1. The scale is view
    // height over paper height, 10000 / 100 = 100. The tall frame is 1000 mm, about 39.4 inches,
    // and 104 dots to the inch keep it near 4096 pixels. A view direction may lean 0.00001 and
    // still be a plan view; 0.0001 is 3d.
    const Row rows[] = {
        {R"({"type":"VIEWPORT","cx":5,"cy":5,"width":0,"height":5})", false, "", 0, 0},
        {R"({"type":"VIEWPORT","cx":5,"cy":5,"width":500,"height":1000,"viewSize":0})", true, "2d", 1, 104},
        {R"({"type":"VIEWPORT","width":10,"height":100,"viewSize":10000,"dirX":0,"dirY":0,"dirZ":0})", true, "2d", 100,
         254},
        {R"({"type":"VIEWPORT","width":10,"height":10,"dirX":0.00001,"dirY":0,"dirZ":1})", true, "2d", 1, 254},
        {R"({"type":"VIEWPORT","width":10,"height":10,"dirX":0.0001,"dirY":0,"dirZ":1})", true, "3d", 1, 254},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.viewport);
        Document document;
        QJsonObject layout = record(R"({"name":"S"})");
        layout.insert("entities", QJsonArray({record(row.viewport)}));
        QJsonObject root;
        root.insert("layouts", QJsonArray({layout}));
        // Without paper one paper unit is one model unit: ten scene units here.
        DwgImporter().apply(resultOf(QJsonDocument(root).toJson()), &document, 10.0, nullptr, false);
        const std::vector<Viewport *> viewports = all<Viewport>(document);
        ASSERT_EQ(viewports.size(), row.made ? 1u : 0u);
        if (!row.made)
            continue;
        Viewport *viewport = viewports[0];
        EXPECT_EQ(viewport->label(), QStringLiteral("Viewport 1"));
        EXPECT_EQ(named<AttributeString>(viewport, "SourceKind"), QString::fromUtf8(row.kind));
        EXPECT_DOUBLE_EQ(named<AttributeFloat>(viewport, "SourceScale"), row.sourceScale);
        EXPECT_DOUBLE_EQ(named<AttributeFloat>(viewport, "DPI"), row.dpi);
    }

    // A side view, twisted, switched off, with one frozen layer of two known.
    Document document;
    QJsonObject root = record(R"({"layers":[{"name":"Walls"}],"layouts":[{"name":"S","entities":[
        {"type":"VIEWPORT","cx":5,"cy":2.5,"width":10,"height":10,"dirX":1,"dirY":0,"dirZ":0,"twist":0.5,"status":131072,
         "viewSize":8.28,"frozenLayers":["Walls","Unknown"],
         "clip":{"type":"LWPOLYLINE","points":[[0,0],[10,0],[10,5],[0,5]]}},
        {"type":"VIEWPORT","width":10,"height":10,"twist":0.0000005,"clip":{"type":"LWPOLYLINE","points":[[0,0]]}},
        {"type":"VIEWPORT","width":10,"height":10,"dirX":1,"dirY":0,"dirZ":1,"status":1,"viewSize":8.28},
        {"type":"VIEWPORT","width":10,"height":10,"dirX":1,"dirY":0,"dirZ":1,"status":0}]}]})");
    // The warnings are counted over the whole drawing and given once each. A twist of 0.0000005 is
    // too small to count, and the status of 0 in the last viewport does not mean that it is
    // switched off.
    const QStringList warnings =
        DwgImporter().apply(resultOf(QJsonDocument(root).toJson()), &document, 10.0, nullptr, false);
    EXPECT_EQ(warnings, QStringList({"1 viewport(s) use a twisted view; imported without the twist.",
                                     "1 viewport(s) were switched off in the DWG; imported showing their content."}));
    const std::vector<Viewport *> viewports = all<Viewport>(document);
    ASSERT_EQ(viewports.size(), 4u);
    Viewport *side = viewports[0];
    EXPECT_EQ(named<AttributeString>(side, "SourceKind"), QStringLiteral("3d"));
    EXPECT_EQ(named<AttributeString>(side, "Projection"), QStringLiteral("orthographic"));
    // Looking along the ground, so the pitch is 0, and from the positive x side, which is a yaw of
    // 90 degrees.
    EXPECT_NEAR(named<AttributeFloat>(side, "CameraPitch"), 0.0, 1e-9);
    EXPECT_NEAR(named<AttributeFloat>(side, "CameraYaw"), 90.0, 1e-9);
    // A view size of 8.28 is 82.8 scene units high, and 82.8 / 0.828 is the expected distance of
    // 100.
    EXPECT_NEAR(named<AttributeFloat>(side, "CameraDistance"), 100.0, 1e-9);
    // Frozen layers are stored by the id of their type. "Unknown" has no type and is left out, so
    // one entry remains.
    const QJsonObject hidden = QJsonDocument::fromJson(named<AttributeString>(side, "ObjectTypeVisibility").toUtf8()).object();
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden.keys().front(), typeAt(document, "Walls")->id().toString());
    // The clip, around the viewport's centre, with the sheet's y.
    const Viewport::CropPath crop = side->cropPath();
    EXPECT_EQ(crop.kind, 1);
    // The clip is given in paper coordinates, and the viewport's centre (5, 2.5) is taken off: (0,
    // 0) becomes (-5, -2.5), or (-50, 25) once scaled and flipped.
    EXPECT_EQ(crop.points, (QList<QPointF>{{-50, 25}, {50, 25}, {50, -25}, {-50, -25}}));
    // A bulge for each point even though the record has none, so the two lists can be walked
    // together.
    EXPECT_EQ(crop.bulges, (QList<double>{0, 0, 0, 0}));
    EXPECT_EQ(viewports[1]->label(), QStringLiteral("Viewport 2"));
    // One point encloses nothing, so no crop is stored. A crop without area would hide the whole
    // viewport.
    EXPECT_TRUE(named<AttributeString>(viewports[1], "CropShape").isEmpty());
    // A perspective view stands as far off as its direction is long; an
    // orthographic one as its view size asks.
    EXPECT_EQ(named<AttributeString>(viewports[2], "Projection"), QStringLiteral("perspective"));
    // The direction (1, 0, 1) is root 2 long, and times 10 that is the distance; the view size of
    // 8.28 in the same record is not used. Looking down at 45 degrees gives the pitch of -45.
    EXPECT_NEAR(named<AttributeFloat>(viewports[2], "CameraDistance"), std::sqrt(2.0) * 10.0, 1e-9);
    EXPECT_NEAR(named<AttributeFloat>(viewports[2], "CameraPitch"), -45.0, 1e-9);
    EXPECT_EQ(named<AttributeString>(viewports[3], "Projection"), QStringLiteral("orthographic"));
    // An orthographic view without a view size gets the distance 1 and not 0, which would put the
    // camera on its target.
    EXPECT_DOUBLE_EQ(named<AttributeFloat>(viewports[3], "CameraDistance"), 1.0);
}

TEST_F(DwgImporterTest, SheetInsertsBecomeGroupsWithByBlockColours)
{
    Document document;
    // Written as nested references and not as repeated ones, so the depth is tested without the
    // number of objects growing.
    QByteArray nested = R"({"assets":[)";
    // Twenty levels, each a by-block line and a by-block reference to the next.
    for (int level = 0; level < 20; ++level) {
        if (level)
            nested += ',';
        nested += R"({"name":"L)" + QByteArray::number(level) + R"(","entities":[{"type":"LINE","color":"K","endX":1})";
        // The last level has no further reference, so the chain ends by itself at twenty, and
        // anything shorter is the importer's own limit.
        if (level < 19)
            nested += R"(,{"type":"INSERT","color":"K","blockName":"L)" + QByteArray::number(level + 1) + R"("})";
        nested += "]}";
    }
    nested += R"(],"layouts":[{"name":"S","entities":[{"type":"INSERT","blockName":"L0","x":2,"y":3,
                "color":{"r":0,"g":0,"b":255}},{"type":"INSERT","blockName":"Missing"}]}]})";
    QString error;
    DwgImporter().apply(resultOf(nested), &document, 10.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty());
    int groups = 0;
    // The groups are labelled after their blocks, "L0" to "L19", so the first letter singles them
    // out. The insert of "Missing" makes no group.
    for (SceneGroup *group : all<SceneGroup>(document))
        if (group->label().startsWith('L'))
            ++groups;
    // Levels 0 to 16 expand; 17 and below make nothing.
    EXPECT_EQ(groups, 17);
    int blueLines = 0;
    // Lines inside a group are the expanded ones; those of the blocks themselves have no group.
    // "K" hands the colour down from level to level, so the blue of the insert on the sheet must
    // reach the deepest line that was made.
    for (LineObject *line : all<LineObject>(document))
        if (!line->parentGroupLink().linkedId().isNull() && quint32(line->appearance().strokeColor.value()) == 0xff0000ffu)
            ++blueLines;
    EXPECT_EQ(blueLines, 17);
}

// A sheet may draw a block at a far larger scale than the model does: what
// leaves the scene's range at that scale is left out and counted.
TEST_F(DwgImporterTest, SheetBlocksKeepToTheSceneRangeAtThePaperScale)
{
    struct Row
    {
        const char *what;
        const char *blocks;
        int lines; // lines drawn on the sheet by the block
        int skipped;
    };
    // 1e12 is 1e13 scene units in the model, which is in range, but 2.54e17 at the sheet's scale,
    // which is not. A base point that far off takes both of the block's lines with it, so 2 are
    // counted; a reference that is too far counts as 1, whatever its block holds.
    const Row rows[] = {
        {"in range", R"({"name":"B","entities":[{"type":"LINE","endX":1}]})", 1, 0},
        {"one member too far", R"({"name":"B","entities":[{"type":"LINE","endX":1e12},{"type":"LINE","endX":1}]})", 1, 1},
        {"a base point too far", R"({"name":"B","baseX":1e12,"entities":[{"type":"LINE","endX":1},{"type":"LINE"}]})", 0,
         2},
        {"a nested reference too far",
         R"({"name":"B","entities":[{"type":"INSERT","blockName":"C","x":1e12}]},
            {"name":"C","entities":[{"type":"LINE","endX":1}]})", 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Inches at 1000:1: one paper unit is 254000 scene units, the model's ten.
        const QByteArray json = QByteArray(R"({"assets":[)") + row.blocks
                                + R"(],"layouts":[{"name":"S","paperW":420,"paperH":297,"paperUnit":0,
                                     "scaleNum":1000,"scaleDen":1,"entities":[{"type":"INSERT","blockName":"B"}]}]})";
        Document document;
        QString error;
        const QStringList warnings = DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        int lines = 0;
        for (LineObject *line : all<LineObject>(document)) {
            // The block's own lines are in the document too, built at the model's scale. Only
            // those expanded onto the sheet have a group.
            if (!line->parentGroupLink().linkedId().isNull())
                ++lines;
            // Holds for every line, in the block as well as on the sheet: none was built beyond
            // the range and then merely not counted.
            EXPECT_LE(std::fabs(line->location().x), 1e15);
        }
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(warnings, row.skipped ? QStringList{QStringLiteral("Skipped %1 drawing entities whose coordinates are "
                                                                     "out of range.").arg(row.skipped)}
                                        : QStringList{});
    }
}

TEST_F(DwgImporterTest, SheetDimensionLabelsKeepTheirSizeLikeTextsBesideThem)
{
    // On an A3 sheet in millimetres a 2.5 mm text is 2.5 mm on paper:
    // 2.5 x 72 / 25.4 points.
    const double paperPoints = 2.5 * 72.0 / 25.4;
    // The three kinds make their labels at different places, so each is checked. A dimension sets
    // the font size of its label itself, and that is where the sheet's size could get lost.
    const char *dimensions[] = {
        R"({"type":"DIMENSION_LINEAR","x1":10,"y1":10,"x2":60,"y2":10,"defX":35,"defY":20,"textHeight":2.5})",
        R"({"type":"DIMENSION_ALIGNED","x1":10,"y1":10,"x2":40,"y2":50,"defX":5,"defY":15,"textHeight":2.5})",
        R"({"type":"DIMENSION_RADIUS","defX":100,"defY":100,"arcX":110,"arcY":100,"textHeight":2.5})",
    };
    for (const char *dimensionRecord : dimensions) {
        SCOPED_TRACE(dimensionRecord);
        Document document;
        QString error;
        DwgImporter().apply(resultOf(QByteArray(R"({"layouts":[{"name":"S","paperW":420,"paperH":297,"entities":[)")
                                     + dimensionRecord
                                     + R"(,{"type":"TEXT","x":10,"y":80,"html":"<p>beside</p>","height":2.5}]}]})"),
                            &document, 10.0, nullptr, false, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const std::vector<DimensionObject *> dims = all<DimensionObject>(document);
        ASSERT_EQ(dims.size(), 1u);
        // The label is a text object of its own in the document, so the text beside the dimension
        // is found as the one that is not the label.
        TextObject *label = dims.front()->labelObject();
        ASSERT_NE(label, nullptr);
        TextObject *beside = nullptr;
        for (TextObject *text : all<TextObject>(document))
            if (text != label)
                beside = text;
        ASSERT_NE(beside, nullptr);
        EXPECT_NEAR(beside->fontSize(), paperPoints, 1e-9);
        // Both the dimension's own setting and the label's size are compared: 2.5 mm is about 7.09
        // points. With the first alone, a label that was never updated would go unnoticed.
        EXPECT_NEAR(dims.front()->fontSize(), paperPoints, 1e-9);
        EXPECT_NEAR(label->fontSize(), beside->fontSize(), 1e-9);
    }
}

// A drawing from a stranger names files: only a regular file inside its own
// folder is read, never one elsewhere, a FIFO (which would block the import
// for ever), a folder or one over the limit; and a file named many times is
// stored once.
TEST_F(DwgImporterTest, FilesNamedInADrawingAreReadOnlyInsideItsFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath("drawing");
    ASSERT_TRUE(QDir().mkpath(folder + "/img"));
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/stage.png"));
    ASSERT_TRUE(picture.save(folder + "/img/inner.png"));
    ASSERT_TRUE(picture.save(root.filePath("outside.png")));
    // The link lies inside the folder and its target outside. It is the place of the real file
    // that counts, so this name must be refused.
    ASSERT_TRUE(QFile::link(root.filePath("outside.png"), folder + "/link.png"));
    // Nothing writes to this pipe, so opening it for reading in the usual way would wait without
    // end. Its kind has to be checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.png").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder + "/dir.png"));
    {
        // Sparse: costs no disk.
        QFile huge(folder + "/huge.png");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over 512 MiB, so it is the smallest file that the limit refuses.
        ASSERT_TRUE(huge.resize((512ll << 20) + 1));
    }
    // Relative to the working directory, as the old lookup read it.
    const QString cwd = QDir::currentPath();
    // The working directory is now the folder that holds outside.png. A lookup relative to it
    // would find "outside.png", so that row shows that only the drawing's folder is searched.
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    struct Row
    {
        QString path;
        bool read;
    };
    // A path may go up and come back, as "img/.." does, as long as it ends inside the folder.
    // Written in another way, the same outside file is refused whether it is named absolutely, by
    // "..", or through a link.
    const Row rows[] = {
        {"stage.png", true},
        {"img/inner.png", true},
        {"img\\inner.png", true},
        {"./img/../stage.png", true},
        {root.filePath("outside.png"), false},
        {"../outside.png", false},
        {"img/../../outside.png", false},
        {"outside.png", false},
        {"link.png", false},
        {"pipe.png", false},
        {"dir.png", false},
        {"huge.png", false},
        {"/dev/zero", false},
    };
    DocumentStore store;
    ASSERT_TRUE(store.create(root.filePath("doc.VRO"))) << store.lastError().toStdString();
    const QJsonObject image = QJsonDocument::fromJson(
        R"({"type":"IMAGE","px0":0,"py0":0,"ux":1,"uy":0,"vx":0,"vy":1,"sw":10,"sh":5})").object();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        Fixture f;
        // Made anew for each row, because it collects the names that it did not read, and the list
        // below must hold this row's name alone.
        const DrawingFiles files(folder);
        QJsonObject entity = image;
        entity.insert("path", row.path);
        auto *made = dynamic_cast<RectangleObject *>(convertEntity(entity, 10.0, nullptr, f.types, f.colors, f.widths,
                                                                   f.opacities, &f.document, nullptr,
                                                                   &store.assetStore(), files));
        ASSERT_NE(made, nullptr) << "the outline comes in either way";
        EXPECT_EQ(made->appearance().fillType.value() == int(Appearance2D::Texture), row.read);
        // The name is reported as the drawing wrote it, not as a resolved path, so the user can
        // find it in the drawing.
        EXPECT_EQ(files.notRead(), row.read ? QStringList() : QStringList{row.path});
    }
    // Goes back before the temporary folder is removed, since the tests that follow run in the
    // same process.
    ASSERT_TRUE(QDir::setCurrent(cwd));

    // Without an asset store (a command-line run) nothing is read and every
    // picture is an outline; a file that is there is not said to be refused,
    // one that is missing still is.
    for (const char *path : {"stage.png", "gone.png"}) {
        SCOPED_TRACE(path);
        Fixture f;
        const DrawingFiles files(folder);
        QJsonObject entity = image;
        entity.insert("path", path);
        auto *made = dynamic_cast<RectangleObject *>(convertEntity(entity, 10.0, nullptr, f.types, f.colors, f.widths,
                                                                   f.opacities, &f.document, nullptr, nullptr, files));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made->appearance().fillType.value(), int(Appearance2D::Texture));
        EXPECT_EQ(files.notRead(), QFile::exists(folder + '/' + path) ? QStringList() : QStringList{path});
    }

    // The whole apply: two hundred names of one picture make one asset, and
    // a name that was not read is said once.
    QByteArray entities = "[";
    for (int i = 0; i < 200; ++i)
        entities += R"({"type":"IMAGE","px0":0,"py0":0,"ux":1,"uy":0,"vx":0,"vy":1,"sw":10,"sh":5,"path":"stage.png"},)";
    entities += R"({"type":"IMAGE","px0":0,"py0":0,"ux":1,"uy":0,"vx":0,"vy":1,"sw":10,"sh":5,"path":"../outside.png"},)";
    entities += R"({"type":"IMAGE","px0":0,"py0":0,"ux":1,"uy":0,"vx":0,"vy":1,"sw":10,"sh":5,"path":"../outside.png"}])";
    // Calls the reader function directly and not through resultOf, which clears the folder: here
    // the pictures have to be found beside plan.dxf.
    DwgScanResult result = DwgImporter::readWorkerOutput("{\"entities\":" + entities + "}", folder + "/plan.dxf");
    // A second store, so the count of assets below does not include pictures taken in by the rows
    // above.
    DocumentStore target;
    ASSERT_TRUE(target.create(root.filePath("target.VRO")));
    Document document;
    QString error;
    const QStringList warnings =
        DwgImporter().apply(result, &document, 10.0, &target.assetStore(), false, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(target.assetStore().allAssets().size(), 1);
    // The refused name occurs in two entities but is listed in a single warning.
    EXPECT_EQ(warnings.filter("Not read: ../outside.png").size(), 1) << warnings.join('\n').toStdString();
    // The 200 pictures and the two that were refused, which still come in as outlines.
    EXPECT_EQ(all<RectangleObject>(document).size(), 202u);
}

// Blocks that insert blocks multiply: seven levels of ten would be ten
// million objects on one sheet from a few hundred bytes. The expansion stops
// at its budget and says so.
TEST_F(DwgImporterTest, SheetBlockExpansionStopsAtItsBudget)
{
    QByteArray assets = "[";
    // Ten references on each level and ten lines on the last make 10 to the 7th lines for a single
    // insert on the sheet.
    const int levels = 7;
    for (int level = 0; level < levels; ++level) {
        assets += (level ? ",{" : "{") + QByteArray("\"name\":\"B") + QByteArray::number(level) + "\",\"entities\":[";
        for (int i = 0; i < 10; ++i) {
            if (i)
                assets += ',';
            // The deepest level holds the lines, and the others refer to the next one. No block
            // refers back to itself, so the stop for cycles plays no part and the budget alone
            // ends the expansion.
            assets += level + 1 < levels
                          ? R"({"type":"INSERT","blockName":"B)" + QByteArray::number(level + 1) + R"(","x":1,"y":1})"
                          : QByteArray(R"({"type":"LINE","startX":0,"startY":0,"endX":1,"endY":1})");
        }
        assets += "]}";
    }
    assets += "]";
    const QByteArray json = R"({"assets":)" + assets +
                            R"(,"layouts":[{"name":"Sheet","entities":[{"type":"INSERT","blockName":"B0"}]}]})";
    Document document;
    QString error;
    const QStringList warnings = DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Said once for the drawing, however many references were cut short.
    EXPECT_EQ(warnings.filter("expand to more than 20000 objects; the rest was left out").size(), 1)
        << warnings.join('\n').toStdString();
    const size_t lines = all<LineObject>(document).size();
    // What was expanded before the stop is kept, so the sheet is not left empty. The upper bound
    // takes in the budget of 20000 and the few objects of the blocks, types and sheet.
    EXPECT_GT(lines, 10000u);
    EXPECT_LT(document.objects().size(), 30000u);
}

TEST_F(DwgImporterTest, PdfUnderlaysAreStoredAndPlacedAtPageSize)
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath("plan sheet.pdf");
    {
        // The block ends the painter first and then the writer. The file is complete only after
        // that, so it must not be read inside the block.
        QPdfWriter writer(pdfPath);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(100, 100, "one");
        writer.newPage();
        painter.drawText(100, 100, "two");
    }
    ASSERT_TRUE(QFile::link(pdfPath, dir.filePath("current.pdf")));
    DocumentStore store;
    ASSERT_TRUE(store.create(dir.filePath("doc.VRO"))) << store.lastError().toStdString();
    // An underlay record and what it must give: the page, the file name that is kept, and the log
    // line if it was skipped.
    struct Row
    {
        const char *name;
        QJsonObject record;
        bool withStore;
        int page; // 0: nothing made
        const char *log = nullptr; // the warning log's line, as the drawing names the file
        const char *file = "plan sheet.pdf"; // the underlay's file name, as the drawing names it
    };
    // Fills in the type, and the usual file unless the record has a path of its own. An empty path
    // counts as given, so the row for it is not filled up.
    const auto underlay = [&](const char *extra) {
        QJsonObject object = record(extra);
        object.insert("type", "PDFUNDERLAY");
        if (!object.contains("path"))
            object.insert("path", "plan sheet.pdf");
        return object;
    };
    // Page numbers below 1 give the first page, but one past the end makes nothing, as there is no
    // page to show. Without a store or without a path the record is passed over in silence; a file
    // that was named and could not be used is logged.
    const Row rows[] = {
        {"first page", underlay(R"({})"), true, 1},
        {"page zero", underlay(R"({"page":0})"), true, 1},
        {"negative page", underlay(R"({"page":-3})"), true, 1},
        {"second page", underlay(R"({"page":2})"), true, 2},
        {"page beyond the end", underlay(R"({"page":3})"), true, 0,
         "[DwgImporter] PDFUNDERLAY could not read PDF, skipped: plan sheet.pdf"},
        {"no store", underlay(R"({})"), false, 0},
        {"no path", underlay(R"({"path":""})"), true, 0},
        {"missing file", underlay(R"({"path":"/nowhere/at/all.pdf"})"), true, 0,
         "[DwgImporter] PDFUNDERLAY could not read PDF, skipped: /nowhere/at/all.pdf"},
        {"not a pdf", underlay(R"({"path":"doc.VRO"})"), true, 0,
         "[DwgImporter] PDFUNDERLAY could not read PDF, skipped: doc.VRO"},
        {"another machine's path", underlay(R"({"path":"C:\\Plans\\plan sheet.pdf"})"), true, 1},
        // A link in the folder keeps the name the drawing gives, not its target's.
        {"through a link", underlay(R"({"path":"current.pdf"})"), true, 1, nullptr, "current.pdf"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        LogCapture log;
        auto *made = dynamic_cast<PdfObject *>(convertEntity(row.record, 10.0, nullptr, f.types, f.colors, f.widths,
                                                             f.opacities, &f.document, nullptr,
                                                             row.withStore ? &store.assetStore() : nullptr, dir.path()));
        // Checked in the good rows as well, where the log must have no such line.
        EXPECT_EQ(log.linesStartingWith("[DwgImporter] PDFUNDERLAY"),
                  row.log ? QStringList{QString::fromUtf8(row.log)} : QStringList{});
        if (row.page == 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(named<AttributeInt>(made, "PageNumber"), row.page);
        const QString asset = named<AttributeString>(made, "SourceAssetId");
        EXPECT_TRUE(store.assetStore().hasAsset(asset));
        EXPECT_EQ(named<AttributeString>(made, "SourceFile"), QString::fromUtf8(row.file));
        // The asset is named after the file as the drawing gives it, without its extension, so a
        // linked file is stored as "current" and not under the name of its target.
        EXPECT_EQ(store.assetStore().metadata(asset).name, QFileInfo(QString::fromUtf8(row.file)).completeBaseName());
        // The PDF's page is 595 by 842 points, and 595 x 254 / 72 is 2099.0, a little less than
        // the 2100 of a true A4 sheet. The size is thus read from the file.
        EXPECT_NEAR(named<AttributeFloat>(made, "Width"), 2099.0, 1.0);
        EXPECT_NEAR(named<AttributeFloat>(made, "Height"), 2970.4, 1.0);
    }

    // A PDF that was read a moment ago but cannot be opened now (gone or
    // locked in between) is logged and makes nothing.
    {
        LogCapture log;
        const DrawingFiles files(dir.path());
        // Calls the function directly with a path that does not exist, as convertEntity would sort
        // out such a name earlier and not reach this step.
        EXPECT_TRUE(files.pdfAsset("gone.pdf", dir.filePath("gone.pdf"), &store.assetStore()).isEmpty());
        EXPECT_EQ(log.linesStartingWith("[DwgImporter] PDFUNDERLAY"),
                  QStringList{"[DwgImporter] PDFUNDERLAY could not open PDF, skipped: gone.pdf"});
        // The name goes into the same list as other files that were not read, so the import's
        // warnings can mention it.
        EXPECT_EQ(files.notRead(), QStringList{"gone.pdf"});
    }

    Fixture f;
    auto *turned = dynamic_cast<PdfObject *>(convertEntity(underlay(R"({"angle":1.5707963267948966})"), 10.0, nullptr,
                                                           f.types, f.colors, f.widths, f.opacities, &f.document,
                                                           nullptr, &store.assetStore(), dir.path()));
    ASSERT_NE(turned, nullptr);
    const double w = named<AttributeFloat>(turned, "Width");
    const double h = named<AttributeFloat>(turned, "Height");
    EXPECT_NEAR(turned->rotation().z, -1.5707963267948966, 1e-9);
    // The record gives the corner of the page and the object is placed by its middle. Upright, the
    // middle is at (w/2, h/2) in the drawing; a quarter turn makes that (-h/2, w/2), and the
    // flipped y gives (-h/2, -w/2).
    EXPECT_NEAR(turned->location().x, -h / 2, 1e-6);
    EXPECT_NEAR(turned->location().y, -w / 2, 1e-6);
}

// A drawing in inches whose letter layout (turned a quarter, as plotted) has
// one viewport onto the model: the model points the file puts at a paper
// point of that viewport land at that point of the sheet.
TEST_F(DwgImporterTest, ALayoutViewportFramesTheModelWhereTheFilePutsIt)
{
    // Taken through the whole import with insunits and real margins, since an error in any one of
    // scale, limits, turn or view centre would shift the model against the frame.
    const QByteArray json = R"({"insunits":1,
        "entities":[{"type":"LINE","layer":"0","startX":3.592533999,"startY":1.477241896,
                     "endX":6.863547034,"endY":1.477241896},
                    {"type":"LINE","layer":"0","startX":1.494404150,"startY":1.49,
                     "endX":1.494404150,"endY":5.121502685}],
        "layouts":[{"name":"Layout1","tabOrder":1,"paperW":215.8999939,"paperH":279.3999939,
                    "marginL":6.35,"marginB":6.35,"marginR":6.35,"marginT":6.35,"paperUnit":0,"rotation":1,
                    "scaleNum":1,"scaleDen":1,"limMinX":-0.2500002403,"limMinY":-0.2499999962,
                    "limMaxX":10.74999952,"limMaxY":8.249999763,
                    "entities":[{"type":"VIEWPORT","layer":"0","cx":5.249999762,"cy":3.999999762,
                                 "width":8.399999619,"height":6.399999619,"viewCtrX":6,"viewCtrY":4.5,
                                 "viewSize":9.228705436,"targetX":0,"targetY":0,"targetZ":0,
                                 "dirX":0,"dirY":0,"dirZ":1,"twist":0,"status":819808,"frozenLayers":[]}]}]})";
    Document document;
    QString error;
    DwgImporter().apply(resultOf(json), &document, 254.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const std::vector<Viewport *> viewports = all<Viewport>(document);
    ASSERT_EQ(viewports.size(), 1u);
    const Viewport *viewport = viewports[0];
    const std::vector<Sheet> sheets = sheetsOf(document);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0].sheet->containsMember(const_cast<Viewport *>(viewport)));

    // The file's mapping: paper = viewport centre + (model - view centre) x
    // paper height / view height; the sheet starts at the limits' top left,
    // 254 scene units to the inch, y down.
    const double k = 6.399999619 / 9.228705436;
    // Gives a model point's place on the sheet from the file's numbers alone, without the
    // importer's code. The view centre (6, 4.5) lands on the viewport's centre, and x is then
    // (5.25 + 0.25) x 254, about 1397, and y is (8.25 - 4) x 254, about 1079.5.
    const auto onSheet = [k](double mx, double my) {
        const double px = 5.249999762 + (mx - 6.0) * k;
        const double py = 3.999999762 + (my - 4.5) * k;
        return QPointF((px + 0.2500002403) * 254.0, (8.249999763 - py) * 254.0);
    };
    const std::vector<LineObject *> lines = all<LineObject>(document);
    ASSERT_EQ(lines.size(), 2u);
    // The part of the model that the viewport shows, in scene coordinates.
    const QRectF framed = viewport->sourceWorldRect();
    const struct
    {
        // Three ends of the model's lines and the view centre. Points away from the centre are
        // needed, as a wrong scale would still put the centre in the right place.
        double mx, my;
    } modelPoints[] = {{3.592533999, 1.477241896}, {6.863547034, 1.477241896}, {1.494404150, 5.121502685},
                       {6.0, 4.5}};
    for (const auto &m : modelPoints) {
        SCOPED_TRACE(m.mx);
        // The same conversion that the import uses for the model: 254 units to the inch, with y
        // negated.
        const QPointF model(m.mx * 254.0, -m.my * 254.0);
        // A point may be mapped correctly and still lie outside what is drawn, so the frame is
        // checked apart from the mapping.
        EXPECT_TRUE(framed.contains(model)) << "outside the frame";
        const QPointF sheet = viewport->sourceToPaperWorld(model);
        const QPointF expected = onSheet(m.mx, m.my);
        EXPECT_NEAR(sheet.x(), expected.x(), 1e-3);
        EXPECT_NEAR(sheet.y(), expected.y(), 1e-3);
    }
    // The model's own lines are at those model points.
    const QRectF first = lines[0]->worldBounds();
    // Ties the points above to real geometry: the line was built where the mapping takes its model
    // points to be.
    EXPECT_NEAR(first.left(), 3.592533999 * 254.0, 1e-6);
    EXPECT_NEAR(first.right(), 6.863547034 * 254.0, 1e-6);
    EXPECT_NEAR(first.top(), -1.477241896 * 254.0, 1e-6);
}

// The 0.00 mm weight, on the entity or its layer, is the drawing's thinnest
// line: it is drawn, not switched off.
TEST_F(DwgImporterTest, ZeroLineweightDrawsAsAHairline)
{
    Document document;
    // The zero comes once from the layer and once from the entity, which then overrides a layer of
    // 50. The third line shows that the layer's 50 still applies where the entity leaves it to the
    // layer.
    const QByteArray json = R"({
      "layers":[{"name":"Thin","lw":0},{"name":"Wide","lw":50}],
      "entities":[{"type":"LINE","layer":"Thin","endX":1,"lw":"L"},
                  {"type":"LINE","layer":"Wide","endX":2,"lw":0},
                  {"type":"LINE","layer":"Wide","endX":3,"lw":"L"}]})";
    QString error;
    DwgImporter().apply(resultOf(json), &document, 10.0, nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The lines have lengths of 10, 20 and 30 in the plan, so the length tells which record a
    // width belongs to, whatever their order in the document. Rounding makes the lengths exact
    // keys.
    std::map<double, double> widthByLength;
    for (LineObject *line : all<LineObject>(document))
        widthByLength[std::round(glm::length(line->endPoint() - line->startPoint()))] =
            line->appearance().strokeWidth.value();
    EXPECT_EQ(widthByLength, (std::map<double, double>{{10, kHairlineStrokeWidth}, {20, kHairlineStrokeWidth},
                                                        {30, 5.0}}));
}
