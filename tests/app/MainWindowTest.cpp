/*
 * Checks how the main window is named, shown, closed and built, with no file opened. The identity
 * test applies the names to the global qApp, while the other tests make windows of their own.
 * Progress reports are followed from loadProgressStep into the loading bar. The last test builds
 * one window with a callback between its steps and another in a single call, then compares their
 * docks, saved layout, menus and state.
 */
#include "app/ApplicationIdentity.h"
#include "app/FramelessTitleBar.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "app/DockArrangement.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <vector>

TEST(ApplicationIdentity, NamesDecideSettingsLocation)
{
    VRO::applyApplicationIdentity(*qApp);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("VRO Quillet"));

    // A default QSettings takes its location from the organization and application names, so it
    // has to be created after they are applied.
    QSettings settings;
    EXPECT_TRUE(settings.fileName().contains(QStringLiteral("Tarnwick"))) << settings.fileName().toStdString();
}

TEST(MainWindow, ShowsTitledWindowAndClosesCleanly)
{
    VRO::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VRO Quillet"));
    EXPECT_TRUE(window.isVisible());
    // close() returns true when the window accepts the close event, so nothing may hold it open
    // here.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, EventLoopEndsWhenTheWindowCloses)
{
    VRO::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Queued now but delivered once exec() runs, so the window closes from inside the loop being
    // tested.
    QTimer::singleShot(0, &window, &QWidget::close);
    // A watchdog so a regression fails the test instead of hanging it.
    bool timedOut = false;
    QTimer::singleShot(10000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    // Closing the last window ends the loop with 0, whereas the watchdog ends it with 1.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

TEST(MainWindow, FramelessWithTitleBarOverlayAndLoadingBar)
{
    VRO::MainWindow window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.menuWidget(), window.windowChrome().titleBar());
    ASSERT_NE(window.windowChrome().overlay(), nullptr);
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Ready);
    EXPECT_TRUE(window.windowChrome().overlay()->shownTextValue().isEmpty());

    // Stage reports reach the loading bar only while a job runs.
    VRO::StatusProgressBar *bar = window.windowChrome().progressBar();
    ASSERT_NE(bar, nullptr);
    // With no job begun the report has to be dropped, leaving the floor at 0.
    window.loadProgressStep(0.5, QStringLiteral("Reading"));
    EXPECT_FALSE(bar->isActive());
    EXPECT_DOUBLE_EQ(bar->floor(), 0.0);
    bar->begin(QStringLiteral("Opening"), 1000);
    window.loadProgressStep(0.5, QStringLiteral("Reading"));
    // The same report now counts: 0.5 becomes the bar's floor and its text replaces "Opening".
    EXPECT_DOUBLE_EQ(bar->floor(), 0.5);
    EXPECT_EQ(bar->currentCaption(), QStringLiteral("Reading"));
    bar->finish();
    // Comes after finish(), so the caption has to stay at "Reading".
    window.loadProgressStep(0.2, QStringLiteral("Late"));
    EXPECT_EQ(bar->currentCaption(), QStringLiteral("Reading"));
}

namespace {

// Every menu's title and its entries' texts, depth first.
QStringList menuTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions) {
        // A parent's text comes right before those of its submenu: a File menu holding Open and
        // Quit gives File, Open, Quit. Moved or renamed entries therefore make two lists differ.
        texts << action->text();
        if (QMenu *menu = action->menu())
            texts << menuTexts(menu->actions());
    }
    return texts;
}

} // namespace

// The start builds the window with the splash's turns between its steps:
// the event loop runs while the panels are made, and the window that comes
// out is the one built in a single step.
TEST(MainWindow, BuiltInStepsTheLoopTurnsBetweenThemAndTheWindowIsTheSame)
{
    bool building = true;
    bool timerRanDuringTheBuild = false;
    QTimer tick;
    tick.setSingleShot(true);
    // Reads building at the moment the timer fires, so a timeout delivered after the constructor
    // would record false.
    QObject::connect(&tick, &QTimer::timeout, [&] { timerRanDuringTheBuild = building; });
    tick.start(0);

    std::vector<int> docksAtEachTurn;
    // Handed to the constructor as its between-steps callback. It counts the docks made so far,
    // then turns the event loop, which is what lets the timer above fire.
    auto countDocks = [&docksAtEachTurn] {
        int docks = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<VRO::MainWindow *>(top))
                docks += int(top->findChildren<ads::CDockWidget *>().size());
        docksAtEachTurn.push_back(docks);
        // Timers and posted events still run, while clicks and keys wait until the window is
        // complete.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    VRO::MainWindow inSteps(nullptr, countDocks);
    building = false;
    EXPECT_TRUE(timerRanDuringTheBuild);
    // Stops the test before front(), back() and the first two entries are read from a list that is
    // too short.
    ASSERT_GE(docksAtEachTurn.size(), 3u);
    // The panels are made over more than one step.
    EXPECT_LT(docksAtEachTurn.front(), docksAtEachTurn.back());
    EXPECT_GT(docksAtEachTurn[1], docksAtEachTurn[0]);

    // Made after the counting is over, since countDocks adds up the docks of all top-level main
    // windows.
    VRO::MainWindow inOne;
    ASSERT_TRUE(inSteps.dockArrangement()->manager());
    // The map's keys come out sorted, so this compares which docks exist and not the order they
    // were made in. The saved state below covers their arrangement.
    EXPECT_EQ(inSteps.dockArrangement()->manager()->dockWidgetsMap().keys(),
              inOne.dockArrangement()->manager()->dockWidgetsMap().keys());
    EXPECT_EQ(inSteps.dockArrangement()->manager()->saveState(0), inOne.dockArrangement()->manager()->saveState(0));
    EXPECT_EQ(menuTexts(inSteps.windowChrome().menuBar()->actions()),
              menuTexts(inOne.windowChrome().menuBar()->actions()));
    EXPECT_EQ(inSteps.isPaperworkMode(), inOne.isPaperworkMode());
    EXPECT_EQ(inSteps.windowState(), inOne.windowState());
}
