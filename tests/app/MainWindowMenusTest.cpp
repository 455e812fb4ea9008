/*
 * Drives a MainWindow through its menus and checks the texts they show, what their entries do and
 * the keys under which commands are counted. Generated menus are filled when aboutToShow fires, so
 * the tests emit it, usually through texts(), before they take action pointers from such a menu. A
 * modal box or dialog blocks its caller, so a timer that will answer it is started beforehand.
 * Preset files, settings and usage counts outlive a single window, so the tests that depend on
 * them clear them themselves.
 */
#include "app/CommandMenus.h"
#include "app/DebugMenu.h"
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "app/PanelPresets.h"
#include "app/PreferencesDialog.h"
#include "app/panels/WindowPanels.h"
#include "automation/McpService.h"
#include "library/VROFolderSource.h"
#include "app/StatusOverlay.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "app/ShippedTemplates.h"
#include "canvas/Canvas2DView.h"
#include "platform/docking/DockWidget.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneObject.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using VRO::MainWindow;

namespace {

// Lists a menu as a user would find it: separators become "--" and disabled entries get " [off]"
// appended, so one string comparison covers order, wording and enabled state.
QStringList texts(QMenu *menu)
{
    // Generated menus build their entries on this signal; without it the list could be empty or
    // stale.
    emit menu->aboutToShow();
    QStringList all;
    for (QAction *action : menu->actions())
        all << (action->isSeparator() ? QStringLiteral("--") : action->text() + (action->isEnabled() ? "" : " [off]"));
    return all;
}

// Answers the next question box with the given button.
void answerNext(QMessageBox::StandardButton button)
{
    // Call this before the code that opens the box, because that code does not return until the
    // box is answered. The timer keeps polling until a box appears, so use it only when one is
    // sure to follow; otherwise it would answer some later box.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Stopped before the click so that it cannot fire again for another box. Deletion is
            // deferred because this slot is running on the timer's own signal.
            timer->stop();
            timer->deleteLater();
            // question() reads the clicked button, not the dialog result.
            if (QAbstractButton *choice = box->button(button))
                choice->click();
        }
    });
    timer->start();
}

} // namespace

TEST(MainWindowMenus, GeneratedSubmenusAndTheirEmptyForms)
{
    MainWindow window;
    window.appConfig.recentFiles.clear();
    // The two adjacent literals join into one string, so this expects a single disabled entry,
    // "(No Recent Files) [off]", not two entries.
    EXPECT_EQ(texts(window.commandMenus()->files()->recentMenu()), QStringList{"(No Recent Files)" " [off]"});
    window.appConfig.recentFiles = {QDir::toNativeSeparators(QStringLiteral("/shows/Client Tour.VRO"))};
    const QStringList recent = texts(window.commandMenus()->files()->recentMenu());
    EXPECT_EQ(recent, QStringList{"Client Tour.VRO"});
    // Fetched after texts() has rebuilt the menu. The entry shows only the file name, and the full
    // path is kept in the tooltip.
    QAction *entry = window.commandMenus()->files()->recentMenu()->actions().value(0);
    EXPECT_EQ(entry->toolTip(), window.appConfig.recentFiles[0]);
    // Client names never reach the counters through the generic key.
    EXPECT_TRUE(VRO::CommandMenus::usageKey(entry).isEmpty());

    if (VRO::ShippedTemplates::templatePaths().isEmpty()) {
        EXPECT_EQ(texts(window.commandMenus()->files()->templateMenu()), QStringList{"(no templates installed)" " [off]"});
    } else {
        EXPECT_FALSE(texts(window.commandMenus()->files()->templateMenu()).isEmpty());
    }
}

TEST(MainWindowMenus, UsageKeysFollowTheMenuPath)
{
    MainWindow window;
    QMenu file(QStringLiteral("&File"));
    QMenu *exports = file.addMenu(QStringLiteral("&Export"));
    QAction *png = exports->addAction(QStringLiteral("PN&G Image\u2026"));
    QAction *script = exports->addAction(QStringLiteral("My Script"));
    // This property keeps an action out of the counters: its key comes back empty although it sits
    // in the same menu as the PNG entry.
    script->setProperty("vroNoTelemetry", true);
    const QString key = VRO::CommandMenus::usageKey(png);
    EXPECT_TRUE(key.startsWith(QStringLiteral("menu."))) << key.toStdString();
    // File, Export and the action each add one part after "menu", which makes three dots.
    EXPECT_EQ(key.count(QLatin1Char('.')), 3) << key.toStdString();
    EXPECT_TRUE(VRO::CommandMenus::usageKey(script).isEmpty());
    EXPECT_TRUE(VRO::CommandMenus::usageKey(nullptr).isEmpty());
}

TEST(MainWindowMenus, PanelPresetMenusAndSaving)
{
    // Presets are files on disk, so any left by an earlier run would show up in the lists below.
    QDir(VRO::PanelPresets::panelPresetsDir()).removeRecursively();
    MainWindow window;
    EXPECT_EQ(texts(window.commandMenus()->presets()->loadMenu()), QStringList{"&Default"});
    EXPECT_EQ(texts(window.commandMenus()->presets()->deleteMenu()), QStringList{"(No saved presets)" " [off]"});
    // The built-in Default cannot be overwritten, not even when the name is typed with spaces
    // around it or in lower case.
    EXPECT_FALSE(window.commandMenus()->presets()->save(QStringLiteral(" default ")));
    EXPECT_TRUE(window.commandMenus()->presets()->save(QStringLiteral(" Stage ")));
    // Names that differ only in case are separate presets. Their file names would clash on a file
    // system that ignores case, so the second is stored as "stage (2).pre".
    EXPECT_TRUE(window.commandMenus()->presets()->save(QStringLiteral("stage")));
    EXPECT_EQ(texts(window.commandMenus()->presets()->loadMenu()), (QStringList{"&Default", "--", "Stage", "stage"}));
    EXPECT_TRUE(QFile::exists(VRO::PanelPresets::panelPresetsDir() + QStringLiteral("/stage (2).pre")));
    // A same name asks; No keeps the old one.
    answerNext(QMessageBox::No);
    EXPECT_FALSE(window.commandMenus()->presets()->save(QStringLiteral("Stage")));
    // Deleting asks for confirmation too; without a waiting answer the next call would block on
    // its box.
    answerNext(QMessageBox::Yes);
    window.deletePanelsPreset(QStringLiteral("Stage"));
    EXPECT_EQ(texts(window.commandMenus()->presets()->deleteMenu()), QStringList{"stage"});
    // Preset names are typed by the user, so these entries must not yield a usage key.
    for (QAction *action : window.commandMenus()->presets()->deleteMenu()->actions())
        EXPECT_TRUE(VRO::CommandMenus::usageKey(action).isEmpty());
}

TEST(MainWindowMenus, PasteGoesToTheOffsetAwayFromTheCanvas)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(10, 10));
    // The newest object is last in the list, which is how both the drawn rectangle and, further
    // down, its pasted copy are found.
    VRO::DocumentObject *original = doc->objects().back().get();
    VRO::SceneClipboard::copy({original});
    window.updateClipboardActions();
    ASSERT_TRUE(window.commandMenus()->clipboard()->pasteAction()->isEnabled());
    const size_t before = doc->objects().size();
    window.onPaste(); // the window is not shown: the pointer is over no canvas
    ASSERT_GT(doc->objects().size(), before);
    auto *pasted = dynamic_cast<VRO::SceneObject *>(doc->objects().back().get());
    auto *source = dynamic_cast<VRO::SceneObject *>(original);
    ASSERT_TRUE(pasted && source);
    // Comparing the two corners measures the shift alone, wherever the bounds of the original
    // happen to start.
    const QPointF shift = pasted->worldBounds().topLeft() - source->worldBounds().topLeft();
    EXPECT_DOUBLE_EQ(shift.x(), 250.0);
    EXPECT_DOUBLE_EQ(shift.y(), 250.0);
}

TEST(MainWindowMenus, SendTestEventWarnsWithoutCrashReporting)
{
    MainWindow window;
    int sent = 0;
    // The order matters because sent is never reset: the pass without a callback expects 0, and
    // the pass with one then expects 1.
    for (const bool active : {false, true}) {
        window.crashTestCallback = active ? std::function<void()>([&sent] { ++sent; }) : std::function<void()>();
        window.commandMenus()->debug()->sendTestEvent();
        EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(),
                  active ? VRO::StatusOverlay::Information : VRO::StatusOverlay::Warning);
        EXPECT_EQ(sent, active ? 1 : 0);
    }
}

TEST(MainWindowMenus, LibraryBrowserShortcutWorksFromAFloatingPanel)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ads::CDockWidget *library = window.dockArrangement()->dock(QStringLiteral("dock-library"));
    ads::CDockWidget *undo = window.dockArrangement()->dock(QStringLiteral("dock-undo-redo"));
    ASSERT_TRUE(library && undo);
    // Closed first, so that finding it open at the end can only be the shortcut's doing.
    library->toggleView(false);
    ASSERT_TRUE(library->isClosed());
    window.showPanelFloating(undo);
    QWidget *floating = undo->window();
    // The panel must be in a top-level window of its own, or the key press would merely test the
    // main window's shortcut.
    ASSERT_NE(floating, &window);
    floating->activateWindow();
    // activateWindow() is only a request to the window system, while this makes Qt treat the
    // floating window as active at once, which shortcut matching depends on.
    QApplication::setActiveWindow(floating);
    QTest::keyClick(floating, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(library->isClosed());
}

TEST(MainWindowMenus, EachCommandCountsOnceAndUserNamesNever)
{
    using VRO::telemetry::UsageMetrics;
    ASSERT_TRUE(UsageMetrics::enabled()); // tests run with counting on
    MainWindow window;
    window.appConfig.recentFiles = {QStringLiteral("/nowhere/Secret Client.VRO")};
    emit window.commandMenus()->files()->recentMenu()->aboutToShow();
    // Discards what was counted so far, so the counts read below belong to the two triggers alone.
    UsageMetrics::take();
    // The missing file's "Open Failed" box is dismissed.
    QTimer closer;
    // Unlike answerNext(), this timer keeps running and closes further message boxes until the
    // test ends.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    closer.start();
    // The command is counted even though the file cannot be opened.
    window.commandMenus()->files()->recentMenu()->actions().value(0)->trigger();
    QAction *newAction = nullptr;
    // The File menu is found by its title, and New is taken to be its first entry.
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&File"))
            newAction = menu->menu()->actions().value(0);
    ASSERT_TRUE(newAction);
    newAction->trigger();
    const UsageMetrics::Counts counts = UsageMetrics::take();
    EXPECT_EQ(counts.value(QStringLiteral("menu.file.open-recent")), 1u);
    EXPECT_EQ(counts.value(QStringLiteral("menu.file.new")), 1u);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_FALSE(it.key().contains(QStringLiteral("secret"))) << it.key().toStdString();
}

TEST(MainWindowMenus, PanelListIsSortedByTitleAndFloatsThePick)
{
    MainWindow window;
    const QStringList shown = texts(window.commandMenus()->windowsMenu());
    ASSERT_FALSE(shown.isEmpty());
    QStringList sorted = shown;
    // Must use the same locale-aware comparison as the menu; plain string order would place
    // capitals and accented letters differently.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(shown, sorted);
    EXPECT_FALSE(shown.contains(QStringLiteral("Attributes")));
    // FAQ entries are built in: the FAQ dock is a choice.
    EXPECT_TRUE(shown.contains(QStringLiteral("FAQ")));
    // The design and paper views are no panels of the list.
    EXPECT_FALSE(shown.contains(QStringLiteral("Design View")));
    const QList<QAction *> actions = window.commandMenus()->windowsMenu()->actions();
    const auto library = std::find_if(actions.begin(), actions.end(), [](QAction *a) { return a->text() == QStringLiteral("Library"); });
    ASSERT_NE(library, actions.end());
    ads::CDockWidget *dock = window.dockArrangement()->dock(QStringLiteral("dock-library"));
    // The check mark tells whether the dock is open, so it is compared before the trigger changes
    // the dock.
    EXPECT_EQ((*library)->isChecked(), !dock->isClosed());
    (*library)->trigger();
    // Picking an entry floats the panel and leaves it open, whatever its state was before.
    EXPECT_TRUE(dock->isFloating());
    EXPECT_FALSE(dock->isClosed());
}

TEST(MainWindowMenus, EditMenuEndsWithSelectDetachedTags)
{
    MainWindow window;
    QMenu *edit = nullptr;
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&Edit"))
            edit = menu->menu();
    ASSERT_TRUE(edit);
    const QStringList shown = texts(edit);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.mid(shown.size() - 3),
              (QStringList{"Paste in &Place [off]", "--", "Select Detached Tags"}));
    // Without a canvas (offscreen) the command does nothing, and says nothing.
    edit->actions().constLast()->trigger();
    // Ready means that no message was put on the overlay.
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Ready);
}

TEST(MainWindowMenus, PreferencesApplyTheServerSwitchAndWorkgroupWhateverTheAnswer)
{
    QTemporaryDir shared;
    MainWindow window;
    ASSERT_TRUE(window.mcpService());
    EXPECT_EQ(window.mcpService()->isEnabled(), window.appConfig.mcpServerEnabled);
    struct Case
    {
        bool server;
        QString typed;
        bool accept;
    };
    // The cases pair both answers with a folder: a path padded with spaces is used trimmed even
    // though the dialog is rejected, and an empty path removes the source set by the case before
    // it, again on a rejection.
    const Case cases[] = {
        {false, QStringLiteral("  ") + shared.path() + QStringLiteral("  "), false},
        {true, shared.path(), true},
        {true, QString(), false},
    };
    for (const Case &c : cases) {
        // Written while the window already exists, so the new folder can take effect only through
        // onOpenPreferences().
        QSettings().setValue(QStringLiteral("Library/workgroupDir"), c.typed);
        window.appConfig.mcpServerEnabled = c.server;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&c] {
            if (auto *dialog = qobject_cast<VRO::PreferencesDialog *>(QApplication::activeModalWidget()))
                c.accept ? dialog->onAccepted() : dialog->reject();
        });
        // Started first because onOpenPreferences() returns only once the dialog is closed. The
        // timer belongs to this pass of the loop, so it never answers for another case.
        closer.start();
        window.onOpenPreferences();
        EXPECT_EQ(window.mcpService()->isEnabled(), c.server) << c.typed.toStdString();
        VRO::VROFolderSource *workgroup = window.sidePanels().library()->workgroupSource();
        if (c.typed.trimmed().isEmpty()) {
            EXPECT_EQ(workgroup, nullptr);
        } else {
            ASSERT_TRUE(workgroup) << c.typed.toStdString();
            EXPECT_EQ(workgroup->dir(), shared.path());
        }
    }
    // The setting is stored outside the window, and a later test would otherwise start with a
    // workgroup folder it did not choose.
    QSettings().remove(QStringLiteral("Library/workgroupDir"));
}
