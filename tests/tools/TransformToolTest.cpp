/*
 * Exercises the 2D gesture of the transform tools: a selection yields targets, a press and move or
 * beginTransform opens the gesture, and release, commit or cancel ends it. Top-level 2D objects
 * are lifted, meaning that only a live transform changes until release, while 3D objects and
 * children of groups are written on every move. Around that path the tests cover snapping, parent
 * frames, copying with Alt, typed distances, readouts and the selection centre. The fixture builds
 * the document, simulates the drag and keeps a log of signals, so that the order of emission can
 * be compared as well as the result.
 */
#include "tools/MoveNudgeTool.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <set>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Rotations and scales from the snapshots, as the rotate and scale tools do.
class PivotTool : public TransformTool
{
public:
    QString snapLabel() const override { return QStringLiteral("Angle"); }
    // Snap values are degrees here, with a single choice that is also the default. Tests that need
    // other increments set them on the tool directly.
    QList<double> snapValueList() const override { return {15.0}; }
    QStringList snapValueLabels() const override { return {QStringLiteral("15°")}; }
    double defaultSnapIncrement() const override { return 15.0; }
};

// Shared by the tests below. The event log belongs to the fixture and not to a tool, so a test
// that traces several tools in a loop has to clear it between them.
class TransformToolTest : public ToolTestBase
{
protected:
    // Records the lift and commit signals of a tool in emission order.
    QStringList trace(TransformTool &tool)
    {
        // The lambdas append to a member of the fixture, which outlives the tools declared in the
        // test bodies, so a signal sent while a tool is going away still has a list to land in.
        QObject::connect(&tool, &TransformTool::previewLiftBegan, [this](const QList<UniqueId> &ids) {
            events << QStringLiteral("began %1").arg(ids.size());
        });
        QObject::connect(&tool, &TransformTool::previewLiftEnded, [this] { events << QStringLiteral("ended"); });
        QObject::connect(&tool, &TransformTool::bulkRenderSuppress,
                         [this](bool on) { events << QStringLiteral("suppress %1").arg(on); });
        // Only the translation part and the number of ids are logged, which is enough for moves; a
        // rotation or scale would not show in this text.
        QObject::connect(&tool, &TransformTool::bulkRenderTransform,
                         [this](const QTransform &t, const QList<UniqueId> &ids) {
                             events << QStringLiteral("transform %1,%2 %3").arg(t.dx()).arg(t.dy()).arg(ids.size());
                         });
        // This is a copy of the log as it stands now. Signals that arrive later reach only the
        // events member, which is what the tests compare.
        return events;
    }

    // Presses and moves but does not release, so the gesture is still open on return and the
    // caller has to release or cancel it. The object's offset is to minus from; the first point of
    // each event is fixed and runs from 0 to 20 whatever the distance.
    void drag(MoveNudgeTool &tool, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, from, &doc, modifiers);
        mouse(tool, QEvent::MouseMove, Qt::LeftButton, {20, 0}, to, &doc, modifiers);
    }

    // A sorted set of strings lets a test compare the whole document before and after, or erase
    // the old ids to find the new ones.
    std::set<QString> objectIds() const
    {
        std::set<QString> ids;
        for (const auto &object : doc.objects())
            ids.insert(object->id().toString());
        return ids;
    }

    QStringList events;
};

} // namespace

// The selection mixes both kinds of target on purpose: a and b are lifted, while the child of the
// group and the fixture are written during the drag. All four must still end up in one undo step.
TEST_F(TransformToolTest, LiftedDragWritesPlain2DObjectsOnceAtRelease)
{
    RectangleObject *a = nullptr, *b = nullptr, *child = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        b = rect({500, 0, 0});
        child = rect({0, 0, 0});
        groupOf({2000, 0, 0}, {child});
        fixture = makeFixture(&doc, {0, 1000, 0});
    });
    MoveNudgeTool tool;
    trace(tool);
    tool.setSelection({a, b, child, fixture});
    const QStringList stackBefore = doc.undoStackNames();

    drag(tool, {0, 0}, {300, -200});
    ASSERT_TRUE(tool.transforming);
    // Only two of the four targets count as lifted, and nothing about suppression or a bulk
    // transform is sent before release.
    EXPECT_EQ(events, QStringList{QStringLiteral("began 2")});
    EXPECT_EQ(a->location(), glm::dvec3(0, 0, 0)) << "lifted objects keep their attributes while dragging";
    EXPECT_EQ(b->location(), glm::dvec3(500, 0, 0));
    EXPECT_EQ(child->location(), glm::dvec3(300, -200, 0)) << "a 2D object in a group follows every move";
    EXPECT_EQ(fixture->location(), glm::dvec3(300, 800, 0)) << "a 3D object follows every move";
    EXPECT_EQ(tool.liveTransform, QTransform::fromTranslate(300, -200));

    // The last move and the release use the same point, so the final offset is (400, -100),
    // measured from the press and not added to the earlier (300, -200).
    mouse(tool, QEvent::MouseMove, Qt::LeftButton, {30, 0}, {400, -100}, &doc);
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {30, 0}, {400, -100}, &doc);
    // The order matters: suppression is switched on and off again before the lift ends, and the
    // bulk transform comes last with the final offset and the two lifted ids.
    EXPECT_EQ(events, (QStringList{QStringLiteral("began 2"), QStringLiteral("suppress 1"),
                                   QStringLiteral("suppress 0"), QStringLiteral("ended"),
                                   QStringLiteral("transform 400,-100 2")}));
    EXPECT_EQ(a->location(), glm::dvec3(400, -100, 0));
    EXPECT_EQ(b->location(), glm::dvec3(900, -100, 0));
    QStringList expected = stackBefore;
    expected << QStringLiteral("Move");
    EXPECT_EQ(doc.undoStackNames(), expected);
    EXPECT_FALSE(tool.transforming);

    // One undo has to restore the lifted rectangle, written at release, and the fixture, written
    // during the drag.
    doc.undo();
    EXPECT_EQ(byId<RectangleObject>(a->id())->location(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(byId<LightingDevice>(fixture->id())->location(), glm::dvec3(0, 1000, 0));
}

TEST_F(TransformToolTest, CancellingLeavesDocumentAndUndoStackAlone)
{
    // Four ways out of an open drag must have the same outcome. Deactivation gets no document
    // argument, so there the tool has to use the one it already knows.
    struct Case
    {
        const char *name;
        std::function<void(MoveNudgeTool &)> cancel;
    };
    const Case cases[] = {
        {"Escape", [this](MoveNudgeTool &t) { EXPECT_TRUE(key(t, Qt::Key_Escape, &doc)); }},
        {"right button",
         [this](MoveNudgeTool &t) { mouse(t, QEvent::MouseButtonPress, Qt::RightButton, {5, 5}, {9, 9}, &doc); }},
        {"cancelGesture", [this](MoveNudgeTool &t) { t.cancelGesture(&doc); }},
        {"deactivation", [](MoveNudgeTool &t) { t.deactivate(); }},
    };
    for (const Case &c : cases) {
        RectangleObject *a = nullptr;
        LightingDevice *fixture = nullptr;
        setUpStep([&] {
            a = rect({10, 10, 0});
            fixture = makeFixture(&doc, {0, 0, 0});
        });
        // The snapshot is the strict check: the fixture has already been written by the time of
        // the cancel, so its old location must be put back, whereas the lifted rectangle was never
        // changed.
        const DocumentSnapshot before = snapshotOf(doc);
        const QStringList stack = doc.undoStackNames();
        MoveNudgeTool tool;
        tool.activate(&doc);
        // Without this the log would still hold the events of the case before.
        events.clear();
        trace(tool);
        tool.setSelection({a, fixture});
        drag(tool, {0, 0}, {700, 700});
        ASSERT_TRUE(tool.transforming) << c.name;
        c.cancel(tool);
        EXPECT_FALSE(tool.transforming) << c.name;
        EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle) << c.name;
        EXPECT_TRUE(snapshotOf(doc) == before) << c.name << ": " << firstDifference(before, snapshotOf(doc));
        EXPECT_EQ(doc.undoStackNames(), stack) << c.name;
        // A cancelled lift is ended like a committed one, but without suppression or a bulk
        // transform, since no lifted object is written. The count is 1 because the fixture is not
        // lifted.
        EXPECT_EQ(events, (QStringList{QStringLiteral("began 1"), QStringLiteral("ended")})) << c.name;
    }
}

TEST_F(TransformToolTest, SnappedDeltasRoundHalvesAwayFromZero)
{
    struct Case
    {
        const char *name;
        bool snapOn;
        double increment;
        QPointF delta;
        glm::dvec3 moved;
    };
    // The offset is divided by the increment, rounded and multiplied back: 1499 gives 1.499 and so
    // 1000, -501 gives -0.501 and so -1000. Exact halves go away from zero on both sides, so 1500
    // becomes 2000 and -1500 becomes -2000. With snapping off the increment is ignored.
    const Case cases[] = {
        {"increment 1000", true, 1000, {1499, -501}, {1000, -1000, 0}},
        {"snapping off", false, 1000, {1499, -501}, {1499, -501, 0}},
        {"14 cm rounds down", true, 1000, {1400, 0}, {1000, 0, 0}},
        {"15 cm rounds up", true, 1000, {1500, 0}, {2000, 0, 0}},
        {"minus 15 cm", true, 1000, {-1500, 0}, {-2000, 0, 0}},
    };
    for (const Case &c : cases) {
        RectangleObject *a = nullptr;
        setUpStep([&] { a = rect({0, 0, 0}); });
        MoveNudgeTool tool;
        tool.setSelection({a});
        EXPECT_EQ(tool.snapIncrement, 1000.0) << "the default increment arrives with the selection";
        tool.setSnapEnabled(c.snapOn);
        tool.setSnapIncrement(c.increment);
        drag(tool, {0, 0}, c.delta);
        mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 0}, c.delta, &doc);
        EXPECT_EQ(a->location(), c.moved) << c.name;
    }
}

// Pivots and offsets arrive in world coordinates, but a child stores its location in the frame of
// its group. The first half checks pivots in a shifted group, the second half an offset in a
// turned one.
TEST_F(TransformToolTest, PivotsAndDeltasAreMappedIntoTheParentFrame)
{
    RectangleObject *child = nullptr;
    SceneGroup *group = nullptr;
    setUpStep([&] {
        child = rect({0, 0, 0});
        group = groupOf({10000, 0, 0}, {child});
    });
    PivotTool tool;
    tool.setSelection({child});
    tool.beginTransform(QStringLiteral("Rotate"), {}, &doc);
    ASSERT_TRUE(tool.transforming);
    EXPECT_FALSE(tool.snapshots.first().lifted) << "an object in a group is never lifted";
    // A quarter turn about the child's own world position leaves it there.
    tool.applyRotateFromCapture(tool.snapshots, 90.0, {10000, 0}, &doc, false);
    const glm::dvec3 w = worldOf(child);
    EXPECT_NEAR(w.x, 10000, 1e-6);
    EXPECT_NEAR(w.y, 0, 1e-6);
    // The angle is passed in degrees and stored in radians.
    EXPECT_NEAR(child->rotation().z, M_PI / 2, 1e-12);
    // Scaling about the child's own world position must not shift it. If the pivot were read as a
    // local point, a factor of 2 would put the child at -10000 in the group, which is 0 in the
    // world.
    tool.applyScaleFromCapture(tool.snapshots, 2.0, {10000, 0}, &doc, false);
    EXPECT_NEAR(worldOf(child).x, 10000, 1e-6);
    // The gesture is closed before the group is turned, so the next part starts from the child's
    // original placement.
    tool.cancelTransform(&doc);

    // In a turned group a world move is a world move.
    setUpStep([&] { group->setRotation({0, 0, M_PI / 2}); });
    MoveNudgeTool mover;
    mover.setSelection({child});
    // Only the difference between start and end is compared, so the group's own placement drops
    // out. For a world move of (300, 0), the location in the group turned by 90 degrees has to
    // change by (0, -300).
    const glm::dvec3 start = worldOf(child);
    drag(mover, {0, 0}, {300, 0});
    mouse(mover, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 0}, {300, 0}, &doc);
    const glm::dvec3 end = worldOf(child);
    EXPECT_NEAR(end.x - start.x, 300, 1e-6);
    EXPECT_NEAR(end.y - start.y, 0, 1e-6);
}

// Locking is inherited: the second rectangle has no lock of its own and is left out because it
// links to a locked layer. The layer itself is also in the selection and is not a target.
TEST_F(TransformToolTest, TargetsSkipLockedAndNonSceneObjectsAndRemovals)
{
    RectangleObject *free = nullptr, *locked = nullptr, *doomed = nullptr;
    DocumentObject *layer = nullptr;
    setUpStep([&] {
        free = rect({0, 0, 0});
        locked = rect({0, 0, 0});
        doomed = rect({0, 0, 0});
        layer = doc.addDesignLayer(QStringLiteral("Locked"));
        qobject_cast<DesignLayer *>(layer)->setLocked(true);
        locked->designLayerLink().setLink(layer);
    });
    MoveNudgeTool tool;
    tool.activate(&doc);
    tool.setSelection({free, locked, layer, doomed});
    EXPECT_EQ(tool.targets, (QList<SceneObject *>{free, doomed}));

    drag(tool, {0, 0}, {50, 0});
    // The id is read before the removal, because the object must not be used afterwards.
    const UniqueId doomedId = doomed->id();
    doc.removeObjects({doomedId});
    // Removing an object in the middle of a drag drops it from the targets and from the previewed
    // ids, and the gesture goes on for the one that is left, which ends at 80.
    EXPECT_EQ(tool.targets, QList<SceneObject *>{free});
    EXPECT_TRUE(tool.previewableSnapIds() == QList<UniqueId>{free->id()});
    mouse(tool, QEvent::MouseMove, Qt::LeftButton, {40, 0}, {80, 0}, &doc);
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 0}, {80, 0}, &doc);
    EXPECT_EQ(free->location(), glm::dvec3(80, 0, 0));

    // Nothing left to move: the gesture opens and leaves no step.
    const QStringList stack = doc.undoStackNames();
    // The only selected object is a layer, so there are no targets. The gesture still counts as
    // open until the commit, but a null document keeps it from opening at all.
    PivotTool empty;
    empty.setSelection({layer});
    empty.beginTransform(QStringLiteral("Rotate"), {}, &doc);
    EXPECT_TRUE(empty.transforming);
    empty.commitTransform(nullptr);
    EXPECT_EQ(doc.undoStackNames(), stack);
    empty.beginTransform(QStringLiteral("Rotate"), {}, nullptr);
    EXPECT_FALSE(empty.transforming);
}

// Holding Alt moves the source and leaves the new object behind at the old place, so the selection
// keeps pointing at the object under the cursor. The step has its own name, "Move Copy".
TEST_F(TransformToolTest, AltDragLeavesOneCopyUndoneInOneStep)
{
    RectangleObject *a = nullptr;
    setUpStep([&] { a = rect({0, 0, 0}); });
    const std::set<QString> before = objectIds();
    const QStringList stack = doc.undoStackNames();
    MoveNudgeTool tool;
    tool.setSelection({a});
    drag(tool, {0, 0}, {1000, 0}, Qt::AltModifier);
    EXPECT_TRUE(tool.wantsDuplicateBadge());
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 0}, {1000, 0}, &doc, Qt::AltModifier);
    std::set<QString> after = objectIds();
    // Exactly one new id must be present, as the code below dereferences the first element left
    // after the old ids are erased.
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const QString &id : before)
        after.erase(id);
    auto *copy = byId<RectangleObject>(UniqueId::fromString(*after.begin()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(worldOf(copy), glm::dvec3(0, 0, 0)) << "the copy stays where the source was";
    EXPECT_EQ(a->location(), glm::dvec3(1000, 0, 0));
    QStringList expected = stack;
    expected << QStringLiteral("Move Copy");
    EXPECT_EQ(doc.undoStackNames(), expected);
    // A single undo has to remove the copy and move the source back, as both belong to the same
    // step.
    doc.undo();
    EXPECT_EQ(objectIds(), before);
    EXPECT_EQ(byId<RectangleObject>(a->id())->location(), glm::dvec3(0, 0, 0));
}

// Copies can come and go while the button is held. What counts for the result is whether Alt is
// down at release, not whether it was pressed at some time during the drag.
TEST_F(TransformToolTest, AltDuringADragAddsAndRemovesCopies)
{
    RectangleObject *a = nullptr;
    setUpStep([&] { a = rect({0, 0, 0}); });
    const size_t count = doc.objects().size();
    const QStringList stack = doc.undoStackNames();

    struct Case
    {
        const char *name;
        // Alt presses and releases between the first move and the release.
        int toggles;
        size_t added;
        const char *label;
    };
    // Four toggles are press, release, press, release, so the drag ends without Alt, with no added
    // object and the plain "Move" name. One toggle leaves Alt down, hence one copy.
    const Case cases[] = {
        {"pressed once and held", 1, 1, "Move Copy"},
        {"pressed and released twice", 4, 0, "Move"},
    };
    for (const Case &c : cases) {
        MoveNudgeTool tool;
        tool.setSelection({a});
        drag(tool, {0, 0}, {100, 0});
        bool down = false;
        for (int i = 0; i < c.toggles; ++i) {
            down = !down;
            if (down) {
                EXPECT_TRUE(key(tool, Qt::Key_Alt, &doc, Qt::AltModifier));
            } else {
                // The final argument turns the key event into a release. A move without modifiers
                // to the same point follows before the count is checked, so the live offset must
                // remain at 100.
                key(tool, Qt::Key_Alt, &doc, {}, {}, true);
                mouse(tool, QEvent::MouseMove, Qt::LeftButton, {25, 0}, {100, 0}, &doc);
            }
            EXPECT_EQ(doc.objects().size(), count + (down ? 1 : 0)) << c.name << " step " << i;
            EXPECT_EQ(tool.liveTransform, QTransform::fromTranslate(100, 0)) << c.name << ": the gesture does not jump";
            EXPECT_EQ(a->location(), glm::dvec3(0, 0, 0)) << c.name << ": lifted, written only at release";
        }
        // The modifiers of the release event have to agree with the key state built up in the
        // loop, since the tool also receives Alt through mouse events.
        mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {25, 0}, {200, 0}, &doc,
              down ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(doc.objects().size(), count + c.added) << c.name;
        EXPECT_EQ(doc.undoStackNames().last(), QString::fromLatin1(c.label)) << c.name;
        // Pressing Alt during a drag must not switch on the lasting mode that a tap outside a
        // gesture toggles.
        EXPECT_FALSE(tool.duplicateMode) << c.name;
        doc.undo();
        EXPECT_EQ(doc.undoStackNames(), stack) << c.name;
        // The rectangle is looked up again after the undo, so that the next case works on the
        // object the document holds now.
        a = byId<RectangleObject>(a->id());
    }
}

// A group is copied together with its contents, so one rectangle and one group of two add four
// objects. Escape must remove them all again, including the children.
TEST_F(TransformToolTest, EscapeDuringAltDragRemovesTheCopies)
{
    RectangleObject *a = nullptr;
    SceneGroup *group = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        group = groupOf({5000, 0, 0}, {rect({0, 0, 0}), makeFixture(&doc, {100, 0, 0})});
    });
    const DocumentSnapshot before = snapshotOf(doc);
    const QStringList stack = doc.undoStackNames();
    MoveNudgeTool tool;
    tool.setSelection({a, group});
    drag(tool, {0, 0}, {100, 0}, Qt::AltModifier);
    EXPECT_EQ(doc.objects().size(), before.size() + 4) << "a rectangle, a group and its two children";
    EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
    EXPECT_TRUE(snapshotOf(doc) == before) << firstDifference(before, snapshotOf(doc));
    EXPECT_EQ(doc.undoStackNames(), stack);
}

// A tap is a press and a release with no gesture open. It flips a mode that stays on, even through
// a cancelled gesture, until the next tap.
TEST_F(TransformToolTest, AnIdleAltTapTogglesDuplicateMode)
{
    RectangleObject *a = nullptr;
    setUpStep([&] { a = rect({0, 0, 0}); });
    MoveNudgeTool tool;
    tool.setSelection({a});
    QSignalSpy cursor(&tool, &Tool::cursorChanged);
    EXPECT_TRUE(key(tool, Qt::Key_Alt, &doc, Qt::AltModifier));
    EXPECT_TRUE(key(tool, Qt::Key_Alt, &doc, Qt::AltModifier)) << "auto-repeat is taken, nothing more";
    EXPECT_TRUE(key(tool, Qt::Key_Alt, &doc, {}, {}, true));
    EXPECT_TRUE(tool.duplicateMode);
    EXPECT_TRUE(tool.wantsDuplicateBadge());
    EXPECT_GT(cursor.count(), 0);

    // Every gesture copies now, without Alt.
    const size_t count = doc.objects().size();
    // No modifier is passed here, so the extra object comes from the mode alone.
    drag(tool, {0, 0}, {100, 0});
    EXPECT_EQ(doc.objects().size(), count + 1);
    const QList<InputHint> hints = tool.inputHints({});
    // Stops the test before the indexed reads below if the list is too short.
    ASSERT_GE(hints.size(), 3);
    EXPECT_EQ(hints.at(0).label, QStringLiteral("Confirm"));
    EXPECT_EQ(hints.at(1).label, QStringLiteral("Cancel"));
    EXPECT_EQ(hints.at(2).label, QStringLiteral("Duplicate"));
    EXPECT_TRUE(hints.at(2).active);
    // Cancelling removes the copy and empties the hints, which are given only while a gesture is
    // open. It does not clear the mode: the tap that follows switches it off, which it could do
    // only if it was still on.
    tool.cancelTransform(&doc);
    EXPECT_EQ(doc.objects().size(), count);
    EXPECT_TRUE(tool.inputHints({}).isEmpty());

    key(tool, Qt::Key_Alt, &doc, Qt::AltModifier);
    key(tool, Qt::Key_Alt, &doc, {}, {}, true);
    EXPECT_FALSE(tool.duplicateMode);
    EXPECT_FALSE(tool.wantsDuplicateBadge());
}

// Calls the key handlers directly, because the result depends on the auto-repeat flag and on the
// buttons the application reports as down. The return value tells whether the handler took the
// event.
TEST_F(TransformToolTest, AnAltTapWithAButtonDownOrAnAutoRepeatedReleaseTogglesNothing)
{
    MoveNudgeTool tool;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // The last argument marks this release as an auto-repeat, which must leave both altDown and
    // the mode untouched.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(tool.handleDuplicateToggleKey(&press, &doc));
    EXPECT_FALSE(tool.handleDuplicateModeKeyRelease(&repeatedRelease));
    EXPECT_TRUE(tool.altDown) << "an auto-repeated release is not a release";
    EXPECT_FALSE(tool.duplicateMode);
    EXPECT_TRUE(tool.handleDuplicateModeKeyRelease(&release));
    EXPECT_TRUE(tool.duplicateMode);
    // Puts the mode back to off, so that a wrong toggle in the button cases below would show as
    // true.
    tool.setDuplicateMode(false);

    // A press that has not become a drag yet holds the left button.
    QWindow window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is not connected to the tool, which gets no mouse event from it. The press only
    // changes QGuiApplication::mouseButtons(), and the wait makes sure that the change has arrived
    // before the handlers are called.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(VRO::test::waitUntil([] { return QGuiApplication::mouseButtons() == Qt::LeftButton; }, 2000));
    EXPECT_TRUE(tool.handleDuplicateToggleKey(&press, &doc));
    // The press of Alt is still taken, but its release is not, and the mode stays off.
    EXPECT_FALSE(tool.handleDuplicateModeKeyRelease(&release));
    EXPECT_FALSE(tool.duplicateMode);

    // Alt pressed in idle, then a button went down before its release.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(VRO::test::waitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, 2000));
    EXPECT_TRUE(tool.handleDuplicateToggleKey(&press, &doc));
    // Here the button goes down between the two key events, so checking the buttons at the Alt
    // press alone would not be enough; they must count at the release too.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(VRO::test::waitUntil([] { return QGuiApplication::mouseButtons() == Qt::LeftButton; }, 2000));
    EXPECT_FALSE(tool.handleDuplicateModeKeyRelease(&release));
    EXPECT_FALSE(tool.duplicateMode);
    // The button state is shared by the whole application, so it is released for the tests that
    // run after this one in the same process.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 50));
}

// A tool that keeps Alt out of duplication, as push/pull does.
class InertTool : public PivotTool
{
public:
    bool altDuplicateInert() const override { return true; }
};

// Alt reaches a tool by several routes: the key handlers, the mode flag, the modifiers at the
// start of a gesture and those during it. Each is tried here and none may copy an object or show
// the badge.
TEST_F(TransformToolTest, AnInertToolNeverCopiesNorTakesAlt)
{
    RectangleObject *a = nullptr;
    setUpStep([&] { a = rect({0, 0, 0}); });
    const size_t count = doc.objects().size();
    InertTool tool;
    tool.setSelection({a});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(tool.handleDuplicateToggleKey(&press, &doc));
    EXPECT_FALSE(tool.handleDuplicateModeKeyRelease(&release));
    EXPECT_FALSE(tool.duplicateMode);
    tool.setDuplicateMode(true);
    EXPECT_FALSE(tool.wantsDuplicateBadge());

    // Alt held and duplicate mode on: still a plain gesture. Unlifted, so
    // that the rotation is written at once.
    tool.liftBlocked = true;
    tool.beginTransform(QStringLiteral("Rotate"), Qt::AltModifier, &doc);
    ASSERT_TRUE(tool.transforming);
    EXPECT_FALSE(tool.altCopyActive);
    EXPECT_EQ(doc.objects().size(), count);
    EXPECT_FALSE(tool.wantsDuplicateBadge());
    QStringList labels;
    for (const InputHint &hint : tool.inputHints(Qt::AltModifier))
        labels << hint.label;
    // Only the first two hints are fixed. Others may follow, as long as "Duplicate" is not among
    // them.
    EXPECT_EQ(labels.mid(0, 2), (QStringList{QStringLiteral("Confirm"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(labels.contains(QStringLiteral("Duplicate")));
    // This passes Alt in the middle of the gesture, and the number of objects must still not
    // change.
    tool.syncDuplicateDuringDrag(Qt::AltModifier, &doc);
    EXPECT_EQ(doc.objects().size(), count);
    // The turn gives the commit something to record, since a gesture without changes leaves no
    // step. The commit itself gets a null document, yet the step appears in the one passed to
    // beginTransform.
    tool.applyRotateFromCapture(tool.snapshots, 90.0, {0, 0}, &doc, false);
    tool.commitTransform(nullptr);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rotate"));
    EXPECT_EQ(doc.objects().size(), count);
}

// When a truss and the fixture hanging on it are copied together, the link of the copy must lead
// to the new truss. A link copied as it stands would still name the source truss.
TEST_F(TransformToolTest, CopiedFixturesHangOnTheCopiedTruss)
{
    RigMemberObject *truss = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
        fixture = makeFixture(&doc);
        // The failed assertion would leave only this lambda, not the test.
        ASSERT_TRUE(Ops::hang(&doc, fixture, snapOn(truss, 0.5), true));
    });
    const std::set<QString> before = objectIds();
    MoveNudgeTool tool;
    tool.setSelection({truss, fixture});
    drag(tool, {0, 0}, {0, 3000}, Qt::AltModifier);
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 0}, {0, 3000}, &doc, Qt::AltModifier);
    RigMemberObject *trussCopy = nullptr;
    LightingDevice *fixtureCopy = nullptr;
    // The ids known from before the drag are skipped, so what remains are the copies, told apart
    // by their type.
    for (const auto &object : doc.objects()) {
        if (before.count(object->id().toString()))
            continue;
        if (auto *t = qobject_cast<RigMemberObject *>(object.get()))
            trussCopy = t;
        if (auto *f = qobject_cast<LightingDevice *>(object.get()))
            fixtureCopy = f;
    }
    // Both pointers must be set before their links are read; they stay null if the drag made no
    // copy of that type.
    ASSERT_NE(trussCopy, nullptr);
    ASSERT_NE(fixtureCopy, nullptr);
    EXPECT_EQ(fixtureCopy->attachParentLink().linkedId(), trussCopy->id());
    EXPECT_EQ(fixture->attachParentLink().linkedId(), truss->id());
}

TEST_F(TransformToolTest, SnappingReadoutsAndTypedAxes)
{
    PivotTool tool;
    QSignalSpy settings(&tool, &TransformTool::snapSettingsChanged);
    EXPECT_EQ(tool.snapLinear(1234.5), 1234.5);
    tool.setSnapEnabled(true);
    tool.setSnapIncrement(1000);
    tool.setSnapIncrement(1000);
    tool.setSnapIncrement(1000 + 1e-10);
    // Two changes out of four calls: switching snapping on and the first 1000. Repeating the
    // value, or changing it by 1e-10, does not count as a change and sends no signal.
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(tool.snapLinear(1234.5), 1000);
    EXPECT_EQ(tool.snapLinear(-1500), -2000);
    tool.setSnapIncrement(0.25);
    // A factor never snaps to zero: 0.1 and 0.05 would round down to nothing and are raised to one
    // increment, 0.25. For 0.4 the ratio is 1.6, which rounds to 2 and gives 0.5.
    EXPECT_EQ(tool.snapScaleFactor(0.1), 0.25);
    EXPECT_EQ(tool.snapScaleFactor(0.05), 0.25);
    EXPECT_EQ(tool.snapScaleFactor(0.4), 0.5);
    tool.setSnapEnabled(false);
    EXPECT_EQ(tool.snapScaleFactor(0.05), 0.05);

    struct Readout
    {
        double dx, dy;
        const char *text;
    };
    // Ten units make a millimetre and Y is shown with its sign flipped, so 500 reads -50.0. The
    // sign is chosen after rounding: -0.4 is -0.04 mm and shows as +0.0, not -0.0, while a Y of
    // -0.5 flips to 0.05 and shows as +0.1.
    const Readout readouts[] = {{1234, 500, "+123.4 mm\n-50.0 mm"},
                                {0, 0, "+0.0 mm\n+0.0 mm"},
                                {-0.4, 0, "+0.0 mm\n+0.0 mm"},
                                {-15, -0.5, "-1.5 mm\n+0.1 mm"}};
    for (const Readout &r : readouts)
        EXPECT_EQ(TransformTool::moveReadout(r.dx, r.dy), QString::fromUtf8(r.text)) << r.text;

    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    // The start value is one that no expected result contains, so an untouched delta can be told
    // from one set to zero. With nothing typed, the call returns false and leaves it alone.
    QPointF delta(-1, -1);
    EXPECT_FALSE(tool.typedAxisDelta(delta));
    EXPECT_EQ(delta, QPointF(-1, -1));
    EXPECT_EQ(tool.typedAxisEchoText(), QStringLiteral("→ X _ mm"));
    tool.setTypedValueText(QStringLiteral("50"));
    EXPECT_TRUE(tool.typedAxisDelta(delta));
    // One field sets X and makes Y zero: 50 mm become 500 units.
    EXPECT_EQ(delta, QPointF(500, 0));
    tool.setTypedValueText(QStringLiteral("120,-30"));
    EXPECT_TRUE(tool.typedAxisDelta(delta));
    // Typed Y points the opposite way to document Y, so -30 mm gives +300. The echo keeps the sign
    // as typed.
    EXPECT_EQ(delta, QPointF(1200, 300));
    EXPECT_EQ(tool.typedAxisEchoText(), QStringLiteral("→ X 120 mm\n  Y -30 mm"));
    tool.setTypedValueText(QStringLiteral("120,"));
    EXPECT_EQ(tool.typedAxisEchoText(), QStringLiteral("→ X 120 mm\n  Y _ mm"));
}

TEST_F(TransformToolTest, SelectionCentreAndNumericTransform)
{
    RectangleObject *a = nullptr;
    PointObject *p = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        p = doc.addObject<PointObject>();
        p->setLocation({1000, 0, 0});
    });
    PivotTool tool;
    // Without a selection there are no bounds to take a centre from, and the origin is returned.
    EXPECT_EQ(tool.selectionCenter(), QPointF(0, 0));
    tool.setSelection({a});
    const QRectF bounds = a->worldBounds();
    EXPECT_EQ(tool.selectionCenter(), bounds.center());

    // The numeric path is static and needs neither a tool nor a selection. Its angles are in
    // degrees, so 90 about Z is stored as pi / 2.
    expectStep("Transform Rotate", [&] {
        EXPECT_TRUE(TransformTool::applyNumericTransform(QList<DocumentObject *>{p}, TransformTool::NumericTransformKind::Rotate, {0, 0, 90},
                                                         TransformTool::ApplyMode::World, &doc));
    });
    p = byId<PointObject>(p->id());
    EXPECT_NEAR(p->rotation().z, M_PI / 2, 1e-12);
    // A kind outside the enumeration is refused with false.
    EXPECT_FALSE(TransformTool::applyNumericTransform(QList<DocumentObject *>{p}, TransformTool::NumericTransformKind(7), {1, 1, 1},
                                                      TransformTool::ApplyMode::World, &doc));
}

// The lift switch is read once per process, at the first gesture even when
// that gesture lifts nothing: each run is a fresh process.
using TransformToolDeathTest = TransformToolTest;
TEST_F(TransformToolDeathTest, TheLiftSwitchIsReadAtTheFirstGesture)
{
    // In this style the death test statement runs in a newly started program, so a switch already
    // read by an earlier test cannot influence it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 means that both halves held: the first gesture lifted nothing, because a fixture
    // is a 3D object, and the second one lifted the rectangle although the variable had been set
    // by then. If either half fails, the code is 4. The variable is set only in the child process.
    EXPECT_EXIT(
        {
            LightingDevice *fixture = nullptr;
            RectangleObject *a = nullptr;
            setUpStep([&] {
                fixture = makeFixture(&doc, {0, 0, 0});
                a = rect({0, 0, 0});
            });
            PivotTool tool;
            tool.setSelection({fixture});
            tool.beginTransform(QStringLiteral("Move"), {}, &doc);
            const bool firstLifted = tool.liftActive;
            tool.commitTransform(&doc);
            // Too late: the first gesture has read the switch as off.
            qputenv("VRO_NO_PREVIEW_LIFT", "1");
            tool.setSelection({a});
            tool.beginTransform(QStringLiteral("Move"), {}, &doc);
            std::exit(!firstLifted && tool.liftActive ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

// Bounds are skipped when both width and height are zero. Zero width alone does not qualify: such
// a shape still has an extent and must pull the centre towards it.
TEST_F(TransformToolTest, SelectionCentreSkipsOnlyEmptyBounds)
{
    RectangleObject *box = nullptr, *empty = nullptr, *flat = nullptr;
    setUpStep([&] {
        box = rect({0, 0, 0});
        empty = rect({5000, 5000, 0});
        // The second corner is relative to the location, so zero collapses the rectangle to a
        // point at (5000, 5000). Counting it would drag the centre far away from the box.
        empty->setCorner2({0, 0, 0});
        flat = rect({-300, 0, 0});
        flat->setCorner2({0, 100, 0});
    });
    // These two checks guard the setup: the cases mean something only if one shape has null bounds
    // and the other has zero width with some height.
    ASSERT_TRUE(empty->worldBounds().isNull());
    ASSERT_EQ(flat->worldBounds().width(), 0.0);
    struct Case
    {
        const char *name;
        QList<DocumentObject *> selection;
        QPointF centre;
    };
    const Case cases[] = {
        {"only empty bounds", {empty}, {0, 0}},
        {"an empty target does not pull the centre", {box, empty}, box->worldBounds().center()},
        {"zero width still counts",
         {box, flat},
         QPointF((flat->worldBounds().left() + box->worldBounds().right()) / 2, box->worldBounds().center().y())},
    };
    for (const Case &c : cases) {
        PivotTool tool;
        tool.setSelection(c.selection);
        EXPECT_EQ(tool.selectionCenter(), c.centre) << c.name;
    }
}

// Once a comma or any text is present the typed input takes over, even if no field can be read:
// the call returns true and a damaged field counts as zero instead of stopping the other axis.
TEST_F(TransformToolTest, TypedAxesReadDamagedFieldsAsZero)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    struct Case
    {
        const char *typed;
        QPointF delta;
        const char *echo;
    };
    // The echo shows the trimmed text as typed, also where the value was read as zero. In "abc,5"
    // X is 0 and Y is 5 mm, flipped to -50. 1e400 is too large for a double, and nan and inf are
    // not finite, so they give zero. Of four fields, the first two set the delta, the third is
    // only echoed as Z and the fourth is dropped.
    const Case cases[] = {
        {",", {0, 0}, "→ X _ mm\n  Y _ mm"},
        {"abc,5", {0, -50}, "→ X abc mm\n  Y 5 mm"},
        {"1e400,2", {0, -20}, "→ X 1e400 mm\n  Y 2 mm"},
        {"--3, 4 ", {0, -40}, "→ X --3 mm\n  Y 4 mm"},
        {"1,2,3,4", {10, -20}, "→ X 1 mm\n  Y 2 mm\n  Z 3 mm"},
        {"nan,inf", {0, 0}, "→ X nan mm\n  Y inf mm"},
    };
    for (const Case &c : cases) {
        PivotTool tool;
        tool.setTypedValueText(QString::fromUtf8(c.typed));
        // Starting from (-1, -1) shows that both axes are really written, including those expected
        // to be zero.
        QPointF delta(-1, -1);
        EXPECT_TRUE(tool.typedAxisDelta(delta)) << c.typed;
        EXPECT_EQ(delta, c.delta) << c.typed;
        EXPECT_EQ(tool.typedAxisEchoText(), QString::fromUtf8(c.echo)) << c.typed;
    }
}
