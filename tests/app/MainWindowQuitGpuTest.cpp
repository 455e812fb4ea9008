#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace VRO;

namespace {

QAction *fileAction(MainWindow &window, const QString &text)
{
    for (QMenuBar *bar : window.findChildren<QMenuBar *>())
        for (QAction *top : bar->actions())
            if (top->menu() && top->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
                for (QAction *a : top->menu()->actions())
                    if (a->text() == text)
                        return a;
    return nullptr;
}

// Visible windows that belong to the main window but stand apart from it.
int ownWindowsShown(MainWindow &window)
{
    int shown = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible())
            continue;
        for (QWidget *up = top->parentWidget(); up; up = up->parentWidget())
            if (up == &window) {
                ++shown;
                break;
            }
    }
    return shown;
}

} // namespace

// Quit with panels floating in windows of their own ends with no window of the
// program left on screen, so nothing keeps the program running; the panels
// come back floating at the next start.
TEST(MainWindowQuit, QuitWithFloatingPanelsLeavesNoWindowOfTheProgramShown)
{
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const char *name : {"dock-canvas-paper", "dock-library"}) {
            ads::CDockWidget *dock = window.dockArrangement()->dock(QString::fromLatin1(name));
            ASSERT_NE(dock, nullptr) << name;
            // Design mode hides the paper dock; the user opens it from the Panels menu.
            dock->toggleView(true);
            dock->setFloating();
            ASSERT_TRUE(dock->isFloating()) << name;
        }
        ASSERT_TRUE(test::waitUntil([&] { return ownWindowsShown(window) == 2; }, 10000)) << ownWindowsShown(window);

        QAction *quit = fileAction(window, QStringLiteral("&Quit"));
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
        quit->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(ownWindowsShown(window), 0);
    }
    MainWindow next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_TRUE(next.dockArrangement()->dock(QStringLiteral("dock-library"))->isFloating());
}
