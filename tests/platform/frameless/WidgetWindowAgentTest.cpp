/*
 * Drives a frameless window through its agent with synthetic mouse events and checks what the
 * window does in response. The shared fixture builds a shown window with a title bar, whose labels
 * serve as icon, caption and extra field. Drags then start from those labels or from the window
 * border, and the window's position, size or menu tells whether the agent acted. Edge detection
 * and setup are checked without showing a window.
 */
#include "platform/frameless/WidgetWindowAgent.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using QWK::WidgetWindowAgent;
using VRO::test::drag;

namespace {

// The member order matters: the bar takes the window as parent and the labels take the bar, so the
// window has to be built first. Being declared after the window, the agent is destroyed before it;
// the raw pointers belong to their Qt parents.
struct Frameless {
    QWidget window;
    WidgetWindowAgent agent;
    QWidget *bar = new QWidget(&window);
    QLabel *icon = new QLabel(QStringLiteral("i"), bar);
    QLabel *caption = new QLabel(QStringLiteral("caption"), bar);
    QLabel *field = new QLabel(QStringLiteral("field"), bar);

    Frameless()
    {
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->addWidget(icon);
        barLayout->addWidget(caption, 1);
        barLayout->addWidget(field);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch(1);
        // The agent is attached before show(), since changing the flags of a visible window hides
        // it in Qt.
        agent.setup(&window);
        agent.setTitleBar(bar);
        agent.setSystemButton(WidgetWindowAgent::WindowIcon, icon);
        window.setGeometry(200, 150, 400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The point is worked out at each call, so it follows the window after a move. In the drags
    // below, both points are computed before the drag starts.
    QPoint at(QWidget *w) const { return w->mapToGlobal(w->rect().center()); }
};

} // namespace

TEST(WidgetWindowAgent, EdgeZones)
{
    // The rectangle covers x from 0 to 99 and y from 0 to 79. On the left, x = 5 still belongs to
    // the edge and x = 6 does not. Corners report two edges, and points outside, such as x = 100
    // or -1, report none.
    const QRect r(0, 0, 100, 80);
    const struct {
        QPoint p;
        Qt::Edges edges;
    } cases[] = {
        {{50, 40}, {}},
        {{0, 40}, Qt::LeftEdge},
        {{5, 40}, Qt::LeftEdge},
        {{6, 40}, {}},
        {{99, 40}, Qt::RightEdge},
        {{50, 0}, Qt::TopEdge},
        {{50, 79}, Qt::BottomEdge},
        {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {{99, 79}, Qt::RightEdge | Qt::BottomEdge},
        {{100, 40}, {}},
        {{-1, 40}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WidgetWindowAgent::edgesAt(r, c.p), c.edges) << c.p.x() << "," << c.p.y();
}

TEST(WidgetWindowAgent, SetupOnlyOnceAndOnlyForWindows)
{
    QWidget window;
    QWidget child(&window);
    WidgetWindowAgent agent;
    // The refused calls come first and must leave the agent free to accept the window; once it has
    // one, a further setup() fails.
    EXPECT_FALSE(agent.setup(nullptr));
    EXPECT_FALSE(agent.setup(&child));
    EXPECT_TRUE(agent.setup(&window));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(agent.setup(&window));
}

TEST(WidgetWindowAgent, HitTestVisibleWidgetsKeepTheirClicks)
{
    Frameless f;
    f.agent.setHitTestVisible(f.field, true);
    const QPoint start = f.window.pos();
    // The label keeps the drag for itself, so the window stays put, and start remains valid for
    // the second drag.
    drag(f.field, f.at(f.field), f.at(f.field) + QPoint(30, 30));
    EXPECT_EQ(f.window.pos(), start);
    f.agent.setHitTestVisible(f.field, false);
    EXPECT_FALSE(f.agent.isHitTestVisible(f.field));
    // With the mark removed, the same drag counts as one on the title bar and moves the window by
    // the full 30 pixels each way.
    drag(f.field, f.at(f.field), f.at(f.field) + QPoint(30, 30));
    EXPECT_EQ(f.window.pos(), start + QPoint(30, 30));
}

TEST(WidgetWindowAgent, IconOpensSystemMenuAndResizeKeepsMinimum)
{
    Frameless f;
    VRO::test::sendMouse(f.icon, QEvent::MouseButtonPress, f.at(f.icon));
    ASSERT_NE(f.agent.systemMenu(), nullptr);
    EXPECT_TRUE(f.agent.systemMenu()->isVisible());
    f.agent.systemMenu()->close();
    // The release completes the click after the menu has closed, so the drags below do not begin
    // with a press still pending.
    VRO::test::sendMouse(f.icon, QEvent::MouseButtonRelease, f.at(f.icon), Qt::LeftButton, Qt::NoButton);

    // Shrinking past the minimum stops at the minimum.
    f.window.setMinimumSize(200, 150);
    // Width and height minus one give the last pixel inside the window, (399, 299) at 400 by 300;
    // one further would be outside the edge zone.
    const QPoint corner = f.window.mapToGlobal(QPoint(f.window.width() - 1, f.window.height() - 1));
    // Followed literally, the drag would give a width of 400 - 1000 = -600, so the minimum has to
    // take over.
    drag(&f.window, corner, corner - QPoint(1000, 1000));
    EXPECT_EQ(f.window.size(), QSize(200, 150));

    // A maximised window has no edge zones.
    f.window.showMaximized();
    // Pending events are handled first, so that the size read next can reflect the maximised
    // state.
    QCoreApplication::processEvents();
    const QSize maximised = f.window.size();
    const QPoint edge = f.window.mapToGlobal(QPoint(f.window.width() - 1, f.window.height() / 2));
    drag(&f.window, edge, edge - QPoint(100, 0));
    EXPECT_EQ(f.window.size(), maximised);
    // ... and is not dragged around by its caption.
    const QPoint pos = f.window.pos();
    drag(f.caption, f.at(f.caption), f.at(f.caption) + QPoint(40, 40));
    EXPECT_EQ(f.window.pos(), pos);
    EXPECT_TRUE(f.window.isMaximized());
}
