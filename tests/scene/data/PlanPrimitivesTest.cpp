/*
 * Pins down how the line, rectangle, circle, ellipse and arc objects answer geometry queries, grip
 * edits, normalisation and extrusion outlines. Grips and outlines use the object's local
 * coordinates, keyVertices and worldBounds use world coordinates, and localToWorld links the two.
 * Where an edit or a normalisation may move the object's origin, the tests record world positions
 * first, because the local frame moves with it. Edits that must fail go to expectRefused as
 * lambdas, and inTransaction groups the changes that doc->undo() takes back.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/PlanFrame.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using PlanPrimitivesTest = SceneFixture;

// A placement that moves, turns and scales, so that local/world mix-ups show.
void place(SceneObject &object)
{
    // Later expectations repeat these numbers: the undo checks expect the location (1000, 2000,
    // 0), and the centre grip test turns by 0.3 and multiplies by 2. With x and y scaled alike, an
    // arc stays circular in world space.
    object.setLocation({1000.0, 2000.0, 0.0});
    object.setRotation({0.0, 0.0, 0.3});
    object.setScale({2.0, 2.0, 1.0});
}

} // namespace

// Objects are made by type name through the factory and read through the attribute list and the
// variant map, so names and defaults are checked without the typed getters.
TEST_F(PlanPrimitivesTest, NewObjectsCarryTheirDefaults)
{
    struct Case
    {
        const char *type;
        const char *label;
        bool closed;
        QVariantMap own; // own attributes, in registration order
    };
    const QVariantList zero{0.0, 0.0, 0.0};
    const Case cases[] = {
        {"LineObject", "Line", false, {{"StartPoint", zero}, {"EndPoint", zero}}},
        {"RectangleObject", "Rectangle", true, {{"Corner1", zero}, {"Corner2", zero}}},
        {"CircleObject", "Circle", true, {{"Center", zero}, {"Radius", 0.0}}},
        {"EllipseObject", "Ellipse", true, {{"Semi-Major", 0.0}, {"Semi-Minor", 0.0}}},
        {"ArcObject",
         "Arc",
         true,
         {{"Center", zero}, {"Radius", 0.0}, {"StartAngle", 0.0}, {"EndAngle", 0.0}, {"MidParam", 0.5},
          {"FillMode", 1}}},
    };
    // QVariantMap iterates by key and cannot show the order of registration, so the arc's names
    // are listed apart for that check.
    const QStringList arcOrder{"Center", "Radius", "StartAngle", "EndAngle", "MidParam", "FillMode"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(QString::fromLatin1(c.type)));
        ASSERT_NE(object, nullptr);
        auto *shape = qobject_cast<SceneObject2D *>(object.get());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->typeName(), QString::fromLatin1(c.type));
        EXPECT_EQ(shape->label(), QString::fromLatin1(c.label));
        EXPECT_EQ(shape->appearance().isClosed.value(), c.closed);
        // Own attributes come last, after those of the 2D base.
        const auto &attributes = shape->attributes();
        // Stops the test before the unsigned subtraction below could wrap to a huge index.
        ASSERT_GE(attributes.size(), size_t(c.own.size()));
        const size_t first = attributes.size() - size_t(c.own.size());
        EXPECT_EQ(attributes[first - 1]->name(), QStringLiteral("ExtrudeHeight"));
        const QVariantMap values = shape->attributesToVariantMap();
        for (auto it = c.own.begin(); it != c.own.end(); ++it)
            EXPECT_EQ(values.value(it.key()), it.value()) << it.key().toStdString();
        if (QString::fromLatin1(c.type) == QStringLiteral("ArcObject")) {
            for (int i = 0; i < arcOrder.size(); ++i)
                EXPECT_EQ(attributes[first + size_t(i)]->name(), arcOrder[i]);
        }
        // Nothing derived is kept: a new shape gives no footprint but the rectangle's.
        EXPECT_EQ(shape->extrusionFootprintLocal(48).isEmpty(), QString::fromLatin1(c.type) != "RectangleObject");
    }
}

TEST_F(PlanPrimitivesTest, OnlyTheArcOffersAPanelRow)
{
    EXPECT_TRUE(LineObject().editableAttributes().isEmpty());
    EXPECT_TRUE(RectangleObject().editableAttributes().isEmpty());
    EXPECT_TRUE(CircleObject().editableAttributes().isEmpty());
    EXPECT_TRUE(EllipseObject().editableAttributes().isEmpty());

    ArcObject arc;
    const QList<EditableAttribute> rows = arc.editableAttributes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].label, QStringLiteral("Closed"));
    // Compares addresses, not values: the row points at the arc's own attribute, so it is usable
    // only while the arc lives.
    EXPECT_EQ(rows[0].attribute, &arc.appearance().isClosed);
    EXPECT_EQ(rows[0].hint, int(EditorHint::Auto));
    // A single check for four optional members: if one of them is set, the whole expression is
    // true.
    EXPECT_FALSE(rows[0].doubleSetter || rows[0].valueAcceptable || rows[0].valueWarning || rows[0].action);
    EXPECT_FALSE(rows[0].hasRange);
    EXPECT_TRUE(rows[0].choices.isEmpty());
}

// Grip arguments are local: the object is placed far from the origin, yet startPoint() equals the
// point passed in. The ends have different z, 5 and 7, so an edit that dropped or swapped them
// would show.
TEST_F(PlanPrimitivesTest, LineGeometryAndGrips)
{
    auto *line = add<LineObject>();
    place(*line);
    line->setStartPoint({-10.0, 0.0, 5.0});
    line->setEndPoint({30.0, 40.0, 7.0});

    const QList<QPointF> keys = line->keyVertices();
    ASSERT_EQ(keys.size(), 2);
    expectPointNear(keys[0], line->localToWorld(QPointF(-10, 0)));
    expectPointNear(keys[1], line->localToWorld(QPointF(30, 40)));
    const QRectF bounds = line->worldBounds();
    expectRectNear(bounds, QRectF(keys[0], keys[1]).normalized());

    const auto handles = line->editHandles();
    ASSERT_EQ(handles.size(), 2);
    EXPECT_EQ(handles[1].index, 1);
    EXPECT_EQ(handles[1].position, QPointF(30, 40));
    EXPECT_FALSE(handles[0].removable);
    EXPECT_EQ(line->editEdgesLocal(), (QList<QLineF>{QLineF(-10, 0, 30, 40)}));

    EXPECT_TRUE(line->moveEditVertex(0, QPointF(1, 2)));
    EXPECT_EQ(line->startPoint(), glm::dvec3(1, 2, 5)); // z kept
    EXPECT_TRUE(line->moveEditVertex(1, QPointF(3, 4)));
    EXPECT_EQ(line->endPoint(), glm::dvec3(3, 4, 7));
    EXPECT_TRUE(line->moveEditEdge(0, QPointF(5, 6), QPointF(7, 8)));
    EXPECT_EQ(line->startPoint(), glm::dvec3(5, 6, 5));
    EXPECT_EQ(line->endPoint(), glm::dvec3(7, 8, 7));

    expectRefused(*line, [&] { return line->moveEditVertex(2, QPointF(1, 1)); }, "vertex 2");
    expectRefused(*line, [&] { return line->moveEditVertex(-1, QPointF(1, 1)); }, "vertex -1");
    expectRefused(*line, [&] { return line->moveEditVertex(0, QPointF(kNaN, 1)); }, "NaN vertex");
    expectRefused(*line, [&] { return line->moveEditEdge(1, QPointF(), QPointF(1, 1)); }, "edge 1");
    expectRefused(*line, [&] { return line->moveEditEdge(0, QPointF(kInf, 0), QPointF(1, 1)); }, "inf edge");
    // moveEditVertex accepts this index and such a point, so what is refused here is adding or
    // removing an end at all.
    expectRefused(*line, [&] { return line->insertEditVertex(0, QPointF(1, 1)); }, "insert");
    expectRefused(*line, [&] { return line->removeEditVertex(0); }, "remove");
    EXPECT_TRUE(line->extrusionFootprintLocal(64).isEmpty());
}

// Ends (0, 0) and (10, 20) have the midpoint (5, 10). It is taken off both, giving (-5, -10) and
// (5, 10), and the origin moves to where the midpoint lay in the world, so the line stays put. The
// z values 1 and 2 are untouched.
TEST_F(PlanPrimitivesTest, LineNormalisationMovesTheOriginToTheMidpoint)
{
    auto *line = add<LineObject>();
    place(*line);
    line->setStartPoint({0.0, 0.0, 1.0});
    line->setEndPoint({10.0, 20.0, 2.0});
    const QList<QPointF> before = line->keyVertices();
    line->normalizeAfterEdit();
    EXPECT_EQ(line->startPoint(), glm::dvec3(-5, -10, 1));
    EXPECT_EQ(line->endPoint(), glm::dvec3(5, 10, 2));
    const QList<QPointF> after = line->keyVertices();
    expectPointNear(after[0], before[0], 1e-9);
    expectPointNear(after[1], before[1], 1e-9);
    expectPointNear(line->localToWorld(QPointF(0, 0)), (before[0] + before[1]) / 2.0, 1e-9);

    // A midpoint within 1e-12 of the origin leaves the line alone.
    line->setStartPoint({-5.0 + 1e-13, -10.0, 1.0});
    // The lambda supplies the false itself, since expectRefused is given an edit that reports its
    // outcome and normalizeAfterEdit is called here only for its effect.
    expectRefused(*line, [&] { line->normalizeAfterEdit(); return false; }, "centred line");
    // So does a line whose ends are not finite: the placement must not take the bad value.
    line->setStartPoint({kNaN, 0.0, 0.0});
    const glm::dvec3 location = line->location();
    line->normalizeAfterEdit();
    // NaN does not equal even itself, so this also fails if the location has taken the bad value.
    EXPECT_EQ(line->location(), location);
    EXPECT_EQ(line->endPoint(), glm::dvec3(5, 10, 2));
}

// Handles run Corner1, (Corner2.x, Corner1.y), Corner2, (Corner1.x, Corner2.y). A drag sets one x
// and one y, which may belong to different corners: handle 1 moved to (25, -7) sets Corner2.x to
// 25 and Corner1.y to -7. Each corner keeps its own z.
TEST_F(PlanPrimitivesTest, RectangleGripsFollowTheCornerOrder)
{
    struct Case
    {
        int handle;
        QPointF to;
        glm::dvec3 corner1, corner2;
    } cases[] = {
        {0, {-20, -30}, {-20, -30, 1}, {10, 5, 2}},
        {1, {25, -7}, {-10, -7, 1}, {25, 5, 2}},
        {2, {40, 50}, {-10, -5, 1}, {40, 50, 2}},
        {3, {-3, 9}, {-3, -5, 1}, {10, 9, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        RectangleObject rectangle;
        rectangle.setCorner1({-10, -5, 1});
        rectangle.setCorner2({10, 5, 2});
        EXPECT_TRUE(rectangle.moveEditVertex(c.handle, c.to));
        EXPECT_EQ(rectangle.corner1(), c.corner1);
        EXPECT_EQ(rectangle.corner2(), c.corner2);
        EXPECT_EQ(rectangle.editHandles()[c.handle].position, c.to);
    }

    // Edge n runs from handle n to the next one and moves only across itself: edges 0 and 2 take
    // the new y, edges 1 and 3 the new x. The 99 is the coordinate along the edge and must have no
    // effect.
    struct EdgeCase
    {
        int edge;
        QPointF p1;
        glm::dvec3 corner1, corner2;
    } edges[] = {
        {0, {99, -8}, {-10, -8, 0}, {10, 5, 0}},
        {1, {12, 99}, {-10, -5, 0}, {12, 5, 0}},
        {2, {99, 6}, {-10, -5, 0}, {10, 6, 0}},
        {3, {-11, 99}, {-11, -5, 0}, {10, 5, 0}},
    };
    for (const EdgeCase &c : edges) {
        SCOPED_TRACE(c.edge);
        RectangleObject rectangle;
        rectangle.setCorner1({-10, -5, 0});
        rectangle.setCorner2({10, 5, 0});
        EXPECT_TRUE(rectangle.moveEditEdge(c.edge, c.p1, QPointF(1e6, 1e6))); // only p1 counts
        EXPECT_EQ(rectangle.corner1(), c.corner1);
        EXPECT_EQ(rectangle.corner2(), c.corner2);
    }

    RectangleObject rectangle;
    rectangle.setCorner1({-10, -5, 0});
    rectangle.setCorner2({10, 5, 0});
    EXPECT_EQ(rectangle.editEdgesLocal(), (QList<QLineF>{QLineF(-10, -5, 10, -5), QLineF(10, -5, 10, 5),
                                                         QLineF(10, 5, -10, 5), QLineF(-10, 5, -10, -5)}));
    // Asking for zero segments still gives the four corners, as straight sides need no
    // subdivision. The first corner is not repeated at the end.
    EXPECT_EQ(rectangle.extrusionFootprintLocal(0),
              (QList<QPointF>{QPointF(-10, -5), QPointF(10, -5), QPointF(10, 5), QPointF(-10, 5)}));
    for (int bad : {-1, 4})
        expectRefused(rectangle, [&] { return rectangle.moveEditVertex(bad, QPointF()); }, "bad handle");
    expectRefused(rectangle, [&] { return rectangle.moveEditEdge(4, QPointF(), QPointF()); }, "bad edge");
    expectRefused(rectangle, [&] { return rectangle.moveEditVertex(2, QPointF(kNaN, 0)); }, "NaN corner");
    expectRefused(rectangle, [&] { return rectangle.moveEditEdge(1, QPointF(kInf, 0), QPointF()); }, "inf edge");
    expectRefused(rectangle, [&] { return rectangle.removeEditVertex(0); }, "remove");
}

// Handle 0 dragged to (30, 20) passes Corner2 at (10, 5). The centre is then (20, 12.5) and the
// half sizes are 10 and 7.5, so normalising gives (-10, -7.5) and (10, 7.5) about a moved origin.
// Corner1 keeps z 3 and Corner2 keeps z 4, although their x and y change sides.
TEST_F(PlanPrimitivesTest, RectangleDraggedInsideOutIsNormalisedInPlace)
{
    auto *rectangle = add<RectangleObject>();
    place(*rectangle);
    rectangle->setCorner1({-10, -5, 3});
    rectangle->setCorner2({10, 5, 4});
    // Rotated: the world box is that of the turned corners, not the local box.
    PlanBox box;
    for (const QPointF &k : rectangle->keyVertices())
        box.add(k);
    expectRectNear(rectangle->worldBounds(), box.rect());

    inTransaction([&] {
        EXPECT_TRUE(rectangle->moveEditVertex(0, QPointF(30, 20))); // past Corner2
    });
    const QRectF planBefore = rectangle->worldBounds();
    const QPointF centreBefore = rectangle->localToWorld(QPointF(20, 12.5));
    // This is a transaction of its own, so the single undo below takes back the normalisation but
    // not the drag: Corner1 returns to (30, 20), not to (-10, -5).
    inTransaction([&] { rectangle->normalizeAfterEdit(); });
    EXPECT_EQ(rectangle->corner1(), glm::dvec3(-10, -7.5, 3));
    EXPECT_EQ(rectangle->corner2(), glm::dvec3(10, 7.5, 4));
    expectRectNear(rectangle->worldBounds(), planBefore, 1e-9);
    expectPointNear(rectangle->localToWorld(QPointF(0, 0)), centreBefore, 1e-9);

    // Undo takes the origin back as well.
    doc->undo();
    EXPECT_EQ(rectangle->corner1(), glm::dvec3(30, 20, 3));
    EXPECT_EQ(rectangle->location(), glm::dvec3(1000, 2000, 0));
}

TEST_F(PlanPrimitivesTest, CircleGeometryGripsAndFootprint)
{
    auto *circle = add<CircleObject>();
    circle->setLocation({100, 200, 0});
    // The mirrored y scale must still give a positive height: the half extents are 10 * 2 = 20 and
    // 10 * 3 = 30 about (100, 200).
    circle->setScale({2, -3, 1});
    circle->setRadius(10);
    expectRectNear(circle->worldBounds(), QRectF(80, 170, 40, 60));
    // Turned with an uneven scale the circle is drawn as a turned ellipse: the
    // box is that ellipse's, and holds every point of its outline.
    circle->setRotation({0, 0, 0.7});
    // Along the outline, world x is a cosine and a sine term of the same angle, and the peak of
    // such a sum is the hypot of the two amplitudes. That gives about 24.6 across and 26.3 up; the
    // sign of the -3 drops out in the squares.
    const double hw = 10 * std::hypot(2 * std::cos(0.7), 3 * std::sin(0.7));
    const double hh = 10 * std::hypot(2 * std::sin(0.7), 3 * std::cos(0.7));
    expectRectNear(circle->worldBounds(), QRectF(100 - hw, 200 - hh, 2 * hw, 2 * hh));
    // Outline points may touch the box, so it is widened by a hair to let rounding in the last
    // digits pass.
    const QRectF grown = circle->worldBounds().adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
    for (const QPointF &p : circle->extrusionFootprintLocal(720))
        EXPECT_TRUE(grown.contains(circle->localToWorld(p)));
    ASSERT_EQ(circle->keyVertices().size(), 1);
    expectPointNear(circle->keyVertices()[0], QPointF(100, 200));

    const auto handles = circle->editHandles();
    ASSERT_EQ(handles.size(), 4);
    const QPointF positions[] = {{10, 0}, {0, -10}, {-10, 0}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handles[i].index, i);
        EXPECT_EQ(handles[i].position, positions[i]);
        EXPECT_FALSE(handles[i].removable);
    }
    EXPECT_TRUE(circle->editEdgesLocal().isEmpty());

    // The radius becomes the distance from the centre to the dragged point, whichever handle is
    // used: hypot(3, 4) = 5. The outline checks below need this 5 to survive the refused edits in
    // between.
    EXPECT_TRUE(circle->moveEditVertex(3, QPointF(3, 4)));
    EXPECT_DOUBLE_EQ(circle->radius(), 5.0);
    // The distance 5e-7 is positive and finite, so a plain test against zero would not be enough
    // to refuse it.
    expectRefused(*circle, [&] { return circle->moveEditVertex(0, QPointF(5e-7, 0)); }, "too small");
    expectRefused(*circle, [&] { return circle->moveEditVertex(4, QPointF(50, 0)); }, "handle 4");
    expectRefused(*circle, [&] { return circle->moveEditVertex(1, QPointF(kNaN, 0)); }, "NaN");
    expectRefused(*circle, [&] { return circle->moveEditVertex(1, QPointF(kInf, 0)); }, "inf");

    // Requests below 8 segments are raised to 8, while 48 and 72 are taken as asked.
    struct Case
    {
        int segments;
        qsizetype points;
    } cases[] = {{0, 8}, {5, 8}, {48, 48}, {72, 72}};
    for (const Case &c : cases) {
        const QList<QPointF> outline = circle->extrusionFootprintLocal(c.segments);
        ASSERT_EQ(outline.size(), c.points) << c.segments;
        expectPointNear(outline[0], QPointF(5, 0));
        // Runs with +sin, so the second point lies at positive y; no closing repeat.
        EXPECT_GT(outline[1].y(), 0.0);
        EXPECT_NE(outline.last(), outline.first());
        for (const QPointF &p : outline)
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 5.0, 1e-12);
    }
    // The radius is set directly here, not through a grip, so the outline itself has to turn down
    // zero, negative and non-finite values.
    for (double r : {0.0, -1.0, kNaN, kInf}) {
        circle->setRadius(r);
        EXPECT_TRUE(circle->extrusionFootprintLocal(48).isEmpty()) << r;
    }
}

TEST_F(PlanPrimitivesTest, EllipseGeometryGripsAndFootprint)
{
    auto *ellipse = add<EllipseObject>();
    ellipse->setLocation({100, 200, 0});
    ellipse->setSemiMajor(30);
    ellipse->setSemiMinor(10);
    expectRectNear(ellipse->worldBounds(), QRectF(70, 190, 60, 20));
    // A quarter turn swaps the extents; 45 degrees gives the exact ellipse box.
    ellipse->setRotation({0, 0, kPi / 2});
    expectRectNear(ellipse->worldBounds(), QRectF(90, 170, 20, 60));
    ellipse->setRotation({0, 0, kPi / 4});
    // At 45 degrees both axes contribute equally to x and y, so the half extent is sqrt((30² +
    // 10²) / 2), about 22.36, in both directions.
    const double half = std::sqrt((900.0 + 100.0) / 2.0);
    expectRectNear(ellipse->worldBounds(), QRectF(100 - half, 200 - half, 2 * half, 2 * half));
    expectPointNear(ellipse->keyVertices().value(0), QPointF(100, 200));

    // The order differs from the circle's: both ends of the major axis come first, then both ends
    // of the minor axis.
    const auto handles = ellipse->editHandles();
    ASSERT_EQ(handles.size(), 4);
    EXPECT_EQ(handles[0].position, QPointF(30, 0));
    EXPECT_EQ(handles[1].position, QPointF(-30, 0));
    EXPECT_EQ(handles[2].position, QPointF(0, 10));
    EXPECT_EQ(handles[3].position, QPointF(0, -10));

    // Only the coordinate along the grip's own axis counts, and its sign is dropped: (-40, 99)
    // gives a semi-major of 40.
    EXPECT_TRUE(ellipse->moveEditVertex(1, QPointF(-40, 99)));
    EXPECT_EQ(ellipse->semiMajor(), 40.0);
    EXPECT_TRUE(ellipse->moveEditVertex(3, QPointF(99, -12)));
    EXPECT_EQ(ellipse->semiMinor(), 12.0);
    // The large second coordinate is a decoy: a check on the distance from the centre would let
    // this flat ellipse through.
    expectRefused(*ellipse, [&] { return ellipse->moveEditVertex(0, QPointF(1e-7, 50)); }, "flat major");
    expectRefused(*ellipse, [&] { return ellipse->moveEditVertex(2, QPointF(50, 0)); }, "flat minor");
    expectRefused(*ellipse, [&] { return ellipse->moveEditVertex(4, QPointF(50, 50)); }, "handle 4");
    expectRefused(*ellipse, [&] { return ellipse->moveEditVertex(0, QPointF(kNaN, 1)); }, "NaN");

    // Four segments are raised to eight, so index 2 is a quarter of the way round and lands on the
    // end of the minor axis.
    const QList<QPointF> outline = ellipse->extrusionFootprintLocal(4);
    ASSERT_EQ(outline.size(), 8);
    expectPointNear(outline[0], QPointF(40, 0));
    expectPointNear(outline[2], QPointF(0, 12));
    // One zero semi-axis is enough to empty the outline; the other is still 40.
    ellipse->setSemiMinor(0);
    EXPECT_TRUE(ellipse->extrusionFootprintLocal(48).isEmpty());
}

TEST_F(PlanPrimitivesTest, ArcPointsAndFootprint)
{
    auto *arc = add<ArcObject>();
    arc->setLocation({100, 200, 0});
    arc->setScale({2, 3, 1});
    arc->setRadius(10);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    // Bounds of the full circle whatever the sweep.
    expectRectNear(arc->worldBounds(), QRectF(80, 170, 40, 60));
    const QList<QPointF> keys = arc->keyVertices();
    ASSERT_EQ(keys.size(), 3);
    expectPointNear(keys[0], QPointF(100, 200));
    expectPointNear(keys[1], QPointF(120, 200));
    expectPointNear(keys[2], QPointF(100, 170)); // angle π/2 lies at −y

    // The order here is start, end, middle, centre, whereas keyVertices puts the centre first.
    const auto handles = arc->editHandles();
    ASSERT_EQ(handles.size(), 4);
    expectPointNear(handles[0].position, QPointF(10, 0));
    expectPointNear(handles[1].position, QPointF(0, -10));
    expectPointNear(handles[2].position, QPointF(10 * std::cos(kPi / 4), -10 * std::sin(kPi / 4)));
    EXPECT_EQ(handles[3].position, QPointF(0, 0));
    // MidParam is a fraction of the sweep: 0.5 is halfway, and 7 is limited to 1, which is the end
    // point.
    arc->setMidParam(7.0); // clamped to the end
    expectPointNear(arc->editHandles()[2].position, QPointF(0, -10));
    arc->setMidParam(0.5);

    // The start angle stays 0, so the end angle equals the sweep. At 64 segments per circle a
    // quarter sweep takes 64 / 4 = 16 pieces, hence 17 points, and a sector adds the centre as an
    // 18th. A request of 0 acts as 8 per circle: 2 pieces for the quarter and 8 for the full
    // circle, whose ninth point falls on the first.
    struct Case
    {
        double sweep;
        int segments;
        bool closed;
        int fillMode;
        qsizetype points;
        bool centre;
    } cases[] = {
        {kPi / 2, 0, false, 1, 3, false},                 // at least 2 pieces
        {kPi / 2, 64, false, 1, 17, false},               // 64 per circle
        {-kPi / 2, 64, true, 1, 17, false},               // closed by its chord
        {kPi / 2, 64, true, 0, 18, true},                 // a sector
        {2 * kPi, 0, true, 0, 9, false},                  // full circle: no centre
        {2 * kPi - 2e-6, 0, true, 0, 10, true},           // just short of it: a sector
        {1e-3, 0, false, 1, 3, false},                    // tiny sweep, still 2 pieces
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sweep);
        arc->setEndAngle(c.sweep);
        arc->appearance().isClosed.setValue(c.closed);
        arc->setFillMode(c.fillMode);
        const QList<QPointF> outline = arc->extrusionFootprintLocal(c.segments);
        ASSERT_EQ(outline.size(), c.points);
        expectPointNear(outline.first(), QPointF(10, 0));
        // In a sector the centre is the last point, so the arc's end is the one before it.
        const QPointF end = c.centre ? outline[outline.size() - 2] : outline.last();
        expectPointNear(end, QPointF(10 * std::cos(c.sweep), -10 * std::sin(c.sweep)));
        if (c.centre) {
            EXPECT_EQ(outline.last(), QPointF(0, 0));
        }
    }

    // These pairs are radius and end angle: no radius, a sweep too small to draw, a NaN radius and
    // an infinite sweep.
    for (auto [radius, end] : {std::pair{0.0, 1.0}, {10.0, 5e-10}, {kNaN, 1.0}, {10.0, kInf}}) {
        arc->setRadius(radius);
        arc->setEndAngle(end);
        EXPECT_TRUE(arc->extrusionFootprintLocal(48).isEmpty()) << radius << " " << end;
    }
    // A stored sweep far beyond a turn must not make the outline explode.
    arc->setRadius(10);
    // The limit is 65536 pieces plus the end point. The last table row left the arc open, so no
    // centre point is added.
    arc->setEndAngle(1e300);
    EXPECT_LE(arc->extrusionFootprintLocal(64).size(), 65537);
}

// The circle through (100, 0), (30, -30) and (0, -100) has its centre at (102.5, -102.5) and a
// radius of about 102.5. The arc now bulges towards the old centre, so it runs from the same start
// to the same end the other way round and its sweep is negative.
TEST_F(PlanPrimitivesTest, ArcMiddleGripAcrossTheChordReversesTheSweep)
{
    auto *arc = add<ArcObject>();
    place(*arc);
    arc->setRadius(100);
    arc->setEndAngle(kPi / 2);
    // Taken before the edit, because the origin follows the arc's centre and the same local point
    // then means another place in the world.
    const QPointF startWorld = arc->localToWorld(arc->startPointLocal());
    const QPointF endWorld = arc->localToWorld(arc->endPointLocal());

    // (30, −30) lies on the centre's side of the chord from (100, 0) to (0, −100).
    const QPointF target = arc->localToWorld(QPointF(30, -30));
    inTransaction([&] { EXPECT_TRUE(arc->moveEditVertex(2, QPointF(30, -30))); });
    EXPECT_LT(arc->endAngle(), arc->startAngle());
    // Only the start angle is brought into [0, 2π). The end angle may lie outside, since its
    // difference from the start carries both the size and the direction of the sweep.
    EXPECT_GE(arc->startAngle(), 0.0);
    EXPECT_LT(arc->startAngle(), 2 * kPi);
    EXPECT_LE(std::fabs(arc->endAngle() - arc->startAngle()), 2 * kPi);
    expectPointNear(arc->localToWorld(arc->startPointLocal()), startWorld, 1e-7);
    expectPointNear(arc->localToWorld(arc->endPointLocal()), endWorld, 1e-7);
    expectPointNear(arc->localToWorld(arc->midPointLocal()), target, 1e-7);

    // One undo has to restore radius, location and angle together, as the edit changes them in one
    // transaction.
    doc->undo();
    EXPECT_DOUBLE_EQ(arc->radius(), 100.0);
    EXPECT_EQ(arc->location(), glm::dvec3(1000, 2000, 0));
    EXPECT_DOUBLE_EQ(arc->endAngle(), kPi / 2);
}

// A centre that keeps both ends must be equally far from them, so the dragged point is projected
// onto the chord's bisector, the points (t, -t). For (10, 20) that gives t = (10 - 20) / 2 = -5,
// the centre (-5, 5).
TEST_F(PlanPrimitivesTest, ArcCentreGripSlidesAlongTheBisector)
{
    // Each pass needs a new arc, because the edit changes radius, angles and location, which the
    // expected numbers start from.
    auto makeArc = [this] {
        auto *arc = add<ArcObject>();
        place(*arc);
        arc->setRadius(100);
        arc->setEndAngle(kPi / 2);
        return arc;
    };
    // Chord (100, 0) → (0, −100); its bisector runs through (50, −50) along (1, −1).
    const QPointF chordDirection = QPointF(-1, -1) / std::sqrt(2.0);
    for (double along : {0.0, 25.0, -60.0}) {
        SCOPED_TRACE(along);
        ArcObject *arc = makeArc();
        const QPointF startWorld = arc->localToWorld(arc->startPointLocal());
        const QPointF endWorld = arc->localToWorld(arc->endPointLocal());
        const QPointF oldOrigin = arc->localToWorld(QPointF(0, 0));
        EXPECT_TRUE(arc->moveEditVertex(3, QPointF(10, 20) + along * chordDirection));
        // The new centre is (−5, 5) in the old frame whatever the offset along the chord.
        expectPointNear(arc->localToWorld(QPointF(0, 0)), oldOrigin + 2.0 * QPointF(
                            -5 * std::cos(0.3) - 5 * std::sin(0.3), -5 * std::sin(0.3) + 5 * std::cos(0.3)),
                        1e-7);
        // The distance from the new centre (-5, 5) to the kept start (100, 0).
        EXPECT_NEAR(arc->radius(), std::hypot(105.0, 5.0), 1e-9);
        expectPointNear(arc->localToWorld(arc->startPointLocal()), startWorld, 1e-7);
        expectPointNear(arc->localToWorld(arc->endPointLocal()), endWorld, 1e-7);
        EXPECT_GT(arc->endAngle(), arc->startAngle()); // still bulging to the same side
        EXPECT_GE(arc->startAngle(), 0.0);
        EXPECT_LT(arc->startAngle(), 2 * kPi);
    }

    // Moving an end works the same way: both other points stay.
    ArcObject *arc = makeArc();
    const QPointF startWorld = arc->localToWorld(arc->startPointLocal());
    const QPointF midWorld = arc->localToWorld(arc->midPointLocal());
    const QPointF endTarget = arc->localToWorld(QPointF(-100, 0));
    // (-100, 0) lies on the same circle, so the centre stays and the sweep grows from π/2 to π.
    // The middle point is still at π/4, now a quarter of the way along instead of half.
    EXPECT_TRUE(arc->moveEditVertex(1, QPointF(-100, 0)));
    expectPointNear(arc->localToWorld(arc->startPointLocal()), startWorld, 1e-7);
    expectPointNear(arc->localToWorld(arc->midPointLocal()), midWorld, 1e-7);
    expectPointNear(arc->localToWorld(arc->endPointLocal()), endTarget, 1e-7);
}

// A grip edit draws a circle through three points, or finds a centre from a chord and a radius.
// These inputs leave no such circle, name no grip, or are not finite.
TEST_F(PlanPrimitivesTest, ArcRefusesDegenerateEdits)
{
    ArcObject arc;
    arc.setRadius(100);
    arc.setEndAngle(kPi / 2);
    // (50, -50) is the midpoint of the chord from (100, 0) to (0, -100), and no circle passes
    // through three points in a line.
    expectRefused(arc, [&] { return arc.moveEditVertex(2, QPointF(50, -50)); }, "middle on the chord");
    expectRefused(arc, [&] { return arc.moveEditVertex(0, QPointF(0, -100)); }, "start onto the end");
    expectRefused(arc, [&] { return arc.moveEditVertex(4, QPointF(1, 1)); }, "handle 4");
    expectRefused(arc, [&] { return arc.moveEditVertex(-1, QPointF(1, 1)); }, "handle -1");
    expectRefused(arc, [&] { return arc.moveEditVertex(2, QPointF(kNaN, 1)); }, "NaN");
    expectRefused(arc, [&] { return arc.moveEditVertex(0, QPointF(kInf, 1)); }, "inf");
    expectRefused(arc, [&] { return arc.moveEditEdge(0, QPointF(), QPointF(1, 1)); }, "edge");

    // Ends that coincide leave no chord for the centre grip.
    arc.setEndAngle(2 * kPi);
    expectRefused(arc, [&] { return arc.moveEditVertex(3, QPointF(10, 10)); }, "no chord");

    ArcObject empty; // radius 0
    // With no radius the start, middle and end all fall on the centre, so none of the four grips
    // has a shape to work from, even for a finite target.
    for (int id = 0; id < 4; ++id)
        expectRefused(empty, [&] { return empty.moveEditVertex(id, QPointF(5, 5)); }, "no radius");
}
