// Usage counters the window keeps. The panel preset entries carry the user's
// own names: using them counts a fixed key, never the name.
#include "app/CommandMenus.h"
#include "app/MainWindow.h"
#include "app/PanelPresets.h"
#include "diagnostics/usage/UsageMetrics.h"
// The panel base holds its help button by a guarded pointer.
#include "widgets/panels/PanelHelpButton.h"
#include "ui/organisation/DocumentControlsPanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

using VRO::MainWindow;
using VRO::telemetry::UsageMetrics;

TEST(MainWindowPresetUsage, LoadAndDeleteCountFixedKeysWithoutTheName)
{
    ASSERT_TRUE(UsageMetrics::enabled()); // tests run with counting on
    QDir(VRO::PanelPresets::panelPresetsDir()).removeRecursively();
    MainWindow window;
    ASSERT_TRUE(window.commandMenus()->presets()->save(QStringLiteral("Secret Client Rig")));
    // Any question (the delete asks) is answered Yes.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
    });
    answer.start();
    struct Case
    {
        QMenu *menu;
        const char *key;
    };
    const Case cases[] = {
        {window.commandMenus()->presets()->loadMenu(), "menu.panels.load-preset"},
        {window.commandMenus()->presets()->deleteMenu(), "menu.panels.delete-preset"},
    };
    for (const Case &c : cases) {
        emit c.menu->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *action : c.menu->actions())
            if (action->text() == QStringLiteral("Secret Client Rig"))
                entry = action;
        ASSERT_TRUE(entry) << c.key;
        UsageMetrics::take();
        entry->trigger();
        const UsageMetrics::Counts counts = UsageMetrics::take();
        EXPECT_EQ(counts.value(QString::fromLatin1(c.key)), 1u) << c.key;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            EXPECT_FALSE(it.key().contains(QStringLiteral("secret"))) << it.key().toStdString();
    }
    // The delete went through: the name is gone from the menu.
    emit window.commandMenus()->presets()->deleteMenu()->aboutToShow();
    for (QAction *action : window.commandMenus()->presets()->deleteMenu()->actions())
        EXPECT_NE(action->text(), QStringLiteral("Secret Client Rig"));
}

TEST(MainWindowPresetUsage, EveryChosenSplitLayoutCountsOnce)
{
    ASSERT_TRUE(UsageMetrics::enabled());
    MainWindow window;
    // Side by side, stacked, four frames, back to one.
    for (const int layout : {2, -2, 4, 1}) {
        UsageMetrics::take();
        emit window.sidePanels().documentControls()->splitLayoutRequested(layout);
        const UsageMetrics::Counts counts = UsageMetrics::take();
        EXPECT_EQ(counts.value(QStringLiteral("viewport.split")), 1u) << layout;
        EXPECT_EQ(counts.size(), 1) << layout;
    }
}
