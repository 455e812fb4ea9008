#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "settings/AppConfig.h"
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

// Quit with a drawing to keep takes the window, and what stands apart from it
// (the selection's stroke and fill bar), off the screen first: the save goes
// on with nothing shown that no longer answers. The panels' places are
// written while the window is still up, so the next start shows them as they
// were.
TEST(MainWindowQuit, QuitKeepsTheDrawingAfterTheWindowLeftTheScreen)
{
    QStringList openBefore;
    {
        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        VRO::DocumentObject *drawn = VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        ASSERT_TRUE(window.document()->isModified());
        Canvas2DView *canvas = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (canvas = window.viewFrames().designCanvas()) != nullptr; }));
        canvas->setSelectedObjects({drawn});
        ASSERT_TRUE(test::waitUntil([&] { return ownWindowsShown(window) > 0; }, 10000))
            << "the selection's bar never showed";
        for (ads::CDockWidget *dock : window.dockArrangement()->manager()->dockWidgetsMap())
            if (!dock->isClosed())
                openBefore << dock->objectName();
        ASSERT_FALSE(openBefore.isEmpty());
        int saves = 0;
        bool shownWhileSaved = false;
        QObject::connect(window.document(), &VRO::Document::documentModified, [&](bool modified) {
            if (modified)
                return;
            ++saves;
            shownWhileSaved = shownWhileSaved || window.isVisible() || ownWindowsShown(window) > 0;
        });
        QAction *quit = fileAction(window, QStringLiteral("&Quit"));
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        EXPECT_EQ(saves, 1) << "the drawing was not kept";
        EXPECT_FALSE(shownWhileSaved) << "the window stayed on screen while the drawing was saved";
        EXPECT_FALSE(window.isVisible());
    }
    MainWindow next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    QStringList openAfter;
    for (ads::CDockWidget *dock : next.dockArrangement()->manager()->dockWidgetsMap())
        if (!dock->isClosed())
            openAfter << dock->objectName();
    openBefore.sort();
    openAfter.sort();
    EXPECT_EQ(openAfter, openBefore);
}
