// The face gestures of a shown 3D view over a real canvas, driven through
// the entry points the scene calls: the working plane's rules, a mirror
// across the picked face, the Connections tool's picks, and a push/pull
// drag that is one step, follows snap candidates, shows the press-time
// ghost, and leaves nothing behind when it is cancelled or its object goes.
#include "Shown3DView.h"

#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/DesignerTools.h"
#include "tools/InputHintHub.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "view3d/BakePipeline.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickView>
#include <QTest>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

using namespace VRO;

namespace {

// The view's top view: pitch -89.99 degrees, so its rays lean 0.01 degrees.
const glm::dvec3 kTopView = glm::normalize(glm::dvec3(0, std::tan(0.01 * M_PI / 180), -1));
// Looks towards +y and down in equal parts. For a press at (500, 500, 3000) the eye 1000 units
// back is near (500, -207, 3707).
const glm::dvec3 kDownAt45 = glm::normalize(glm::dvec3(0, 1, -1));

// Baked space has y up where the document has z up, so the two components trade places: document
// up (0, 0, 1) becomes (0, 1, 0). This suits directions; points go through the view's bakedFromDoc
// instead.
QVector3D bakedDir(const glm::dvec3 &d)
{
    return QVector3D(float(d.x), float(d.z), float(d.y));
}

// Drives the shown view by its face entry points, in document coordinates. The working plane
// belongs to the Environment3D singleton and outlives a view, so it is put back both before and
// after each use; otherwise one case's plane would show up in the next.
struct Gestures : VRO::test::Shown3DView
{
    Gestures() { resetPlane(); }
    ~Gestures() { resetPlane(); }
    static void resetPlane()
    {
        Environment3D *e = Environment3D::instance();
        e->setWorkingPlaneEnabled(false);
        e->setWorkingPlaneHeight(0);
        e->setWorkingPlaneAxis(Environment3D::XY);
    }

    // The base sits at z and the top at z + h: a height of 500 at z = 2500 gives a top at 3000.
    // Pending events are run before returning, so that work queued by the changes does not land in
    // the middle of a gesture.
    RectangleObject *box(const QRectF &r, double h, double z = 0)
    {
        RectangleObject *o = rect(r);
        o->setLocation({r.left(), r.top(), z});
        o->setExtrudeHeight(h);
        test::processEvents();
        return o;
    }
    // A press on the document point `at`, whose surface faces `normal`
    // (zero: the pick gives none), seen along `look` from 1000 units away.
    void press(const glm::dvec3 &at, const glm::dvec3 &normal, const glm::dvec3 &look)
    {
        view3d.facePress(view3d.bakedFromDoc(at), bakedDir(normal), view3d.bakedFromDoc(at - 1000.0 * look),
                         bakedDir(look), 1.0, 0, 120, 80);
    }
    // A move whose ray, along `look`, passes through the document point.
    void dragThrough(const glm::dvec3 &through, const glm::dvec3 &look, double wpp = 1.0)
    {
        // The eye is set back from the point along the ray, so the ray alone carries the target.
        // When the point lies on the upright line through the press, as in (500, 500, 1234) after
        // a press at (500, 500, 500), the drag should arrive at exactly its z.
        view3d.faceDrag(view3d.bakedFromDoc(through - 1000.0 * look), bakedDir(look), wpp, 130, 90);
    }
};

// Formatted by SceneUnits like the readout itself, so the expected text does not depend on which
// unit is set.
QString planeText(double height)
{
    return QStringLiteral("plane %1").arg(SceneUnits::instance()->format(height, 1));
}

} // namespace

TEST(Canvas3DFaceGesture, WorkingPlaneRules)
{
    // The middle of the box's top: base at 2500 plus a height of 500.
    const glm::dvec3 top(500, 500, 3000);
    const struct
    {
        const char *name;
        bool frontViewFirst;
        glm::dvec3 look;
        // What follows the press. It runs after the first readout check and before the state is
        // compared.
        std::function<void(Gestures &)> then;
        bool enabled;
        double height;
        bool gesture;
        bool readout;
    } cases[] = {
        // Without levelling the plane first the height would stand for y.
        {"a press on a deck top after a front view makes a level plane at its height", true, kDownAt45,
         [](Gestures &) {}, true, 3000, true, true},
        {"a drag lifts it, the release leaves it and its readout", false, kDownAt45,
         [&](Gestures &t) {
             // The press put the plane at 3000; a ray through the point 500 higher takes it to
             // 3500, and the release has to leave it there.
             t.dragThrough(top + glm::dvec3(0, 0, 500), kDownAt45);
             t.view3d.faceRelease();
         },
         true, 3500, false, true},
        {"in the top view the plane goes on but no drag starts", false, kTopView,
         [&](Gestures &t) { t.dragThrough(top + glm::dvec3(0, 0, 500), kTopView); }, true, 3000, false, true},
        {"the cancel key switches it off", false, kDownAt45, [](Gestures &t) { t.view3d.faceCancel(); }, false, 3000,
         false, false},
        {"a double-click releases its drag and switches it off", false, kDownAt45,
         [](Gestures &t) {
             // The press has already started a drag, so it is let go before the double-click is
             // reported, as the case's name says.
             t.view3d.faceRelease();
             t.view3d.faceDoubleClick();
         },
         false, 3000, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkingPlanesTool tool;
        Gestures t; // after the tool: the view lets go of it first
        t.box(QRectF(0, 0, 1000, 1000), 500, 2500);
        t.view3d.setActiveTool(&tool);
        ASSERT_TRUE(t.view3d.faceToolActive());
        if (c.frontViewFirst) {
            // Leaves the plane's axis at XZ, so the press below has to turn it back to XY and not
            // just set a height.
            t.view3d.setWorkPlaneForView(0, 0);
            ASSERT_EQ(Environment3D::instance()->workingPlaneAxis(), Environment3D::XZ);
        }
        t.press(top, {0, 0, 1}, c.look);
        // Holds for every row, the top view included: the press alone shows the plane's height,
        // before any drag.
        EXPECT_EQ(t.view3d.readoutText(), planeText(3000));
        c.then(t);
        const Environment3D *e = Environment3D::instance();
        EXPECT_EQ(e->workingPlaneEnabled(), c.enabled);
        // Switching the plane off leaves its height as it was, hence 3000 in the disabled rows as
        // well.
        EXPECT_NEAR(e->workingPlaneHeight(), c.height, 0.01) << "baked points are floats";
        EXPECT_EQ(e->workingPlaneAxis(), Environment3D::XY);
        EXPECT_EQ(t.view3d.gestures().face->gestureActive, c.gesture);
        // Built from the plane's actual height, not the table's, so a float's rounding cannot make
        // the two texts differ.
        EXPECT_EQ(t.view3d.readoutText(), c.readout ? planeText(e->workingPlaneHeight()) : QString());
    }
    // The cancel key with the tool active and no press at all.
    WorkingPlanesTool tool;
    Gestures t; // after the tool: the view lets go of it first
    t.view3d.setActiveTool(&tool);
    // Switched on directly, without a gesture, so Escape has nothing to cancel but the plane
    // itself. The key is sent to the scene's window, which also covers the path from key to view.
    Environment3D::instance()->setWorkingPlaneEnabled(true);
    QTest::keyClick(t.view3d.quickWindow(), Qt::Key_Escape);
    EXPECT_FALSE(Environment3D::instance()->workingPlaneEnabled());
}

// A face drag of either kind shows its cancel and the axis lock, the
// idle face-tool hint only before it and after it.
TEST(Canvas3DFaceGesture, AFaceDragOfEitherToolShowsItsCancelAndTheAxisLock)
{
    const glm::dvec3 top(500, 500, 3000);
    // Collects the hints the hub holds for this one view at the moment of the call, so it has to
    // be called again after each change of state.
    const auto labels = [](Viewport3D &view) {
        QStringList out;
        for (const InputHint &hint : InputHintHub::instance().hintsOf(&view))
            out << hint.label;
        return out;
    };
    // Shared by both tools. The view is made inside, after the caller's tool, and so is destroyed
    // first; it also drops the tool before it goes.
    const auto check = [&](Tool &tool) {
        Gestures t;
        t.box(QRectF(0, 0, 1000, 1000), 500, 2500);
        t.view3d.setActiveTool(&tool);
        // The idle hint carries this label for the working planes tool too, since it belongs to
        // face tools in general.
        EXPECT_TRUE(labels(t.view3d).contains("Push/Pull")) << "idle";
        t.press(top, {0, 0, 1}, kDownAt45);
        ASSERT_TRUE(t.view3d.gestures().face->gestureActive);
        const QStringList live = labels(t.view3d);
        EXPECT_TRUE(live.contains("Cancel")) << live.join(", ").toStdString();
        EXPECT_TRUE(live.contains("Axis lock")) << live.join(", ").toStdString();
        EXPECT_FALSE(live.contains("Push/Pull")) << live.join(", ").toStdString();
        t.view3d.faceRelease();
        EXPECT_TRUE(labels(t.view3d).contains("Push/Pull")) << "released";
        t.view3d.setActiveTool(nullptr);
    };
    {
        SCOPED_TRACE("working planes");
        WorkingPlanesTool tool;
        check(tool);
    }
    {
        SCOPED_TRACE("push/pull");
        PushPullTool tool;
        check(tool);
    }
}

TEST(Canvas3DFaceGesture, MirrorAcrossThePickedFace)
{
    // A point on the second box's near side, the plane x = 2000, facing -x.
    const glm::dvec3 wall(2000, 500, 100);
    // Looks along +x and down. Its level part is +x alone, so an upright plane facing the viewer
    // through the wall point is again x = 2000, and the row without a normal expects the same
    // result as the row with one.
    const glm::dvec3 oblique = glm::normalize(glm::dvec3(1, 0, -1));
    const struct
    {
        const char *name;
        bool select;
        bool keepOriginal;
        glm::dvec3 normal;
        glm::dvec3 look;
        bool mirrored;
    } cases[] = {
        {"across the plane of the wall under the cursor", true, false, {-1, 0, 0}, oblique, true},
        {"as a copy beside the kept original", true, true, {-1, 0, 0}, oblique, true},
        {"without a normal, across the upright plane facing the viewer", true, false, {0, 0, 0}, oblique, true},
        {"without a normal and looking straight down, nothing", true, false, {0, 0, 0}, {0, 0, -1}, false},
        {"without a normal in the view's top view, nothing", true, false, {0, 0, 0}, kTopView, false},
        {"with nothing selected nothing is mirrored or reported", false, false, {-1, 0, 0}, oblique, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MirrorTool tool;
        // Set in both directions, so that no row relies on the tool's default.
        tool.setBoolOption(QStringLiteral("copy"), c.keepOriginal);
        Gestures t; // after the tool: the view lets go of it first
        RectangleObject *a = t.box(QRectF(0, 0, 100, 100), 50);
        t.box(QRectF(2000, 0, 1000, 1000), 500);
        if (c.select)
            t.view->setSelectedObjects({a});
        t.view3d.setActiveTool(&tool);
        const QStringList stack = t.doc.undoStackNames();
        const size_t objects = t.doc.objects().size();
        t.press(wall, c.normal, c.look);
        EXPECT_FALSE(t.view3d.gestures().face->gestureActive) << "a mirror is at once";
        // Only a copy adds an object. Mirroring in place and the rows where nothing happens keep
        // the count.
        EXPECT_EQ(t.doc.objects().size(), objects + (c.mirrored && c.keepOriginal ? 1 : 0));
        // A copy is expected at the end of the document's list; otherwise the selected box itself
        // is looked at. The cast gives both branches of the conditional the same type.
        const auto *reflected = qobject_cast<const SceneObject *>(
            c.mirrored && c.keepOriginal ? t.doc.objects().back().get() : static_cast<DocumentObject *>(a));
        ASSERT_NE(reflected, nullptr);
        const QRectF b = reflected->worldBounds();
        if (c.keepOriginal) {
            EXPECT_NEAR(a->worldBounds().left(), 0, 1e-6) << "the original stays";
        }
        if (c.mirrored) {
            // A point x lands at 2 * 2000 - x. The box from 0 to 100 therefore ends up from 3900
            // to 4000, its edges having traded sides.
            EXPECT_NEAR(b.left(), 3900, 1e-6);
            EXPECT_NEAR(b.right(), 4000, 1e-6);
            EXPECT_EQ(t.doc.undoStackNames(), stack + QStringList{QStringLiteral("Mirror")});
            EXPECT_EQ(t.view3d.readoutText(), QStringLiteral("Mirrored"));
        } else {
            // The top view leans by 0.01 degrees, so its level part is tiny but not zero. That row
            // holds only if such a small lean counts as looking straight down.
            EXPECT_NEAR(b.left(), 0, 1e-6);
            EXPECT_EQ(t.doc.undoStackNames(), stack);
            EXPECT_TRUE(t.view3d.readoutText().isEmpty());
        }
    }
}

TEST(Canvas3DFaceGesture, ConnectionsPicks)
{
    ConnectionsTool tool;
    Gestures t; // after the tool: the view lets go of it first
    RectangleObject *a = t.box(QRectF(0, 0, 100, 100), 50);
    RectangleObject *b = t.box(QRectF(300, 0, 100, 100), 50);
    RectangleObject *c = t.box(QRectF(600, 0, 100, 100), 50);
    auto *type = static_cast<ObjectType *>(t.doc.addObject(std::make_unique<ObjectType>()));
    // Gives c a type while a and b have none. That makes a and c incompatible, and a and b alike.
    c->objectTypeLink().setLink(type);
    test::processEvents();
    t.view3d.setActiveTool(&tool);
    // The middle of a box's top, 50 being the height given to the three boxes.
    const auto on = [](const RectangleObject *o) {
        const QPointF m = o->worldBounds().center();
        return glm::dvec3(m.x(), m.y(), 50);
    };
    const glm::dvec3 nowhere(5000, 5000, 0);
    const QString second = QStringLiteral("Select second object");
    const struct
    {
        const char *name;
        std::vector<glm::dvec3> presses;
        // Forgets the first pick before the second press. The press on b then counts as a first
        // pick and asks for another object.
        bool cancelBetween;
        QString readout;
        bool connects;
    } cases[] = {
        {"a first pick asks for the second", {on(a)}, false, second, false},
        {"the same object twice", {on(a), on(a)}, false, QStringLiteral("Pick a different object"), false},
        {"another object type", {on(a), on(c)}, false, QStringLiteral("Objects are not compatible (different types)"),
         false},
        {"the cancel key forgets the first pick", {on(a), on(b)}, true, second, false},
        {"empty space picks nothing", {nowhere}, false, QString(), false},
        {"two of one type connect", {on(a), on(b)}, false, QStringLiteral("Connected"), true},
        {"and only once", {on(a), on(b)}, false, QStringLiteral("Objects are already connected"), false},
    };
    // The rows share one document and their order matters: the last one expects the connection
    // made by the row before it.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Drops a first pick left over from the row before, such as the lone press on a in the
        // first row, which would turn this row's first press into a second one.
        t.view3d.faceCancel();
        const QStringList stack = t.doc.undoStackNames();
        for (size_t i = 0; i < k.presses.size(); ++i) {
            if (i > 0 && k.cancelBetween)
                t.view3d.faceCancel();
            t.press(k.presses[i], {0, 0, 1}, kDownAt45);
        }
        EXPECT_FALSE(t.view3d.gestures().face->gestureActive);
        EXPECT_EQ(t.view3d.readoutText(), k.readout);
        // A step is expected solely in the connecting row. Picks, refusals and cancels leave the
        // undo stack as it was.
        EXPECT_EQ(t.doc.undoStackNames(),
                  k.connects ? stack + QStringList{QStringLiteral("Connect Objects")} : stack);
    }
}

TEST(Canvas3DFaceGesture, PushPullDragIsOneStepAndCancelsCompletely)
{
    // Five ways for the same drag to end. The release keeps the new height as one step, and the
    // other four must restore the height, the object count and the undo stack.
    const struct
    {
        const char *name;
        std::function<void(Gestures &)> end;
        bool kept;
        // The axis lock afterwards; -2: not for this ending to say.
        int lock;
    } endings[] = {
        {"release", [](Gestures &t) { t.view3d.faceRelease(); }, true, -1},
        {"cancel key", [](Gestures &t) { QTest::keyClick(t.view3d.quickWindow(), Qt::Key_Escape); }, false, -1},
        {"grab loss", [](Gestures &t) { t.view3d.faceCancel(); }, false, 0},
        {"tool change", [](Gestures &t) { t.view3d.setActiveTool(nullptr); }, false, -2},
        {"undo asked for", [](Gestures &t) { t.view3d.cancelLiveGesture(); }, false, -2},
    };
    for (const auto &c : endings) {
        SCOPED_TRACE(c.name);
        PushPullTool tool;
        Gestures t; // after the tool: the view lets go of it first
        RectangleObject *b = t.box(QRectF(0, 0, 1000, 1000), 500);
        // With the tool's snapping on, the height could jump to a nearby value and no longer match
        // the pointer.
        tool.snapEnabled = false;
        t.view3d.setActiveTool(&tool);
        // Read after the box is made and before the press, so the comparisons at the end cover the
        // gesture alone.
        const QStringList stack = t.doc.undoStackNames();
        const int objects = int(t.doc.objects().size());
        t.press({500, 500, 500}, {0, 0, 1}, kDownAt45);
        ASSERT_TRUE(t.view3d.gestures().face->gestureActive);
        ASSERT_TRUE(tool.dragging());
        EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{b}) << "the pushed object is selected";
        ASSERT_TRUE(t.view3d.gestures().face->outline->hasData()) << "the press-time ghost";
        {
            // Grey lines at the base and the top of the shape at the press.
            const QByteArray v = t.view3d.gestures().face->outline->vertexData();
            // Rounded to whole units so that many vertices collapse into the few heights they
            // share.
            std::set<int> heights;
            for (qsizetype i = 0; i + SceneGeometry3D::kMeshStride <= v.size(); i += SceneGeometry3D::kMeshStride) {
                float y = 0, rgba[4] = {};
                // In a vertex, the second float, at byte 4, is the baked y and so the document
                // height; the colour's four floats start at byte 24.
                std::memcpy(&y, v.constData() + i + 4, sizeof y);
                std::memcpy(rgba, v.constData() + i + 24, sizeof rgba);
                heights.insert(int(std::lround(y)));
                EXPECT_NEAR(rgba[0], 200 / 255.0, 1e-3);
                EXPECT_NEAR(rgba[2], 205 / 255.0, 1e-3);
                EXPECT_NEAR(rgba[3], 0.6, 1e-3);
            }
            // The outline was taken at the press and stays at the old shape: base at 0 and top at
            // 500.
            EXPECT_EQ(heights, (std::set<int>{0, 500}));
        }
        // The hover tint gives way to the ghost while the drag runs.
        EXPECT_FALSE(t.view3d.gestures().face->highlight->hasData());
        t.dragThrough({500, 500, 1234}, kDownAt45);
        EXPECT_NEAR(b->extrudeHeight(), 1234, 0.01) << "the top follows the pointer";
        EXPECT_FALSE(t.view3d.readoutText().isEmpty()) << "the tool's readout";
        // Locks an axis after the height has been checked, so that each ending meets a lock it
        // could clear or keep.
        QTest::keyClick(t.view3d.quickWindow(), Qt::Key_Right);
        ASSERT_EQ(t.view3d.axisLock(), 0);
        c.end(t);
        if (c.lock != -2) {
            EXPECT_EQ(t.view3d.axisLock(), c.lock) << "a release clears the axis lock, a lost grab keeps it";
        }
        EXPECT_FALSE(t.view3d.gestures().face->gestureActive);
        EXPECT_FALSE(tool.dragging());
        // A transaction left open would take in whatever edit comes next, so each ending has to
        // close it, by keeping or by rolling back.
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_TRUE(t.view3d.readoutText().isEmpty());
        if (c.kept) {
            EXPECT_NEAR(b->extrudeHeight(), 1234, 0.01);
            EXPECT_EQ(t.doc.undoStackNames(), stack + QStringList{QStringLiteral("Push/Pull")});
            // The drag's many height changes share one step, so a single undo returns from 1234 to
            // 500.
            t.doc.undo();
            EXPECT_NEAR(b->extrudeHeight(), 500, 1e-6) << "one undo takes the whole drag back";
        } else {
            EXPECT_NEAR(b->extrudeHeight(), 500, 1e-6);
            EXPECT_EQ(t.doc.undoStackNames(), stack) << "no step";
            // A kept push/pull may wrap the shape in a new object, so a cancelled one is also
            // checked for leaving none behind.
            EXPECT_EQ(int(t.doc.objects().size()), objects) << "no object";
        }
    }
}

// Follows one shape through a snapped drag, its wrapping into a pair and a second push, then
// deletes another shape in the middle of its drag. The stages build on each other: the second push
// starts from the 1900 the first one left.
TEST(Canvas3DFaceGesture, PushPullSnapsWrapsAndSurvivesItsObjectGoing)
{
    PushPullTool tool;
    Gestures t; // after the tool: the view lets go of it first
    t.view->snapEngine.enabled = true;
    RectangleObject *b = t.box(QRectF(0, 0, 1000, 1000), 500);
    // A deck top at 2000 beside it: a snap candidate up the drag axis.
    t.box(QRectF(1500, 0, 1000, 1000), 2000);
    // Turns off the tool's own snapping, while the view's snap engine stays on. The jump below
    // therefore comes from the view's candidates.
    tool.snapEnabled = false;
    t.view3d.setActiveTool(&tool);
    t.press({500, 500, 500}, {0, 0, 1}, kDownAt45);
    ASSERT_TRUE(t.view3d.gestures().face->gestureActive);
    ASSERT_FALSE(t.view3d.dragSnapCandidates().empty()) << "candidates of the other objects";
    // The dragged box's own middle, (500, 500), must not be among the candidates, or the drag
    // could snap to the shape it is moving.
    for (const auto &candidate : t.view3d.dragSnapCandidates())
        EXPECT_FALSE(std::abs(candidate.point.x - 500) < 1e-6 && std::abs(candidate.point.y - 500) < 1e-6);
    // 1490 up with 1 unit a pixel: within 12 pixels of 1500, so it jumps.
    t.dragThrough({500, 500, 1990}, kDownAt45, 1.0);
    EXPECT_TRUE(t.view3d.gestures().session.snapHit);
    // Exact, unlike the 0.01 allowed for a raw drag: the snapped distance comes from the
    // candidate, not from the ray.
    EXPECT_NEAR(b->extrudeHeight(), 2000, 1e-6);
    // 1400 up is 100 pixels away: the raw distance.
    t.dragThrough({500, 500, 1900}, kDownAt45, 1.0);
    EXPECT_FALSE(t.view3d.gestures().session.snapHit);
    EXPECT_NEAR(b->extrudeHeight(), 1900, 0.01);
    t.view3d.faceRelease();
    // Candidates belong to one drag; kept longer, they would describe a scene that has since
    // changed.
    EXPECT_TRUE(t.view3d.dragSnapCandidates().empty());
    auto *pair = qobject_cast<ComputedGeometryObject *>(b->parentGroupLink().linkedObject());
    ASSERT_NE(pair, nullptr) << "a free shape pushed up becomes a computed pair";
    EXPECT_EQ(tool.lastWrapped, pair);
    EXPECT_EQ(t.view->selectionTargetFor(b), pair) << "a click selects the pair";
    auto *group = qobject_cast<GroupViewProvider *>(t.provider(pair));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->children().contains(t.provider(b))) << "the canvas shows the pair as one group at once";
    ASSERT_NE(pair->threeD(), nullptr);
    // Taken before the second push, as the reference that shows whether the mesh changes during
    // the drag and not just at its release.
    const qint64 meshBefore = qint64(pair->threeD()->meshContentHash());

    // A pair's shape pushed again only has its mesh made again.
    const int objects = int(t.doc.objects().size());
    // Aims at the top where the first drag left it.
    t.press({500, 500, 1900}, {0, 0, 1}, kDownAt45);
    ASSERT_TRUE(t.view3d.gestures().face->gestureActive);
    t.dragThrough({500, 500, 1700}, kDownAt45);
    EXPECT_NE(qint64(pair->threeD()->meshContentHash()), meshBefore) << "the mesh follows the drag";
    t.view3d.faceRelease();
    // The shape already has a pair, so pushing it again must not wrap it a second time.
    EXPECT_EQ(int(t.doc.objects().size()), objects);
    EXPECT_EQ(b->parentGroupLink().linkedObject(), pair);

    // The object deleted under a drag: the next move rolls the step back.
    RectangleObject *c = t.box(QRectF(4000, 0, 1000, 1000), 300);
    // The pointer c is not used after the deletion; the id is what finds the object once the
    // rollback has brought it back.
    const UniqueId gone = c->id();
    const QStringList stack = t.doc.undoStackNames();
    t.press({4500, 500, 300}, {0, 0, 1}, kDownAt45);
    ASSERT_TRUE(t.view3d.gestures().face->gestureActive);
    t.dragThrough({4500, 500, 800}, kDownAt45);
    // Made while the drag's transaction is open, so the deletion belongs to it and is undone with
    // it.
    t.doc.removeObject(gone);
    // The drag finds out on its next move, which is why one more move is needed before the state
    // is checked.
    t.dragThrough({4500, 500, 900}, kDownAt45);
    EXPECT_FALSE(t.view3d.gestures().face->gestureActive);
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    EXPECT_EQ(t.doc.undoStackNames(), stack) << "no step";
    auto *back = qobject_cast<RectangleObject *>(t.doc.objectById(gone));
    ASSERT_NE(back, nullptr) << "the rollback takes the deletion back with the drag";
    // The height from before the press, not the 800 the first move had reached.
    EXPECT_NEAR(back->extrudeHeight(), 300, 1e-6);
}

// Hands facePick the result of a Qt pick and the view ray, and checks which of the two surfaces
// wins. With a Qt hit and a prism hit on the same ray, the one nearer to the eye is expected.
TEST(Canvas3DFaceGesture, FacePickFindsThePlanPrismsQtsPickMisses)
{
    Gestures t;
    t.box(QRectF(0, 0, 1000, 1000), 500);
    const struct
    {
        const char *name;
        glm::dvec3 aim;
        glm::dvec3 look;
        // The Qt pick's outcome as the scene would pass it in. The point matters only in the rows
        // where this is true.
        bool qtHit;
        glm::dvec3 qtPoint;
        bool hit;
        glm::dvec3 point;
        glm::dvec3 normal;
    } cases[] = {
        {"the top cap", {500, 500, 500}, kDownAt45, false, {}, true, {500, 500, 500}, {0, 0, 1}},
        {"a wall, its normal towards the viewer", {500, 0, 250}, {0, 1, 0}, false, {}, true, {500, 0, 250}, {0, -1, 0}},
        {"the base seen from below", {500, 500, 0}, {0, 0, 1}, false, {}, true, {500, 500, 0}, {0, 0, -1}},
        {"empty space", {2000, 5000, 0}, kDownAt45, false, {}, false, {}, {}},
        {"a Qt hit behind the prism gives way", {500, 500, 500}, kDownAt45, true, {500, 1500, -500}, true,
         {500, 500, 500}, {0, 0, 1}},
        {"a Qt hit in front stays", {500, 500, 500}, kDownAt45, true, {500, 300, 700}, true, {500, 300, 700}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // For the 45 degree rows aimed at the top, the eye is near (500, -914, 1914). The cap is
        // 2000 away, the Qt point behind it about 3414 and the one in front about 1717, which
        // decides the last two rows.
        const glm::dvec3 eye = c.aim - 2000.0 * c.look;
        const QVariantMap pick = t.view3d.facePick(c.qtHit, t.view3d.bakedFromDoc(c.qtPoint), bakedDir({0, 0, 1}),
                                                   t.view3d.bakedFromDoc(eye), bakedDir(c.look), 1.0);
        // An assertion that stops the test, as the position and normal read below mean nothing
        // without a hit.
        ASSERT_EQ(pick.value(QStringLiteral("hit")).toBool(), c.hit);
        if (!c.hit)
            continue;
        const glm::dvec3 at = t.view3d.docFromBakedPoint(pick.value(QStringLiteral("pos")).value<QVector3D>());
        // Compared in document units after the trip through baked floats, hence the looser bound
        // than for the normal.
        EXPECT_LT(glm::length(at - c.point), 0.05) << at.x << " " << at.y << " " << at.z;
        const glm::dvec3 n = Viewport3D::docFromBakedDir(pick.value(QStringLiteral("normal")).value<QVector3D>());
        EXPECT_LT(glm::length(n - c.normal), 1e-4) << n.x << " " << n.y << " " << n.z;
    }
}

// Compares a live rebuild during a drag with a full one of the same scene. After each step the
// cache is dropped and everything is baked again as a control, so the cheap path is held to the
// same chunks, centre and radius.
TEST(Canvas3DFaceGesture, LiveRebuildBakesOnlyTheDraggedRecordAndMatchesAFullOne)
{
    PushPullTool tool;
    Gestures t; // after the tool: the view lets go of it first
    tool.snapEnabled = false;
    // Enough shapes to fill every chunk, and a dragged one among them.
    for (int i = 0; i < 60; ++i)
        t.box(QRectF(1500.0 * (i % 10), 1500.0 * (i / 10), 1000, 1000), 300 + 10 * i);
    // Stands left of the grid, clear of the other 60, so the press at its middle, (-2500, 500,
    // 500), meets this box alone.
    RectangleObject *b = t.box(QRectF(-3000, 0, 1000, 1000), 500);
    t.view3d.setActiveTool(&tool);
    // Bakes the whole scene before the press, so that the drag starts with a filled cache and has
    // one changed record to deal with.
    t.view3d.forceRebuildNow();
    t.press({-2500, 500, 500}, {0, 0, 1}, kDownAt45);
    ASSERT_TRUE(tool.dragging());

    const struct
    {
        const char *name;
        double top;
    } steps[] = {{"up", 1234}, {"further up", 4321}, {"back down", 200}};
    // The heights rise past the grid's tallest box, 890, and then drop to 200. A live centre or
    // radius that could grow but not shrink would differ from the full rebuild's in the last step.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // Read afresh in each step, because the counter runs on through the whole test.
        const int liveBefore = t.view3d.parts().bake->stats().changedOnlyRebuilds;
        t.dragThrough({-2500, 500, s.top}, kDownAt45);
        ASSERT_NEAR(b->extrudeHeight(), s.top, 0.01);
        // The drag rebuilds by itself when its throttle has run out (a slow
        // machine); otherwise the rebuild it postponed is asked for here.
        if (t.view3d.parts().bake->stats().changedOnlyRebuilds == liveBefore)
            t.view3d.rebuildNow();
        // Holds whether the drag rebuilt by itself or was asked to. Asking in both cases would
        // count two.
        EXPECT_EQ(t.view3d.parts().bake->stats().changedOnlyRebuilds, liveBefore + 1) << "the rebuild walked only what changed";
        EXPECT_EQ(t.view3d.parts().bake->stats().lastBakedEntries, 1) << "only the dragged record is baked again";
        EXPECT_EQ(t.view3d.parts().bake->stats().lastUploadedChunks, 1) << "only its chunk is pushed";
        // Saved before the cache is dropped, since the control rebuild replaces the live result.
        const QStringList live = t.view3d.parts().bake->chunkDigests();
        const QVector3D liveCenter = t.view3d.sceneCenter();
        const float liveRadius = t.view3d.sceneRadius();

        t.view3d.parts().bake->dropBakeCache();
        t.view3d.rebuildNow();
        // The grid's 60 shapes and the dragged one make at least 61 entries.
        EXPECT_GT(t.view3d.parts().bake->stats().lastBakedEntries, 60) << "the control bakes everything";
        EXPECT_EQ(t.view3d.parts().bake->chunkDigests(), live) << "the live chunks equal a full rebuild's";
        EXPECT_EQ(t.view3d.sceneCenter(), liveCenter);
        EXPECT_EQ(t.view3d.sceneRadius(), liveRadius);
    }
    {
        SCOPED_TRACE("nothing touched since");
        const int liveBefore = t.view3d.parts().bake->stats().changedOnlyRebuilds;
        const QStringList before = t.view3d.parts().bake->chunkDigests();
        // The control has just filled the cache again, so this rebuild takes the changed-only path
        // and finds nothing to bake or push.
        t.view3d.rebuildNow();
        EXPECT_EQ(t.view3d.parts().bake->stats().changedOnlyRebuilds, liveBefore + 1);
        EXPECT_EQ(t.view3d.parts().bake->stats().lastBakedEntries, 0);
        EXPECT_EQ(t.view3d.parts().bake->stats().lastUploadedChunks, 0);
        EXPECT_EQ(t.view3d.parts().bake->chunkDigests(), before);
    }
    {
        SCOPED_TRACE("a render mode change meanwhile");
        const int liveBefore = t.view3d.parts().bake->stats().changedOnlyRebuilds;
        const int mode = t.view3d.hiddenLineArt().renderMode();
        // Switches between modes 0 and 1. The change drops the cache, so even a rebuild during a
        // drag has to start over.
        t.view3d.setRenderMode3D(1 - mode);
        t.view3d.rebuildNow();
        EXPECT_EQ(t.view3d.parts().bake->stats().changedOnlyRebuilds, liveBefore) << "the dropped cache is baked anew in full";
        EXPECT_GT(t.view3d.parts().bake->stats().lastBakedEntries, 60);
        // Puts the mode back and bakes once more, so the release below is measured with a filled
        // cache.
        t.view3d.setRenderMode3D(mode);
        t.view3d.rebuildNow();
    }
    // The drag is still live here. An unchanged count after the release shows that it did not take
    // the changed-only path.
    const int liveBefore = t.view3d.parts().bake->stats().changedOnlyRebuilds;
    t.view3d.faceRelease();
    EXPECT_EQ(t.view3d.parts().bake->stats().changedOnlyRebuilds, liveBefore) << "the release rebuilds in full";
    // The height of the last step, kept through the control rebuilds and the mode changes.
    EXPECT_NEAR(b->extrudeHeight(), 200, 0.01);
}
