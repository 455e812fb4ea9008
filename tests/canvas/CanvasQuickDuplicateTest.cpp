/*
 * Drives the quick duplicate gesture through the canvas, from start to drop or cancel. Starting it
 * makes a copy of the source, selects it and centres it on the cursor inside an open transaction;
 * a left press commits that as one undo step, and cancelling rolls it back. The start reads the
 * real cursor, so each test first places it over the canvas and stops if the platform refuses.
 * Most tests then compare the document's object count, undo names, selection and transaction
 * state, since a gesture that ends badly would leave a trace in one of them.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/QuickDuplicate.h"
#include "scene/data/organisation/DesignLayer.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"

#include <QCursor>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// Makes the document's space the active container before a test adds or duplicates anything.
struct Dup : CanvasDoc
{
    Dup()
    {
        doc.setActiveContainer(space);
    }

    // The cursor over the canvas at a world point; false when the platform
    // cannot place it there.
    bool cursorAt(QPointF world)
    {
        // Rounding to a whole pixel can move the point slightly, which is why the position read
        // back may differ by up to one world unit.
        const QPoint local = view->camera.worldToScreen(world).toPoint();
        QCursor::setPos(view->mapToGlobal(local));
        QPointF seen;
        return view->cursorWorldPos(&seen) && QLineF(seen, world).length() < 1.0;
    }

    // The gesture selects its copy, so the copy is found as the only selected object. Null when
    // nothing or several objects are selected, or when the one object is not a scene object.
    SceneObject *copy() const
    {
        const QList<DocumentObject *> s = view->selectedObjects();
        return s.size() == 1 ? qobject_cast<SceneObject *>(s.first()) : nullptr;
    }
};

} // namespace

// A start with no source or with a source on a locked layer must change nothing: no transaction,
// no new object, and the earlier selection still in place.
TEST(CanvasQuickDuplicate, RefusedStartsLeaveNothing)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    RectangleObject *locked = t.rect(QRectF(100, 0, 20, 10));
    locked->designLayerLink().setLink(layer);
    layer->setLocked(true);
    // The cursor is in a valid place, so the source alone can be the reason for a refusal.
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    const size_t count = t.doc.objects().size();

    struct Case
    {
        const char *name;
        SceneObject *source;
    };
    const Case cases[] = {{"empty spot", nullptr}, {"locked layer", locked}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->setSelectedObjects({a});
        t.view->startQuickDuplicate(c.source);
        EXPECT_FALSE(t.view->owners().quickDuplicate.active());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_EQ(t.doc.objects().size(), count);
        EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{a});
    }
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
}

// The source spans (0, 0) to (20, 10) with its centre at (10, 5). With the cursor at (250, 100)
// the copy's centre lands there, a shift of (240, 95), and the source stays put.
TEST(CanvasQuickDuplicate, CopyFollowsTheCursorAndDropsAsOneStep)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(a);
    ASSERT_TRUE(t.view->owners().quickDuplicate.active());
    SceneObject *copy = t.copy();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, a);
    EXPECT_NE(copy->id(), a->id());
    // The copy is already in the document, but its step gets a name on the undo stack only when it
    // is dropped.
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    EXPECT_EQ(copy->worldBounds().center(), QPointF(250, 100));
    EXPECT_EQ(a->worldBounds().center(), QPointF(10, 5));

    // A second start while running is ignored.
    t.view->startQuickDuplicate(a);
    EXPECT_EQ(t.copy(), copy);

    const QPoint drop = t.view->camera.worldToScreen(QPointF(300, 120)).toPoint();
    QTest::mouseMove(t.view.get(), drop);
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, drop);
    EXPECT_FALSE(t.view->owners().quickDuplicate.active());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Duplicate")});
    const QPointF centre = copy->worldBounds().center();
    // The drop point went through whole screen pixels, so the centre is compared within one unit.
    EXPECT_NEAR(centre.x(), 300, 1.0);
    EXPECT_NEAR(centre.y(), 120, 1.0);
    EXPECT_EQ(t.copy(), copy);
    // The id is kept because undo takes the copy out of the document; from then on it is looked up
    // by id and the pointer is left alone.
    const UniqueId copyId = copy->id();
    t.doc.undo();
    processEvents();
    EXPECT_EQ(t.doc.objectById(copyId), nullptr);
    EXPECT_TRUE(t.doc.objectById(a->id()));
}

// While the copy follows the pointer the hint row says what a click and
// Escape do to it, and selecting is not offered; after the drop the row is
// the selection's again.
TEST(CanvasQuickDuplicate, TheHintRowSaysAClickPlacesTheCopy)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    // Reads the hints registered for this view in the order they are shown, so the checks can
    // compare position as well as content.
    const auto labels = [&t] {
        QStringList out;
        for (const InputHint &hint : InputHintHub::instance().hintsOf(t.view.get()))
            out << hint.label;
        return out;
    };
    t.view->startQuickDuplicate(a);
    ASSERT_TRUE(t.view->owners().quickDuplicate.active());
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Place copy"), QStringLiteral("Cancel"), QStringLiteral("Pan"),
                                     QStringLiteral("Zoom")}));
    const QPoint at = t.view->camera.worldToScreen(QPointF(300, 120)).toPoint();
    // The labels are read again after a move, since handling the pointer must not bring back the
    // selection's hints while the copy is still waiting.
    QTest::mouseMove(t.view.get(), at);
    EXPECT_TRUE(labels().startsWith(QStringLiteral("Place copy"))) << labels().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(labels().contains(QStringLiteral("Select")));
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(t.view->owners().quickDuplicate.active());
    EXPECT_FALSE(labels().contains(QStringLiteral("Place copy")));
    EXPECT_TRUE(labels().contains(QStringLiteral("Select"))) << labels().join(QLatin1Char(',')).toStdString();
}

// Each way out must undo the copy completely. The selection ends up empty: it held the copy and
// does not go back to the source.
TEST(CanvasQuickDuplicate, CancelLeavesNoCopyAndNoStep)
{
    struct Case
    {
        const char *name;
        std::function<void(Dup &)> cancel;
    };
    // Keys, a mouse button, a tool change and a document change reach the view by different
    // routes, and all of them have to end the gesture. Setting a null tool cancels even though no
    // tool was set before.
    const Case cases[] = {
        {"escape", [](Dup &t) { QTest::keyClick(t.view.get(), Qt::Key_Escape); }},
        {"delete", [](Dup &t) { QTest::keyClick(t.view.get(), Qt::Key_Delete); }},
        {"right press",
         [](Dup &t) { QTest::mousePress(t.view.get(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10)); }},
        {"other tool", [](Dup &t) { t.view->setActiveTool(nullptr); }},
        {"other document", [](Dup &t) { t.view->setDocument(nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dup t;
        RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
        const size_t count = t.doc.objects().size();
        ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
        t.view->startQuickDuplicate(a);
        ASSERT_TRUE(t.view->owners().quickDuplicate.active());
        c.cancel(t);
        processEvents();
        EXPECT_FALSE(t.view->owners().quickDuplicate.active());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_EQ(t.doc.objects().size(), count);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
        EXPECT_TRUE(t.view->selection.isEmpty());
        EXPECT_EQ(a->worldBounds().center(), QPointF(10, 5));
    }
}

// The copy is part of the scene it is dragged through, so its own snap points have to be left out,
// or it would stick to where it already is.
TEST(CanvasQuickDuplicate, CopyNeverSnapsToItself)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    t.view->snapEngine.enabled = true;
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(a);
    SceneObject *copy = t.copy();
    ASSERT_TRUE(copy);
    // Within snapping reach of the copy's own corners and centre, far from
    // everything else: the copy goes exactly where the cursor goes.
    const QPointF steps[] = {{252, 101}, {255, 97}, {258, 104}};
    // At the start the copy spans (240, 95) to (260, 105). The first step, (252, 101), is about
    // 2.2 units from its own centre, so snapping to itself would show as a centre other than the
    // requested point.
    for (const QPointF &p : steps) {
        t.view->updateQuickDuplicate(p);
        EXPECT_EQ(copy->worldBounds().center(), p);
    }
    // Near the source it snaps as usual: the source's corner.
    t.view->updateQuickDuplicate(QPointF(21, 11));
    // The point (21, 11) is about 1.4 units from the source's corner at (20, 10), so the copy's
    // centre is pulled onto that corner.
    EXPECT_EQ(copy->worldBounds().center(), QPointF(20, 10));
    t.view->cancelQuickDuplicate();
}

// A horizontal line has bounds with no height. The copy is then held by its location instead of
// the centre of its bounds, and the location goes to the cursor.
TEST(CanvasQuickDuplicate, ZeroSizeBoundsAnchorAtTheLocation)
{
    Dup t;
    LineObject *l = t.line(QPointF(0, 0), QPointF(50, 0));
    l->setLocation({5, 5, 0});
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(l);
    SceneObject *copy = t.copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(QPointF(copy->location().x, copy->location().y), QPointF(250, 100));
    t.view->cancelQuickDuplicate();
}

// Removing the copy from outside stops the gesture but leaves the transaction open, because the
// removal may be part of it. Whoever removed the copy has to finish it, as the abort at the end
// does.
TEST(CanvasQuickDuplicate, RemovedCopyEndsTheGestureOnly)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(a);
    SceneObject *copy = t.copy();
    ASSERT_TRUE(copy);
    t.doc.removeObject(copy->id());
    EXPECT_FALSE(t.view->owners().quickDuplicate.active());
    EXPECT_TRUE(t.doc.hasActiveTransaction());
    t.doc.abortTransaction();
}

// Panning must neither drop nor cancel the copy, and the copy keeps its world position while the
// view moves under it.
TEST(CanvasQuickDuplicate, AMiddleDragPansTheViewWhileTheCopyWaits)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(a);
    SceneObject *copy = t.copy();
    ASSERT_TRUE(copy);
    const QPointF copyCentre = copy->worldBounds().center();
    const QPointF centre = t.view->camera.center;
    QTest::mousePress(t.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(t.view->owners().quickDuplicate.active());
    // A move event has no button of its own; the held middle button is in the buttons mask, which
    // is what marks this as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), QPointF(130, 90), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &move);
    QTest::mouseRelease(t.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(130, 90));
    // The drag goes from (100, 100) to (130, 90), a delta of (30, -10). At one world unit per
    // pixel the camera centre moves by the opposite, (-30, +10).
    EXPECT_NEAR(t.view->camera.center.x(), centre.x() - 30, 1e-9);
    EXPECT_NEAR(t.view->camera.center.y(), centre.y() + 10, 1e-9);
    EXPECT_EQ(copy->worldBounds().center(), copyCentre);
    EXPECT_TRUE(t.view->owners().quickDuplicate.active());
    t.view->cancelQuickDuplicate();
}

// Escape deals with one thing at a time: the running copy first, and the axis lock only on the
// next press.
TEST(CanvasQuickDuplicate, EscapeCancelsTheCopyAndKeepsAPlacingToolsAxisLock)
{
    Dup t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    DrawingTool drawing;
    t.view->setActiveTool(&drawing);
    // State and anchor are set by hand to put the tool in the middle of placing, where the Right
    // key locks axis 0. A lock of -1 means none.
    drawing.state = DrawingTool::Placing;
    drawing.anchor = QPointF(100, 100);
    QTest::keyClick(t.view.get(), Qt::Key_Right);
    ASSERT_EQ(t.view->axisLock, 0);
    ASSERT_TRUE(t.cursorAt(QPointF(250, 100)));
    t.view->startQuickDuplicate(a);
    ASSERT_TRUE(t.view->owners().quickDuplicate.active());
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(t.view->owners().quickDuplicate.active());
    EXPECT_EQ(t.view->axisLock, 0);
    // With nothing left to cancel, Escape clears the lock.
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_EQ(t.view->axisLock, -1);
    // The tool is declared after the fixture and so destroyed before it; the view has to let go of
    // it first.
    t.view->setActiveTool(nullptr);
}
