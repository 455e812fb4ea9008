// Where the docks stand, on their own: a bare window with a dock manager of
// two panels behind a fake port.
#include "app/DockArrangement.h"

#include "app/DockStyleSheet.h"
#include "app/StatusOverlay.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "widgets/theme/ThemeManager.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

using namespace VRO;

namespace {

// Member order matters: the window comes first because the overlay and the arrangement both take
// its address, and members are destroyed in reverse, so the arrangement goes before what its
// callbacks read. The constructor body runs after all of them, so the arrangement is created while
// docks is still null.
struct Fixture
{
    Fixture()
    {
        auto *central = new QWidget(&window);
        window.setCentralWidget(central);
        docks = new ads::CDockManager(central);
        for (const char *name : {"dock-first", "dock-second"}) {
            auto *panel = new ads::CDockWidget(QString::fromLatin1(name));
            panel->setObjectName(QString::fromLatin1(name));
            panel->setWidget(new QLabel(QString::fromLatin1(name)));
            docks->addDockWidget(ads::LeftDockWidgetArea, panel);
            panels << panel;
        }
        // Comes after the loop so that both panels are already docked when the built state is
        // kept.
        arrangement.keepBuiltState();
    }

    QMainWindow window;
    ads::CDockManager *docks = nullptr;
    QList<ads::CDockWidget *> panels;
    StatusOverlay *overlay = new StatusOverlay(&window);
    int modeUpdates = 0;
    // The callbacks read the fixture's members at the time of each call, not at construction. A
    // test can therefore set docks to null and the arrangement sees a window without a manager
    // from then on. Capturing this also means that a fixture must not be copied or moved.
    DockArrangement arrangement{&window,
                                {[this] { return docks; }, [] { return DockArrangement::Panels{}; },
                                 [] { return false; }, [this] { ++modeUpdates; }, [this] { return overlay; }}};
};

} // namespace

TEST(DockArrangement, AKeptArrangementThatDoesNotReadLeavesTheDefaultForTheShownWindow)
{
    // The state is saved from a fixture that is gone before the rows run, so restoring it shows
    // that a layout fits another window whose panels have the same object names.
    QByteArray valid;
    {
        Fixture source;
        valid = source.docks->saveState(0);
    }
    ASSERT_FALSE(valid.isEmpty());
    struct Row
    {
        const char *name;
        QByteArray state;
        bool pending;
    };
    // Pending means that nothing usable was restored and the default layout is still owed. An
    // absent state and a damaged one are treated alike; only the complete layout clears the flag.
    const Row rows[] = {
        {"none kept", QByteArray(), true},
        {"not a layout", QByteArray("not a dock layout"), true},
        {"cut short", valid.left(valid.size() / 2), true},
        {"one byte", valid.left(1), true},
        {"zeros", QByteArray(64, '\0'), true},
        {"a layout of these panels", valid, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.arrangement.restore(row.state);
        EXPECT_EQ(f.arrangement.isDefaultPending(), row.pending);
        EXPECT_EQ(f.panels.size(), 2);
        // Showing the window clears the pending flag at once but only queues the default: the
        // count is still 0 here and reaches 1 when the event loop runs.
        f.arrangement.windowShown();
        EXPECT_FALSE(f.arrangement.isDefaultPending());
        EXPECT_EQ(f.arrangement.defaultApplications(), 0) << "deferred to the next turn";
        if (row.pending)
            EXPECT_TRUE(test::waitUntil([&] { return f.arrangement.defaultApplications() == 1; }));
        // Shown again, the window keeps what it has.
        f.arrangement.windowShown();
        // Lets anything queued by the second showing run, so a repeated application would raise
        // the count to 2 and fail below.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.arrangement.defaultApplications(), row.pending ? 1 : 0);
        EXPECT_EQ(f.modeUpdates, row.pending ? 1 : 0);
    }
}

TEST(DockArrangement, TheDefaultAgainShowsTheModesPanelsAndSaysSo)
{
    Fixture f;
    // Unlike the path through windowShown, this applies the default before it returns, so the
    // count is 1 without any events being processed.
    f.arrangement.restoreDefaultPanels();
    EXPECT_EQ(f.arrangement.defaultApplications(), 1);
    EXPECT_EQ(f.modeUpdates, 1);
    EXPECT_EQ(f.overlay->shownTextValue(), QStringLiteral("Restored the default panel layout."));
    // Without a dock manager it is counted and nothing else happens.
    f.docks = nullptr;
    f.arrangement.applyDefault();
    EXPECT_EQ(f.arrangement.defaultApplications(), 2);
    EXPECT_EQ(f.modeUpdates, 1);
}

TEST(DockArrangement, APanelBroughtUpFloatsCentredOnItsScreen)
{
    Fixture f;
    ads::CDockWidget *panel = f.panels.value(1);
    // Closed first, so the call has to reopen the panel as well as float it.
    panel->toggleView(false);
    ASSERT_TRUE(panel->isClosed());
    f.arrangement.showPanelFloating(panel);
    EXPECT_FALSE(panel->isClosed());
    EXPECT_TRUE(panel->isFloating());
    QWidget *floating = panel->window();
    // A docked panel's window() is the main window. Without this stop, the geometry check below
    // could end up measuring the wrong window.
    ASSERT_NE(floating, &f.window);
    const QRect available = f.window.screen()->availableGeometry();
    // The expected rectangle comes from the same static function, so this checks that the geometry
    // is applied to the floating window, not the numbers of the formula.
    EXPECT_EQ(floating->geometry(), DockArrangement::floatingPanelGeometry(panel->sizeHint(), available));
    f.arrangement.showPanelFloating(nullptr);
}

TEST(DockArrangement, APanelCommandFloatsAClosedPanelAndBringsAnOpenOneForward)
{
    Fixture f;
    EXPECT_EQ(f.arrangement.dock(QStringLiteral("dock-second")), f.panels.value(1));
    EXPECT_EQ(f.arrangement.dock(QStringLiteral("dock-none")), nullptr);
    // A command for a panel the window does not have does nothing.
    f.arrangement.showDockCommand(QStringLiteral("dock-none"));

    // The command has to do two things for a closed panel: open it and float it. The open panel
    // further down must go through the same command without floating.
    ads::CDockWidget *closed = f.panels.value(1);
    closed->toggleView(false);
    f.arrangement.showDockCommand(QStringLiteral("dock-second"));
    EXPECT_FALSE(closed->isClosed());
    EXPECT_TRUE(closed->isFloating());

    // An open docked panel stays where it stands.
    ads::CDockWidget *open = f.panels.value(0);
    ASSERT_FALSE(open->isClosed());
    f.arrangement.showDockCommand(QStringLiteral("dock-first"));
    EXPECT_FALSE(open->isClosed());
    EXPECT_FALSE(open->isFloating());

    // The lookup asks the callback for the manager each time, so clearing the pointer is enough: a
    // name found above now gives null, and the command must cope with that.
    f.docks = nullptr;
    EXPECT_EQ(f.arrangement.dock(QStringLiteral("dock-first")), nullptr);
    f.arrangement.showDockCommand(QStringLiteral("dock-first"));
}

TEST(DockArrangement, OnlyResizeCursorsLeftByADragAreDropped)
{
    struct Row
    {
        const char *name;
        QList<Qt::CursorShape> pushed;
        int left;
    };
    // Shapes are pushed left to right, so the last one is on top. Removal works from the top and
    // stops at the first shape that is not a resize cursor: Wait then SizeFDiag leaves 1, but
    // SizeBDiag then Busy leaves 2, because the busy cursor covers the resize one.
    const Row rows[] = {
        {"none", {}, 0},
        {"one splitter cursor", {Qt::SplitHCursor}, 0},
        {"stacked resize cursors", {Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SplitVCursor, Qt::SizeAllCursor}, 0},
        {"a busy cursor stays", {Qt::WaitCursor}, 1},
        {"a resize cursor over a busy one", {Qt::WaitCursor, Qt::SizeFDiagCursor}, 1},
        {"a busy cursor over a resize one", {Qt::SizeBDiagCursor, Qt::BusyCursor}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (Qt::CursorShape shape : row.pushed)
            QGuiApplication::setOverrideCursor(QCursor(shape));
        DockArrangement::resetStrayCursor();
        int left = 0;
        // Counting by popping also empties the stack, which belongs to the whole application and
        // would otherwise leak into the next row.
        while (QGuiApplication::overrideCursor()) {
            ++left;
            QGuiApplication::restoreOverrideCursor();
        }
        EXPECT_EQ(left, row.left);
    }
}

TEST(DockArrangement, ACentreSurfaceIsNeverClosedAndItsFloatingWindowDocksItBack)
{
    struct Row
    {
        const char *name;
        bool otherSurface;
        bool floated;
        bool backBesideTheOther;
    };
    // The three rows cover a refused close, a return to the area of another surface, and a return
    // to a centre with no other surface in it.
    const Row rows[] = {
        {"docked: a close request does nothing", true, false, false},
        {"floating beside a docked surface", true, true, true},
        {"floating, alone", false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        auto *content = new QLabel(QStringLiteral("paper"));
        ads::CDockWidget *paper
            = f.arrangement.makeCentreDock(QStringLiteral("dock-canvas-paper"), QStringLiteral("Paper"), content);
        ASSERT_TRUE(paper);
        EXPECT_EQ(paper->objectName(), QStringLiteral("dock-canvas-paper"));
        EXPECT_EQ(paper->windowTitle(), QStringLiteral("Paper"));
        EXPECT_EQ(paper->widget(), content);
        ads::CDockWidget *design = nullptr;
        if (row.otherSurface) {
            design = f.arrangement.makeCentreDock(QStringLiteral("dock-unified-view"), QStringLiteral("Design View"),
                                                  new QLabel(QStringLiteral("design")));
            f.docks->addDockWidget(ads::CenterDockWidgetArea, design);
        }
        f.docks->addDockWidget(ads::CenterDockWidgetArea, paper);
        // The closable flag follows the floating state: off while docked, on once floated, and off
        // again after the surface has docked back.
        EXPECT_FALSE(paper->features().testFlag(ads::CDockWidget::DockWidgetClosable));
        if (row.floated) {
            paper->setFloating();
            ASSERT_TRUE(paper->isFloating());
            EXPECT_TRUE(paper->features().testFlag(ads::CDockWidget::DockWidgetClosable));
        }
        // One request, two outcomes: a docked surface ignores it and a floating one docks back.
        // Either way the surface ends up open and docked, so the checks below hold for every row.
        paper->requestCloseDockWidget();
        EXPECT_FALSE(paper->isClosed());
        EXPECT_FALSE(paper->isFloating());
        // Only the row with a docked neighbour may look at design, which is null when the surface
        // stands alone.
        if (row.backBesideTheOther)
            EXPECT_EQ(paper->dockAreaWidget(), design->dockAreaWidget());
        EXPECT_FALSE(paper->features().testFlag(ads::CDockWidget::DockWidgetClosable));
    }
}

TEST(DockArrangement, TheDockManagerIsMadeStyledDropsAStrayCursorAndFollowsTheTheme)
{
    // The theme is shared by the whole process, so its name is kept in a string of its own and set
    // again once the styling checks are done.
    const std::string original(ThemeManager::instance().palette().name);
    ThemeManager::instance().setTheme("Light");
    QMainWindow window;
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    // Captured by reference: the callback returns null until makeManager's result is assigned,
    // which is what the first followTheme call meets.
    ads::CDockManager *docks = nullptr;
    DockArrangement arrangement{&window,
                                {[&docks] { return docks; }, [] { return DockArrangement::Panels{}; },
                                 [] { return false; }, [] {}, [] { return nullptr; }}};
    // Without a manager there is nothing to restyle.
    arrangement.followTheme();
    docks = arrangement.makeManager(central);
    ASSERT_TRUE(docks);
    EXPECT_EQ(docks->parent(), central);
    EXPECT_TRUE(ads::CDockManager::testConfigFlag(ads::CDockManager::OpaqueSplitterResize));
    EXPECT_FALSE(ads::CDockManager::testConfigFlag(ads::CDockManager::FocusHighlighting));
    EXPECT_FALSE(ads::CDockManager::testConfigFlag(ads::CDockManager::ActiveTabHasCloseButton));
    EXPECT_TRUE(ads::CDockManager::testConfigFlag(ads::CDockManager::DockAreaHasCloseButton));
    EXPECT_EQ(int(ads::CDockManager::autoHideConfigFlags()), 0x121);
    const QString light = buildAdsStyleSheet(ThemeManager::instance().palette());
    EXPECT_EQ(docks->styleSheet(), light);

    // Called again now that the callback returns a manager; after this, a theme change alone must
    // restyle it.
    arrangement.followTheme();
    ThemeManager::instance().setTheme("Dark");
    const QString dark = buildAdsStyleSheet(ThemeManager::instance().palette());
    // If both themes gave the same sheet, a manager that was never restyled would pass the next
    // check.
    ASSERT_NE(dark, light);
    EXPECT_EQ(docks->styleSheet(), dark);
    ThemeManager::instance().setTheme(original);

    // A floating window made while a splitter cursor is up takes it down.
    auto *panel = new ads::CDockWidget(QStringLiteral("Panel"));
    panel->setObjectName(QStringLiteral("dock-panel"));
    panel->setWidget(new QLabel(QStringLiteral("panel")));
    docks->addDockWidget(ads::LeftDockWidgetArea, panel);
    QGuiApplication::setOverrideCursor(QCursor(Qt::SplitHCursor));
    panel->setFloating();
    ASSERT_TRUE(panel->isFloating());
    // Waits instead of checking at once, since the cursor may be taken down on a later turn of the
    // event loop.
    EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::overrideCursor() == nullptr; }));
    // Empties the override stack even if the wait failed, so that no cursor reaches later tests.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
