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
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setLocation({1000, 500, 0});
        viewport->setWidth(200);
        viewport->setHeight(100);
        viewport->setSourceKind(QStringLiteral("3d"));
        set("CameraYaw", 0.0);
        set("CameraPitch", -90.0);
        set("CameraDistance", 1000.0);
        a = rect();
        b = rect();
        Viewport::ScopeSnapshot snapshot;
        Viewport::ScopeRecord ra;
        ra.objectId = a->id();
        ra.featureId = QStringLiteral("a");
        ra.footprint = {QPointF(-50, -25), QPointF(50, -25), QPointF(50, 25), QPointF(-50, 25)};
        Viewport::ScopeRecord rb;
        rb.objectId = b->id();
        rb.featureId = QStringLiteral("b");
        rb.footprint = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)};
        Viewport::ScopeRecord empty;
        empty.objectId = a->id();
        snapshot.records = {ra, rb, empty};
        viewport->setScopeSnapshot(snapshot);
    }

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
        ASSERT_TRUE(at.ray.valid);
        EXPECT_EQ(at.valid, c.feature != nullptr);
        EXPECT_EQ(at.featureId, c.feature ? QString::fromLatin1(c.feature) : QString());
        EXPECT_EQ(at.sourceCoordinate, QPointF(at.ray.origin[0], at.ray.origin[1]));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(at.sourcePoint3D[i], at.ray.origin[i]);
        // Looking straight down.
        EXPECT_NEAR(at.ray.direction[2], -1.0, 1e-9);
    }
}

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
    EXPECT_GT(std::abs(pr.direction[0] - pc.direction[0]) + std::abs(pr.direction[1] - pc.direction[1]), 0.1);

    struct Bad
    {
        const char *name;
        const char *attribute;
        QVariant value;
    };
    const Bad bad[] = {{"no distance", "CameraDistance", 0.0},
                       {"infinite yaw", "CameraYaw", std::numeric_limits<double>::infinity()},
                       {"nan pitch", "CameraPitch", std::numeric_limits<double>::quiet_NaN()},
                       {"empty crop", "Width", 0.0}};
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

TEST(ViewportTagBridge, OutlinesAndShownObjects)
{
    Sheet3D s;
    const QPolygonF outline = ViewportTagBridge::paperOutline(s.viewport, s.b->id());
    ASSERT_EQ(outline.size(), 3);
    EXPECT_EQ(outline.boundingRect(), QRectF(1000, 500, 10, 10));
    EXPECT_TRUE(ViewportTagBridge::paperOutline(s.viewport, UniqueId()).isEmpty());
    EXPECT_TRUE(ViewportTagBridge::paperOutline(nullptr, s.b->id()).isEmpty());
    EXPECT_EQ(ViewportTagBridge::shownObjects(s.viewport), (QList<UniqueId>{s.a->id(), s.b->id()}));
    EXPECT_TRUE(ViewportTagBridge::shownObjects(nullptr).isEmpty());
}
