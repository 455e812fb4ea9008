// Floating panels on a real X server without a window manager, where the
// stacking of windows is only what the program asks for.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockWidget.h"
#include "support/WaitUntil.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSettings>
#include <QTest>

using namespace VRO;

namespace {

// The window at whose centre the X server shows `window`'s top-level, or null.
QWidget *topLevelOver(const QWidget *window)
{
    QWidget *under = QApplication::widgetAt(window->frameGeometry().center());
    return under ? under->window() : nullptr;
}

void forgetLayout()
{
    QSettings().remove(MainWindow::windowStateKey());
    QSettings().remove(MainWindow::windowGeometryKey());
}

} // namespace

// A panel left floating comes back on top of the window after a restart,
// also once the window is raised and activated as the end of the splash does.
TEST(MainWindowFloatingPanels, APanelLeftFloatingIsOnTopOfTheWindowAfterARestart)
{
    forgetLayout();
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ads::CDockWidget *panel = window.sidePanels().objectAttributes();
        ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible() && panel->width() > 20; }));
        QAbstractButton *detach = panel->dockAreaWidget()->titleBarButton(ads::TitleBarButtonUndock);
        ASSERT_NE(detach, nullptr);
        QTest::mouseClick(detach, Qt::LeftButton);
        ASSERT_TRUE(panel->isFloating());
        QWidget *floating = panel->window();
        ASSERT_TRUE(test::waitUntil([&] { return topLevelOver(floating) == floating; }))
            << "floated, it is not on top of the window";
        window.close();
    }
    MainWindow again;
    ads::CDockWidget *panel = again.sidePanels().objectAttributes();
    ASSERT_TRUE(panel->isFloating());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QWidget *floating = panel->window();
    EXPECT_TRUE(test::waitUntil([&] { return floating->isVisible() && topLevelOver(floating) == floating; }))
        << "restored, it lies under the window";
    again.raise();
    again.activateWindow();
    EXPECT_TRUE(test::waitUntil([&] { return again.isActiveWindow() && topLevelOver(floating) == floating; }))
        << "the window raised covers it";
    again.close();
    forgetLayout();
}
