#include "app/ApplicationIdentity.h"
#include "app/FramelessTitleBar.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>

TEST(ApplicationIdentity, NamesDecideSettingsLocation)
{
    VRO::applyApplicationIdentity(*qApp);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("VRO Quillet"));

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
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, EventLoopEndsWhenTheWindowCloses)
{
    VRO::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, &window, &QWidget::close);
    // A watchdog so a regression fails the test instead of hanging it.
    bool timedOut = false;
    QTimer::singleShot(10000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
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
    window.loadProgressStep(0.5, QStringLiteral("Reading"));
    EXPECT_FALSE(bar->isActive());
    EXPECT_DOUBLE_EQ(bar->floor(), 0.0);
    bar->begin(QStringLiteral("Opening"), 1000);
    window.loadProgressStep(0.5, QStringLiteral("Reading"));
    EXPECT_DOUBLE_EQ(bar->floor(), 0.5);
    EXPECT_EQ(bar->currentCaption(), QStringLiteral("Reading"));
    bar->finish();
    window.loadProgressStep(0.2, QStringLiteral("Late"));
    EXPECT_EQ(bar->currentCaption(), QStringLiteral("Reading"));
}
