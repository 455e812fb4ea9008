/*
 * Drives DocumentControlsPanel and ModeSwitchWidget through clicks, setters and hand-sent hover
 * events, then checks the emitted signals with QSignalSpy and the resulting widget state. The
 * widgets are never shown, so visibility is asked relative to the panel, not the screen.
 * GridSettings and ThemeManager are process-wide singletons that outlive each test: a test that
 * depends on a theme sets it first, and those that switch to Light go back to Dark before they
 * end.
 */
#include "ui/organisation/DocumentControlsPanel.h"
#include "ui/organisation/ModeSwitchWidget.h"

#include "paperwork/ui/SheetControls.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/snapping/SnapControls.h"
#include "widgets/theme/ThemedIcon.h"

#include "settings/GridSettings.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>

using namespace VRO;

namespace {

// The button's icon is the resource rendered in the theme's secondary text
// colour, at twice the icon size but at least 32 pixels.
bool showsIcon(QToolButton *button, const char *path)
{
    // An icon size of 20 is compared at 40 pixels, while 12 would give 24 and is raised to 32.
    const int size = std::max(32, 2 * button->iconSize().width());
    // QImage equality also compares the pixel format, so both sides are converted to ARGB32 before
    // the comparison.
    const QImage shown = button->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected =
        themedIcon(QString::fromLatin1(path), ThemeManager::instance().palette().textSecondary, size)
            .pixmap(size, size)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without the null check an icon that failed to render on
    // both sides would pass.
    return !expected.isNull() && shown == expected;
}

} // namespace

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
    // The spies are rebuilt for each button, so every count starts at zero. The sheet button is
    // still hidden when its turn comes, but click() only needs an enabled button.
    for (const Case &c : cases) {
        QSignalSpy all(&panel, &DocumentControlsPanel::viewEverythingRequested);
        QSignalSpy selection(&panel, &DocumentControlsPanel::viewSelectionRequested);
        QSignalSpy sheet(&panel, &DocumentControlsPanel::viewSheetRequested);
        QSignalSpy mine(&panel, c.signal);
        c.button->click();
        EXPECT_EQ(mine.size(), 1) << c.button->objectName().toStdString();
        // One of these three spies watches the same signal as mine, so a sum of 1 means the other
        // two stayed silent.
        EXPECT_EQ(all.size() + selection.size() + sheet.size(), 1) << c.button->objectName().toStdString();
    }
    // The sheet framing and the guides belong to Paperwork.
    EXPECT_TRUE(panel.viewSheetButton()->isHidden());
    // isVisibleTo tells whether the box would appear if the panel were shown, and takes hidden
    // containers in between into account. isHidden above looks only at the button's own flag.
    EXPECT_FALSE(panel.guidesBox()->isVisibleTo(&panel));
    panel.setPaperworkMode(true);
    EXPECT_FALSE(panel.viewSheetButton()->isHidden());
    EXPECT_TRUE(panel.guidesBox()->isVisibleTo(&panel));
    QSignalSpy guides(&panel, &DocumentControlsPanel::guidesVisibilityChanged);
    panel.guidesBox()->click();
    ASSERT_EQ(guides.size(), 1);
    // The first click reports false, so the box starts out checked.
    EXPECT_FALSE(guides[0][0].toBool());
}

TEST(DocumentControlsPanel, GridAndThemeWriteTheirSettingsAndFollowChangesMadeElsewhere)
{
    DocumentControlsPanel panel;
    // The singleton may hold either value from earlier, so it is set to a known state before the
    // click that must turn it off.
    GridSettings::instance().setVisible(true);
    EXPECT_TRUE(panel.gridButton()->isChecked());
    panel.gridButton()->click();
    EXPECT_FALSE(GridSettings::instance().isVisible());
    GridSettings::instance().setVisible(true);
    EXPECT_TRUE(panel.gridButton()->isChecked());

    // The theme button shows the theme a click switches to.
    ThemeManager::instance().setTheme("Dark");
    EXPECT_TRUE(showsIcon(panel.themeButton(), ":/icons/ui/ThemeSun.svg"));
    panel.themeButton()->click();
    EXPECT_EQ(ThemeManager::instance().palette().name, "Light");
    EXPECT_TRUE(showsIcon(panel.themeButton(), ":/icons/ui/ThemeMoon.svg"));
    panel.themeButton()->click();
    EXPECT_EQ(ThemeManager::instance().palette().name, "Dark");

    // A render mode set from outside emits nothing.
    QSignalSpy render(&panel, &DocumentControlsPanel::renderMode3DRequested);
    panel.setRenderMode3D(1);
    EXPECT_TRUE(render.isEmpty());
}

TEST(DocumentControlsPanel, ButtonsAreThemedSquareIconsWithTheirTooltips)
{
    ThemeManager::instance().setTheme("Dark");
    DocumentControlsPanel panel;
    // With a font height of 17, for example, each button is 25 by 25 pixels.
    const int side = QFontMetrics(panel.font()).height() + 8;
    // The checkable column separates buttons that hold a state (grid, render mode, split) from
    // those that trigger an action. The split buttons are found by object name, where the stacked
    // layout has the value -2 and hence the double hyphen.
    struct Case
    {
        QToolButton *button;
        const char *icon;
        const char *tip;
        bool checkable;
    } const cases[] = {
        {panel.viewAllButton(), ":/icons/ui/ViewAll.svg", "View All \u2014 frame all visible content (2 % border)", false},
        {panel.viewSelectionButton(), ":/icons/ui/ViewSelection.svg",
         "View Selection \u2014 frame the current selection (2 % border)", false},
        {panel.viewSheetButton(), ":/icons/ui/ViewSheet.svg", "View Sheet \u2014 frame the paper sheet (2 % border)", false},
        {panel.gridButton(), ":/icons/ui/Grid.svg", "Grid \u2014 show the background grid on the canvas", true},
        {panel.shadedButton(), ":/icons/ui/ViewShaded.svg", "Shaded \u2014 standard 3D rendering", true},
        {panel.hiddenLineButton(), ":/icons/ui/ViewHiddenLine.svg", "Hidden Line \u2014 technical line drawing", true},
        {panel.findChild<QToolButton *>("split-1"), ":/icons/ui/SplitSingle.svg", "One view", true},
        {panel.findChild<QToolButton *>("split-2"), ":/icons/ui/SplitTwoH.svg", "Two views \u2014 side by side", true},
        {panel.findChild<QToolButton *>("split--2"), ":/icons/ui/SplitTwoV.svg", "Two views \u2014 top and bottom", true},
        {panel.findChild<QToolButton *>("split-4"), ":/icons/ui/SplitQuad.svg", "Four views", true},
        {panel.themeButton(), ":/icons/ui/ThemeSun.svg", "Theme \u2014 switch between light and dark", false},
    };
    for (const Case &c : cases) {
        // findChild returns null for an unknown name, so the test has to stop here before the
        // pointer is used.
        ASSERT_NE(c.button, nullptr) << c.icon;
        SCOPED_TRACE(c.icon);
        // The dash in the tips is several bytes in UTF-8, and reading them as Latin-1 would turn
        // it into several characters.
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(c.button->isCheckable(), c.checkable);
        EXPECT_EQ(c.button->size(), QSize(side, side));
        EXPECT_TRUE(c.button->autoRaise());
        EXPECT_TRUE(c.button->text().isEmpty() || c.button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        EXPECT_TRUE(showsIcon(c.button, c.icon));
    }
    // A theme change restamps every icon in the new colour.
    ThemeManager::instance().setTheme("Light");
    // showsIcon now renders its expected image from the Light palette, so an icon kept in the Dark
    // colour fails. The theme button is left out because its picture changes too, from sun to
    // moon.
    for (const Case &c : cases)
        if (c.button != panel.themeButton()) {
            EXPECT_TRUE(showsIcon(c.button, c.icon)) << c.icon;
        }
    EXPECT_TRUE(showsIcon(panel.themeButton(), ":/icons/ui/ThemeMoon.svg"));
    EXPECT_EQ(panel.guidesBox()->toolTip(), QStringLiteral("Show ruler guides \u2014 drag from a ruler to create one"));
    ThemeManager::instance().setTheme("Dark");
}

// The split and render sections need both their own flag and a mode other than Paperwork, the
// sheet section follows the mode alone, and the snap section its flag alone.
TEST(DocumentControlsPanel, SectionsFollowTheirFlagsAndTheMode)
{
    DocumentControlsPanel panel;
    auto shown = [&panel](QWidget *w) { return w->isVisibleTo(&panel); };
    EXPECT_FALSE(shown(panel.splitControls()));
    EXPECT_FALSE(shown(panel.renderModeControls()));
    EXPECT_FALSE(shown(panel.snapSection()));
    EXPECT_TRUE(panel.hiddenLineButton()->isChecked()) << "Hidden Line starts checked";
    EXPECT_EQ(panel.splitLayout(), 1);

    panel.setSplitControlsVisible(true);
    panel.setRenderModeVisible(true);
    panel.setSnapControlsVisible(true);
    EXPECT_TRUE(shown(panel.splitControls()));
    EXPECT_TRUE(shown(panel.renderModeControls()));
    panel.setPaperworkMode(true);
    EXPECT_FALSE(shown(panel.splitControls()));
    EXPECT_FALSE(shown(panel.renderModeControls()));
    EXPECT_TRUE(shown(panel.snapSection())) << "snapping does not follow the mode";
    EXPECT_TRUE(shown(panel.sheetSection()));
    panel.setPaperworkMode(false);
    EXPECT_TRUE(shown(panel.splitControls()));
    EXPECT_TRUE(shown(panel.renderModeControls()));
    EXPECT_FALSE(shown(panel.sheetSection()));

    // With the flags off, a round trip through Paperwork must not bring the sections back, so
    // leaving that mode has to consult the flags instead of simply showing everything.
    panel.setSplitControlsVisible(false);
    panel.setRenderModeVisible(false);
    panel.setPaperworkMode(true);
    panel.setPaperworkMode(false);
    EXPECT_FALSE(shown(panel.splitControls()));
    EXPECT_FALSE(shown(panel.renderModeControls()));

    // Set from outside: checked without a request; clicked: a request, also
    // for the button already checked.
    QSignalSpy render(&panel, &DocumentControlsPanel::renderMode3DRequested);
    // 2 selects Shaded and 1 Hidden Line. Going to 2 first makes both calls real changes, as the
    // panel starts on Hidden Line.
    panel.setRenderMode3D(2);
    EXPECT_TRUE(panel.shadedButton()->isChecked());
    panel.setRenderMode3D(1);
    EXPECT_TRUE(panel.hiddenLineButton()->isChecked());
    EXPECT_TRUE(render.isEmpty());
    panel.hiddenLineButton()->click();
    panel.hiddenLineButton()->click();
    // Stops the test if a request is missing, since render[1] below would be out of range.
    ASSERT_EQ(render.size(), 2);
    EXPECT_EQ(render[1][0].toInt(), 1);
    QSignalSpy split(&panel, &DocumentControlsPanel::splitLayoutRequested);
    // Layout 1 is already the current one, so this too is a request from a button that was checked
    // before the click.
    panel.findChild<QToolButton *>("split-1")->click();
    EXPECT_EQ(split.size(), 1);

    // The mode switch goes in front with a divider after it.
    ModeSwitchWidget modes;
    panel.setModeSwitch(nullptr);
    EXPECT_EQ(panel.modeSwitch(), nullptr);
    panel.setModeSwitch(&modes);
    EXPECT_EQ(panel.modeSwitch(), &modes);
    // The switch is parented to the view button's grandparent, which places it beside the group of
    // view buttons and not inside it.
    EXPECT_EQ(modes.parentWidget(), panel.viewAllButton()->parentWidget()->parentWidget());
    // A parent widget deletes its children, but this one lives on the stack, so it is detached
    // before either object is destroyed.
    modes.setParent(nullptr);
}

TEST(DocumentControlsPanel, HoveringAViewButtonArmsItsTooltipAndLeavingCancelsIt)
{
    DocumentControlsPanel panel;
    // sendEvent delivers at once and does not take ownership, so the same two stack events can be
    // sent repeatedly. No event loop runs in between, so the timer cannot fire during the test.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.viewAllButton(), &enter);
    EXPECT_TRUE(panel.hoverTimer()->isActive());
    EXPECT_EQ(panel.hoveredButton(), panel.viewAllButton());
    const int wake = panel.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    // The tooltip comes after half the style's delay: 700 ms becomes 350. A delay of 0 or 1 would
    // halve to 0, so 350 is used instead.
    EXPECT_EQ(panel.hoverTimer()->interval(), wake < 2 ? 350 : wake / 2);
    QApplication::sendEvent(panel.viewAllButton(), &leave);
    QApplication::sendEvent(panel.viewSelectionButton(), &enter);
    EXPECT_EQ(panel.hoveredButton(), panel.viewSelectionButton());
    EXPECT_TRUE(panel.hoverTimer()->isActive());
    QApplication::sendEvent(panel.viewSelectionButton(), &leave);
    // Leaving the last button must both stop the timer and clear the hovered button, or a tooltip
    // could still appear for a button the pointer has left.
    EXPECT_FALSE(panel.hoverTimer()->isActive());
    EXPECT_EQ(panel.hoveredButton(), nullptr);
}

TEST(ModeSwitchWidget, AUserToggleEmitsOnceAndSetModeNever)
{
    ThemeManager::instance().setTheme("Dark");
    ModeSwitchWidget modes;
    QSignalSpy selected(&modes, &ModeSwitchWidget::modeSelected);
    EXPECT_EQ(modes.mode(), ModeSwitchWidget::Design);
    EXPECT_TRUE(modes.designButton()->isChecked());
    // Covers setting the current mode again as well as a real change; neither may emit.
    modes.setMode(ModeSwitchWidget::Design);
    modes.setMode(ModeSwitchWidget::Paperwork);
    EXPECT_TRUE(modes.paperworkButton()->isChecked());
    EXPECT_EQ(modes.mode(), ModeSwitchWidget::Paperwork);
    // A value outside the enum is ignored and the previous mode stays.
    modes.setMode(ModeSwitchWidget::Mode(7));
    EXPECT_EQ(modes.mode(), ModeSwitchWidget::Paperwork);
    EXPECT_TRUE(selected.isEmpty());
    // The first click switches from Paperwork to Design and emits. The second hits the checked
    // button and emits nothing, unlike the panel's render mode buttons, which repeat their
    // request.
    modes.designButton()->click();
    modes.designButton()->click();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].value<ModeSwitchWidget::Mode>(), ModeSwitchWidget::Design);
    modes.paperworkButton()->click();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[1][0].value<ModeSwitchWidget::Mode>(), ModeSwitchWidget::Paperwork);

    const QFontMetrics metrics(modes.paperworkButton()->font());
    // Both buttons take the width of the wider label plus 16, so labels of 40 and 70 pixels give
    // two buttons of 86.
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("Design")),
                               metrics.horizontalAdvance(QStringLiteral("Paperwork"))) + 16;
    EXPECT_EQ(modes.designButton()->width(), width);
    EXPECT_EQ(modes.paperworkButton()->width(), width);
    // These checks match the style sheet as text, so different spacing or another colour notation
    // would fail even if the button looked the same.
    EXPECT_TRUE(modes.designButton()->styleSheet().contains(QStringLiteral("border: 1px solid rgba(59,130,196,255)")));
    EXPECT_TRUE(modes.designButton()->styleSheet().contains(QStringLiteral("background: rgba(59,130,196,71)")));
    ThemeManager::instance().setTheme("Light");
    // The widget was built under Dark, so finding the Light text colour shows that a theme change
    // rebuilds the style sheet of an existing button.
    EXPECT_TRUE(modes.designButton()->styleSheet().contains(QStringLiteral("color: rgba(90,95,100,255)")));
    ThemeManager::instance().setTheme("Dark");
}
