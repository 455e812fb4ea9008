// The transform gizmo and the move drag on their own, without a window: a
// stand-in canvas, the real pick and snapping over it, and a host that
// records when the gesture takes the application's events, rebuilds the
// scene and redraws the hints and guides.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SnapEngine.h"
#include "view3d/GestureSession.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Readout3D.h"
#include "view3d/Snap3DService.h"

#include "tests/tools/ToolTestSupport.h"
#include "tests/view3d/FakePickSource.h"
#include "tests/view3d/GestureServices.h"

#include <QPainterPath>
#include <QSignalSpy>

using namespace VRO;
using namespace VRO::testing;

namespace {

using Source = test::FakeSnapSource;

// Answers from fields the test sets and counts what the gesture asks of it. No call reaches a
// window or rebuilds anything.
struct Host : GizmoHost
{
    // Not owned, and read without a null check by snapEngine(), so it must be set before the
    // gesture runs; SetUp does that.
    const Source *source = nullptr;
    Tool *tool = nullptr;
    QList<QPointer<DocumentObject>> selection;
    QSet<UniqueId> ids;
    // What the gesture is told the last rebuild took, in milliseconds; a test raises it to play a
    // slow scene.
    qint64 lastRebuild = 0;
    int holds = 0, releases = 0, rebuilds = 0, hints = 0, moveGuides = 0;
    // Keeps the arguments in order, so a test can tell a guide shown from a guide taken down.
    QList<bool> snapGuides;

    Tool *activeTool() const override { return tool; }
    bool canSelect() const override { return true; }
    void select(const QList<DocumentObject *> &objects) override
    {
        selection.clear();
        for (DocumentObject *object : objects)
            selection.append(object);
        // The tool transforms its own selection, so it has to match the host's. With no tool, or
        // one that does not transform, the cast gives null and only the host's list changes.
        if (auto *transform = qobject_cast<TransformTool *>(tool))
            transform->setSelection(objects);
    }
    const QList<QPointer<DocumentObject>> &selectedObjects() const override { return selection; }
    const QSet<UniqueId> &selectedIds() const override { return ids; }
    // The baked space has y up: document (x, y, z) becomes (x, z, y). The bake origin below is
    // zero, so there is no offset to account for.
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    QPointF bakeOrigin() const override { return {}; }
    const SnapEngine *snapEngine() const override { return source->snapEngine(); }
    void holdEvents() override { ++holds; }
    void releaseEvents() override { ++releases; }
    void rebuildNow() override { ++rebuilds; }
    qint64 lastRebuildMs() const override { return lastRebuild; }
    void publishHints() override { ++hints; }
    void showSnapGuide(bool snapped) override { snapGuides.append(snapped); }
    void showMoveAxisGuide() override { ++moveGuides; }
};

// The services are a base class, so they are built before the members below and the gesture can
// take references to them.
class GizmoGesture3DTest : public ToolTestBase, protected test::GestureServices<Source>
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        source.source = &records;
        source.doc = &doc;
        host.source = &source;
        host.tool = &move;
    }
    // A failed ASSERT can leave a drag running; it is ended here, while the tool and the document
    // still exist.
    void TearDown() override { gizmo.cancel(); }
    // Selecting in the host tells the gizmo nothing, so it has to be updated afterwards to stand
    // over the new selection.
    void use(const QList<DocumentObject *> &selection)
    {
        host.select(selection);
        gizmo.update();
    }
    // A document ray, handed over baked as the scene does.
    void press(const QString &id, const glm::dvec3 &o, const glm::dvec3 &d)
    {
        // Swaps y and z of both the origin and the direction; the last three arguments are no
        // modifiers and the pointer at (10, 20).
        gizmo.press(id, o.x, o.z, o.y, d.x, d.z, d.y, 0, 10, 20);
    }
    // The pointer differs from the press's (10, 20), so a test can tell which of the two steps
    // wrote a position.
    void drag(const glm::dvec3 &o, const glm::dvec3 &d) { gizmo.drag(o.x, o.z, o.y, d.x, d.z, d.y, 1.0, 30, 40); }
    // The object's plan square as the canvas's record of it.
    void drawRecord(const DocumentObject *object, const QRectF &plan)
    {
        Renderable2D *record = records.renderable(object->id(), true);
        QPainterPath path;
        path.addRect(plan);
        record->setWorldPath(path);
        // Filled, because the test presses inside the square and not on its outline.
        record->fillKind = Renderable2D::FillSolid;
        record->fillColor = Qt::white;
        record->fillOpacity = 1.0;
        record->geometryDirty = true;
        records.touch(object->id());
    }

    // Must stay above the gizmo, which is built with a reference to it.
    Host host;
    GizmoGesture3D gizmo{host, source, pick, snap, readout, gesture};
    MoveNudgeTool move;
};

} // namespace

// A press takes the application's events; a drag step shows the tool's
// readout at the pointer and rebuilds unless the scene is slow to; the end
// lets go, rebuilds and redraws the hints, in one undo step.
TEST_F(GizmoGesture3DTest, TheHostHearsEachStepOfADrag)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 200, 0}); });
    use({r});
    ASSERT_TRUE(gizmo.pose().visible);
    QSignalSpy changed(&gizmo, &GizmoGesture3D::changed);
    // The handle's axis is the scene's: y is up there, which is z in the document. The ray along
    // document y therefore crosses the axis instead of running along it.
    press(QStringLiteral("gizmo:move:y"), {100, 200 - 1000, 0}, {0, 1, 0});
    ASSERT_TRUE(gizmo.live());
    EXPECT_EQ(host.holds, 1);
    EXPECT_EQ(gesture.lastScreenPos, QPointF(10, 20)) << "where the readout will show";
    EXPECT_EQ(changed.count(), 1);

    host.lastRebuild = 150;
    // Passes at height 300 where the press was at 0, so the object rises by 300; that x went from
    // 100 to 0 does not count along this axis.
    drag({0, -1000, 300}, {0, 1, 0});
    EXPECT_EQ(host.rebuilds, 0) << "a scene that took 150 ms is not rebuilt on every step";
    EXPECT_EQ(gesture.pixelSize, 1.0);
    EXPECT_EQ(gesture.lastScreenPos, QPointF(30, 40));
    EXPECT_FALSE(readout.text().isEmpty()) << "the tool's readout follows the drag";
    EXPECT_EQ(readout.pos(), QPointF(30, 40));
    // No drag follows this, so the one rebuild counted below is the release's own.
    host.lastRebuild = 0;
    gizmo.release();
    EXPECT_FALSE(gizmo.live());
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(host.rebuilds, 1) << "the end shows the result";
    EXPECT_EQ(host.hints, 1);
    EXPECT_TRUE(readout.text().isEmpty());
    EXPECT_EQ(r->location(), glm::dvec3(100, 200, 300));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
}

// Escape keeps the axis lock for the next drag; a commit ends it. Either
// way the drag's snap and the guides go.
TEST_F(GizmoGesture3DTest, ACancelKeepsTheAxisLockAndACommitEndsIt)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    use({r});
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "cancel");
        ASSERT_TRUE(gizmo.beginDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
        // Set by hand after the drag has begun, as a snapping drag would leave them, so that
        // whatever changes them next is the end of the drag. For both indices -1 means none.
        gesture.axisLock = 0;
        gesture.moveAxisSnap = 1;
        gesture.snapCandidates.push_back({});
        // Drops what the start of the drag recorded, leaving only the calls made by its end.
        host.snapGuides.clear();
        commit ? gizmo.commitNow() : gizmo.cancel();
        EXPECT_EQ(gesture.axisLock, commit ? -1 : 0);
        EXPECT_EQ(gesture.moveAxisSnap, -1);
        EXPECT_TRUE(gesture.snapCandidates.empty());
        EXPECT_EQ(host.snapGuides, QList<bool>{false}) << "the snap guide is taken down";
        EXPECT_TRUE(gizmo.activeHandle().isEmpty());
    }
}

// Handle ids and rays the scene may send that start nothing.
TEST_F(GizmoGesture3DTest, DamagedHandlesAndRaysStartNoDrag)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    use({r});
    // Each id here comes with a good ray and the bad ray with a good id, so a case fails for one
    // reason only.
    const struct
    {
        const char *name;
        QString id;
        glm::dvec3 dir;
    } cases[] = {
        {"empty", QString(), {0, 1, 0}},
        {"no axis", QStringLiteral("gizmo:move"), {0, 1, 0}},
        {"unknown operation", QStringLiteral("gizmo:spin:x"), {0, 1, 0}},
        {"another prefix", QStringLiteral("reshape:move:x"), {0, 1, 0}},
        {"four parts", QStringLiteral("gizmo:move:x:y"), {0, 1, 0}},
        {"the move drag's own id", QStringLiteral("move:plane"), {0, 1, 0}},
        {"a ray of no length", QStringLiteral("gizmo:move:x"), {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        press(c.id, {0, -1000, 0}, c.dir);
        EXPECT_FALSE(gizmo.live());
        // The counter is not reset between cases, so a hold taken by an earlier one would show
        // here as well.
        EXPECT_EQ(host.holds, 0);
        EXPECT_TRUE(gizmo.activeHandle().isEmpty());
    }
    use({});
    EXPECT_FALSE(gizmo.pose().visible);
    // The id and the ray are well formed; only the empty selection stops this press.
    press(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0});
    EXPECT_FALSE(gizmo.live()) << "no gizmo shown, no drag";
}

// A move drag starts only on an object under the ray, selects it first,
// and snaps onto world axes only with the canvas's snapping and axis
// extensions both on.
TEST_F(GizmoGesture3DTest, AMoveDragStartsOnAnObjectAndSnapsAsTheCanvasSays)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    // The pick works on the canvas's records, so the object needs one before a ray can find it.
    drawRecord(r, QRectF(0, 0, 100, 100));
    // Baked vectors: y is the height, so this looks straight down on the plan.
    const QVector3D down(0, -1, 0), viewDir(0, -1, 0);
    // Plan point (500, 500), outside the square that ends at 100. A miss must neither take the
    // events nor change the selection.
    EXPECT_FALSE(gizmo.movePress(false, {}, QVector3D(500, 5000, 500), down, 1.0, viewDir, 0, {}, 5, 5))
        << "nothing under the ray";
    EXPECT_EQ(host.holds, 0);
    EXPECT_TRUE(host.selection.isEmpty());

    // Snapping needs all three flags; each later row turns off just one of them.
    const struct
    {
        const char *name;
        bool engine, enabled, axisExtensions, snaps;
    } cases[] = {
        {"snapping with axis extensions", true, true, true, true},
        {"snapping without them", true, true, false, false},
        {"snapping off", true, false, true, false},
        {"no canvas engine", false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.hasEngine = c.engine;
        source.engine.enabled = c.enabled;
        source.engine.axisExtensions = c.axisExtensions;
        // The count carries over from case to case, so the press is checked by its increase.
        const int holds = host.holds;
        // Baked (50, 5000, 40) is a ray down through plan point (50, 40), inside the square; its z
        // comes back as the document's y in the start point below.
        ASSERT_TRUE(gizmo.movePress(false, {}, QVector3D(50, 5000, 40), down, 1.0, viewDir, 0, {}, 5, 5));
        EXPECT_EQ(host.holds, holds + 1);
        ASSERT_EQ(host.selection.size(), 1);
        EXPECT_EQ(host.selection.first().data(), r) << "what was grabbed is selected";
        EXPECT_EQ(gizmo.controller().kind(), Gizmo3DController::MovePlane);
        EXPECT_EQ(gizmo.moveAxisSnapEnabled, c.snaps);
        EXPECT_NEAR(gizmo.moveStartPoint.x, 50, 1e-6) << "where the ray met the object";
        EXPECT_NEAR(gizmo.moveStartPoint.y, 40, 1e-6);
        // Ends the drag so that the next case's press starts a new one.
        gizmo.cancel();
    }
    // The ray is the one that hit in every case above, so only the absent canvas can refuse it.
    source.source = nullptr;
    EXPECT_FALSE(gizmo.movePress(false, {}, QVector3D(50, 5000, 40), down, 1.0, viewDir, 0, {}, 5, 5))
        << "no canvas, no move";
}
