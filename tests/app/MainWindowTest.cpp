#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>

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
