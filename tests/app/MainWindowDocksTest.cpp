/*
 * Checks how the main window's docks are created, laid out, floated, dragged and brought back from
 * a kept layout. The layout lives in QSettings, which outlasts a window and is shared between
 * tests, so tests that need the default layout remove the key before they construct the window.
 * The order matters because a kept layout is already taken up during construction, while the
 * default one is applied only after the first show. Sizes worked out by static functions are
 * checked against tables of numbers, and drags are played with mouse events sent first to the tab
 * or its bar and then to the floating container.
 */
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "app/DockStyleSheet.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockAreaTitleBar.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/DockWidgetTab.h"
#include "platform/docking/FloatingDockContainer.h"
#include "app/panels/WindowPanels.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "support/MouseEvents.h"
#include "support/WaitUntil.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <QSettings>
#include <QTest>

using VRO::MainWindow;

TEST(MainWindowDocks, SixteenDocksWithTheirNamesAndVisibility)
{
    // A layout kept by an earlier window would otherwise decide which docks are open.
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
    MainWindow window;
    struct Row
    {
        const char *name, *title;
        bool open;
    };
    const Row rows[] = {
        {"dock-unified-view", "Design View", true},
        {"dock-canvas-paper", "Paper", true},
        {"dock-library", "Library", true},
        {"dock-document-controls", "Document Controls", true},
        {"dock-basic-tools", "Basic Tools", true},
        {"dock-drawing-tools", "Drawing Tools", true},
        {"dock-toolbox", "Toolbox", true},
        {"dock-attributes", "Attributes", true},
        {"dock-undo-redo", "Undo / Redo Stack", true},
        {"dock-object-organization", "Object Organization", true},
        {"dock-object-attributes", "Object Attributes", true},
        {"dock-sheets", "Sheets", true},
        {"dock-object-stack", "Stack", true},
        {"dock-dmx-patch", "DMX Patch", false},
        {"dock-schedule", "Schedule", false},
        {"dock-faq", "FAQ", false},
    };
    // The rows below find a dock that is missing or renamed; this count finds one that was added
    // without a row.
    ASSERT_EQ(window.dockArrangement()->manager()->allDockWidgets().size(), 16);
    for (const Row &row : rows) {
        ads::CDockWidget *d = window.dockArrangement()->dock(QString::fromLatin1(row.name));
        ASSERT_NE(d, nullptr) << row.name;
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(row.title)) << row.name;
        EXPECT_EQ(d->isClosed(), !row.open) << row.name;
    }
    ads::CDockWidget *design = window.dockArrangement()->dock(QStringLiteral("dock-unified-view"));
    ads::CDockWidget *paper = window.dockArrangement()->dock(QStringLiteral("dock-canvas-paper"));
    // Sharing one area makes the two docks tabs of each other. The paper dock counts as open
    // although the design tab covers it.
    EXPECT_EQ(paper->dockAreaWidget(), design->dockAreaWidget());
    EXPECT_TRUE(design->isCurrentTab());
    EXPECT_FALSE(paper->isCurrentTab());
    EXPECT_FALSE(design->features().testFlag(ads::CDockWidget::DockWidgetClosable));
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-library"))->features().testFlag(ads::CDockWidget::DockWidgetPinnable));
    // Side columns take panels beside them, not as tabs.
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-basic-tools"))->dockAreaWidget()->allowedAreas().testFlag(ads::CenterDockWidgetArea));
    EXPECT_NE(window.dockArrangement()->dock(QStringLiteral("dock-sheets"))->dockAreaWidget(),
              window.dockArrangement()->dock(QStringLiteral("dock-object-stack"))->dockAreaWidget());
}

// Every area outside the centre, the Library's included, takes panels beside
// it and never as tabs; the centre keeps the docking system's default.
TEST(MainWindowDocks, EveryAreaOutsideTheCentreTakesPanelsOnlyBesideIt)
{
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
    MainWindow window;
    ads::CDockAreaWidget *centre = window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->dockAreaWidget();
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->allowedAreas().testFlag(ads::CenterDockWidgetArea));
    // Counts the docks really compared, so the test cannot pass by skipping them.
    int checked = 0;
    for (ads::CDockWidget *d : window.dockArrangement()->manager()->allDockWidgets()) {
        ads::CDockAreaWidget *area = d->dockAreaWidget();
        // Docks that stand in no area have nothing to compare, and the centre follows another
        // rule.
        if (!area || area == centre)
            continue;
        ++checked;
        EXPECT_EQ(area->allowedAreas(), ads::DockWidgetAreas(ads::OuterDockAreas)) << d->objectName().toStdString();
    }
    // The closed DMX Patch and FAQ, made when first needed, stand in no area.
    EXPECT_EQ(checked, 12);
}

TEST(MainWindowDocks, ClosingFloatingPaperDocksItBesideDesignView)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ads::CDockWidget *design = window.dockArrangement()->dock(QStringLiteral("dock-unified-view"));
    ads::CDockWidget *paper = window.dockArrangement()->dock(QStringLiteral("dock-canvas-paper"));
    // Design mode hides the paper dock; the user opens it from the Panels menu.
    paper->toggleView(true);
    paper->setFloating();
    ASSERT_TRUE(paper->isFloating());
    // The paper dock can be closed only while it floats. Docking it again takes the feature away,
    // as the check further down shows.
    EXPECT_TRUE(paper->features().testFlag(ads::CDockWidget::DockWidgetClosable));
    // For the floating paper dock a close request means going back to the centre: it ends up
    // docked and open, not closed.
    paper->requestCloseDockWidget();
    EXPECT_FALSE(paper->isFloating());
    EXPECT_FALSE(paper->isClosed());
    EXPECT_EQ(paper->dockAreaWidget(), design->dockAreaWidget());
    EXPECT_FALSE(paper->features().testFlag(ads::CDockWidget::DockWidgetClosable));
    // Docked, the design surface ignores a close request.
    design->requestCloseDockWidget();
    EXPECT_FALSE(design->isClosed());
}

TEST(MainWindowDocks, FloatingPanelSizeAndPlace)
{
    struct Case
    {
        QSize hint;
        QRect area;
        QRect expected;
    };
    // The rows fit a minimum of 340 by 440 and a limit of two thirds of the area, where the limit
    // wins. A hint of 200x300 grows to 340x440 and is centred at (1920 - 340) / 2 = 790 and (1080
    // - 440) / 2 = 320. In an area of 450x600 the limit gives 300x400. A height of 900 is cut to
    // 720 on a screen 1080 high. In the last row the area starts at x = 1920, so the panel stands
    // at 1920 + 710 = 2630.
    const Case cases[] = {
        {{200, 300}, {0, 0, 1920, 1080}, {790, 320, 340, 440}},
        {{200, 300}, {0, 0, 450, 600}, {75, 100, 300, 400}},
        {{1000, 900}, {0, 0, 1920, 1080}, {460, 180, 1000, 720}},
        {{500, 500}, {1920, 0, 1920, 1080}, {2630, 290, 500, 500}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRO::DockArrangement::floatingPanelGeometry(c.hint, c.area), c.expected) << c.hint.width() << "x" << c.hint.height();

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ads::CDockWidget *faq = window.dockArrangement()->dock(QStringLiteral("dock-faq"));
    ASSERT_TRUE(faq->isClosed());
    window.showPanelFloating(faq);
    EXPECT_FALSE(faq->isClosed());
    EXPECT_TRUE(faq->isFloating());
    // A null dock must be accepted and ignored; the check is simply that the call returns.
    window.showPanelFloating(nullptr);
}

TEST(MainWindowDocks, DefaultLayoutRunsOnceAfterFirstShowOnlyWithoutSavedState)
{
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
    QByteArray saved;
    {
        MainWindow window;
        // The default layout is only noted as due at this point. Events are run before the show to
        // prove that the event loop alone does not set it off.
        EXPECT_TRUE(window.dockArrangement()->isDefaultPending());
        QApplication::processEvents();
        EXPECT_EQ(window.dockArrangement()->defaultApplications(), 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        EXPECT_EQ(window.dockArrangement()->defaultApplications(), 1);
        // A second show must not lay the docks out again, or a user's arrangement would be lost
        // whenever the window was hidden.
        window.hide();
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.dockArrangement()->defaultApplications(), 1);
        // Closing writes the layout to the settings. It is read inside the block, before the
        // window is destroyed, so it is the close that must have saved it.
        window.close();
        saved = QSettings().value(QStringLiteral("mainWindow/state-v3")).toByteArray();
    }
    ASSERT_FALSE(saved.isEmpty());
    MainWindow window;
    // Read before the show: the kept layout already cancels the default one during construction,
    // and the count stays at 0 afterwards.
    EXPECT_FALSE(window.dockArrangement()->isDefaultPending());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_EQ(window.dockArrangement()->defaultApplications(), 0);
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
}

// The DMX patch and the FAQ are made when first needed: neither the start
// nor the default layout makes them, and a kept layout that shows one
// brings it back where it stood.
TEST(MainWindowDocks, TheDmxPatchAndFaqWaitUntilNeededAndAKeptLayoutBringsThemBack)
{
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
    QByteArray saved;
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The default layout must be through before a dock is opened, so that it cannot rearrange
        // the dock afterwards.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return window.dockArrangement()->defaultApplications() == 1; }));
        ads::CDockManager *docks = window.dockArrangement()->manager();
        EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-dmx-patch")));
        EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-faq")));
        // Showing one deferred dock makes that one alone; the FAQ must still be waiting
        // afterwards.
        window.dockArrangement()->showDockCommand(QStringLiteral("dock-dmx-patch"));
        ads::CDockWidget *dmx = window.dockArrangement()->dock(QStringLiteral("dock-dmx-patch"));
        ASSERT_NE(dmx, nullptr);
        EXPECT_FALSE(dmx->isClosed());
        EXPECT_TRUE(dmx->isFloating());
        EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-faq")));
        window.close();
        saved = QSettings().value(QStringLiteral("mainWindow/state-v3")).toByteArray();
    }
    ASSERT_FALSE(saved.isEmpty());
    MainWindow window;
    ads::CDockManager *docks = window.dockArrangement()->manager();
    // The second window is never shown, so the DMX dock must have been made while the layout was
    // restored in the constructor.
    EXPECT_FALSE(docks->isDeferred(QStringLiteral("dock-dmx-patch")));
    EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-faq")));
    ads::CDockWidget *dmx = window.dockArrangement()->dock(QStringLiteral("dock-dmx-patch"));
    ASSERT_NE(dmx, nullptr);
    EXPECT_FALSE(dmx->isClosed());
    EXPECT_TRUE(dmx->isFloating());
    // The dock found by name and the panel kept by the side panels have to be the same object, not
    // two made by different routes.
    EXPECT_EQ(window.sidePanels().dmxPatchIfMade(), dmx);
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
}

TEST(MainWindowDocks, AWindowClosedInPaperworkStartsInDesignWithTheDesignPanels)
{
    {
        MainWindow window;
        window.setWorkbench(window.paperworkWorkbench);
        ASSERT_TRUE(window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->isClosed());
        // The state is stored by hand while paperwork is active and the design dock is closed. The
        // next window therefore starts from a layout that contradicts the mode it opens in.
        QSettings().setValue(QStringLiteral("mainWindow/state-v3"), window.dockArrangement()->manager()->saveState(0));
    }
    MainWindow window;
    // The mode is back to design and the docks follow the mode: the design dock is open although
    // the stored layout had it closed, and the paper and sheets docks are closed.
    EXPECT_FALSE(window.isPaperworkMode());
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->isClosed());
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-object-organization"))->isClosed());
    EXPECT_TRUE(window.dockArrangement()->dock(QStringLiteral("dock-canvas-paper"))->isClosed());
    EXPECT_TRUE(window.dockArrangement()->dock(QStringLiteral("dock-sheets"))->isClosed());
    QSettings().remove(QStringLiteral("mainWindow/state-v3"));
}

TEST(MainWindowDocks, DockStyleSheetFollowsTheTheme)
{
    MainWindow window;
    VRO::ThemeManager &themes = VRO::ThemeManager::instance();
    for (const auto &palette : VRO::UiTheme::k_themes) {
        // The window exists before the theme changes, so the style sheet must be replaced on a
        // live dock manager and not only set at construction.
        themes.setTheme(palette.name);
        const QString sheet = window.dockArrangement()->manager()->styleSheet();
        EXPECT_EQ(sheet, VRO::buildAdsStyleSheet(palette));
        EXPECT_TRUE(sheet.startsWith(QStringLiteral("ads--CDockContainerWidget { background: ") + VRO::UiTheme::rgba(palette.background) + QStringLiteral("; }")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-top: 2px solid ") + VRO::UiTheme::rgba(palette.highlight)));
        EXPECT_TRUE(sheet.contains(QStringLiteral("ads--CTitleBarButton:hover { background: ") + VRO::UiTheme::rgba(palette.hover) + QStringLiteral("; }")));
        // A percent sign left in the text would be a placeholder that was never filled in.
        EXPECT_FALSE(sheet.contains(QLatin1Char('%')));
    }
    // The theme manager is one instance for the whole process, so the first theme is put back for
    // the tests that follow.
    themes.setTheme(VRO::UiTheme::k_themes[0].name);
}

TEST(MainWindowDocks, FallbackColumnSizes)
{
    // In the first row the left column takes max(26 * 7, 160) = 182, the right max(44 * 7, 400) =
    // 400, and the centre the remaining 1418. In the third, 640 gives the centre 288 and leaves
    // 352 for sides that want 182 and 308: the left gets 182 * 352 / 490, cut to 130, and the
    // right takes the rest, 222. The three sizes add up to the width used.
    const struct { int width, charWidth; QList<int> sizes; } cases[] = {
        {2000, 7, {182, 1418, 400}}, // 26 characters beat 8 %, 20 % beats 44 characters
        {1000, 7, {182, 510, 308}},  // character minimums on both sides
        {100, 7, {130, 288, 222}},   // taken as 640; the centre keeps 45 %, sides shrink in proportion
        {1000, 1, {80, 720, 200}},   // plain 8 % and 20 %
    };
    for (const auto &c : cases)
        EXPECT_EQ(VRO::DockArrangement::defaultColumnSizes(c.width, c.charWidth), c.sizes) << c.width << " " << c.charWidth;
}


// A floating panel dragged by its tab onto an edge of a panel at the
// window's edge docks there with room of its own, as does its neighbour.
TEST(MainWindowDocks, APanelDockedAtAnEdgeOfTheWindowGetsRoomOfItsOwn)
{
    // The target is a function and not a pointer because each case builds its own window, whose
    // panels do not exist yet when the table is made.
    struct Case
    {
        const char *name;
        std::function<ads::CDockWidget *(MainWindow &)> target;
        QPointF at; // within the target's area, as fractions of its size
    };
    const Case cases[] = {
        {"below the left column", [](MainWindow &w) { return w.sidePanels().objectOrganization(); }, {0.5, 0.97}},
        {"left of the left column", [](MainWindow &w) { return w.sidePanels().objectOrganization(); }, {0.03, 0.5}},
        {"right of the right column", [](MainWindow &w) { return w.sidePanels().objectAttributes(); }, {0.97, 0.5}},
        {"above the right column", [](MainWindow &w) { return w.sidePanels().objectAttributes(); }, {0.5, 0.03}},
        {"above the left column", [](MainWindow &w) { return w.sidePanels().basicTools(); }, {0.5, 0.03}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in every round, since closing the window at the end of a round keeps the layout
        // that the drag has just changed.
        QSettings().remove(MainWindow::windowStateKey());
        MainWindow window;
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ads::CDockWidget *moving = window.sidePanels().undoRedo();
        window.showPanelFloating(moving);
        ASSERT_TRUE(moving->isFloating());
        ads::CFloatingDockContainer *floating = moving->floatingDockContainer();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return floating->isVisible(); }));
        ads::CDockAreaWidget *target = c.target(window)->dockAreaWidget();
        ASSERT_NE(target, nullptr);
        // The drop point is a fraction of the target's size, so the layout must have given the
        // target a real size first.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return target->height() > 40 && target->width() > 40; }));

        ads::CDockWidgetTab *tab = moving->tabWidget();
        const QPoint start = tab->mapToGlobal(tab->rect().center());
        VRO::test::sendMouse(tab, QEvent::MouseButtonPress, start);
        // The press and the first move go to the tab. Thirty pixels each way is enough to turn the
        // press into a drag, which the next check confirms.
        VRO::test::sendMouse(tab, QEvent::MouseMove, start + QPoint(30, 30), Qt::NoButton);
        ASSERT_TRUE(floating->isDragging());
        // In an area of 200 by 400, the fractions 0.5 and 0.97 give the point 100, 388. Cutting to
        // whole pixels keeps it inside the area, close to the edge meant.
        const QPoint drop = target->mapToGlobal(
            QPoint(int(c.at.x() * target->width()), int(c.at.y() * target->height())));
        // Once the drag runs, the floating container handles the mouse, so the remaining events go
        // to it and no longer to the tab.
        VRO::test::sendMouse(floating, QEvent::MouseMove, drop, Qt::NoButton);
        VRO::test::sendMouse(floating, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
        ASSERT_FALSE(moving->isFloating()) << "not docked";
        ads::CDockAreaWidget *landed = moving->dockAreaWidget();
        ASSERT_NE(landed, nullptr);
        // The panel must get an area of its own; landing in the target's area would mean it became
        // a tab there.
        EXPECT_NE(landed, target);
        // Both sides are measured: the new panel needs at least 60 each way, and its neighbour
        // must keep at least 40, so neither may be squeezed flat by the other.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return landed->height() >= 60 && landed->width() >= 60; }))
            << "docked " << landed->width() << "x" << landed->height();
        EXPECT_TRUE(VRO::test::waitUntil([&] { return target->height() >= 40 && target->width() >= 40; }))
            << "beside " << target->width() << "x" << target->height();
        window.close();
    }
    QSettings().remove(MainWindow::windowStateKey());
}

// A floating panel moves when the user drags the bar its tab sits in, as a
// window moves by its title bar, and stays floating where it was let go.
TEST(MainWindowDocks, AFloatingPanelMovesByTheBarItsTabSitsIn)
{
    QSettings().remove(MainWindow::windowStateKey());
    MainWindow window;
    window.resize(900, 700);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ads::CDockWidget *moving = window.sidePanels().undoRedo();
    window.showPanelFloating(moving);
    ads::CFloatingDockContainer *floating = moving->floatingDockContainer();
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return floating->isVisible(); }));
    // The main window is 900 wide and placed at the left, so a panel at x = 1000 stays clear of it
    // during the drag and has no dock area there to drop into.
    floating->move(1000, 200);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return floating->pos() == QPoint(1000, 200); }));

    QWidget *bar = moving->dockAreaWidget()->titleBar()->tabBar();
    // The point lies 4 pixels from the right end of the bar at half its height, where the tab
    // should not reach. The next check makes sure of that, since a press on the tab would test the
    // other way of dragging.
    const QPoint start = bar->mapToGlobal(QPoint(bar->width() - 4, bar->height() / 2));
    ASSERT_FALSE(moving->tabWidget()->geometry().contains(bar->mapFromGlobal(start))) << "pressed on the tab";
    // The widget a press there reaches: the bar itself, or what lies on it.
    QWidget *pressed = bar->childAt(bar->mapFromGlobal(start));
    if (!pressed)
        pressed = bar;
    ASSERT_EQ(pressed->window(), floating);
    VRO::test::sendMouse(pressed, QEvent::MouseButtonPress, start);
    const QPoint end = start + QPoint(120, 90);
    VRO::test::sendMouse(pressed, QEvent::MouseMove, end, Qt::NoButton);
    ASSERT_TRUE(floating->isDragging()) << "the bar does not take the drag; pressed "
                                        << pressed->metaObject()->className();
    VRO::test::sendMouse(floating, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(moving->isFloating());
    // The panel follows the pointer by the full distance from the press: 1000 + 120 = 1120 and 200
    // + 90 = 290. Losing the pixels spent before the drag began would fail here.
    EXPECT_TRUE(VRO::test::waitUntil([&] { return floating->pos() == QPoint(1120, 290); }))
        << floating->pos().x() << "," << floating->pos().y();
    window.close();
    QSettings().remove(MainWindow::windowStateKey());
}
