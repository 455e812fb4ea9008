/*
 * Checks the behaviour panels share: the object name built from the title, the help button, the
 * themed border and the header tool bar. The docking tests put panels into the manager of a
 * Window, show it and then call flush() before looking, so that queued events and deletions have
 * taken effect. The help button is followed through its moves between the panel, which keeps it
 * while closed or behind another tab, and the title bar of the area where the panel is current.
 */
#include "platform/docking/DockAreaTitleBar.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

using namespace VRO;

namespace {

struct Window {
    QMainWindow window;
    ads::CDockManager *manager = new ads::CDockManager(&window);

    Window()
    {
        window.resize(900, 600);
    }
    void show()
    {
        window.show();
        // On failure this returns from show() alone; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// Without a running event loop, processEvents() leaves deleteLater() requests alone, so they are
// sent explicitly. They go first, so that events caused by the deletions are handled in the same
// call.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// findChildren() searches all levels and includes hidden buttons, so a leftover one is counted
// too.
int helpButtonsIn(ads::CDockAreaWidget *area)
{
    return int(area->titleBar()->findChildren<PanelHelpButton *>().size());
}

} // namespace

TEST(PanelBase, ObjectNameIsSlugOfTitle)
{
    // Letters are lower-cased, accents kept, and each run of other characters becomes one hyphen,
    // with none left at the end: in "DMX [Patch]" the space and bracket give one hyphen and the
    // final bracket nothing. A title without letters or digits leaves plain "panel".
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("Undo / Redo Stack"), QStringLiteral("panel-undo-redo-stack")},
        {QStringLiteral("   Object    Stack  "), QStringLiteral("panel-object-stack")},
        {QStringLiteral("Éclairage Scène"), QStringLiteral("panel-éclairage-scène")},
        {QStringLiteral("3D View_2"), QStringLiteral("panel-3d-view-2")},
        {QStringLiteral("DMX [Patch]"), QStringLiteral("panel-dmx-patch")},
        {QStringLiteral(""), QStringLiteral("panel")},
        {QStringLiteral("?? / !!"), QStringLiteral("panel")},
    };
    for (const auto &c : cases) {
        PanelBase panel(c.title, nullptr);
        EXPECT_EQ(panel.objectName(), c.name) << c.title.toStdString();
        EXPECT_EQ(panel.windowTitle(), c.title);
    }
}

TEST(PanelBase, FreshPanelHasHiddenHelpButtonOwnedByItself)
{
    PanelBase panel(QStringLiteral("Library"), nullptr);
    PanelHelpButton *button = panel.panelHelpButton();
    ASSERT_NE(button, nullptr);
    // isHidden() asks about the button itself; isVisible() would be false anyway, as the panel is
    // not shown.
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->parentWidget(), &panel);
    EXPECT_EQ(button->text(), QStringLiteral("?"));
    EXPECT_FALSE(button->isCheckable());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->demoName(), QStringLiteral("Library"));
    EXPECT_EQ(button->demoDescription(), QStringLiteral("An animated guide for this panel is coming soon."));
    for (int chapter : {-1, 0, 1, 7})
        EXPECT_FALSE(panel.helpHighlightRectGlobal(chapter).isValid());
    // Body and scroll area frame the content.
    EXPECT_EQ(panel.widget()->objectName(), QStringLiteral("PanelBaseScroll"));
    EXPECT_EQ(panel.bodyWidget()->objectName(), QStringLiteral("PanelBaseBody"));
}

TEST(PanelBase, HelpButtonSitsOnceBeforeTabsMenuOfShowingArea)
{
    Window w;
    auto *panel = new PanelBase(QStringLiteral("Layers"), &w.window);
    ads::CDockAreaWidget *area = w.manager->addDockWidget(ads::LeftDockWidgetArea, panel);
    w.show();
    flush();
    PanelHelpButton *button = panel->panelHelpButton();
    ads::CDockAreaTitleBar *bar = area->titleBar();
    ASSERT_EQ(button->parentWidget(), bar);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(bar->indexOf(button) + 1, bar->indexOf(area->titleBarButton(ads::TitleBarButtonTabsMenu)));

    // Showing again (close and reopen, or a second show) does not add it twice.
    panel->toggleView(false);
    flush();
    // Closing hands the button back to the panel, hidden, so the title bar keeps nothing of a
    // closed panel.
    EXPECT_EQ(button->parentWidget(), panel);
    EXPECT_TRUE(button->isHidden());
    panel->toggleView(true);
    panel->show();
    flush();
    EXPECT_EQ(helpButtonsIn(area), 1);
    EXPECT_EQ(panel->panelHelpButton(), button);
}

TEST(PanelBase, OnlyCurrentTabHelpButtonIsInTitleBar)
{
    Window w;
    auto *first = new PanelBase(QStringLiteral("First"), &w.window);
    auto *second = new PanelBase(QStringLiteral("Second"), &w.window);
    ads::CDockAreaWidget *area = w.manager->addDockWidget(ads::LeftDockWidgetArea, first);
    w.manager->addDockWidgetTabToArea(second, area);
    w.show();
    flush();
    for (PanelBase *current : {second, first, second}) {
        area->setCurrentDockWidget(current);
        flush();
        PanelBase *other = current == first ? second : first;
        EXPECT_EQ(helpButtonsIn(area), 1);
        EXPECT_EQ(current->panelHelpButton()->parentWidget(), area->titleBar());
        EXPECT_EQ(other->panelHelpButton()->parentWidget(), other);
        EXPECT_TRUE(other->panelHelpButton()->isHidden());
    }
}

TEST(PanelBase, HelpButtonFollowsPanelAcrossAreasAndIsRecreatedWhenDestroyed)
{
    Window w;
    auto *panel = new PanelBase(QStringLiteral("Sheets"), &w.window);
    // QPointer turns null when the area is destroyed, which is how the test sees that the move
    // left no empty area behind.
    QPointer<ads::CDockAreaWidget> oldArea = w.manager->addDockWidget(ads::LeftDockWidgetArea, panel);
    w.manager->addDockWidget(ads::RightDockWidgetArea, new PanelBase(QStringLiteral("Other"), &w.window));
    w.show();
    flush();

    // The panel moves to a new area; its old area is destroyed.
    ads::CDockAreaWidget *newArea = w.manager->addDockWidget(ads::BottomDockWidgetArea, panel);
    flush();
    EXPECT_TRUE(oldArea.isNull());
    ASSERT_NE(panel->panelHelpButton(), nullptr);
    EXPECT_EQ(panel->panelHelpButton()->parentWidget(), newArea->titleBar());
    EXPECT_EQ(helpButtonsIn(newArea), 1);

    // The title bar that holds the button deletes it: the panel makes a new
    // one the next time it shows.
    QPointer<PanelHelpButton> old = panel->panelHelpButton();
    delete old.data();
    // The panel notices the deletion at once and returns null instead of a pointer to a dead
    // button; callers have to allow for that until the next show.
    EXPECT_EQ(panel->panelHelpButton(), nullptr);
    panel->toggleView(false);
    panel->toggleView(true);
    flush();
    ASSERT_NE(panel->panelHelpButton(), nullptr);
    EXPECT_EQ(panel->panelHelpButton()->parentWidget(), newArea->titleBar());
    EXPECT_EQ(helpButtonsIn(newArea), 1);
}

TEST(PanelBase, ThemeSwitchRecoloursBodyBorder)
{
    // The theme belongs to a shared instance, so the starting one is set explicitly rather than
    // taken from whatever ran before.
    ThemeManager::instance().setTheme("Light");
    PanelBase panel(QStringLiteral("Stack"), nullptr);
    const QString light = panel.bodyWidget()->styleSheet();
    EXPECT_EQ(light, QStringLiteral("QWidget#PanelBaseBody { border: 1px solid rgba(215,220,224,255); border-top: none;}"));
    ThemeManager::instance().setTheme("Dark");
    EXPECT_EQ(panel.bodyWidget()->styleSheet(),
              QStringLiteral("QWidget#PanelBaseBody { border: 1px solid rgba(58,61,64,255); border-top: none;}"));
    ThemeManager::instance().setTheme("Light");
    EXPECT_EQ(panel.bodyWidget()->styleSheet(), light);
}

TEST(PanelBase, HelpButtonDemoAnswersFollowOwnerPanel)
{
    Window w;
    auto *panel = new PanelBase(QStringLiteral("Library"), &w.window);
    panel->setObjectName(QStringLiteral("dock-library"));
    ads::CDockAreaWidget *area = w.manager->addDockWidget(ads::LeftDockWidgetArea, panel);
    w.show();
    flush();
    QPointer<PanelHelpButton> button = panel->panelHelpButton();
    // The key is "panel-help:" plus the object name at the time of asking, here the one set above
    // and not the slug of the title.
    EXPECT_EQ(button->demoKey(), QStringLiteral("panel-help:dock-library"));
    EXPECT_EQ(button->demoOpenDelayMs(), 500);
    // The rectangle is that of the whole dock area, title bar included, in screen coordinates.
    EXPECT_EQ(button->ownerPanelGlobalRect(), QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
    panel->setObjectName(QString());
    EXPECT_TRUE(button->demoKey().isEmpty());

    // Once the panel is gone the button falls back to the tool-button rule.
    panel->toggleView(false);
    flush();
    // Closed, the panel is the button's parent again and would delete it along with itself.
    // Detaching keeps the button alive past its panel, which makes the test responsible for
    // deleting it at the end.
    button->setParent(nullptr);
    delete panel;
    ASSERT_FALSE(button.isNull());
    EXPECT_EQ(button->ownerPanel(), nullptr);
    EXPECT_TRUE(button->demoKey().isEmpty());
    EXPECT_TRUE(button->demoDescription().isEmpty());
    EXPECT_FALSE(button->ownerPanelGlobalRect().isValid());
    delete button.data();
}

TEST(PanelBase, HeaderWidgetsGoToOneDefaultToolBar)
{
    PanelBase panel(QStringLiteral("Sheets"), nullptr);
    EXPECT_EQ(panel.toolBar(), nullptr);
    // The labels start without a parent; adding them makes the tool bar their parent. The bar
    // itself does not exist until the first one arrives.
    auto *first = new QLabel(QStringLiteral("a"));
    auto *second = new QLabel(QStringLiteral("b"));
    panel.addHeaderWidget(first);
    QToolBar *bar = panel.toolBar();
    ASSERT_NE(bar, nullptr);
    panel.addHeaderWidget(second);
    EXPECT_EQ(panel.toolBar(), bar);
    EXPECT_EQ(first->parentWidget(), bar);
    EXPECT_EQ(second->parentWidget(), bar);
    EXPECT_EQ(bar->actions().size(), 2);
}
