// The face tools on their own, without a window: a stand-in canvas, the
// real pick and snapping over it, and a host that records what the tools
// ask of the view. The working plane lifted from a face, the Connections
// tool's picks, the mirror across a face, and the hover chrome's state.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/DesignerTools.h"
#include "tools/MirrorTool.h"
#include "tools/SnapEngine.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GestureSession.h"
#include "view3d/Readout3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Snap3DService.h"

#include "tests/support/WorkingPlaneGuard.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/view3d/FakePickSource.h"
#include "tests/view3d/GestureServices.h"

#include <cmath>

using namespace VRO;
using namespace VRO::testing;

namespace {

struct Source : test::FakeSnapSource
{
    bool hasHitTest = true;
    UniqueId under = UniqueId::createNull();
    bool planHit(const QPointF &, UniqueId &id) const override
    {
        id = under;
        return hasHitTest;
    }
};

struct Host : FaceToolsHost
{
    Tool *tool = nullptr;
    bool showsSelection = true;
    QList<DocumentObject *> selected;
    double distance = 1000.0;
    int reshapes = 0, hints = 0, rebuilds = 0;

    Tool *activeTool() const override { return tool; }
    bool selectsTargets() const override { return true; }
    void select(const QList<DocumentObject *> &objects) override { selected = objects; }
    bool sourceShowsSelection() const override { return showsSelection; }
    QList<DocumentObject *> selection() const override { return showsSelection ? selected : QList<DocumentObject *>(); }
    QPointF bakeOrigin() const override { return {}; }
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    double cameraDistance() const override { return distance; }
    void touched(const UniqueId &) override {}
    void rebuildNow() override { ++rebuilds; }
    void reshaped() override { ++reshapes; }
    void publishHints() override { ++hints; }
    void showSnapGuide(bool) override {}
};

QVector3D baked(const glm::dvec3 &p)
{
    return QVector3D(float(p.x), float(p.z), float(p.y));
}

class FaceTools3DTest : public ToolTestBase, protected test::GestureServices<Source>
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        source.source = &records;
        source.doc = &doc;
    }
    // A press on the surface point `at`, the ray coming along +x.
    void pressAt(const glm::dvec3 &at, const glm::dvec3 &normal = {0, 0, 0})
    {
        face.press(baked(at), baked(normal), baked(at - glm::dvec3(5000, 0, 0)), baked({1, 0, 0}), 1.0, 10, 20);
    }

    test::WorkingPlaneGuard keep;
    Host host;
    FaceTools3D face{host, source, pick, snap, readout, gesture};
};

} // namespace

// The working plane is lifted to the pressed height and follows a drag
// along the vertical; a double click puts it away again.
TEST_F(FaceTools3DTest, TheWorkingPlaneIsLiftedFromAFaceAndDraggedUp)
{
    keep.env->setWorkingPlaneEnabled(false);
    keep.env->setWorkingPlaneAxis(Environment3D::XZ);
    WorkingPlanesTool planes;
    host.tool = &planes;
    pressAt({0, 0, 500});
    EXPECT_TRUE(keep.env->workingPlaneEnabled());
    EXPECT_EQ(keep.env->workingPlaneAxis(), Environment3D::XY) << "levelled first";
    EXPECT_NEAR(keep.env->workingPlaneHeight(), 500, 1e-9);
    EXPECT_TRUE(face.gestureActive);
    EXPECT_EQ(host.hints, 1);
    EXPECT_FALSE(readout.text().isEmpty());
    EXPECT_EQ(readout.pos(), QPointF(10, 20));

    face.drag(baked({-5000, 0, 800}), baked({1, 0, 0}), 1.0, 11, 21);
    EXPECT_NEAR(keep.env->workingPlaneHeight(), 800, 1e-9);
    // A ray along the vertical measures nothing: the height stays.
    face.drag(baked({0, 0, 5000}), baked({0, 0, -1}), 1.0, 12, 22);
    EXPECT_NEAR(keep.env->workingPlaneHeight(), 800, 1e-9);
    face.release();
    EXPECT_FALSE(face.gestureActive);
    EXPECT_EQ(gesture.axisLock, -1);
    face.doubleClick();
    EXPECT_FALSE(keep.env->workingPlaneEnabled());
    EXPECT_TRUE(readout.text().isEmpty());
}

// The Connections tool is told the target of the object the canvas hits;
// without a canvas hit test, or over nothing, it hears of nothing.
TEST_F(FaceTools3DTest, ConnectionsHearOfWhatTheCanvasHits)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    ConnectionsTool connections;
    host.tool = &connections;
    const struct
    {
        const char *name;
        bool hitTest;
        bool overObject;
        bool told;
    } cases[] = {
        {"no hit test", false, true, false},
        {"over nothing", true, false, false},
        {"over the rectangle", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        readout.hide();
        source.hasHitTest = c.hitTest;
        source.under = c.overObject ? r->id() : UniqueId::createNull();
        pressAt({50, 50, 0});
        EXPECT_EQ(!readout.text().isEmpty(), c.told);
        EXPECT_FALSE(face.gestureActive) << "a pick is no drag";
    }
}

// A mirror across the pressed face acts on the canvas's selection only,
// reports nothing when there is nothing to reflect, and a view straight
// down gives no plane.
TEST_F(FaceTools3DTest, TheMirrorReflectsTheSelectionAcrossThePressedFace)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 0}); });
    MirrorTool mirror;
    host.tool = &mirror;

    host.showsSelection = false;
    host.selected = {r};
    expectStep(nullptr, [&] { pressAt({0, 0, 0}, {1, 0, 0}); });
    EXPECT_EQ(host.reshapes, 0);
    EXPECT_TRUE(readout.text().isEmpty()) << "nothing to reflect is not reported";

    host.showsSelection = true;
    expectStep(nullptr, [&] {
        face.press(baked({0, 0, 0}), QVector3D(), baked({0, 0, 5000}), baked({0, 0, -1}), 1.0, 10, 20);
    });
    EXPECT_EQ(host.reshapes, 0) << "straight down: no upright plane";

    const QStringList before = doc.undoStackNames();
    pressAt({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(host.reshapes, 1) << "the scene and the selection's chrome follow";
    EXPECT_EQ(doc.undoStackNames().size(), before.size() + 1) << "one step";
    EXPECT_FALSE(readout.text().isEmpty());
    int reflected = 0;
    for (const auto &object : doc.objects())
        if (auto *shape = qobject_cast<RectangleObject *>(object.get()))
            reflected += shape->worldBounds().center().x() < 0.0 ? 1 : 0;
    EXPECT_EQ(reflected, 1) << "a copy across the plane x = 0";
}

// The chrome floats off its face by a share of the camera's distance, and
// clearing it forgets the face it showed.
TEST_F(FaceTools3DTest, TheChromeLiftAndItsClear)
{
    const struct
    {
        double distance, lift;
    } lifts[] = {{0.0, 2.0}, {1000.0, 2.0}, {10000.0, 8.0}};
    for (const auto &c : lifts) {
        host.distance = c.distance;
        EXPECT_DOUBLE_EQ(face.chromeLift(), c.lift) << c.distance;
    }

    SceneGeometry3D highlight, outline;
    face.setGeometries(&highlight, &outline);
    highlight.setHasData(true);
    outline.setHasData(true);
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    face.hoverId = r->id();
    face.hoverKind = 2;
    face.hoverRunKey = 3;
    face.mirrorKeyValid = true;
    face.clearChrome();
    EXPECT_TRUE(face.hoverId.isNull());
    EXPECT_EQ(face.hoverKind, 0);
    EXPECT_EQ(face.hoverRunKey, -1);
    EXPECT_FALSE(face.mirrorKeyValid);
    EXPECT_FALSE(highlight.hasData());
    EXPECT_FALSE(outline.hasData());
}
