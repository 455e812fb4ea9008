/*
 * Checks how positions travel between a paper sheet and the model through a viewport, for both its
 * 3D and plan kinds. Sheet points go in and become camera rays and picked objects, while model
 * points, angles and recorded footprints come out as sheet positions. Several tests share a
 * fixture whose document owns a viewport and two rectangles, and whose scope snapshot says what
 * the viewport shows. Hits in 3D are decided by the recorded footprints, not by the rectangles'
 * own geometry. Case tables reuse one viewport, so a row has to set every property it depends on.
 */
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A "3d" viewport 200 x 100 centred at (1000, 500) on the sheet, looking
// straight down from 1000 units above the origin.
struct Sheet3D
{
    Sheet3D()
    {
        registerDocumentTypes();
        // The document takes ownership here, so the raw pointers kept by the fixture are borrowed
        // and stay usable only while doc lives.
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setLocation({1000, 500, 0});
        viewport->setWidth(200);
        viewport->setHeight(100);
        viewport->setSourceKind(QStringLiteral("3d"));
        set("CameraYaw", 0.0);
        set("CameraPitch", -90.0);
        set("CameraDistance", 1000.0);
        // Both rectangles get the same corner and position, so a test that tells a from b can only
        // do so through their footprints. They must exist before the snapshot is filled, because
        // its records refer to them by id.
        a = rect();
        b = rect();
        Viewport::ScopeSnapshot snapshot;
        Viewport::ScopeRecord ra;
        ra.objectId = a->id();
        ra.featureId = QStringLiteral("a");
        // Footprints of a 3D viewport are relative to its location: sheet (960, 480) is local
        // (-40, -20), which lies inside this 100 x 50 box.
        ra.footprint = {QPointF(-50, -25), QPointF(50, -25), QPointF(50, 25), QPointF(-50, 25)};
        Viewport::ScopeRecord rb;
        rb.objectId = b->id();
        rb.featureId = QStringLiteral("b");
        rb.footprint = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)};
        // A second record for a, with neither footprint nor feature. It must not produce hits, and
        // it must not make a appear twice among the shown objects.
        Viewport::ScopeRecord empty;
        empty.objectId = a->id();
        snapshot.records = {ra, rb, empty};
        viewport->setScopeSnapshot(snapshot);
    }

    // Writes through the attribute rather than a typed setter, so a test can also store values
    // such as NaN or infinity. The name has to exist, as the lookup result is dereferenced
    // unchecked.
    void set(const char *name, const QVariant &value)
    {
        viewport->attributeByName(QLatin1String(name))->fromVariant(value);
    }

    RectangleObject *rect()
    {
        auto o = std::make_unique<RectangleObject>();
        o->setCorner2({10, 10, 0});
        return static_cast<RectangleObject *>(doc.addObject(std::move(o)));
    }

    Document doc;
    Viewport *viewport = nullptr;
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
};

} // namespace

// Only x, y and the rotation about z survive. (1, 0) scales to (2, 0), turns by 90 degrees to (0,
// 2) and moves to (10, 22); (0, 1) becomes (0, 3), then (-3, 0), then (7, 20).
TEST(PlanTransform, DropsTiltAndZ)
{
    Transform3D t;
    t.location = {10, 20, 5};
    t.rotation = {0.3, -0.2, kPi / 2};
    t.scale = {2, 3, 4};
    const QTransform q = toQTransform(t);
    EXPECT_NEAR(q.map(QPointF(1, 0)).x(), 10, 1e-12);
    EXPECT_NEAR(q.map(QPointF(1, 0)).y(), 22, 1e-12);
    EXPECT_NEAR(q.map(QPointF(0, 1)).x(), 7, 1e-12);
    EXPECT_NEAR(q.map(QPointF(0, 1)).y(), 20, 1e-12);
    EXPECT_TRUE(q.isAffine());
}

// The margin is measured in sheet units from a's right edge at local x = 50: sheet x 1057 is local
// 57, 7 units out, and still hits, while 1059 is 9 units out and misses.
TEST(PaperViewportAttachment3D, FootprintsDecideAndTheRayIsKept)
{
    Sheet3D s;
    struct Case
    {
        const char *name;
        QPointF sheet;
        const char *feature; // null: nothing hit
    };
    const Case cases[] = {
        // Local (5, 5): inside both footprints; b's box is the smaller.
        {"inside both", {1005, 505}, "b"},
        {"a only", {960, 480}, "a"},
        // 8 units outside a's box still counts.
        {"within the margin", {1057, 500}, "a"},
        {"beyond the margin", {1059, 500}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaperViewportAttachment at = capturePaperViewportAttachment(s.viewport, c.sheet, &s.doc);
        EXPECT_TRUE(at.is3D);
        // The ray is expected even in the row that hits nothing: at.valid reports a hit,
        // at.ray.valid only that the camera could be evaluated.
        ASSERT_TRUE(at.ray.valid);
        EXPECT_EQ(at.valid, c.feature != nullptr);
        EXPECT_EQ(at.featureId, c.feature ? QString::fromLatin1(c.feature) : QString());
        // The source position is the start of the ray, not a point on the object that was hit. The
        // comparison is exact because the values should be copied, not recomputed.
        EXPECT_EQ(at.sourceCoordinate, QPointF(at.ray.origin[0], at.ray.origin[1]));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(at.sourcePoint3D[i], at.ray.origin[i]);
        // Looking straight down.
        EXPECT_NEAR(at.ray.direction[2], -1.0, 1e-9);
    }
}

// Sheet x 1100 is the right edge of the 200 wide crop, so the two rays compared are half a view
// apart.
TEST(PaperViewportAttachment3D, CameraRaysAcrossTheCrop)
{
    Sheet3D s;
    // Orthographic: parallel rays from points spread across the view.
    const Viewport::CameraRay centre = s.viewport->paperToCameraRay({1000, 500});
    const Viewport::CameraRay right = s.viewport->paperToCameraRay({1100, 500});
    ASSERT_TRUE(centre.valid && right.valid);
    EXPECT_NEAR(centre.origin[0], 0.0, 1e-9);
    EXPECT_NEAR(centre.origin[2], 1000.0, 1e-9);
    EXPECT_NEAR(right.direction[2], centre.direction[2], 1e-12);
    EXPECT_GT(std::abs(right.origin[0] - centre.origin[0]), 1.0);
    // Perspective: one origin, diverging directions.
    s.set("Projection", QStringLiteral("Perspective"));
    const Viewport::CameraRay pc = s.viewport->paperToCameraRay({1000, 500});
    const Viewport::CameraRay pr = s.viewport->paperToCameraRay({1100, 500});
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pc.origin[i], pr.origin[i], 1e-9);
    // The x and y differences are summed so that the check does not depend on which model axis the
    // view's right side follows.
    EXPECT_GT(std::abs(pr.direction[0] - pc.direction[0]) + std::abs(pr.direction[1] - pc.direction[1]), 0.1);

    struct Bad
    {
        const char *name;
        const char *attribute;
        QVariant value;
    };
    const Bad bad[] = {{"infinite yaw", "CameraYaw", std::numeric_limits<double>::infinity()},
                       {"nan pitch", "CameraPitch", std::numeric_limits<double>::quiet_NaN()},
                       {"empty crop", "Width", 0.0}};
    // Each row starts from a new fixture, so one broken value cannot hide behind another. The
    // point (1005, 505) lies in both footprints, which means the missing hit comes from the
    // unusable camera or crop and not from a miss.
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        Sheet3D fresh;
        fresh.set(b.attribute, b.value);
        EXPECT_FALSE(fresh.viewport->paperToCameraRay({1000, 500}).valid);
        const PaperViewportAttachment at = capturePaperViewportAttachment(fresh.viewport, {1005, 505}, &fresh.doc);
        EXPECT_FALSE(at.valid);
        EXPECT_FALSE(at.ray.valid);
        EXPECT_TRUE(at.sourceObjectId.isNull());
    }
}

// The viewport keeps its default size of 2000 x 1500, so the edges are at local x = 1000 and y =
// 750. At distance 10000 the top edge is 4140 away from the centre, and the right edge is 4140 *
// 1000 / 750 = 5520. With distance 0 the expected origin is the one for distance 100000: 55200
// sideways.
TEST(PaperViewportAttachment3D, CameraRaysFollowTheCaptureCamera)
{
    registerDocumentTypes();
    Document doc;
    auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    viewport->setSourceKind(QStringLiteral("3d"));
    auto set = [viewport](const char *name, const QVariant &value) {
        viewport->attributeByName(QString::fromLatin1(name))->fromVariant(value);
    };
    const struct
    {
        const char *name;
        const char *projection;
        double pitch;
        double distance;
        QPointF local;
        glm::dvec3 origin;
        glm::dvec3 direction;
    } cases[] = {
        {"centre", "orthographic", 0, 10000, {0, 0}, {0, 10000, 0}, {0, -1, 0}},
        {"right edge", "orthographic", 0, 10000, {1000, 0}, {5520, 10000, 0}, {0, -1, 0}},
        {"top edge", "orthographic", 0, 10000, {0, 750}, {0, 10000, -4140}, {0, -1, 0}},
        {"no distance", "orthographic", 0, 0, {1000, 0}, {55200, 100000, 0}, {0, -1, 0}},
        {"perspective centre", "perspective", 0, 10000, {0, 0}, {0, 10000, 0}, {0, -1, 0}},
        {"capitals", "PERSPECTIVE", 0, 10000, {0, 0}, {0, 10000, 0}, {0, -1, 0}},
        {"looking down", "orthographic", -90, 1000, {0, 0}, {0, 0, 1000}, {0, 0, -1}},
        {"looking down, right edge", "orthographic", -90, 1000, {1000, 0}, {552, 0, 1000}, {0, 0, -1}},
    };
    // Projection, pitch and distance are rewritten for every row. Yaw is never touched and stays
    // at its default of 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("Projection", QString::fromLatin1(c.projection));
        set("CameraPitch", c.pitch);
        set("CameraDistance", c.distance);
        // Going through localToWorld keeps the table in local units, independent of where the
        // viewport is placed on the sheet.
        const Viewport::CameraRay ray = viewport->paperToCameraRay(viewport->localToWorld(c.local));
        ASSERT_TRUE(ray.valid);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ray.origin[i], c.origin[i], 1e-6) << i;
            EXPECT_NEAR(ray.direction[i], c.direction[i], 1e-9) << i;
        }
    }
    // Perspective rays spread with the same right and up as the capture.
    set("Projection", QStringLiteral("perspective"));
    set("CameraPitch", 0.0);
    const Viewport::CameraRay right = viewport->paperToCameraRay(viewport->localToWorld({1000, 0}));
    const Viewport::CameraRay top = viewport->paperToCameraRay(viewport->localToWorld({0, 750}));
    ASSERT_TRUE(right.valid && top.valid);
    // The signs match the orthographic offsets in the table: local +x leads to model +x, and local
    // +y to model -z when the camera is level.
    EXPECT_GT(right.direction[0], 0.0);
    EXPECT_LT(top.direction[2], 0.0);
    set("Projection", QStringLiteral("persp"));
    set("CameraDistance", 10000.0);
    // An unknown projection name falls back to orthographic: the origin moves sideways by 5520,
    // where a perspective ray would start at the eye with x = 0.
    EXPECT_NEAR(viewport->paperToCameraRay(viewport->localToWorld({1000, 0})).origin[0], 5520, 1e-6);
}

TEST(ViewportTagBridge, OutlinesAndShownObjects)
{
    Sheet3D s;
    const QPolygonF outline = ViewportTagBridge::paperOutline(s.viewport, s.b->id());
    ASSERT_EQ(outline.size(), 3);
    EXPECT_EQ(outline.boundingRect(), QRectF(1000, 500, 10, 10));
    EXPECT_TRUE(ViewportTagBridge::paperOutline(s.viewport, UniqueId()).isEmpty());
    EXPECT_TRUE(ViewportTagBridge::paperOutline(nullptr, s.b->id()).isEmpty());
    // Ids come in record order and once each, although the snapshot holds two records for a.
    EXPECT_EQ(ViewportTagBridge::shownObjects(s.viewport), (QList<UniqueId>{s.a->id(), s.b->id()}));
    EXPECT_TRUE(ViewportTagBridge::shownObjects(nullptr).isEmpty());

    // A plan view records model points: (1000, 0) is its centre, 50 model units a sheet unit.
    s.viewport->setSourceKind(QStringLiteral("2d"));
    s.viewport->setSourceScale(50);
    s.viewport->setSourceCenter({1000, 0, 0});
    // The same stored footprint is now read as model points. Its corner (10, 10) goes to x = 1000
    // + (10 - 1000) / 50 = 980.2 and y = 500 + 10 / 50 = 500.2.
    const QPolygonF plan = ViewportTagBridge::paperOutline(s.viewport, s.b->id());
    ASSERT_EQ(plan.size(), 3);
    const QPointF want[] = {{980, 500}, {980.2, 500}, {980.2, 500.2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(plan[i].x(), want[i].x(), 1e-9) << i;
        EXPECT_NEAR(plan[i].y(), want[i].y(), 1e-9) << i;
    }
}

namespace {

// A missing point counts as not near, so callers need no separate check before comparing.
bool near(const std::optional<QPointF> &got, const QPointF &want)
{
    return got && std::abs(got->x() - want.x()) < 1e-6 && std::abs(got->y() - want.y()) < 1e-6;
}

Viewport::ScopeRecord record(const UniqueId &id, QList<QPointF> footprint)
{
    Viewport::ScopeRecord r;
    r.objectId = id;
    r.footprint = std::move(footprint);
    return r;
}

} // namespace

TEST(ViewportTagBridge, PointsAndAnglesReachTheSheetThroughEitherKind)
{
    Sheet3D s;
    // The half-width of the view is 0.828 * 1000 = 828 model units and covers 100 sheet units, so
    // 100 model units take about 12.08 sheet units.
    const double across = 200.0 * 100.0 / (2.0 * 0.828 * 1000.0); // 100 units right, orthographic
    struct Case
    {
        const char *name;
        const char *kind;
        const char *projection;
        double pitch;
        glm::dvec3 point;
        std::optional<QPointF> sheet;
    };
    const Case cases[] = {
        {"target at the local origin", "3D", "orthographic", -90, {0, 0, 0}, QPointF(1000, 500)},
        {"target, other angles", "3d", "", -30, {0, 0, 0}, QPointF(1000, 500)},
        {"right of the target", "3d", "orthographic", -90, {100, 0, 0}, QPointF(1000 + across, 500)},
        {"ahead of the target", "3d", "orthographic", -90, {0, 100, 0}, QPointF(1000, 500 + across)},
        // Looking down from 1000 above the target, as the capture draws it.
        {"perspective, the target in front", "3d", "Perspective", -90, {0, 0, 0}, QPointF(1000, 500)},
        {"perspective, above the eye", "3d", "perspective", -90, {0, 0, 2000}, std::nullopt},
        // Plan: (1500 - 1000) / 50 = 10 right of the local origin; z has no effect.
        {"plan", "2d", "", 0, {1500, 0, 7}, QPointF(1010, 500)},
        {"empty kind is a plan", "", "", 0, {1500, 0, 0}, QPointF(1010, 500)},
        {"any other kind is a plan", "model", "", 0, {1000, 100, 0}, QPointF(1000, 502)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.viewport->setSourceKind(QString::fromLatin1(c.kind));
        s.set("Projection", QString::fromLatin1(c.projection));
        s.set("CameraPitch", c.pitch);
        // Scale and centre are set for the 3D rows as well, where they must have no effect: the
        // camera target (0, 0, 0) still lands on (1000, 500) although the source centre is (1000,
        // 0, 0).
        s.viewport->setSourceScale(50);
        s.viewport->setSourceCenter({1000, 0, 0});
        const std::optional<QPointF> got = ViewportTagBridge::projectPoint(s.viewport, c.point);
        if (c.sheet) {
            EXPECT_TRUE(near(got, *c.sheet)) << (got ? got->x() : -1) << ", " << (got ? got->y() : -1);
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
    EXPECT_FALSE(ViewportTagBridge::projectPoint(nullptr, {0, 0, 0}).has_value());

    // Angles: a level camera sees the model's y direction end-on.
    s.viewport->setSourceKind(QStringLiteral("3d"));
    s.set("Projection", QStringLiteral("orthographic"));
    s.set("CameraPitch", 0.0);
    // At pitch 0 the camera looks along model y, so that direction shrinks to a point on the sheet
    // and has no angle. In the checks below, 99 stands in for a missing result and makes them
    // fail.
    EXPECT_FALSE(ViewportTagBridge::projectAngle(s.viewport, {0, 0, 0}, kPi / 2).has_value());
    EXPECT_NEAR(ViewportTagBridge::projectAngle(s.viewport, {0, 0, 0}, 0.0).value_or(99), 0.0, 1e-9);
    s.viewport->setSourceKind(QStringLiteral("2d"));
    s.viewport->setRotation({0, 0, kPi / 2});
    // In plan, the viewport's own rotation is added: model angle 0 turns by 90 degrees with the
    // viewport.
    EXPECT_NEAR(ViewportTagBridge::projectAngle(s.viewport, {0, 0, 0}, 0.0).value_or(99), kPi / 2, 1e-9);
    EXPECT_FALSE(ViewportTagBridge::projectAngle(nullptr, {0, 0, 0}, 0.0).has_value());
}

TEST(ViewportTagBridge, ObjectsUnderASheetPointSmallestFirst)
{
    Sheet3D s;
    RectangleObject *dot = s.rect();
    // The snapshot is edited as a copy and set again as a whole. Appending keeps the earlier
    // records at their indices, which the scopeFootprintAabb(0) check below relies on.
    Viewport::ScopeSnapshot snapshot = s.viewport->scopeSnapshot();
    snapshot.records.append(record(dot->id(), {QPointF(5, 5)}));
    s.viewport->setScopeSnapshot(snapshot);
    const UniqueId a = s.a->id(), b = s.b->id(), d = dot->id();
    struct Case
    {
        const char *name;
        const char *kind;
        QPointF sheet;
        double tolerance;
        QList<UniqueId> ids;
    };
    // 3D footprints are viewport-local: a spans (-50..50, -25..25), b
    // (0..10, 0..10), the dot is the point (5, 5); the viewport sits at (1000, 500).
    // In plan, footprints are model points: scale 50 around (0, 0).
    const Case cases[] = {
        {"nested, smaller first; zero area weighs 1", "3d", {1005, 505}, 0, {d, b, a}},
        {"only the large box", "3d", {1040, 500}, 0, {a}},
        {"border included", "3d", {1050, 525}, 0, {a}},
        {"outside", "3d", {1051, 500}, 0, {}},
        {"negative tolerance is none", "3d", {1051, 500}, -5, {}},
        {"within tolerance", "3d", {1052, 500}, 2, {a}},
        {"plan: model point 0.1 * 50 = 5", "2d", {1000.1, 500.1}, 0, {b, a}},
        {"plan: tolerance in sheet units", "2d", {1001.02, 500}, 0.04, {a}},
        {"plan: 51 is beyond the box", "2d", {1001.02, 500}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.viewport->setSourceKind(QString::fromLatin1(c.kind));
        s.viewport->setSourceScale(50);
        s.viewport->setSourceCenter({0, 0, 0});
        // The tolerance is in sheet units, so in plan 0.04 reaches 0.04 * 50 = 2 model units,
        // enough for x = 51 against the edge at 50. The dot is absent from the plan row at
        // (1000.1, 500.1) because these decimals have no exact binary form, and without tolerance
        // a single point must be met exactly.
        EXPECT_EQ(ViewportTagBridge::objectsAt(s.viewport, c.sheet, c.tolerance), c.ids);
    }
    EXPECT_TRUE(ViewportTagBridge::scopeReady(s.viewport));
    EXPECT_TRUE(ViewportTagBridge::shows(s.viewport, b));
    EXPECT_FALSE(ViewportTagBridge::shows(s.viewport, UniqueId()));
    EXPECT_FALSE(ViewportTagBridge::shows(s.viewport, UniqueId()));
    EXPECT_EQ(s.viewport->scopeFootprintAabb(0), QRectF(-50, -25, 100, 50));
    // An index past the last record gives an empty rectangle.
    EXPECT_EQ(s.viewport->scopeFootprintAabb(99), QRectF());

    Viewport bare;
    EXPECT_FALSE(ViewportTagBridge::scopeReady(&bare));
    EXPECT_FALSE(ViewportTagBridge::shows(&bare, a)) << "nothing is shown before a snapshot";
    // The wide tolerance of 100 shows that the list is empty for lack of records, not because the
    // point is too far away.
    EXPECT_TRUE(ViewportTagBridge::objectsAt(&bare, {0, 0}, 100).isEmpty());
    EXPECT_TRUE(ViewportTagBridge::objectsAt(nullptr, {0, 0}, 100).isEmpty());
    EXPECT_FALSE(ViewportTagBridge::scopeReady(nullptr));
}
