// Drawing in 3D on its own, without a window: a stand-in canvas, the real
// pick and snapping over it, and a host that records what the drawing asks
// of the view. Which plane a press latches, what an insertion does to the
// latch and the lock, and the chrome drawn into the host's geometry.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DraftingTools.h"
#include "tools/SnapEngine.h"
#include "view3d/AcquiredPoints3D.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/GestureSession.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Snap3DService.h"

#include "tests/support/WorkingPlaneGuard.h"
#include "tests/view3d/FakePickSource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <glm/geometric.hpp>

#include <cmath>

using namespace VRO;

namespace {

// The canvas: its records, its engine, and what a plan click would hit.
struct Source : test::FakeSnapSource
{
    UniqueId under = UniqueId::createNull();
    bool planHit(const QPointF &, UniqueId &id) const override
    {
        id = under;
        return true;
    }
};

struct Host : DrawHost
{
    Tool *tool = nullptr;
    double yaw = 0.0;
    bool gizmo = false;
    int readoutsHidden = 0;
    int segments = -1;
    QList<TextObject *> edited;
    SceneGeometry3D preview;
    const SnapEngine *engine = nullptr;

    Tool *activeTool() const override { return tool; }
    QPointF bakeOrigin() const override { return {}; }
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    double shownYawRad() const override { return yaw; }
    const SnapEngine *snapEngine() const override { return engine; }
    float sceneRadius() const override { return 1000.0f; }
    void hideReadout() override { ++readoutsHidden; }
    void editText(TextObject *text) override { edited.append(text); }
    bool gizmoLive() const override { return gizmo; }
    SceneGeometry3D *previewGeometry() const override { return const_cast<SceneGeometry3D *>(&preview); }
    void setPreviewSegments(int n) override { segments = n; }
};

QVector3D baked(const glm::dvec3 &d)
{
    return QVector3D(float(d.x), float(d.z), float(d.y));
}

class DrawInPlane3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.source = &records;
        source.doc = &doc;
        host.engine = &source.engine;
        keep.env->setWorkingPlaneEnabled(false);
        keep.env->setWorkingPlaneAxis(Environment3D::XY);
    }
    void press(const glm::dvec3 &o, const glm::dvec3 &d)
    {
        draw.press(false, {}, {}, baked(o), baked(d), 0, 1.0, 100, 100);
    }
    void release(const glm::dvec3 &o, const glm::dvec3 &d)
    {
        draw.release(false, {}, baked(o), baked(d), 0, 1.0, 100, 100);
    }

    test::WorkingPlaneGuard keep;
    Document doc;
    Scene2DRenderer records;
    Source source;
    Host host;
    GestureSession gesture;
    DrawPlane3D plane;
    PickService pick{source};
    AcquiredPoints3D acquire{[](const UniqueId &) -> DocumentObject * { return nullptr; }};
    Snap3DService snap{source, gesture, acquire.points(), plane};
    DrawInPlane3D draw{host, source, pick, snap, acquire, gesture, plane};
    RectangleTool rectangle;
};

} // namespace

// An upright working plane faces the camera as the host turns it; a scene
// hit without a normal takes the object's up axis only while a canvas is
// attached to ask.
TEST_F(DrawInPlane3DTest, ThePlaneFollowsTheHostsCameraAndCanvas)
{
    auto *tilted = doc.addObject<RectangleObject>();
    tilted->setRotation({M_PI / 2, 0, 0});
    source.under = tilted->id();
    const struct
    {
        const char *name;
        Environment3D::WorkPlane axis;
        double yaw;
        bool hit;
        bool canvas;
        glm::dvec3 u, n;
    } cases[] = {
        {"XZ from the front", Environment3D::XZ, 0.0, false, true, {1, 0, 0}, {0, -1, 0}},
        {"XZ from behind", Environment3D::XZ, M_PI, false, true, {-1, 0, 0}, {0, 1, 0}},
        {"YZ from the right", Environment3D::YZ, M_PI / 2, false, true, {0, -1, 0}, {-1, 0, 0}},
        {"the object's up axis", Environment3D::XY, 0.0, true, true, {1, 0, 0}, {0, -1, 0}},
        {"no canvas to ask: the ground", Environment3D::XY, 0.0, true, false, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        keep.env->setWorkingPlaneAxis(c.axis);
        host.yaw = c.yaw;
        source.source = c.canvas ? &records : nullptr;
        const DrawPlane3D p = draw.planeFor(c.hit, baked({10, 20, 30}), QVector3D());
        EXPECT_LT(glm::length(p.uAxis - c.u), 1e-6) << p.uAxis.x << " " << p.uAxis.y << " " << p.uAxis.z;
        EXPECT_LT(glm::length(p.normal - c.n), 1e-6) << p.normal.x << " " << p.normal.y << " " << p.normal.z;
    }
}

// Two clicks draw a rectangle on the ground in the tool's one step; the
// insertion lets go of the plane, so the next press latches afresh.
TEST_F(DrawInPlane3DTest, AnInsertionEndsTheLatch)
{
    host.tool = &rectangle;
    draw.follow(&rectangle);
    QSignalSpy inserted(&rectangle, &Tool::objectInserted);
    press({200, 100, 5000}, {0, 0, -1});
    release({200, 100, 5000}, {0, 0, -1});
    ASSERT_TRUE(draw.planeLatched);
    EXPECT_TRUE(plane.isGround);
    press({800, 900, 5000}, {0, 0, -1});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_FALSE(draw.planeLatched);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Draw Rectangle")});
    auto *rect = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->location().z, 0.0, 1e-9) << "the ground at height 0 moves nothing";
    EXPECT_EQ(host.readoutsHidden, 0) << "no lock to let go of";
    EXPECT_EQ(host.segments, 0) << "nothing latched or hovered: no chrome";
}

// A shape the tool inserts on an upright plane is carried into it in a step
// of its own when the tool left none open, and the axis lock ends with it.
TEST_F(DrawInPlane3DTest, AShapeInsertedOnAnUprightPlaneStandsInIt)
{
    host.tool = &rectangle;
    auto *rect = doc.addObject<RectangleObject>();
    rect->setLocation({100, 200, 0});
    plane = {{0, 300, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, false};
    draw.planeLatched = true;
    gesture.axisLock = 0;
    draw.axisGuide3D.index = 0;
    draw.objectInserted(rect);
    EXPECT_FALSE(draw.planeLatched);
    EXPECT_EQ(gesture.axisLock, -1);
    EXPECT_EQ(draw.axisGuide3D.index, -1);
    EXPECT_EQ(host.readoutsHidden, 1) << "the lock's readout goes";
    EXPECT_LT(glm::length(rect->location() - glm::dvec3(100, 300, 200)), 1e-9) << "plane y up is world z";
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Place on Work Plane")});

    // Not latched: an insertion from another view is none of this one's.
    const glm::dvec3 at = rect->location();
    draw.objectInserted(rect);
    EXPECT_EQ(rect->location(), at);
}

// The chrome goes into the host's geometry and the host counts its
// segments; with no drawing tool it is emptied unless a gizmo drag owns it.
TEST_F(DrawInPlane3DTest, TheChromeIsDrawnIntoTheHostsGeometry)
{
    host.tool = &rectangle;
    draw.follow(&rectangle);
    QSignalSpy changed(&draw, &DrawInPlane3D::previewChanged);
    draw.hoverShown = true;
    draw.snapShown = true;
    draw.localPoint = QPointF(500, 400);
    emit rectangle.previewChanged();
    EXPECT_EQ(changed.count(), 1) << "the followed tool's preview is redrawn";
    EXPECT_EQ(host.segments, 2) << "the snap cross";
    EXPECT_TRUE(host.preview.hasData());

    host.gizmo = true;
    host.tool = nullptr;
    draw.follow(nullptr);
    EXPECT_TRUE(host.preview.hasData()) << "a gizmo drag's guide stays";
    host.gizmo = false;
    draw.updatePreview();
    EXPECT_FALSE(host.preview.hasData());
    EXPECT_EQ(host.segments, 0);
    const int before = changed.count();
    emit rectangle.previewChanged();
    EXPECT_EQ(changed.count(), before) << "the old tool is no longer followed";
}
