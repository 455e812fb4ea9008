/*
 * Clicks the buttons of a DocumentControlsPanel and checks its wiring in both directions: a click
 * has to come out as a signal or a changed setting, and a setting changed elsewhere has to show on
 * the button. The view buttons and the guides box are watched through QSignalSpy. Grid and theme
 * go through the GridSettings and ThemeManager singletons, which outlive the panel, so that test
 * sets a known value before it reads a button.
 */
#include "app/panels/WindowPanels.h"

#include "settings/GridSettings.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>

using namespace VRO;

TEST(DocumentControlsPanel, EachViewButtonEmitsItsRequest)
{
    DocumentControlsPanel panel;
    struct Case
    {
        QToolButton *button;
        void (DocumentControlsPanel::*signal)();
    } const cases[] = {
        {panel.viewAllButton(), &DocumentControlsPanel::viewEverythingRequested},
        {panel.viewSelectionButton(), &DocumentControlsPanel::viewSelectionRequested},
        {panel.viewSheetButton(), &DocumentControlsPanel::viewSheetRequested},
    };
    for (const Case &c : cases) {
        QSignalSpy all(&panel, &DocumentControlsPanel::viewEverythingRequested);
        QSignalSpy selection(&panel, &DocumentControlsPanel::viewSelectionRequested);
        QSignalSpy sheet(&panel, &DocumentControlsPanel::viewSheetRequested);
        QSignalSpy mine(&panel, c.signal);
        c.button->click();
        EXPECT_EQ(mine.size(), 1) << c.button->objectName().toStdString();
        // The clicked button's own signal is also one of these three, so a sum of 1 means the
        // other two stayed silent.
        EXPECT_EQ(all.size() + selection.size() + sheet.size(), 1) << c.button->objectName().toStdString();
    }
    // The sheet framing and the guides belong to Paperwork.
    EXPECT_TRUE(panel.viewSheetButton()->isHidden());
    EXPECT_TRUE(panel.guidesBox()->isHidden());
    panel.setPaperworkMode(true);
    EXPECT_FALSE(panel.viewSheetButton()->isHidden());
    QSignalSpy guides(&panel, &DocumentControlsPanel::guidesVisibilityChanged);
    panel.guidesBox()->click();
    ASSERT_EQ(guides.size(), 1);
    // The argument is false because the box starts out checked and this first click clears it.
    EXPECT_FALSE(guides[0][0].toBool());
}

TEST(DocumentControlsPanel, GridAndThemeWriteTheirSettingsAndFollowChangesMadeElsewhere)
{
    DocumentControlsPanel panel;
    GridSettings::instance().setVisible(true);
    EXPECT_TRUE(panel.gridButton()->isChecked());
    panel.gridButton()->click();
    EXPECT_FALSE(GridSettings::instance().isVisible());
    GridSettings::instance().setVisible(true);
    EXPECT_TRUE(panel.gridButton()->isChecked());

    ThemeManager::instance().setTheme("Dark");
    // The button shows the sun while Dark is active and the moon while Light is, so the text has
    // to change with each switch.
    EXPECT_EQ(panel.themeButton()->text(), QStringLiteral("\u2600"));
    panel.themeButton()->click();
    EXPECT_EQ(ThemeManager::instance().palette().name, "Light");
    EXPECT_EQ(panel.themeButton()->text(), QStringLiteral("\u263e"));
    panel.themeButton()->click();
    EXPECT_EQ(ThemeManager::instance().palette().name, "Dark");

    // A render mode set from outside emits nothing.
    QSignalSpy render(&panel, &DocumentControlsPanel::renderMode3DRequested);
    panel.setRenderMode3D(1);
    EXPECT_TRUE(render.isEmpty());
}
