/*
 * Checks the two widgets a shown canvas floats over itself: the snap pill, which goes with some
 * transform tools, and the readout, which shows the active tool's text. Setting the active tool
 * shows or hides them, and both follow the canvas or another widget given as host. The pill has a
 * window of its own, so mouse moves over it reach the canvas by being forwarded, and it has to
 * keep off the screen while a modal box is up. Tests that set a tool clear it again before the
 * tool is destroyed.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasParts.h"
#include "canvas/OverlayWidgetSet.h"

#include "canvas/ChromeHoverForwarder.h"
#include "settings/GridSettings.h"
#include "tools/DrawingTool.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RescaleTool.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "tools/SelectTool.h"
#include "tools/snapping/SnapSettingsOverlay.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// A drawing tool whose readout text the test sets.
class ReadoutTool : public DrawingTool
{
public:
    QString previewText() const override { return text; }
    QPointF previewTextPos() const override { return QPointF(0, 0); }
    QString text;
};

// A move tool whose readout text the test sets.
class TransformReadoutTool : public MoveNudgeTool
{
public:
    QString previewText() const override { return text; }
    QPointF previewTextPos() const override { return QPointF(0, 0); }
    QString text;
};

// A canvas that is on the screen by the end of construction: events are run so that the show takes
// effect. It is moved off the screen's origin, so local and global positions differ.
struct ShownCanvas : CanvasDoc
{
    ShownCanvas()
    {
        view->move(100, 80);
        view->show();
        processEvents();
    }

    // Where the pill belongs for a host: 12 pixels in from its right edge,
    // 112 below its top.
    static QPoint pillPlace(QWidget *host, const QWidget *pill)
    {
        // In global coordinates, as the pill is a window rather than a part of the host. For a
        // host 600 wide at (100, 80) and a pill 200 wide the corner is (700, 80) and the place
        // (488, 192).
        const QPoint corner = host->mapToGlobal(QPoint(host->width(), 0));
        return QPoint(corner.x() - pill->width() - 12, corner.y() + 112);
    }
};

// Runs `during` while a modal box over `parent` is up, then closes the box.
void whileModal(QWidget *parent, const std::function<void()> &during)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Notes"), QStringLiteral("A note."), QMessageBox::Ok,
                    parent);
    // exec() runs an event loop of its own and blocks, so the work is queued first and runs once
    // that loop turns. accept() then ends the loop; without it exec() would not return. Calls may
    // nest, as each box has its own loop.
    QTimer::singleShot(0, &box, [&] {
        during();
        box.accept();
    });
    box.exec();
}

} // namespace

TEST(CanvasOverlayWidgets, ThePillFollowsIncrementalTransformTools)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<Tool>()> make;
        bool pill;
    };
    const Case cases[] = {
        {"move", [] { return std::make_unique<MoveNudgeTool>(); }, true},
        {"rotate", [] { return std::make_unique<RotateTool>(); }, true},
        {"scale", [] { return std::make_unique<ScaleTool>(); }, true},
        {"select", [] { return std::make_unique<SelectTool>(); }, false},
        {"rescale", [] { return std::make_unique<RescaleTool>(); }, false},
        {"mirror", [] { return std::make_unique<MirrorTool>(); }, false},
        {"drawing", [] { return std::make_unique<ReadoutTool>(); }, false},
    };
    ShownCanvas t;
    ASSERT_TRUE(t.view->owners().overlayWidgets.snapPill());
    EXPECT_TRUE(t.view->owners().overlayWidgets.snapPill()->isHidden());
    EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->parentWidget(), t.view.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Tool> tool = c.make();
        t.view->setActiveTool(tool.get());
        EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->isVisible(), c.pill);
        // Without a pill to show it must hold no tool, so that it is not left pointing at one
        // destroyed with its row.
        EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->tool(), c.pill ? qobject_cast<TransformTool *>(tool.get()) : nullptr);
        if (c.pill) {
            EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->pos(), ShownCanvas::pillPlace(t.view.get(), t.view->owners().overlayWidgets.snapPill()));
        }
        // Cleared while the tool is still alive; the unique_ptr destroys it at the end of the row.
        t.view->setActiveTool(nullptr);
        EXPECT_TRUE(t.view->owners().overlayWidgets.snapPill()->isHidden());
    }
}

TEST(CanvasOverlayWidgets, ThePillIsPlacedAgainstTheHostAndFollowsResizes)
{
    ShownCanvas t;
    MoveNudgeTool tool;
    t.view->setActiveTool(&tool);
    ASSERT_TRUE(t.view->owners().overlayWidgets.snapPill()->isVisible());
    t.view->resize(600, 400);
    processEvents();
    EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->pos(), ShownCanvas::pillPlace(t.view.get(), t.view->owners().overlayWidgets.snapPill()));

    QWidget host;
    host.setGeometry(700, 300, 500, 350);
    host.show();
    processEvents();
    t.view->setOverlayWidgetHost(&host);
    // No events are run in between: changing the host has to place the pill at once.
    EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->pos(), ShownCanvas::pillPlace(&host, t.view->owners().overlayWidgets.snapPill()));
    // Back to the canvas, before the host is destroyed at the end of the test.
    t.view->setOverlayWidgetHost(nullptr);
    EXPECT_EQ(t.view->owners().overlayWidgets.snapPill()->pos(), ShownCanvas::pillPlace(t.view.get(), t.view->owners().overlayWidgets.snapPill()));
    t.view->setActiveTool(nullptr);
}

TEST(CanvasOverlayWidgets, TheReadoutMovesToTheHostKeepingItsVisibility)
{
    ShownCanvas t;
    ReadoutTool tool;
    tool.text = QStringLiteral("12 mm");
    t.view->setActiveTool(&tool);
    ASSERT_TRUE(t.view->owners().overlayWidgets.readout());
    ASSERT_TRUE(t.view->owners().overlayWidgets.readout()->isVisible());
    QWidget host;
    host.show();
    t.view->setOverlayWidgetHost(&host);
    EXPECT_EQ(t.view->owners().overlayWidgets.readout()->parentWidget(), &host);
    // Setting a new parent hides a Qt widget, so a visible readout has to be shown again after the
    // move.
    EXPECT_FALSE(t.view->owners().overlayWidgets.readout()->isHidden());
    // A hidden readout stays hidden when it moves back.
    t.view->owners().overlayWidgets.readout()->hide();
    t.view->setOverlayWidgetHost(nullptr);
    EXPECT_EQ(t.view->owners().overlayWidgets.readout()->parentWidget(), t.view.get());
    EXPECT_TRUE(t.view->owners().overlayWidgets.readout()->isHidden());
    t.view->setActiveTool(nullptr);
}

TEST(CanvasOverlayWidgets, PaperworkHidesTheReadoutOfTransformToolsOnly)
{
    struct Case
    {
        const char *name;
        bool transform;
        bool paperwork;
        bool shown;
    };
    const Case cases[] = {
        {"drawing tool in design", false, false, true},
        {"drawing tool in paperwork", false, true, true},
        {"transform tool in design", true, false, true},
        {"transform tool in paperwork", true, true, false},
    };
    ShownCanvas t;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadoutTool drawing;
        TransformReadoutTool transform;
        drawing.text = transform.text = QStringLiteral("12 mm");
        t.view->setPaperworkMode(c.paperwork);
        t.view->setActiveTool(c.transform ? static_cast<Tool *>(&transform) : &drawing);
        // The readout may not have been made yet, and a null one counts as not shown.
        const bool visible = t.view->owners().overlayWidgets.readout() && t.view->owners().overlayWidgets.readout()->isVisible();
        EXPECT_EQ(visible, c.shown);
        if (c.shown) {
            EXPECT_EQ(t.view->owners().overlayWidgets.readout()->text(), QStringLiteral("12 mm"));
        }
        t.view->setActiveTool(nullptr);
        EXPECT_TRUE(!t.view->owners().overlayWidgets.readout() || t.view->owners().overlayWidgets.readout()->isHidden());
    }
    t.view->setPaperworkMode(false);
}

TEST(CanvasOverlayWidgets, HoverOverThePillReachesTheCanvasUnlessAButtonIsHeld)
{
    ShownCanvas t;
    RotateTool tool;
    t.view->setActiveTool(&tool);
    SnapSettingsOverlay *pill = t.view->owners().overlayWidgets.snapPill();
    ASSERT_TRUE(pill->isVisible());
    processEvents();
    // Without mouse tracking Qt delivers moves only while a button is held, which is just when
    // nothing is forwarded. Both the window and the pill inside it need it.
    ASSERT_TRUE(pill->hasMouseTracking());
    ASSERT_TRUE(pill->pill()->hasMouseTracking());

    // Through the window system, which keeps the application's button state.
    QWindow *window = pill->windowHandle();
    ASSERT_TRUE(window);
    const QPoint inPill(4, pill->height() / 2);
    const QPoint expected = t.view->mapFromGlobal(pill->mapToGlobal(inPill));
    // Elsewhere first, so that only a forwarded move can place it.
    const QPoint away = expected + QPoint(50, 50);
    t.view->owners().cursor.place(away);
    QTest::mouseMove(window, inPill);
    processEvents();
    EXPECT_TRUE(t.view->owners().cursor.known());
    EXPECT_EQ(t.view->owners().cursor.pos(), expected);

    // With a button held nothing is forwarded.
    t.view->owners().cursor.place(away);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inPill);
    QTest::mouseMove(window, inPill + QPoint(2, 0));
    processEvents();
    EXPECT_EQ(t.view->owners().cursor.pos(), away);
    // Released here so that the button no longer counts as held in the checks below.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inPill + QPoint(2, 0));

    // A redirect that takes the hover keeps it from the canvas.
    QList<QPoint> redirected;
    // Captured by reference, so changing it later changes the answer of the redirect already
    // installed.
    bool take = true;
    t.view->setSnapOverlayHoverRedirect([&](const QPoint &global) {
        redirected << global;
        return take;
    });
    QTest::mouseMove(window, inPill + QPoint(1, 0));
    processEvents();
    ASSERT_FALSE(redirected.isEmpty());
    EXPECT_EQ(redirected.last(), pill->mapToGlobal(inPill + QPoint(1, 0)));
    EXPECT_EQ(t.view->owners().cursor.pos(), away);
    // One that declines lets it through.
    take = false;
    QTest::mouseMove(window, inPill + QPoint(3, 0));
    processEvents();
    EXPECT_EQ(t.view->owners().cursor.pos(), t.view->mapFromGlobal(pill->mapToGlobal(inPill + QPoint(3, 0))));
    // The redirect refers to locals of this test and has to go before they do.
    t.view->setSnapOverlayHoverRedirect(nullptr);
    t.view->setActiveTool(nullptr);
}

TEST(CanvasOverlayWidgets, AForwarderWithoutItsCanvasForwardsNothing)
{
    QWidget chrome;
    auto canvas = std::make_unique<Canvas2DView>();
    auto *forwarder = new ChromeHoverForwarder(canvas.get(), &chrome);
    forwarder->watch(&chrome);
    canvas.reset();
    // Cleared by the canvas's destruction, so the forwarder can tell that there is nowhere to send
    // to.
    EXPECT_EQ(forwarder->canvas, nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The watched widget still gets the event and nothing is sent on.
    QApplication::sendEvent(&chrome, &move);
    // watch() turned tracking on, as widgets start without it, and it stays on after the canvas is
    // gone.
    EXPECT_TRUE(chrome.hasMouseTracking());
}

// The pill never stands on the screen while a modal window is up, whatever
// the canvas does with it meanwhile; it is back where the canvas wants it
// once the last modal window is gone.
TEST(CanvasOverlayWidgets, ThePillStaysOffTheScreenWhileAModalWindowIsUp)
{
    struct Case
    {
        const char *name;
        bool toolBefore;
        // What the canvas does while the box is up.
        std::function<void(Canvas2DView &, Tool &)> during;
        // Whether the canvas wants the pill, both at the end of the box's time and after it.
        bool shownAfter;
    };
    const Case cases[] = {
        {"shown before, placed and raised again", true,
         [](Canvas2DView &view, Tool &) { view.refreshOverlayWidgetPositions(); }, true},
        {"shown for a tool chosen meanwhile", false, [](Canvas2DView &view, Tool &tool) { view.setActiveTool(&tool); },
         true},
        {"hidden for a tool dropped meanwhile", true, [](Canvas2DView &view, Tool &) { view.setActiveTool(nullptr); },
         false},
        {"shown under a second box that closes first", true,
         [](Canvas2DView &view, Tool &) {
             // The inner box opens and closes within the outer one, so its closing must not bring
             // the pill back while the outer is still up.
             whileModal(&view, [&view] { view.refreshOverlayWidgetPositions(); });
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownCanvas t;
        SnapSettingsOverlay *pill = t.view->owners().overlayWidgets.snapPill();
        ASSERT_TRUE(pill);
        // Asks the window, not the widget: while a box is up the widget's isVisible() gives the
        // canvas's wish, and the window itself is held back.
        const auto onScreen = [pill] { return pill->windowHandle() && pill->windowHandle()->isVisible(); };
        MoveNudgeTool tool;
        if (c.toolBefore) {
            t.view->setActiveTool(&tool);
            // The pill has to be seen on the screen first, or its absence under the box would
            // prove nothing.
            ASSERT_TRUE(test::waitUntil(onScreen));
        }
        // Each turn of the event loop while the box is up.
        bool everOnScreen = false;
        QTimer watch;
        // Once set the flag stays set, so an appearance that is over before the check still
        // counts.
        QObject::connect(&watch, &QTimer::timeout, [&] { everOnScreen = everOnScreen || onScreen(); });
        whileModal(t.view.get(), [&] {
            // Started only now, as the pill may rightly be on the screen until the box is up.
            watch.start(0);
            c.during(*t.view, tool);
            test::waitPast(50);
            watch.stop();
            EXPECT_EQ(pill->isVisible(), c.shownAfter) << "the canvas's own wish";
        });
        EXPECT_FALSE(everOnScreen) << "on the screen over the box";
        // The window may take some turns of the event loop to follow, so its state is waited for.
        EXPECT_TRUE(test::waitUntil([&] { return onScreen() == c.shownAfter; }));
        if (c.shownAfter)
            EXPECT_EQ(pill->pos(), ShownCanvas::pillPlace(t.view.get(), pill));
        t.view->setActiveTool(nullptr);
    }
}
