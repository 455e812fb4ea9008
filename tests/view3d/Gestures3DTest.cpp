// The 3D view's gestures made together over one stand-in view: they exist
// only once made, each takes its own role for the input router, and they
// write one session, one readout and one draw plane, which the router and
// the snapping read.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PushPullTool.h"
#include "view3d/CameraRig.h"
#include "view3d/Gestures3D.h"
#include "view3d/PickService.h"

#include "tests/support/WorkingPlaneGuard.h"
#include "tests/view3d/FakeViewPorts.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

QVector3D baked(const glm::dvec3 &p)
{
    return QVector3D(float(p.x), float(p.z), float(p.y));
}

struct Camera : CameraHost
{
    QQuickItem *sceneRoot() const override { return nullptr; }
    bool bakedSpaceKnown() const override { return true; }
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return baked(p); }
    glm::dvec3 docFromBaked(const QVector3D &b) const override { return {b.x(), b.z(), b.y()}; }
    void restoreAwaitsBake() override {}
    void flyStarted() override {}
    void flyStopped() override {}
    void showCentredReadout(const QString &) override {}
};

class Gestures3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        ports.source = &records;
        ports.doc = &doc;
    }
    void make()
    {
        test::FakeViewPorts &p = ports;
        gestures.make({p, p, p, p, p, p, p, p, p, p, p, p}, camera, pick);
    }

    test::WorkingPlaneGuard keep;
    Document doc;
    Scene2DRenderer records;
    test::FakeViewPorts ports;
    Camera cameraHost;
    CameraRig camera{cameraHost};
    PickService pick{ports};
    Gestures3D gestures{[](const UniqueId &) -> DocumentObject * { return nullptr; }};
};

} // namespace

TEST_F(Gestures3DTest, TheGesturesAreMadeOnceAndEachTakesItsOwnRole)
{
    EXPECT_FALSE(gestures.gizmo || gestures.face || gestures.draw || gestures.reshape || gestures.textEdit)
        << "nothing before the view's ports exist";
    const InputRouter3D::Gestures before = gestures.routed();
    EXPECT_FALSE(before.gizmo || before.reshape || before.face || before.drawing || before.text);

    make();
    ASSERT_TRUE(gestures.snap && gestures.boolean && gestures.origin && gestures.drop && gestures.hover
                && gestures.overlays);
    const InputRouter3D::Gestures routed = gestures.routed();
    const struct
    {
        const char *role;
        const Gesture3D *routed;
        const Gesture3D *gesture;
    } roles[] = {
        {"gizmo", routed.gizmo, gestures.gizmo.get()},     {"grips", routed.reshape, gestures.reshape.get()},
        {"face tools", routed.face, gestures.face.get()}, {"drawing", routed.drawing, gestures.draw.get()},
        {"text editor", routed.text, gestures.textEdit.get()},
    };
    for (const auto &r : roles) {
        SCOPED_TRACE(r.role);
        ASSERT_NE(r.gesture, nullptr);
        EXPECT_EQ(r.routed, r.gesture);
    }
    // A drawing tool stands only as a drawing: the router offers it the keys.
    RectangleTool rectangle;
    ports.tool = &rectangle;
    EXPECT_TRUE(routed.drawing->shown());
    EXPECT_FALSE(routed.gizmo->shown()) << "no selection, no gizmo";
    EXPECT_FALSE(routed.face->live() || routed.reshape->live() || routed.text->live());
}

// The working plane lifted from a face shows its height in the view's one
// readout, where the press was, and leaves the pointer in the session the
// router's axis lock shows its readout at.
TEST_F(Gestures3DTest, TheFaceToolsWriteTheSessionAndReadoutTheViewShows)
{
    make();
    keep.env->setWorkingPlaneEnabled(false);
    WorkingPlanesTool planes;
    ports.tool = &planes;
    const glm::dvec3 at(0, 0, 500);
    gestures.face->press(baked(at), baked({0, 0, 0}), baked(at - glm::dvec3(5000, 0, 0)), baked({1, 0, 0}), 1.0, 10,
                         20);
    ASSERT_TRUE(gestures.face->live());
    EXPECT_FALSE(gestures.readout.text().isEmpty());
    EXPECT_EQ(gestures.readout.pos(), QPointF(10, 20));
    EXPECT_EQ(gestures.session.lastScreenPos, QPointF(10, 20));
    gestures.face->cancel();
    EXPECT_FALSE(gestures.face->live());
}

// A drawing press latches the one plane the view and the snapping read:
// the ground under a ray from above, whatever plane was left from before.
TEST_F(Gestures3DTest, ADrawingLatchesTheSharedPlane)
{
    make();
    keep.env->setWorkingPlaneEnabled(false);
    keep.env->setWorkingPlaneAxis(Environment3D::XY);
    gestures.drawPlane = DrawPlane3D::face({0, 0, 700}, {0, 1, 0});
    ASSERT_FALSE(gestures.drawPlane.isGround);
    RectangleTool rectangle;
    ports.tool = &rectangle;
    gestures.draw->press(false, {}, {}, baked({0, 0, 5000}), baked({0, 0, -1}), 0, 1.0, 100, 100);
    EXPECT_TRUE(gestures.draw->planeLatched);
    EXPECT_TRUE(gestures.drawPlane.isGround);
    EXPECT_EQ(gestures.session.lastScreenPos, QPointF(100, 100));
}

// A new document or a new tool ends what was under way for the one before:
// the face gesture, the face chrome, the acquired points and the last snap;
// the readout a tool showed goes with the tool.
TEST_F(Gestures3DTest, ANewDocumentOrToolEndsWhatWasUnderWay)
{
    make();
    const struct
    {
        const char *name;
        Gestures3D::Change change;
        bool readoutHidden;
    } changes[] = {{"document", Gestures3D::Change::Document, false}, {"tool", Gestures3D::Change::Tool, true}};
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        for (const bool faceGesture : {false, true}) {
            SCOPED_TRACE(faceGesture ? "with a face gesture" : "without");
            keep.env->setWorkingPlaneEnabled(false);
            WorkingPlanesTool planes;
            RectangleTool rectangle;
            ports.tool = faceGesture ? static_cast<Tool *>(&planes) : &rectangle;
            if (faceGesture) {
                const glm::dvec3 at(0, 0, 500);
                gestures.face->press(baked(at), baked({0, 0, 0}), baked(at - glm::dvec3(5000, 0, 0)),
                                     baked({1, 0, 0}), 1.0, 10, 20);
                ASSERT_TRUE(gestures.face->live());
            } else {
                gestures.readout.show(QStringLiteral("1200"), QPointF(5, 5));
            }
            gestures.acquire.points() = {{{0, 0, 0}, 1, UniqueId()}};
            gestures.session.snapHit = true;
            gestures.session.snapCandidates = {{{1, 2, 3}, 0.5}};
            gestures.face->hoverId = UniqueId();

            gestures.endFor(c.change);
            EXPECT_FALSE(gestures.face->live());
            EXPECT_TRUE(gestures.face->hoverId.isNull()) << "the face chrome is cleared";
            EXPECT_TRUE(gestures.acquire.points().isEmpty());
            EXPECT_FALSE(gestures.session.snapHit);
            EXPECT_TRUE(gestures.session.snapCandidates.empty());
            if (c.readoutHidden || faceGesture)
                EXPECT_TRUE(gestures.readout.text().isEmpty());
            ports.tool = nullptr;
        }
    }
}
