/*
 * Sends mouse, wheel and key events to a Canvas2DView and reads the result back from its camera,
 * selection, band, snap marker, overlay and the document. Small tools defined here stand in the
 * path of the events and record what the view hands them, which shows who gets an event first and
 * with which point. A second group checks framing, both at once and spread over turns of the
 * queue, by working out the zoom expected on a 400 x 300 canvas. The last ones cover gestures on a
 * viewport's source, the readout label, the drawn cursor and tool warnings. Tools live on the
 * stack and are detached from the view before they go out of scope.
 */
#include "CanvasTestSupport.h"
#include "canvas/ContentFraming.h"
#include "canvas/CanvasParts.h"
#include "canvas/OverlayWidgetSet.h"

#include "canvas/BandSelection.h"
#include "canvas/CanvasPan.h"
#include "canvas/SelectionModel.h"
#include "canvas/CanvasSnapping.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;
using VRO::test::px;

namespace {

// A drawing tool that records what reaches it and may decline presses.
class RecordingTool : public DrawingTool
{
public:
    // The returned flag tells the view whether the press was taken, so a test can switch between a
    // taking and a declining tool through takePresses.
    bool mousePressEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        log << QStringLiteral("press");
        presses << world;
        return takePresses;
    }
    bool mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        moves << world;
        return true;
    }
    bool mouseReleaseEvent(QMouseEvent *, const QPointF &, Document *) override
    {
        log << QStringLiteral("release");
        return true;
    }
    // Returns false so that the key counts as not handled, while the list still proves that it
    // arrived.
    bool keyPressEvent(QKeyEvent *event, Document *) override
    {
        keys << event->key();
        return false;
    }
    // Receives whole notches rather than raw wheel angles. With takeWheel at its default of false
    // the wheel is recorded but left for the view.
    bool toolWheelEvent(double notches, Qt::KeyboardModifiers, Document *) override
    {
        wheel << notches;
        return takeWheel;
    }
    void setSelection(const QList<DocumentObject *> &objects) override { selections << objects.size(); }

    bool takePresses = true;
    bool takeWheel = false;
    // Holds presses and releases only, in order of arrival. Moves have their own list, so a stray
    // move does not disturb a comparison of the log.
    QStringList log;
    QList<QPointF> presses;
    QList<QPointF> moves;
    QList<int> keys;
    QList<double> wheel;
    QList<qsizetype> selections;
};

// Records the view scale and raw point each button handler sees.
class ScaleProbeTool : public Tool
{
public:
    bool mousePressEvent(QMouseEvent *, const QPointF &, Document *) override { return seen("press"); }
    bool mouseMoveEvent(QMouseEvent *, const QPointF &, Document *) override { return seen("move"); }
    bool mouseReleaseEvent(QMouseEvent *, const QPointF &, Document *) override { return seen("release"); }
    bool mouseDoubleClickEvent(QMouseEvent *, const QPointF &, Document *) override { return seen("double"); }
    // Copies viewScale and rawPoint at the moment the handler runs, under the handler's name. The
    // view has to set both before it calls the handler, as a later update would not show up here.
    bool seen(const char *what)
    {
        scales.insert(QString::fromLatin1(what), viewScale);
        raws.insert(QString::fromLatin1(what), rawPoint);
        return true;
    }
    QHash<QString, double> scales;
    QHash<QString, QPointF> raws;
};

// Overriding the hook replaces what the base would do, so a press is noted with its snapped point
// and no swap gesture starts.
class MoveTool : public MoveNudgeTool
{
public:
    void beginSelectionSwapPress(QMouseEvent *, const QPointF &snapped) override { swaps << snapped; }
    QList<QPointF> swaps;
};

// Sent straight to the widget: QTest's moves need a shown window.
void hover(Canvas2DView &view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
}

// The pixel delta is left empty, so only the angle delta counts. Qt's angle unit makes 120 one
// notch of a common wheel, which is the step used in the tests below.
void wheel(Canvas2DView &view, QPoint at, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent e(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), delta, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &e);
}

} // namespace

// Zooming about the cursor means that the world point below it must be the same before and after,
// although the camera's centre moves.
TEST(CanvasInput, WheelZoomKeepsThePointUnderTheCursor)
{
    CanvasDoc t;
    const QPoint at(120, 80);
    const QPointF before = t.view->camera.screenToWorld(QPointF(at));
    QSignalSpy changed(t.view.get(), &Canvas2DView::viewTransformChanged);
    // 360 is three notches, and each multiplies the zoom by 1.2: 1.2 x 1.2 x 1.2 = 1.728. They
    // arrive in one event, so the view announces one change, not three.
    wheel(*t.view, at, QPoint(0, 360));
    EXPECT_NEAR(t.view->camera.zoom, 1.728, 1e-9);
    const QPointF after = t.view->camera.screenToWorld(QPointF(at));
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
    EXPECT_EQ(changed.count(), 1);
    // A horizontal-only movement never zooms the view.
    wheel(*t.view, at, QPoint(120, 0));
    EXPECT_NEAR(t.view->camera.zoom, 1.728, 1e-9);
}

// The delta is purely horizontal. It reaches the tool as 1.0 notch, while the same movement
// without a taking tool leaves the zoom alone.
TEST(CanvasInput, WheelGoesToATakingToolFirst)
{
    CanvasDoc t;
    RecordingTool tool;
    tool.takeWheel = true;
    t.view->setActiveTool(&tool);
    hover(*t.view, QPoint(50, 50));
    wheel(*t.view, QPoint(50, 50), QPoint(120, 0));
    ASSERT_EQ(tool.wheel.size(), 1);
    EXPECT_EQ(tool.wheel.first(), 1.0);
    // The tool took the wheel, so the view must not zoom as well.
    EXPECT_EQ(t.view->camera.zoom, 1.0);
    // The tool was declared after the document and is destroyed before it, so the view has to let
    // go of it here. The other tests with a tool on the stack end the same way.
    t.view->setActiveTool(nullptr);
}

TEST(CanvasInput, MiddleDragPansTheView)
{
    CanvasDoc t;
    const QPointF centre = t.view->camera.center;
    QTest::mousePress(t.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    // A move event names no button of its own. The dragging button appears only in the held
    // buttons, and that is how the view can tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), QPointF(130, 90), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &move);
    QTest::mouseRelease(t.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(130, 90));
    EXPECT_FALSE(t.view->owners().pan.viewActive());
    // The drag goes 30 right and 10 up on the screen. The content follows the cursor, so the
    // centre moves the other way: 30 less in x and 10 more in y, at zoom 1 where a pixel is a
    // world unit.
    EXPECT_NEAR(t.view->camera.center.x(), centre.x() - 30, 1e-9);
    EXPECT_NEAR(t.view->camera.center.y(), centre.y() + 10, 1e-9);
}

// Selection with no active tool. The clicks land on the left edges of the two rectangles, at x =
// 50 and x = 150, and the later steps build on the selection left by the earlier ones.
TEST(CanvasInput, ClicksSelectAndBandsSelectByEnclosureOrCrossing)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    RectangleObject *b = t.rect(QRectF(150, 50, 40, 40));
    t.view->setActiveTool(nullptr);

    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, QPointF(50, 70)));
    EXPECT_EQ(t.view->selection, QSet<UniqueId>{a->id()});
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::ShiftModifier, px(*t.view, QPointF(150, 70)));
    EXPECT_EQ(t.view->selection, (QSet<UniqueId>{a->id(), b->id()}));
    // Shift+Control removes: Control wins.
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      px(*t.view, QPointF(150, 70)));
    EXPECT_EQ(t.view->selection, QSet<UniqueId>{a->id()});
    // A click on empty canvas clears.
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, QPointF(300, 250)));
    EXPECT_TRUE(t.view->selection.isEmpty());

    // One band drag: the selection it starts from, the corners in world units, the modifiers held
    // throughout, and the selection expected after the release.
    struct Band
    {
        const char *what;
        QPointF from;
        QPointF to;
        Qt::KeyboardModifiers modifiers;
        QSet<UniqueId> before;
        QSet<UniqueId> after;
    };
    // The horizontal direction decides the kind of band. Left to right takes what lies wholly
    // inside: x from 70 to 170 cuts through a (50 to 90) and b (150 to 190) and encloses neither.
    // Right to left over the same span takes both, as touching is enough.
    const Band bands[] = {
        {"window around a only", QPointF(40, 40), QPointF(100, 100), Qt::NoModifier, {}, {a->id()}},
        {"window touching both, enclosing none", QPointF(70, 40), QPointF(170, 100), Qt::NoModifier, {}, {}},
        {"crossing touching both", QPointF(170, 40), QPointF(70, 100), Qt::NoModifier, {}, {a->id(), b->id()}},
        {"Control crossing removes", QPointF(170, 40), QPointF(130, 100), Qt::ControlModifier,
         {a->id(), b->id()}, {a->id()}},
        {"Shift window adds", QPointF(140, 40), QPointF(200, 100), Qt::ShiftModifier, {a->id()},
         {a->id(), b->id()}},
    };
    for (const Band &band : bands) {
        QList<DocumentObject *> before;
        for (const UniqueId &id : band.before)
            before.append(t.doc.objectById(id));
        // Sets the starting selection anew for each row, so the rows do not depend on each other
        // or on the clicks above.
        t.view->setSelectedObjects(before);
        const QPoint from = px(*t.view, band.from);
        const QPoint to = px(*t.view, band.to);
        QTest::mousePress(t.view.get(), Qt::LeftButton, band.modifiers, from);
        // Modifiers must be on the move and the release too, as each event carries its own state
        // and nothing here presses a real Shift or Control key.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton, band.modifiers);
        QCoreApplication::sendEvent(t.view.get(), &move);
        // The band must be running between the move and the release, and gone afterwards. Without
        // the first check, a plain click that happened to give the right selection would pass.
        EXPECT_TRUE(t.view->band().active()) << band.what;
        QTest::mouseRelease(t.view.get(), Qt::LeftButton, band.modifiers, to);
        EXPECT_FALSE(t.view->band().active()) << band.what;
        EXPECT_EQ(t.view->selection, band.after) << band.what;
    }
}

TEST(CanvasInput, RightPressCancelsABandAndEscapeDeselects)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    // The point is clear of the rectangle, so the press starts a band at once, before any
    // movement. The left button is never released: the right press alone has to end the band.
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    ASSERT_TRUE(t.view->band().active());
    QTest::mousePress(t.view.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_FALSE(t.view->band().active());
    QTest::mouseRelease(t.view.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 250));

    // With no band running, Escape acts on the selection instead.
    t.view->setSelectedObjects({a});
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(t.view->selection.isEmpty());
}

TEST(CanvasInput, ToolsGetPressesBeforeSelectionWithSnappedPoints)
{
    CanvasDoc t;
    t.line(QPointF(0, 0), QPointF(100, 0));
    // Snapping is switched on explicitly because the test depends on it. The press is 3 right and
    // 4 down from the line's end, a distance of 5.
    t.view->snapEngine.enabled = true;
    RecordingTool tool;
    t.view->setActiveTool(&tool);
    // 5 pixels from the line's end: the tool receives the end point.
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, QPointF(103, 4)));
    ASSERT_EQ(tool.presses.size(), 1);
    // An exact comparison is right here: the tool must get the stored end point itself, not
    // something computed near it from the cursor.
    EXPECT_EQ(tool.presses.first(), QPointF(100, 0));
    EXPECT_TRUE(t.view->owners().snapping.marker().visible());
    EXPECT_EQ(t.view->owners().snapping.marker().last().kind, int(SnapEngine::Endpoint));
    // The tool took it: no band, no selection.
    EXPECT_FALSE(t.view->band().active());
    QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, QPointF(103, 4)));
    // A tool that took the press gets the matching release as well, so it can finish what it
    // began.
    EXPECT_EQ(tool.log, (QStringList{"press", "release"}));

    // A declining drawing tool is not select mode: the press goes no further.
    tool.takePresses = false;
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_FALSE(t.view->band().active());
    t.view->setActiveTool(nullptr);
}

// Tools size their pick distances and handles from viewScale and rawPoint, so values left over
// from the previous event would be wrong after a zoom. Each row sends one event at its own zoom
// and position.
TEST(CanvasInput, ToolsGetTheViewZoomAndRawPointBeforeEveryButtonEvent)
{
    CanvasDoc t;
    ScaleProbeTool tool;
    t.view->setActiveTool(&tool);
    // The zoom changes between events (a wheel the tool does not take), so
    // each handler must see the zoom and the unsnapped point of its own event.
    struct Case
    {
        const char *event;
        double zoom;
        QPoint at;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
    };
    // The held buttons are those after the event: the left button is down for press, move and
    // double click, and no longer for the release.
    const Case cases[] = {
        {"press", 2.5, QPoint(120, 90), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
        {"move", 0.75, QPoint(131, 97), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton},
        {"release", 4.0, QPoint(140, 60), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton},
        {"double", 0.2, QPoint(70, 150), QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.event);
        // Written straight to the camera, with no signal or wheel event, so the view can only get
        // it right by reading the camera when the event comes in.
        t.view->camera.zoom = c.zoom;
        // Puts in values that no row expects. A handler that ran without the view setting them
        // would show 1.0 or the far point and fail.
        tool.viewScale = 1.0;
        tool.rawPoint = QPointF(-1e6, -1e6);
        QMouseEvent event(c.type, QPointF(c.at), QPointF(t.view->mapToGlobal(c.at)), c.button, c.held, Qt::NoModifier);
        QCoreApplication::sendEvent(t.view.get(), &event);
        ASSERT_TRUE(tool.scales.contains(key)) << c.event;
        EXPECT_DOUBLE_EQ(tool.scales.value(key), c.zoom) << c.event;
        // The event leaves the camera alone, so converting the position afterwards gives the same
        // world point that the view should have computed.
        const QPointF raw = t.view->camera.screenToWorld(QPointF(c.at));
        EXPECT_NEAR(tool.raws.value(key).x(), raw.x(), 1e-9) << c.event;
        EXPECT_NEAR(tool.raws.value(key).y(), raw.y(), 1e-9) << c.event;
    }
    t.view->setActiveTool(nullptr);
}

TEST(CanvasInput, MoveToolSwapsTheSelectionOnPress)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    MoveTool tool;
    t.view->setActiveTool(&tool);
    // One press does two things in order: it selects the rectangle under the cursor, then hands
    // the press to the tool's swap hook. The tool must have the new object as its target without a
    // second click.
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, QPointF(70, 70)));
    EXPECT_EQ(t.view->selection, QSet<UniqueId>{a->id()});
    ASSERT_EQ(tool.swaps.size(), 1);
    EXPECT_EQ(tool.targets.size(), 1);
    t.view->setActiveTool(nullptr);
}

TEST(CanvasInput, ArrowKeysLockTheAxisOfAPlacingDrawingTool)
{
    CanvasDoc t;
    RecordingTool tool;
    // The lock applies only while the tool is placing, and it is measured from the tool's anchor,
    // so both have to be set before any key is pressed.
    tool.state = DrawingTool::Placing;
    tool.anchor = QPointF(100, 100);
    t.view->setActiveTool(&tool);
    // Gives the view a last cursor position. The key presses below have no position of their own
    // and resend this one.
    hover(*t.view, px(*t.view, QPointF(160, 130)));

    // A key, the axisLock expected after it (0 for x, 1 for y, -1 for none), and the point the
    // tool receives.
    struct Step
    {
        Qt::Key key;
        int lock;
        QPointF delivered;
    };
    // Right toggles the x lock: (160, 130) becomes (160, 100), with y taken from the anchor. Left
    // goes straight from the x lock to the y lock, giving (100, 130). Down drops whichever lock is
    // held. The rows run in sequence, each starting from the lock that the one before left.
    const Step steps[] = {
        {Qt::Key_Right, 0, QPointF(160, 100)},
        {Qt::Key_Right, -1, QPointF(160, 130)},
        {Qt::Key_Right, 0, QPointF(160, 100)},
        {Qt::Key_Left, 1, QPointF(100, 130)},
        {Qt::Key_Down, -1, QPointF(160, 130)},
    };
    for (const Step &s : steps) {
        // Cleared so that the count below covers this key alone: each press delivers one move,
        // which lets the preview jump to the lock without the mouse moving.
        tool.moves.clear();
        QTest::keyClick(t.view.get(), s.key);
        EXPECT_EQ(t.view->axisLock, s.lock);
        ASSERT_EQ(tool.moves.size(), 1);
        EXPECT_EQ(tool.moves.first(), s.delivered);
        if (s.lock >= 0) {
            // The locked axis sits in the first axis slot, where the overlay
            // draws it.
            EXPECT_EQ(t.view->owners().snapping.marker().last().kind, int(SnapEngine::AxisExtension));
            EXPECT_EQ(t.view->owners().snapping.marker().last().axisIndexA, s.lock);
            EXPECT_EQ(t.view->owners().snapping.marker().last().axisIndexB, -1);
            EXPECT_EQ(t.view->owners().snapping.marker().last().axisOriginA, QPointF(100, 100));
        }
    }
    // The drawn line runs along the locked axis.
    QTest::keyClick(t.view.get(), Qt::Key_Right);
    const QList<OverlayItem> overlay = t.view->buildOverlay();
    // A path whose bounding box has no height runs exactly level. The colour keeps other level
    // lines in the overlay from passing for the axis line.
    bool horizontal = false;
    for (const OverlayItem &item : overlay)
        horizontal = horizontal || (item.color == QColor(230, 80, 80) && item.path.boundingRect().height() == 0.0);
    EXPECT_TRUE(horizontal);

    // Escape clears the lock and still reaches the tool.
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_EQ(t.view->axisLock, -1);
    EXPECT_TRUE(tool.keys.contains(Qt::Key_Escape));
    // A tool no longer placing drops a lock itself.
    t.view->axisLock = 0;
    tool.state = DrawingTool::Idle;
    EXPECT_EQ(t.view->applyAxisLock2D(QPointF(1, 2), true), QPointF(1, 2));
    EXPECT_EQ(t.view->axisLock, -1);
    t.view->setActiveTool(nullptr);
}

TEST(CanvasInput, FramingFitsTheContent)
{
    CanvasDoc t;
    t.rect(QRectF(1000, 2000, 400, 100));
    t.rect(QRectF(3000, 2000, 400, 100));
    // Framing must come first, since the camera checks below read its result. The two rectangles
    // span x from 1000 to 3400 and y from 2000 to 2100, which gives the 2400 x 100 rectangle.
    ASSERT_TRUE(t.view->frameVisibleContent());
    EXPECT_EQ(t.view->visibleContentWorldRect(), QRectF(1000, 2000, 2400, 100));
    const QRectF visible = t.view->camera.visibleWorldRect();
    EXPECT_TRUE(visible.contains(QRectF(1000, 2000, 2400, 100)));
    // The tighter direction is filled to 96 %.
    EXPECT_NEAR(2400 * t.view->camera.zoom, 400 * 0.96, 1e-6);

    // With nothing to frame, both calls report false and leave the camera as it was.
    CanvasDoc empty;
    const double zoom = empty.view->camera.zoom;
    EXPECT_FALSE(empty.view->frameVisibleContent());
    EXPECT_FALSE(empty.view->frameSelection());
    EXPECT_EQ(empty.view->camera.zoom, zoom);
}

// A drawing measured a slice a turn is framed as one measured at once, with
// what came or went between the turns counted as it is then; a view moved or
// framed meanwhile stands.
TEST(CanvasInput, FramingOverTurnsEndsAsFramingAtOnceUnlessTheViewMoved)
{
    // What happens to the document or the view after the first measuring turn. Pan and
    // FrameSelection move the camera, the others change the content, and Twice changes it again
    // after a later turn.
    enum class Between { Nothing, Pan, FrameSelection, Remove, Add, Replace, Twice };
    struct Case
    {
        const char *name;
        Between between;
        bool framed;
    };
    const Case cases[] = {
        {"nothing", Between::Nothing, true},
        {"a pan", Between::Pan, false},
        {"framing the selection", Between::FrameSelection, false},
        {"an object removed", Between::Remove, true},
        {"an object added", Between::Add, true},
        {"one removed and one added", Between::Replace, true},
        {"changes at every turn", Between::Twice, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        std::vector<RectangleObject *> rects;
        // Six rectangles in a staggered row, from x = 1000 to x = 4900. Every second one sits 300
        // lower, so the extent depends on more than one object in both directions.
        for (int i = 0; i < 6; ++i)
            rects.push_back(t.rect(QRectF(1000 + 700 * i, 2000 + 300 * (i % 2), 400, 100)));
        // With one object measured in each turn, six objects cannot be finished in the first,
        // which leaves room to change something halfway.
        t.view->owners().framing.setOneObjectSlices(true);
        // Empty until the callback runs, so "not told yet" can be told apart from "told false".
        std::optional<bool> heard;
        t.view->owners().framing.start([&](bool framed) { heard = framed; });
        EXPECT_FALSE(heard) << "one object a slice";
        EXPECT_TRUE(t.view->owners().framing.waiting());
        ASSERT_TRUE(turns::runOne());
        EXPECT_FALSE(heard);
        // Starts as the present camera and is replaced by whichever one must stand in the end: the
        // moved one for Pan and FrameSelection, the one framed at once for the rest.
        CanvasCamera expected = t.view->camera;
        auto change = [&](int round) {
            switch (c.between) {
            case Between::Nothing:
                break;
            case Between::Pan:
                t.view->camera.center += QPointF(30.0, 0.0);
                expected = t.view->camera;
                break;
            case Between::FrameSelection:
                t.view->setSelectedObjects({rects[0]});
                ASSERT_TRUE(t.view->frameSelection());
                expected = t.view->camera;
                break;
            case Between::Remove:
                // The widest: framing without it frames less.
                t.doc.removeObject(rects.back()->id());
                break;
            case Between::Add:
                // Far up and to the left of the row, so a result that missed the new object would
                // show in both zoom and centre.
                t.rect(QRectF(-5000, -4000, 100, 100));
                break;
            case Between::Replace:
                t.doc.removeObject(rects.back()->id());
                t.rect(QRectF(-5000, -4000, 100, 100));
                break;
            case Between::Twice:
                // Each round lies 1000 further left than the last, so a measurement from an
                // earlier round can never give the right answer.
                t.rect(QRectF(-5000 - 1000 * round, -4000, 100, 100));
                break;
            }
        };
        change(0);
        int rounds = 0;
        // Runs for Twice only. The second turn finds the drawing changed and is still waiting, so
        // round 1 adds another object; the third turn completes and the loop ends with rounds at
        // 1. The limit of 5 keeps a framing that starts over each time from looping for ever.
        while (c.between == Between::Twice && rounds < 5) {
            ASSERT_TRUE(turns::runOne());
            if (!t.view->owners().framing.waiting())
                break;
            change(++rounds);
        }
        // Measured whole the third time, not chased for ever.
        EXPECT_LE(rounds, 1);
        turns::drain();
        EXPECT_FALSE(t.view->owners().framing.waiting());
        ASSERT_TRUE(heard.has_value());
        // For a camera moved in the meantime the callback still comes, with false, so whoever
        // started the framing is not left waiting.
        EXPECT_EQ(*heard, c.framed);
        if (c.framed) {
            // Framing at once provides the reference and overwrites the camera in doing so. The
            // result of the turns is put aside first and restored for the comparison.
            const CanvasCamera overTurns = t.view->camera;
            ASSERT_TRUE(t.view->frameVisibleContent());
            expected = t.view->camera;
            t.view->camera = overTurns;
        }
        EXPECT_DOUBLE_EQ(t.view->camera.zoom, expected.zoom);
        EXPECT_DOUBLE_EQ(t.view->camera.center.x(), expected.center.x());
        EXPECT_DOUBLE_EQ(t.view->camera.center.y(), expected.center.y());
    }

    // A later framing over turns takes the place of one still measured.
    CanvasDoc t;
    for (int i = 0; i < 4; ++i)
        t.rect(QRectF(100.0 * i, 0, 50, 50));
    t.view->owners().framing.setOneObjectSlices(true);
    // Lists rather than single values, so that a callback called twice would be noticed. The first
    // one must hear false once, when the second start displaces it, and nothing more after the
    // queue is drained.
    std::vector<bool> first, second;
    t.view->owners().framing.start([&](bool framed) { first.push_back(framed); });
    t.view->owners().framing.start([&](bool framed) { second.push_back(framed); });
    EXPECT_EQ(first, std::vector<bool>{false}) << "told at once that it gave way";
    turns::drain();
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});
}

// A large drawing that keeps changing is not measured whole in one turn the
// third time, as a small one is: measuring thousands of objects at once held
// the window up for half a second while a large rig opened. It is measured
// over turns as it stood then, and framed as framing at once frames it.
TEST(CanvasInput, ALargeDrawingThatKeepsChangingIsMeasuredOverTurnsTheThirdTime)
{
    CanvasDoc t;
    // Just above the size up to which a drawing may be measured whole, so the other path is taken
    // with as few objects as possible.
    const qsizetype count = ContentFraming::kMeasuredWholeAtMost + 20;
    // Lays the objects out in rows of 100, spaced 100 apart: object 250 lands at (5000, 200).
    for (qsizetype i = 0; i < count; ++i)
        t.rect(QRectF(100.0 * double(i % 100), 100.0 * double(i / 100), 50, 50));
    ContentFraming &framing = t.view->owners().framing;
    framing.setOneObjectSlices(true);
    std::optional<bool> heard;
    framing.start([&](bool framed) { heard = framed; });
    // A change after each of two turns makes it start again twice; the
    // objects added lie inside the drawing's extent.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(turns::runOne());
        ASSERT_TRUE(framing.waiting());
        t.rect(QRectF(200.0 + 10.0 * round, 200.0, 20, 20));
    }
    // From here nothing changes any more. Six turns of one object each cannot get through more
    // objects than kMeasuredWholeAtMost, so the framing must still be waiting; a measurement done
    // in one go would have ended it.
    ASSERT_TRUE(turns::runOne());
    EXPECT_TRUE(framing.waiting()) << "measured whole in one turn";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(turns::runOne());
        EXPECT_TRUE(framing.waiting()) << "measured whole in one turn";
    }
    turns::drain();
    EXPECT_FALSE(framing.waiting());
    ASSERT_TRUE(heard.has_value());
    EXPECT_TRUE(*heard);
    // The objects added along the way do not widen the extent, so framing at once must give the
    // very same camera, whichever of them the measurement included.
    const CanvasCamera overTurns = t.view->camera;
    ASSERT_TRUE(t.view->frameVisibleContent());
    EXPECT_DOUBLE_EQ(t.view->camera.zoom, overTurns.zoom);
    EXPECT_DOUBLE_EQ(t.view->camera.center.x(), overTurns.center.x());
    EXPECT_DOUBLE_EQ(t.view->camera.center.y(), overTurns.center.y());
}

// Content without a usable size is framed around where it is, at a least
// extent of 10 mm, never at the camera's zoom limit; a flat line frames by
// its length.
TEST(CanvasInput, FramingDegenerateContentLandsOnItAtALeastExtent)
{
    // Whether the camera is moved through the selection or through a rectangle passed in directly.
    // The second takes its margin as an argument.
    enum class Frame { Selection, Rect };
    struct Case
    {
        const char *name;
        std::function<DocumentObject *(CanvasDoc &)> make;
        Frame frame;
        QRectF rect; // framed directly (Frame::Rect)
        QPointF centre;
        double zoom; // 400 x 300 canvas, 2 % margin (6 % for a given rect)
    };
    // A side shorter than 100 world units is treated as 100. Both sides are then equal and the
    // lower canvas height decides: 300 x 0.96 / 100 = 2.88.
    const double leastExtentZoom = 300 * 0.96 / 100.0;
    // The flat line has no height, yet its length decides: 400 x 0.96 / 5000 = 0.0768. A given
    // rectangle has 6 % on each side, which leaves 0.88 of the canvas: 300 x 0.88 / 100 = 2.64.
    // The 20 x 40 rectangle is raised to the least extent around its own centre, (20, 30).
    const Case cases[] = {
        {"line without length", [](CanvasDoc &t) { return t.line({5000, -3000}, {5000, -3000}); }, Frame::Selection,
         {}, {5000, -3000}, leastExtentZoom},
        {"flat line frames by its length", [](CanvasDoc &t) { return t.line({0, 20}, {5000, 20}); }, Frame::Selection,
         {}, {2500, 20}, 400 * 0.96 / 5000.0},
        {"actor of an empty asset", [](CanvasDoc &t) {
             // The asset has no members, so the actor draws nothing and only its location is left
             // to frame.
             auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
             auto actor = std::make_unique<Actor>();
             actor->assetDef().setLink(asset);
             actor->setLocation({-700, 900, 0});
             return t.add(std::move(actor));
         }, Frame::Selection, {}, {-700, 900}, leastExtentZoom},
        {"tiny rectangle given", [](CanvasDoc &t) { return t.rect(QRectF(10, 10, 20, 20)); }, Frame::Rect,
         QRectF(40, 60, 1e-6, 1e-6), {40, 60}, 300 * 0.88 / 100.0},
        {"small rectangle selected", [](CanvasDoc &t) { return t.rect(QRectF(10, 10, 20, 40)); },
         Frame::Selection, {}, {20, 30}, leastExtentZoom},
        {"large rectangle keeps its own extent", [](CanvasDoc &t) { return t.rect(QRectF(0, 0, 4000, 3000)); },
         Frame::Selection, {}, {2000, 1500}, 300 * 0.96 / 3000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        DocumentObject *object = c.make(t);
        // Created after the object, so it counts only what framing itself announces: one change
        // for centre and zoom together.
        QSignalSpy changed(t.view.get(), &Canvas2DView::viewTransformChanged);
        if (c.frame == Frame::Selection) {
            t.view->setSelectedObjects({object});
            EXPECT_TRUE(t.view->frameSelection());
        } else {
            // The object made for this row lies elsewhere and plays no part. Only the rectangle
            // passed in may decide the result.
            t.view->frameWorldRect(c.rect, 0.06);
        }
        EXPECT_EQ(changed.count(), 1);
        EXPECT_NEAR(t.view->camera.center.x(), c.centre.x(), 1e-6);
        EXPECT_NEAR(t.view->camera.center.y(), c.centre.y(), 1e-6);
        EXPECT_NEAR(t.view->camera.zoom, c.zoom, 1e-9);
        EXPECT_TRUE(t.view->camera.visibleWorldRect().contains(c.centre));
    }
}

// Construction lines reach the horizon from points that may lie kilometres
// away (an imported drawing's RAY and XLINE): framing takes the finite
// content, and their points only when nothing else is framed.
TEST(CanvasInput, FramingLeavesConstructionLinesOutUnlessTheyAreAll)
{
    // Makes a line through a point with the unit direction (0.6, 0.8), slanted so that it would
    // stretch a frame both ways if its length counted. The flag covers both kinds, endless and
    // one-sided.
    const auto constructionLine = [](CanvasDoc &t, QPointF at, bool infinite) {
        auto line = std::make_unique<ConstructionLineObject>();
        line->setLocation({at.x(), at.y(), 0});
        line->setDirection({0.6, 0.8, 0});
        line->setInfinite(infinite);
        return t.add(std::move(line));
    };
    struct Case
    {
        const char *name;
        bool withDrawing;
        QPointF centre;
        double zoom; // 400 x 300 canvas, 2 % margin
    };
    // With the drawing, width decides: 400 x 0.96 / 100000 = 0.00384. Alone, the two points span
    // 90000000 both ways, from -60000000 to 30000000 in x, so the centre is -15000000 and the
    // height decides: 300 x 0.96 / 90000000 = 0.0000032.
    const Case cases[] = {
        {"with a drawing", true, {50000, 30000}, 400 * 0.96 / 100000.0},
        {"construction lines alone", false, {-15000000, 15000000}, 300 * 0.96 / 90000000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        QList<DocumentObject *> objects{constructionLine(t, {30000000, -30000000}, true),
                                        constructionLine(t, {-60000000, 60000000}, false)};
        if (c.withDrawing)
            objects << t.rect(QRectF(0, 0, 100000, 60000));
        t.view->setSelectedObjects(objects);
        ASSERT_TRUE(t.view->frameSelection());
        EXPECT_NEAR(t.view->camera.center.x(), c.centre.x(), 1e-6);
        EXPECT_NEAR(t.view->camera.center.y(), c.centre.y(), 1e-6);
        // The tolerance is this small because the zoom itself is about 3e-6; the 1e-9 used
        // elsewhere would be coarse beside it.
        EXPECT_NEAR(t.view->camera.zoom, c.zoom, 1e-12);
        if (c.withDrawing) {
            // View All must leave the lines out too, not just framing of a selection.
            ASSERT_TRUE(t.view->frameVisibleContent());
            EXPECT_EQ(t.view->visibleContentWorldRect(), QRectF(0, 0, 100000, 60000));
        }
    }
}

// An actor's model bounds are its insertion point: framing it takes what
// its record draws, so the whole symbol is in view, and only the symbol
// where the block's base lies away from it.
TEST(CanvasInput, FramingAnActorTakesWhatItDraws)
{
    CanvasDoc t;
    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto member = std::make_unique<RectangleObject>();
    // In the asset's own coordinates the member starts at x = 3000, well away from the origin
    // where the actor is inserted. The second corner is relative to the first, which makes it 2000
    // x 1000.
    member->setLocation({3000, 0, 0});
    member->setCorner2({2000, 1000, 0});
    // Membership is entered at both ends: the member's link to its asset here, and the asset's
    // list of children after the member is in the document.
    member->parentAssetLink().setLink(asset);
    auto *drawn = static_cast<RectangleObject *>(t.doc.addObject(std::move(member)));
    asset->childObjects().addLink(drawn);
    auto actor = std::make_unique<Actor>();
    actor->assetDef().setLink(asset);
    actor->setLocation({10000, 5000, 0});
    Actor *placed = t.add(std::move(actor));
    t.view->setSelectedObjects({placed});
    ASSERT_TRUE(t.view->frameSelection());
    const QRectF visible = t.view->camera.visibleWorldRect();
    // Actor at (10000, 5000) plus member at (3000, 0) gives (13000, 5000).
    EXPECT_TRUE(visible.contains(QRectF(13000, 5000, 2000, 1000)))
        << visible.x() << "," << visible.y() << " " << visible.width() << "x" << visible.height();
    // Only the symbol counts: 400 x 0.96 / 2000 = 0.192. Had the insertion point been included,
    // the width would be 5000 and the zoom 0.0768.
    EXPECT_NEAR(t.view->camera.zoom, 400 * 0.96 / 2000.0, 1e-9);
}

// View All frames what the symbols draw too, not only their insertion
// points, so a row of symbols along the drawing's edge keeps the margin.
TEST(CanvasInput, ViewAllTakesWhatActorsDraw)
{
    CanvasDoc t;
    t.rect(QRectF(0, 0, 4000, 3000));
    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto member = std::make_unique<RectangleObject>();
    // Half of the symbol's width lies to the left of its origin, so an actor at x = 500 draws from
    // 0 to 1000.
    member->setLocation({-500, 0, 0});
    member->setCorner2({1000, 1000, 0});
    member->parentAssetLink().setLink(asset);
    auto *drawn = static_cast<RectangleObject *>(t.doc.addObject(std::move(member)));
    asset->childObjects().addLink(drawn);
    // A row of symbols whose drawings reach 1000 below their insertion points.
    for (int i = 0; i < 4; ++i) {
        auto actor = std::make_unique<Actor>();
        actor->assetDef().setLink(asset);
        actor->setLocation({500.0 + 1000 * i, 3000, 0});
        t.add(std::move(actor));
    }
    ASSERT_TRUE(t.view->frameVisibleContent());
    const QRectF content(0, 0, 4000, 4000);
    EXPECT_EQ(t.view->visibleContentWorldRect(), content);
    const QRectF visible = t.view->camera.visibleWorldRect();
    EXPECT_TRUE(visible.contains(content))
        << visible.x() << "," << visible.y() << " " << visible.width() << "x" << visible.height();
    // 300 px high: the content fills 96 % of it, 2 % above and below.
    EXPECT_NEAR(t.view->camera.zoom, 300 * 0.96 / 4000.0, 1e-9);
    EXPECT_NEAR(t.view->camera.center.y(), 2000, 1e-6);
}

// View All counts what the categories show: the outermost composite decides
// for all its parts, a plain group only lowers its members' opacity, and
// the answer follows the modes and layers as they are at each call.
TEST(CanvasInput, ViewAllLeavesOutWhatTheCategoriesHide)
{
    using Settings = CategoryFilterSettings;
    // The mode belongs to one shared settings object, so it would outlast this test. A destructor
    // puts it back on every way out, including an early return from a failed assertion.
    struct ModesBack
    {
        ~ModesBack() { Settings::instance()->setMode(Settings::DesignLayers, Settings::AllVisible); }
    } modesBack;
    CanvasDoc t;
    auto *active = static_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Active")));
    auto *other = static_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Other")));
    auto *gone = static_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Gone")));
    // No visibility at all, which lowers the opacity of whatever sits in a group on this layer to
    // nothing.
    gone->setVisibility(0.0);
    t.doc.setActiveDesignLayer(active);
    // Returns the object it was given, so that calls can be nested into the building of composites
    // below.
    const auto on = [](SceneObject *o, DesignLayer *layer) {
        o->designLayerLink().setLink(layer);
        return o;
    };
    const auto composite = [&t, &on](DesignLayer *layer, std::initializer_list<SceneObject *> parts) {
        auto *c = static_cast<CompositeObject *>(on(t.add(std::make_unique<CompositeObject>()), layer));
        for (SceneObject *part : parts)
            c->addChild(part);
        return c;
    };
    // Hidden by the outer composite's layer, though the inner one and the
    // part are on the active layer.
    composite(other, {composite(active, {on(t.rect(QRectF(-9000, 0, 100, 100)), active)})});
    // Shown by its composite, though the part's own layer is not active.
    composite(active, {on(t.rect(QRectF(1000, 0, 100, 100)), other)});
    on(t.rect(QRectF(0, 1000, 100, 100)), active);
    // A group on an invisible layer hides its member on the active layer.
    auto *group = static_cast<SceneGroup *>(on(t.add(std::make_unique<SceneGroup>()), gone));
    SceneObject *member = on(t.rect(QRectF(5000, 5000, 100, 100)), active);
    // The group lists its member and the member points back to its group. Both links are set, as
    // either side may be followed to find the other.
    group->childrenLink().addLink(member);
    member->parentGroupLink().setLink(group);

    struct Step
    {
        const char *what;
        std::function<void()> change;
        QRectF expected;
    };
    // The steps build on each other, so their order matters. The third still runs with only the
    // active layer shown, and the group's member appears because its own layer is active: 5000 +
    // 100 gives the 5100. In the last, the outer composite of the first part is on the active
    // layer, so that part alone remains.
    const Step steps[] = {
        {"all visible", [] {}, QRectF(-9000, 0, 10100, 1100)},
        {"active layer only",
         [] { Settings::instance()->setMode(Settings::DesignLayers, Settings::ActiveOnly); },
         QRectF(0, 0, 1100, 1100)},
        {"the group's layer shown again", [gone] { gone->setVisibility(1.0); }, QRectF(0, 0, 5100, 5100)},
        {"another layer made active", [&t, other] { t.doc.setActiveDesignLayer(other); },
         QRectF(-9000, 0, 100, 100)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // Asked again after each change with nothing told to the view, so an answer kept from the
        // step before would fail here.
        EXPECT_EQ(t.view->visibleContentWorldRect(), s.expected);
    }
}

TEST(CanvasInput, HintsFollowTheSelectionAndModifiers)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    // Writes an active hint with a star behind its label, so one list comparison covers content,
    // order and active state.
    auto labels = [&](Qt::KeyboardModifiers modifiers) {
        QList<InputHint> hints;
        t.view->appendCanvasHints(hints, modifiers);
        QStringList out;
        for (const InputHint &h : hints)
            out << h.label + (h.active ? QStringLiteral("*") : QString());
        return out;
    };
    EXPECT_EQ(labels(Qt::NoModifier),
              (QStringList{"Select", "Box select", "Add to selection", "Remove from selection", "Pan", "Zoom"}));
    t.view->setSelectedObjects({a});
    EXPECT_EQ(labels(Qt::ShiftModifier), (QStringList{"Select", "Move", "Add to selection*", "Remove from selection",
                                                      "Delete", "Deselect", "Context menu", "Pan", "Zoom"}));
    // Starts a pan without any event. While it runs the canvas is not idle, and even with a
    // selection only pan and zoom remain.
    t.view->owners().pan.beginView(QPoint());
    EXPECT_EQ(labels(Qt::NoModifier), (QStringList{"Pan", "Zoom"}));
    t.view->owners().pan.endView();
    // A select tool dragging one of its handles is not idle either.
    SelectTool select;
    t.view->setActiveTool(&select);
    select.gesture = SelectTool::VertexDrag;
    EXPECT_EQ(labels(Qt::NoModifier), (QStringList{"Pan", "Zoom"}));
    select.gesture = SelectTool::Idle;
    // The same nine labels as with Shift above, which shows that they come back once the gesture
    // ends.
    EXPECT_EQ(labels(Qt::NoModifier).size(), 9);
    t.view->setActiveTool(nullptr);
    // Events publish the canvas's hints to the hub.
    hover(*t.view, QPoint(10, 10));
    EXPECT_TRUE(InputHintHub::instance().hasHints(t.view.get()));
}

TEST(CanvasInput, AltReachesTransformToolsThroughTheApplicationFilter)
{
    CanvasDoc t;
    // Takes every key it is given and notes it, so the list shows exactly which ones the view
    // passed on.
    class AltTool : public MoveNudgeTool
    {
    public:
        bool keyPressEvent(QKeyEvent *e, Document *) override
        {
            keys << e->key();
            return true;
        }
        QList<int> keys;
    } tool;
    t.view->setActiveTool(&tool);
    // Stands for any other widget in the application. The events go to it and not to the view, so
    // the view can only learn of them by watching the application.
    QWidget other;
    t.view->setFocus();
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // Neither shown nor focused: the event passes on.
    QCoreApplication::sendEvent(&other, &alt);
    EXPECT_TRUE(tool.keys.isEmpty());
    // Shown with the focus: Alt sent to another widget reaches the tool.
    t.view->show();
    // A widget gets the focus only in an active window, so the window is shown and made active
    // before the focus is asked for again.
    QApplication::setActiveWindow(t.view.get());
    t.view->setFocus();
    ASSERT_TRUE(t.view->hasFocus());
    QCoreApplication::sendEvent(&other, &alt);
    EXPECT_EQ(tool.keys, QList<int>{Qt::Key_Alt});
    // Other keys are left alone.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&other, &shift);
    EXPECT_EQ(tool.keys.size(), 1);
    t.view->setActiveTool(nullptr);
}

namespace {

// A sheet showing one selected viewport at (0, 0)-(200, 100), scale 1:50.
struct SheetWithViewport
{
    SheetWithViewport()
    {
        paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
        sheet = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
        sheet->paperSetupLink().setLink(paper);
        // The viewport is added to the sheet, not to the drawing, so it is content only of the
        // container set below.
        viewport = t.add(std::make_unique<Viewport>(), sheet);
        // The viewport's own provider draws its crop: 200 x 100 from (0, 0).
        viewport->setWidth(200.0);
        viewport->setHeight(100.0);
        // The location is the middle of the viewport, so (100, 50) with 200 x 100 puts its corner
        // at (0, 0).
        viewport->setLocation({100.0, 50.0, 0.0});
        scale()->setValue(50.0);
        t.view->setPaperworkMode(true);
        t.view->setContentContainer(sheet);
        // The sheet viewport's own provider draws this record.
        Renderable2D *r = t.view->renderer.renderable(viewport->id(), true);
        QPainterPath p;
        p.addRect(QRectF(0, 0, 200, 100));
        r->setWorldPath(p);
        // The path was put into the record by hand, so the renderer has to be told that this
        // record changed.
        t.view->renderer.touch(viewport->id());
        t.view->setSelectedObjects({viewport});
        // Brings the viewport to the middle of the canvas, so the positions used by the tests fall
        // on it.
        t.view->camera.center = QPointF(100, 50);
    }
    // Looked up anew on each call, so tests read the value as it is after an undo or an abort. The
    // cast relies on the attribute existing under this name with this type.
    AttributeFloat *scale() { return static_cast<AttributeFloat *>(viewport->attributeByName("SourceScale")); }
    glm::dvec3 centre() { return static_cast<AttributeVector *>(viewport->attributeByName("SourceCenter"))->value(); }

    CanvasDoc t;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    Viewport *viewport = nullptr;
};

} // namespace

TEST(CanvasInput, AltWheelZoomsASelectedViewportSourceInOneStep)
{
    SheetWithViewport s;
    const double zoom = s.t.view->camera.zoom;
    const QPoint at = px(*s.t.view, QPointF(150, 50));
    wheel(*s.t.view, at, QPoint(0, 120), Qt::AltModifier);
    // One notch enlarges the picture by 1.2, and a larger picture means a smaller scale number: 50
    // / 1.2 is about 41.67.
    EXPECT_NEAR(s.scale()->value(), 50.0 / 1.2, 1e-9);
    EXPECT_EQ(s.t.view->camera.zoom, zoom);
    // The source point under the cursor stays put.
    const QPointF local = s.viewport->worldToLocal(s.t.view->camera.screenToWorld(QPointF(at)));
    // The cursor is 50 to the right of the viewport's middle, over source point 50 x 50 = 2500. At
    // the new scale that offset covers about 2083, so the source centre must have moved to about
    // 417 to keep the point in place.
    EXPECT_NEAR(s.centre().x + local.x() * s.scale()->value(), local.x() * 50.0, 1e-6);
    EXPECT_TRUE(s.t.doc.canUndo());
    EXPECT_FALSE(s.t.doc.hasActiveTransaction());
    // One undo must take back the whole notch, as scale and centre change in one transaction.
    s.t.doc.undo();
    EXPECT_EQ(s.scale()->value(), 50.0);

    // Without Alt, or over empty paper, the view zooms.
    wheel(*s.t.view, px(*s.t.view, QPointF(300, 50)), QPoint(0, 120), Qt::AltModifier);
    EXPECT_EQ(s.scale()->value(), 50.0);
    EXPECT_NEAR(s.t.view->camera.zoom, zoom * 1.2, 1e-9);
}

TEST(CanvasInput, ViewportSourceGesturesJoinAnOpenEdit)
{
    // An edit holds a transaction open: the zoom and the pan must write into
    // it, not commit it by opening their own.
    SheetWithViewport s;
    s.t.doc.openTransaction(QStringLiteral("Edit Viewport Camera"));
    wheel(*s.t.view, px(*s.t.view, QPointF(150, 50)), QPoint(0, 120), Qt::AltModifier);
    const QPoint from = px(*s.t.view, QPointF(100, 50));
    const QPoint to = px(*s.t.view, QPointF(110, 50));
    QTest::mousePress(s.t.view.get(), Qt::MiddleButton, Qt::AltModifier, from);
    // Confirms that Alt turned the middle drag into a pan of the source; otherwise the checks
    // below would hold without testing anything.
    EXPECT_TRUE(s.t.view->owners().pan.sourceActive());
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::MiddleButton, Qt::AltModifier);
    QCoreApplication::sendEvent(s.t.view.get(), &move);
    QTest::mouseRelease(s.t.view.get(), Qt::MiddleButton, Qt::AltModifier, to);
    // Still open and nothing to undo yet: neither gesture may have committed the edit or added a
    // step of its own.
    EXPECT_TRUE(s.t.doc.hasActiveTransaction());
    EXPECT_FALSE(s.t.doc.canUndo());
    // Aborting the edit restores everything the gestures changed.
    s.t.doc.abortTransaction();
    EXPECT_EQ(s.scale()->value(), 50.0);
    EXPECT_EQ(s.centre(), glm::dvec3(0, 0, 0));
}

TEST(CanvasInput, AltMiddleDragPansTheViewportSource)
{
    SheetWithViewport s;
    const QPointF viewCentre = s.t.view->camera.center;
    const QPoint from = px(*s.t.view, QPointF(100, 50));
    const QPoint to = px(*s.t.view, QPointF(110, 50));
    QTest::mousePress(s.t.view.get(), Qt::MiddleButton, Qt::AltModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::MiddleButton, Qt::AltModifier);
    QCoreApplication::sendEvent(s.t.view.get(), &move);
    QTest::mouseRelease(s.t.view.get(), Qt::MiddleButton, Qt::AltModifier, to);
    // Dragging 10 to the right on paper moves the picture with the cursor, so the source centre
    // goes left by 10 x 50 = 500 at scale 1:50.
    EXPECT_NEAR(s.centre().x, -10.0 * 50.0, 1e-6);
    // The drag belongs to the viewport, so the view's own camera must not move with it.
    EXPECT_EQ(s.t.view->camera.center, viewCentre);
    EXPECT_FALSE(s.t.doc.hasActiveTransaction());
    // Without an outer edit the gesture opens and closes its own transaction, which leaves one
    // step to undo.
    ASSERT_TRUE(s.t.doc.canUndo());
    s.t.doc.undo();
    EXPECT_EQ(s.centre(), glm::dvec3(0, 0, 0));
}

TEST(CanvasInput, MoveReadoutStylesTypedEntryLarger)
{
    CanvasDoc t;
    // Its text is set from outside and its position is fixed in world units, so the label's place
    // on screen depends on the camera alone.
    class ReadoutTool : public DrawingTool
    {
    public:
        QString previewText() const override { return text; }
        QPointF previewTextPos() const override { return QPointF(20, 30); }
        QString text;
    } tool;
    t.view->setActiveTool(&tool);
    // No label is made until there is text to show, so code that asks for the readout has to
    // expect null before that.
    EXPECT_EQ(t.view->owners().overlayWidgets.readout(), nullptr);
    tool.text = QStringLiteral("120 mm");
    t.view->onPreviewChanged();
    ASSERT_NE(t.view->owners().overlayWidgets.readout(), nullptr);
    EXPECT_EQ(t.view->owners().overlayWidgets.readout()->objectName(), QStringLiteral("vro-move-readout"));
    EXPECT_TRUE(t.view->owners().overlayWidgets.readout()->styleSheet().contains("font-size: 11px"));
    EXPECT_EQ(t.view->owners().overlayWidgets.readout()->pos(), t.view->camera.worldToScreen(QPointF(20, 30)).toPoint());
    // The readout's text stays the same. Only the presence of typed input changes the font size
    // from 11 to 22 pixels.
    tool.typedText = QStringLiteral("12");
    t.view->onPreviewChanged();
    EXPECT_TRUE(t.view->owners().overlayWidgets.readout()->styleSheet().contains("font-size: 22px"));
    // Panning moves the label with its world point.
    t.view->camera.panByPixels(QPointF(15, 5));
    // The camera was moved directly, which tells nobody, so the signal that the label follows is
    // sent by hand.
    Q_EMIT t.view->viewTransformChanged();
    EXPECT_EQ(t.view->owners().overlayWidgets.readout()->pos(), t.view->camera.worldToScreen(QPointF(20, 30)).toPoint());
    tool.text.clear();
    t.view->onPreviewChanged();
    // The label is hidden, not deleted, once the text is gone; the pointer is still used here.
    EXPECT_TRUE(t.view->owners().overlayWidgets.readout()->isHidden());
    t.view->setActiveTool(nullptr);
}

TEST(CanvasInput, TransformToolsGetADrawnCursorWithTheDuplicateBadge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString icon = dir.filePath("move.svg");
    QFile f(icon);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Fills only the upper left quarter, 16 x 16 of 32 x 32. That leaves the lower right free,
    // where the badge is looked for.
    f.write("<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
            "<rect x='0' y='0' width='16' height='16' fill='currentColor'/></svg>");
    // Closed before any case reads the icon, as the written data may still sit in the file's
    // buffer until then.
    f.close();

    class BadgeTool : public MoveNudgeTool
    {
    public:
        bool wantsDuplicateBadge() const override { return badge; }
        bool badge = false;
    };
    struct Case
    {
        const char *what;
        QString path;
        bool badge;
        bool drawn;
    };
    // A missing path and an unreadable one must both end in an ordinary cursor, not in an empty
    // drawn one.
    const Case cases[] = {
        {"icon", icon, false, true},
        {"icon with badge", icon, true, true},
        {"unreadable icon", dir.filePath("missing.svg"), false, false},
        {"no icon", QString(), false, false},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        BadgeTool tool;
        // Path and badge are set before the tool becomes active, so the cursor that setActiveTool
        // leaves on the view can reflect them.
        tool.setIconPath(c.path);
        tool.badge = c.badge;
        t.view->setActiveTool(&tool);
        EXPECT_EQ(t.view->cursor().shape() == Qt::BitmapCursor, c.drawn) << c.what;
        if (c.drawn) {
            const QCursor cursor = t.view->cursor();
            // The middle of the 32 x 32 picture, so the point that acts is at its centre.
            EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << c.what;
            const QImage img = cursor.pixmap().toImage();
            ASSERT_EQ(img.size(), QSize(32, 32)) << c.what;
            // The badge's black cross sits at (25, 25); the icon leaves it empty.
            EXPECT_EQ(img.pixelColor(25, 25) == QColor(Qt::black), c.badge) << c.what;
            // (5, 5) lies inside the filled quarter, so the icon itself must have been drawn, with
            // the badge or without it.
            EXPECT_GT(img.pixelColor(5, 5).alpha(), 0) << c.what;
        }
        t.view->setActiveTool(nullptr);
        EXPECT_EQ(t.view->cursor().shape(), Qt::ArrowCursor) << c.what;
    }
}

TEST(CanvasInput, ToolWarningsArePublishedWhenTheyChange)
{
    CanvasDoc t;
    class WarningTool : public DrawingTool
    {
    public:
        // Depends on the zoom alone, so the test can turn the warning on by zooming out.
        QString warningForView(double zoom, const QSize &) const override
        {
            return zoom < 0.5 ? QStringLiteral("Zoom in to place") : QString();
        }
    } tool;
    QSignalSpy warnings(t.view.get(), &Canvas2DView::toolWarningChanged);
    t.view->setActiveTool(&tool);
    // Activating a tool without a warning changes nothing, so nothing may be sent.
    EXPECT_EQ(warnings.count(), 0);
    // Five notches out: 1 / 1.2 to the fifth power is about 0.40, below the tool's limit of 0.5.
    // One more notch gives about 0.33, where the text is the same as before.
    wheel(*t.view, QPoint(10, 10), QPoint(0, -600));
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.last().first().toString(), QStringLiteral("Zoom in to place"));
    // The same warning again emits nothing.
    wheel(*t.view, QPoint(10, 10), QPoint(0, -120));
    EXPECT_EQ(warnings.count(), 1);
    // Removing the tool withdraws its warning. An empty text is sent for that, so that whoever
    // shows the warning knows to clear it.
    t.view->setActiveTool(nullptr);
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_TRUE(warnings.last().first().toString().isEmpty());
}
