// The Debug menu on its own: a bare main window as the dialogs' parent and
// a fake port in place of the window's docks, views and panels.
#include "app/DebugMenu.h"

#include "app/StatusOverlay.h"
#include "platform/docking/DockManager.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "storage/UserLibraryStore.h"
#include "ui/organisation/ProjectObjectsPanel.h"

#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// Each port answer is read from a member at the moment of asking, so tests can add docks, a
// library or a crash hook after the menu exists. The menu comes last, built after the members its
// port reads and destroyed before them. The overlay is a child of the window, which deletes it.
struct FakeWindow
{
    QMainWindow window;
    ads::CDockManager *docks = nullptr;
    Document document;
    StatusOverlay *overlay = new StatusOverlay(&window);
    std::unique_ptr<UserLibraryStore> userLibrary;
    std::function<void()> crashTest;
    int batchConversions = 0;
    QList<ProjectObjectsPanel *> followers;
    DebugMenu menu{&window,
                   {[this] { return docks; }, [] { return nullptr; }, [] { return nullptr; }, [] { return nullptr; },
                    [] { return nullptr; }, [this] { return &document; }, [this] { return overlay; },
                    [] { return nullptr; }, [this] { return userLibrary.get(); }, [this] { return crashTest; },
                    [this] { ++batchConversions; },
                    [this](ProjectObjectsPanel *panel) { followers << panel; }}};
};

// Searches depth first and returns the first match, or null if there is none. The text must match
// exactly, including any "&" marking a shortcut letter, and an entry's own text is compared before
// its submenu is entered.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = actionNamed(action->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

TEST(DebugMenu, TheSceneObjectsTreeNeedsDocksAndIsMadeOnceToFollowTheWindowsDocuments)
{
    FakeWindow fake;
    // Without a dock manager there is nowhere to put the panel, so the call must come back without
    // making one or announcing it.
    fake.menu.showSceneObjectsPanel();
    EXPECT_EQ(fake.menu.projectObjectsPanel(), nullptr);
    EXPECT_TRUE(fake.followers.isEmpty());

    // The window is its parent and deletes it.
    fake.docks = new ads::CDockManager(&fake.window);
    fake.menu.showSceneObjectsPanel();
    ProjectObjectsPanel *panel = fake.menu.projectObjectsPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("dock-project-objects"));
    // The second call must bring back the same panel. A new one would change the pointer and add a
    // second entry to the followers.
    fake.menu.showSceneObjectsPanel();
    EXPECT_EQ(fake.menu.projectObjectsPanel(), panel);
    // Told to follow the window's documents once, when made.
    EXPECT_EQ(fake.followers, QList<ProjectObjectsPanel *>{panel});
}

TEST(DebugMenu, TheTestEventRunsTheCrashReportersHookOnlyWhenThereIsOne)
{
    for (const bool reporting : {true, false}) {
        SCOPED_TRACE(reporting ? "crash reporting on" : "off");
        FakeWindow fake;
        int sent = 0;
        if (reporting)
            fake.crashTest = [&sent] { ++sent; };
        fake.menu.sendTestEvent();
        EXPECT_EQ(sent, reporting ? 1 : 0);
        // The user gets an answer either way: Information when the hook ran, Warning when there
        // was none to run.
        EXPECT_EQ(fake.overlay->shownStateValue(), reporting ? StatusOverlay::Information : StatusOverlay::Warning);
    }
}

TEST(DebugMenu, ItsCommandsReachTheirTargets)
{
    FakeWindow fake;
    QMenuBar bar;
    // The menu and its actions are looked up after this call, which creates them in the bar.
    fake.menu.build(&bar);
    ASSERT_NE(fake.menu.menu(), nullptr);
    EXPECT_EQ(fake.menu.menu()->menuAction()->text(), QStringLiteral("&Debug"));
    // The arrow and the ellipsis lie outside Latin-1, hence fromUtf8 here and the plainer
    // conversion for the names below.
    QAction *convert = actionNamed(fake.menu.menu(), QString::fromUtf8("Batch Convert DWG \u2192 DXF\u2026"));
    ASSERT_NE(convert, nullptr);
    convert->trigger();
    EXPECT_EQ(fake.batchConversions, 1);
    struct Row
    {
        const char *action;
        StatusOverlay::State state;
    };
    // Neighbouring rows expect different states, so an action that did nothing would leave the
    // state of the row before and fail.
    for (const Row &row : {Row{"Information", StatusOverlay::Information}, Row{"Warning", StatusOverlay::Warning},
                           Row{"Error", StatusOverlay::Error}, Row{"Ready", StatusOverlay::Ready}}) {
        SCOPED_TRACE(row.action);
        QAction *action = actionNamed(fake.menu.menu(), QString::fromLatin1(row.action));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(fake.overlay->shownStateValue(), row.state);
    }
    // The two rendering switches start as the renderers are and set them.
    const bool greekingOff = TextViewProvider::s_disableGreeking;
    // Both settings are static and outlive this menu, so their starting values are kept and the
    // switches are toggled back at the end; other tests in the process would otherwise draw
    // differently.
    const int route = SceneObject3DViewProvider::route();
    QAction *greeking = actionNamed(fake.menu.menu(), QStringLiteral("Disable Text Greeking"));
    QAction *drafting = actionNamed(fake.menu.menu(), QStringLiteral("3D Projection: Drafting Look (Route 2)"));
    ASSERT_TRUE(greeking && drafting);
    EXPECT_EQ(greeking->isChecked(), greekingOff);
    EXPECT_EQ(drafting->isChecked(), route == 2);
    greeking->toggle();
    drafting->toggle();
    EXPECT_EQ(TextViewProvider::s_disableGreeking, !greekingOff);
    // The switch moves between two routes: starting on route 2 it goes to 1, and from another
    // route it goes to 2.
    EXPECT_EQ(SceneObject3DViewProvider::route(), route == 2 ? 1 : 2);
    greeking->toggle();
    drafting->toggle();
    EXPECT_EQ(TextViewProvider::s_disableGreeking, greekingOff);
    // Switching off sets route 1, whatever the route was before the test, so the comparison is
    // whether route 2 is in use and not the exact number.
    EXPECT_EQ(SceneObject3DViewProvider::route() == 2, route == 2);
}

TEST(DebugMenu, SeedingTheTrussLibrarySaysWhetherEveryRowWasWritten)
{
    FakeWindow fake;
    QString title;
    bool seeded = true;
    // The message box blocks the seeding call until it is closed, so the first function reads its
    // title and dismisses it while the second is still running. The result is true if a box
    // appeared.
    EXPECT_TRUE(test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            box->reject();
        },
        [&] { seeded = fake.menu.seedGenericTrussLibrary(); }));
    // The variable began as true, so false can only have come from the call, which found no
    // library to write to.
    EXPECT_FALSE(seeded);
    EXPECT_EQ(title, QStringLiteral("Seed Failed"));

    QTemporaryDir dir;
    // The port hands out the current pointer at each question, so the menu built earlier finds
    // this library.
    fake.userLibrary = std::make_unique<UserLibraryStore>();
    ASSERT_TRUE(fake.userLibrary->open(dir.filePath(QStringLiteral("user.db"))));
    EXPECT_TRUE(fake.menu.seedGenericTrussLibrary());
    EXPECT_EQ(fake.overlay->shownStateValue(), StatusOverlay::Information);
    const QString shown = fake.overlay->shownTextValue();
    // Just the start of the text is compared, so the test does not depend on how many rows the
    // generic set has.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Seeded "))) << shown.toStdString();
}
