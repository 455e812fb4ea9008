/*
 * Drives a real main window through its custom title bar and window agent with synthetic mouse
 * events and state changes, then checks geometry, caption buttons, icon, title text and painted
 * colours. FramelessWindow wires the three objects together in its constructor; each test builds
 * its own and, apart from the height test, shows it before acting. Where a result may arrive
 * through queued events, the tests run the event loop before checking. The last test switches the
 * process-wide theme and puts Light back at its end.
 */
#include "app/FramelessTitleBar.h"
#include "platform/frameless/WidgetWindowAgent.h"
#include "support/MouseEvents.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>

using namespace VRO;
using VRO::test::drag;
using VRO::test::sendMouse;

namespace {

// Members are destroyed in reverse order, so the agent goes before the window it was built on. The
// bar is a plain pointer because the window owns it once it is set as the menu widget.
struct FramelessWindow {
    QMainWindow window;
    QWK::WidgetWindowAgent agent{&window};
    FramelessTitleBar *bar = nullptr;

    FramelessWindow()
    {
        agent.setup(&window);
        bar = new FramelessTitleBar(&window);
        window.setMenuWidget(bar);
        agent.setTitleBar(bar);
        bar->registerWithAgent(&agent);
        bar->windowMenuBar()->addMenu(QStringLiteral("&File"));
        window.setCentralWidget(new QLineEdit);
        window.setWindowTitle(QStringLiteral("Plan"));
        window.setGeometry(100, 100, 800, 500);
    }
    // A failed ASSERT_TRUE returns only from this helper: the test is marked as failed but its
    // body carries on.
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    QLabel *title() const { return bar->findChild<QLabel *>(QStringLiteral("window-title-label")); }
    // One button serves both Maximize and Restore and changes its kind with the window state, so
    // asking for Maximize finds it in either state. Gives null when no button matches.
    CaptionButton *button(int kind) const
    {
        for (CaptionButton *b : bar->findChildren<CaptionButton *>())
            if (b->kind() == kind || (kind == CaptionButton::Maximize && b->kind() == CaptionButton::Restore))
                return b;
        return nullptr;
    }
};

} // namespace

TEST(FramelessTitleBar, HeightFollowsFontAndMenuBar)
{
    // The rows agree with the largest of 30, font height plus 12, and menu hint: 14/22 gives 30,
    // 24/30 gives 36 (24 + 12), 14/40 gives 40, 30/20 gives 42 (30 + 12).
    const struct {
        int font, menuHint, height;
    } cases[] = {{14, 22, 30}, {24, 30, 36}, {14, 40, 40}, {30, 20, 42}};
    for (const auto &c : cases)
        EXPECT_EQ(FramelessTitleBar::barHeight(c.font, c.menuHint), c.height) << c.font << "/" << c.menuHint;

    FramelessWindow w;
    // The expected height is computed from the bar's own font and menu bar, so the check holds
    // whatever font the platform picks.
    EXPECT_EQ(w.bar->height(),
              FramelessTitleBar::barHeight(w.bar->fontMetrics().height(), w.bar->windowMenuBar()->sizeHint().height()));
    EXPECT_GE(w.bar->height(), 30);
}

TEST(FramelessTitleBar, MaximiseButtonFollowsEveryStateChange)
{
    FramelessWindow w;
    w.show();
    // The pointer is kept through the whole test: the same button object has to change its kind
    // and tooltip, not be replaced by another.
    CaptionButton *max = w.button(CaptionButton::Maximize);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->kind(), CaptionButton::Maximize);
    EXPECT_EQ(max->toolTip(), QStringLiteral("Maximise"));

    // From elsewhere, then through the button itself.
    w.window.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(max->kind(), CaptionButton::Restore);
    EXPECT_EQ(max->toolTip(), QStringLiteral("Restore"));
    max->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.window.isMaximized());
    EXPECT_EQ(max->kind(), CaptionButton::Maximize);
    EXPECT_EQ(max->toolTip(), QStringLiteral("Maximise"));
    max->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.window.isMaximized());
    EXPECT_EQ(max->kind(), CaptionButton::Restore);
    // A third route, setting the state directly, must reach the button just like showMaximized()
    // and a click.
    w.window.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(max->kind(), CaptionButton::Maximize);
}

TEST(FramelessTitleBar, CaptionButtonsNeverTakeFocus)
{
    FramelessWindow w;
    w.show();
    QWidget *editor = w.window.centralWidget();
    editor->setFocus();
    QCoreApplication::processEvents();
    for (int kind : {CaptionButton::Minimize, CaptionButton::Maximize, CaptionButton::Close}) {
        CaptionButton *b = w.button(kind);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_NE(QApplication::focusWidget(), b);
        // Releasing outside cancels the click. Otherwise the Close pass would close the window and
        // the visibility check below would fail.
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, -5)); // released outside: no click
    }
    EXPECT_TRUE(w.window.isVisible());
}

TEST(FramelessTitleBar, WithoutWindowManagerCaptionAndEdgesMoveResizeAndMaximise)
{
    FramelessWindow w;
    w.show();
    QLabel *title = w.title();
    ASSERT_NE(title, nullptr);
    const QRect start = w.window.geometry();

    // Caption drag moves by the pointer's travel.
    const QPoint grip = title->mapToGlobal(title->rect().center());
    drag(title, grip, grip + QPoint(50, 30));
    EXPECT_EQ(w.window.geometry().topLeft(), start.topLeft() + QPoint(50, 30));
    EXPECT_EQ(w.window.size(), start.size());
    const QPoint moved = w.window.pos();

    // Bottom-right corner drag resizes.
    const QPoint corner = w.window.mapToGlobal(QPoint(w.window.width() - 2, w.window.height() - 2));
    // The events go to the central editor, so the resize has to be taken from them although the
    // pointer is over a child widget.
    drag(w.window.centralWidget(), corner, corner + QPoint(40, 20));
    EXPECT_EQ(w.window.size(), start.size() + QSize(40, 20));
    EXPECT_EQ(w.window.pos(), moved);

    // Left edge drag resizes from the left, keeping the right edge.
    const int right = w.window.geometry().right();
    const QPoint leftEdge = w.window.mapToGlobal(QPoint(1, w.window.height() / 2));
    drag(w.window.centralWidget(), leftEdge, leftEdge + QPoint(30, 0));
    EXPECT_EQ(w.window.geometry().right(), right);
    // 800 wide at the start, plus 40 from the corner drag, minus 30 from the left edge: 810.
    EXPECT_EQ(w.window.width(), start.width() + 40 - 30);

    // A press on the menu bar (hit-test visible) does not drag the window.
    const QPoint onMenu = w.bar->windowMenuBar()->mapToGlobal(QPoint(2, 2));
    const QPoint before = w.window.pos();
    sendMouse(w.bar->windowMenuBar(), QEvent::MouseButtonPress, onMenu);
    // A move reports no changed button but the left one still held; the release reports the left
    // button changed and none held.
    sendMouse(w.bar->windowMenuBar(), QEvent::MouseMove, onMenu + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    sendMouse(w.bar->windowMenuBar(), QEvent::MouseButtonRelease, onMenu + QPoint(60, 60), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.window.pos(), before);
    // The press may have opened the File menu, and an open popup would stay active during the
    // double-click steps below.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();

    // Double-click on the caption maximises and restores.
    const QPoint grip2 = title->mapToGlobal(title->rect().center());
    sendMouse(title, QEvent::MouseButtonDblClick, grip2);
    sendMouse(title, QEvent::MouseButtonRelease, grip2, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.window.isMaximized());
    // Maximising moved and resized the title, so the grip point has to be worked out again.
    const QPoint grip3 = title->mapToGlobal(title->rect().center());
    sendMouse(title, QEvent::MouseButtonDblClick, grip3);
    sendMouse(title, QEvent::MouseButtonRelease, grip3, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.window.isMaximized());
}

TEST(FramelessTitleBar, IconAndTitleFollowWindow)
{
    FramelessWindow w;
    w.show();
    // The icon is taken to be the first label among the bar's children; value(0) gives null
    // instead of failing when there is none.
    auto *icon = w.bar->findChildren<QLabel *>().value(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isHidden());
    // With the icon hidden it takes up no room, and the menu bar starts at the 8 pixel margin.
    EXPECT_EQ(w.bar->windowMenuBar()->geometry().left(), 8);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    w.window.setWindowIcon(QIcon(pixmap));
    QCoreApplication::processEvents();
    EXPECT_FALSE(icon->isHidden());
    w.window.setWindowIcon(QIcon());
    EXPECT_TRUE(icon->isHidden());
    w.window.setWindowTitle(QStringLiteral("Rig plot"));
    EXPECT_EQ(w.title()->text(), QStringLiteral("Rig plot"));
}

TEST(FramelessTitleBar, HoveredCloseIsRedWithWhiteCrossAndThemeRecolours)
{
    ThemeManager::instance().setTheme("Light");
    FramelessWindow w;
    w.show();
    CaptionButton *close = w.button(CaptionButton::Close);
    // Setting the attribute that underMouse() reads fakes the hover without moving the real
    // pointer.
    close->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = close->grab().toImage();
    EXPECT_EQ(QColor(hovered.pixel(1, 1)), QColor(196, 43, 28));
    // The red background has a darkest channel of 28; antialiased white
    // lines lift it well above that.
    auto brightestInGlyph = [](const QImage &image) {
        // Scores each pixel of an 11 by 11 square around the centre by its darkest channel and
        // keeps the highest score.
        int best = 0;
        for (int y = image.height() / 2 - 5; y <= image.height() / 2 + 5; ++y)
            for (int x = image.width() / 2 - 5; x <= image.width() / 2 + 5; ++x)
                best = std::max(best, qMin(qRed(image.pixel(x, y)), qMin(qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y)))));
        return best;
    };
    // White mixed into the red reaches 150 once it covers a little over half a pixel: (150 - 28) /
    // (255 - 28) is about 0.54.
    EXPECT_GE(brightestInGlyph(hovered), 150) << "no white cross on the red background";
    close->setAttribute(Qt::WA_UnderMouse, false);
    const QImage plain = close->grab().toImage();
    EXPECT_NE(QColor(plain.pixel(1, 1)), QColor(196, 43, 28));

    EXPECT_EQ(w.title()->styleSheet(), QStringLiteral("color:rgba(90,95,100,255); background:transparent;"));
    const QImage lightBar = w.bar->grab().toImage();
    // The theme changes while the bar exists, so the title and the painted bar must follow without
    // being rebuilt.
    ThemeManager::instance().setTheme("Dark");
    EXPECT_EQ(w.title()->styleSheet(), QStringLiteral("color:rgba(160,164,168,255); background:transparent;"));
    const QImage darkBar = w.bar->grab().toImage();
    EXPECT_EQ(QColor(lightBar.pixel(lightBar.width() / 2, 2)), QColor(241, 243, 245));
    EXPECT_EQ(QColor(darkBar.pixel(darkBar.width() / 2, 2)), QColor(43, 45, 48));
    // The bottom row has its own colour, a separating line distinct from the bar's background.
    EXPECT_EQ(QColor(darkBar.pixel(darkBar.width() / 2, darkBar.height() - 1)), QColor(58, 61, 64));
    ThemeManager::instance().setTheme("Light");
}
