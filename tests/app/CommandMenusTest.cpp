// The menu bar on its own: a bare main window, its bar and fake commands
// that record what each entry asks for; no document views or panels.
#include "app/CommandMenus.h"
#include "app/e2e/DriverSupport.h"

#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace VRO;

namespace {

// Stands in for the application around the menu bar. Most callbacks append a line to one shared
// log, so a test triggers an entry and compares the log with the command it expects. The callbacks
// capture this, so a fixture has to stay where it was built and must not be copied or moved.
struct Fixture
{
    Fixture()
    {
        // The constructor body runs after the members have their initial values, so a callback
        // that build() runs already finds a null docks, a false paperwork and an empty log.
        menus = new CommandMenus(&window, commands(), parts());
        menus->build(window.menuBar());
    }

    std::function<void()> record(const char *name)
    {
        // The lambda keeps the bare pointer and reads it when the command runs, so name has to
        // outlive the menus. String literals do.
        return [this, name] { log << QString::fromLatin1(name); };
    }

    CommandMenus::Commands commands()
    {
        // Designated initialisers must follow the order in which Commands declares its fields. The
        // paperworkMode and docks getters read the fixture at the moment of the call, so a test
        // can change either field after the menus are built.
        return {
            .newDocument = record("new"),
            .openDocument = record("open"),
            .closeTab = record("close tab"),
            .save = record("save"),
            .saveAs = record("save as"),
            .mergeFromFile = record("merge"),
            .buildImportMenu = [this](QMenu *file) { importMenus << file; },
            .exportSheets = [this](int format) { log << QStringLiteral("export sheets %1").arg(format); },
            .exportDxf = record("export dxf"),
            .exportMvr = record("export mvr"),
            .preferences = record("preferences"),
            .quit = record("quit"),
            .undo = record("undo"),
            .redo = record("redo"),
            .selectDetachedTags = record("select detached"),
            .findTool = record("find tool"),
            .findInLibrary = record("find in library"),
            .openAssetPicker = record("asset picker"),
            .libraryBrowser = record("library browser"),
            .projectInfo = record("project info"),
            .alignDistribute = record("align"),
            .rescale = record("rescale"),
            .duplicateArray = record("duplicate array"),
            .transform = record("transform"),
            .popOutAssetEditor = record("asset editor"),
            .newTitleBlockPart = record("title block part"),
            .paperworkMode = [this] { return paperwork; },
            .showDock = [this](const QString &name) { log << QStringLiteral("dock ") + name; },
            .primary3D = [] { return nullptr; },
            .docks = [this] { return docks; },
            .showPanelFloating = [this](ads::CDockWidget *panel) { floated << panel; },
        };
    }

    CommandMenus::Parts parts()
    {
        // The inner structs are filled by position, so the order of the lambdas has to match the
        // order of their fields; several have the same shape, and a swap could still compile.
        return {
            .files = {[] { return QStringList(); }, [this](const QString &path) { log << QStringLiteral("open ") + path; }},
            .clipboard = {[] { return nullptr; }, [this] { return &document; }, record("undo state")},
            .presets = {[this] { return docks; }, [] { return nullptr; }, record("default panels")},
            .debug = {[this] { return docks; }, [] { return nullptr; }, [] { return nullptr; }, [] { return nullptr; },
                      [] { return nullptr; }, [this] { return &document; }, [] { return nullptr; },
                      [] { return nullptr; }, [] { return nullptr; }, [] { return std::function<void()>(); },
                      record("batch convert"), [](ProjectObjectsPanel *) {}},
            // A bench window: no update check a little after the start.
            .help = {record("faq"), [] { return true; }},
        };
    }

    // The entry under the menu titles, found by its text without the
    // mnemonic markers.
    QAction *entry(const QStringList &path) const { return e2e::findMenuAction(window.menuBar(), path); }

    QMainWindow window;
    Document document;
    // Null until a test creates a manager; the getters hand out the current value on each call.
    ads::CDockManager *docks = nullptr;
    bool paperwork = false;
    // One line per command call, in call order. Tests compare the whole list, so an extra or
    // repeated call fails as well as a missing one.
    QStringList log;
    // Collects every menu passed to buildImportMenu, which shows both how often the hook ran and
    // on which menu.
    QList<QMenu *> importMenus;
    QList<ads::CDockWidget *> floated;
    CommandMenus *menus = nullptr;
};

// Gives the visible titles in menu order. Separators are left out, so an index in the result is
// not always the index of the action in its menu.
QStringList titles(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *action : actions)
        if (!action->isSeparator())
            out << e2e::plain(action->text());
    return out;
}

} // namespace

TEST(CommandMenus, TheBarHoldsItsMenusInOrderWithTheirParts)
{
    Fixture f;
    const QStringList bar = titles(f.window.menuBar()->actions());
    // Five fixed titles at the front and Help at the end make six. More menus may stand between
    // them, so the count is a lower bound; the assertion also keeps last() off an empty list.
    ASSERT_GE(bar.size(), 6);
    EXPECT_EQ(bar.mid(0, 5), QStringList({"File", "Edit", "Tools", "View", "Panels"}));
    EXPECT_EQ(bar.last(), QStringLiteral("Help"));
    ASSERT_NE(f.menus->help(), nullptr);
    EXPECT_EQ(f.menus->help()->menu(), f.entry({"Help"})->menu());
    ASSERT_NE(f.menus->debug(), nullptr);
    ASSERT_NE(f.menus->files(), nullptr);
    ASSERT_NE(f.menus->presets(), nullptr);
    ASSERT_NE(f.menus->clipboard(), nullptr);
    EXPECT_EQ(f.menus->toolsMenu(), f.entry({"Tools"})->menu());
    EXPECT_EQ(f.menus->exportMenu(), f.entry({"File", "Export"})->menu());
    // The list of panels is a submenu with the same title as the menu that holds it, hence the
    // doubled path.
    EXPECT_EQ(f.menus->windowsMenu(), f.entry({"Panels", "Panels"})->menu());
    // The import submenu goes between Merge and Export.
    QMenu *file = f.entry({"File"})->menu();
    // The hook runs exactly once and receives the File menu itself, not a submenu made for it.
    ASSERT_EQ(f.importMenus, QList<QMenu *>({file}));
    const QStringList entries = titles(file->actions());
    EXPECT_EQ(entries.mid(0, 2), QStringList({"New", "Open\u2026"}));
    EXPECT_LT(entries.indexOf(QStringLiteral("Merge from file\u2026")), entries.indexOf(QStringLiteral("Export")))
        << entries.join(u", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Open Recent"))) << entries.join(u", ").toStdString();
    // Building the bar must not run any command by itself.
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(u", ").toStdString();
}

TEST(CommandMenus, EachEntryAsksForItsCommand)
{
    Fixture f;
    struct Row
    {
        QStringList path;
        QString command;
    };
    // The number after "export sheets" is the format passed to the callback: 0 for PDF, 1 for PNG,
    // 2 for JPEG. The dock rows read doubled because showDock logs "dock " and then the object
    // name, so dock-dmx-patch becomes "dock dock-dmx-patch".
    const Row rows[] = {
        {{"File", "New"}, "new"},
        {{"File", "Open\u2026"}, "open"},
        {{"File", "Close Tab"}, "close tab"},
        {{"File", "Save As\u2026"}, "save as"},
        {{"File", "Merge from file\u2026"}, "merge"},
        {{"File", "Export", "PDF\u2026"}, "export sheets 0"},
        {{"File", "Export", "PNG Image\u2026"}, "export sheets 1"},
        {{"File", "Export", "JPEG Image\u2026"}, "export sheets 2"},
        {{"File", "Export", "DXF\u2026"}, "export dxf"},
        {{"File", "Export", "MVR Scene\u2026"}, "export mvr"},
        {{"File", "Preferences\u2026"}, "preferences"},
        {{"File", "Quit"}, "quit"},
        {{"Edit", "Select Detached Tags"}, "select detached"},
        {{"Tools", "Find Tool\u2026"}, "find tool"},
        {{"Tools", "Find in Library"}, "find in library"},
        {{"Tools", "Open Asset\u2026"}, "asset picker"},
        {{"Tools", "Library Browser"}, "library browser"},
        {{"Tools", "Project Info\u2026"}, "project info"},
        {{"Tools", "Align & Distribute\u2026"}, "align"},
        {{"Tools", "Rescale\u2026"}, "rescale"},
        {{"Tools", "Duplicate Array\u2026"}, "duplicate array"},
        {{"Tools", "Transform\u2026"}, "transform"},
        {{"Tools", "DMX Patch"}, "dock dock-dmx-patch"},
        {{"Tools", "Schedules & Tables\u2026"}, "dock dock-schedule"},
        {{"Tools", "Edit Asset in Window\u2026"}, "asset editor"},
        {{"Tools", "New Title Block Part\u2026"}, "title block part"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.join(u" > ").toStdString());
        QAction *action = f.entry(row.path);
        ASSERT_NE(action, nullptr);
        // Drops the line of the previous row, so the comparison below sees this entry alone.
        f.log.clear();
        action->trigger();
        EXPECT_EQ(f.log, QStringList({row.command}));
    }

    // Save, Undo and Redo wait for a document that has something to give.
    struct Disabled
    {
        QStringList path;
        // The action the menus hand out through their accessor. It has to be the very object found
        // by path, or enabling it would not affect the visible entry.
        QAction *held;
        QString command;
    };
    const Disabled disabled[] = {
        {{"File", "Save"}, f.menus->saveAction(), "save"},
        {{"Edit", "Undo"}, f.menus->undoAction(), "undo"},
        {{"Edit", "Redo"}, f.menus->redoAction(), "redo"},
    };
    for (const Disabled &d : disabled) {
        SCOPED_TRACE(d.path.join(u" > ").toStdString());
        QAction *action = f.entry(d.path);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action, d.held);
        EXPECT_FALSE(action->isEnabled());
        // Qt ignores trigger() on a disabled action, so the entry has to be enabled before its
        // command can be seen.
        action->setEnabled(true);
        f.log.clear();
        action->trigger();
        EXPECT_EQ(f.log, QStringList({d.command}));
    }
}

TEST(CommandMenus, RescaleAndTransformAreDesignCommands)
{
    struct Row
    {
        const char *name;
        bool paperwork;
        QStringList log;
    };
    // In paperwork mode both entries still exist and can be triggered, but neither may reach its
    // command, so the expected log is empty.
    const Row rows[] = {
        {"design", false, {"rescale", "transform"}},
        {"paperwork", true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Set after the menus were built, so this also checks that the mode is asked for on
        // trigger and not remembered from build().
        f.paperwork = row.paperwork;
        f.entry({"Tools", "Rescale\u2026"})->trigger();
        f.entry({"Tools", "Transform\u2026"})->trigger();
        EXPECT_EQ(f.log, row.log);
    }
}

TEST(CommandMenus, TheToolsMenusFindersWorkFromFloatingPanelsToo)
{
    Fixture f;
    struct Row
    {
        const char *entry;
        const char *keys;
    };
    const Row rows[] = {
        {"Find Tool\u2026", "Ctrl+F"},
        {"Find in Library", "Ctrl+B"},
        {"Open Asset\u2026", "Ctrl+P"},
        {"Library Browser", "Ctrl+Space"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        QAction *action = f.entry({"Tools", QString::fromUtf8(row.entry)});
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
        // The default context, Qt::WindowShortcut, answers only while the action's own window is
        // active. A floating panel is a separate top-level window, so these keys need the
        // application-wide context.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
    }
    // Compared with Qt's standard keys because the actual combination depends on the platform.
    EXPECT_EQ(f.entry({"File", "Save"})->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(f.entry({"Edit", "Undo"})->shortcut(), QKeySequence(QKeySequence::Undo));
}

TEST(CommandMenus, ThePanelsListShowsThePanelsByTitleAndFloatsThePickedOne)
{
    Fixture f;
    QMenu *list = f.menus->windowsMenu();
    ASSERT_NE(list, nullptr);
    // Without docks there is nothing to list yet.
    f.menus->rebuildWindowsMenu();
    EXPECT_TRUE(list->actions().isEmpty());

    // Created after the bar was built; the rebuild below must pick it up through the docks getter.
    f.docks = new ads::CDockManager(&f.window);
    f.menus->rebuildWindowsMenu();
    // With a manager but no panels, the list shows one disabled placeholder instead of being
    // empty.
    EXPECT_EQ(titles(list->actions()), QStringList({"No panels"}));
    EXPECT_FALSE(list->actions().first()->isEnabled());

    struct Dock
    {
        const char *objectName;
        const char *title;
        bool panel;
    };
    // Zeta comes before Alpha on purpose, so the order expected below proves sorting by title and
    // not by creation.
    const Dock docks[] = {
        {"dock-zeta", "Zeta", true},
        {"dock-alpha", "Alpha", true},
        // Not panels of their own, or the one that stays out.
        {"dock-plain", "Plain", false},
        {"dock-attributes", "Attributes", true},
    };
    QList<ads::CDockWidget *> made;
    for (const Dock &d : docks) {
        ads::CDockWidget *dock = d.panel ? new PanelBase(QString::fromLatin1(d.title), &f.window)
                                         : new ads::CDockWidget(QString::fromLatin1(d.title), &f.window);
        // The dock manager registers a dock under its object name when it is added, so the name
        // has to be set first.
        dock->setObjectName(QString::fromLatin1(d.objectName));
        f.docks->addDockWidget(ads::LeftDockWidgetArea, dock);
        made << dock;
    }
    made[0]->closeDockWidget();
    // Stands for the user opening the menu. There is no direct rebuild call here, so the new
    // entries show that the list refreshes itself before it is shown.
    emit list->aboutToShow();
    ASSERT_EQ(titles(list->actions()), QStringList({"Alpha", "Zeta"}));
    EXPECT_TRUE(list->actions()[0]->isChecked());
    EXPECT_FALSE(list->actions()[1]->isChecked()) << "a closed panel is unchecked";
    list->actions()[1]->trigger();
    // Two orders meet here: Zeta is second in the sorted list but was made first, so action 1 must
    // float made[0].
    EXPECT_EQ(f.floated, QList<ads::CDockWidget *>({made[0]}));
}

TEST(CommandMenus, UsageKeysFollowTheMenuPathAndSkipPrivateEntries)
{
    Fixture f;
    struct Row
    {
        QStringList path;
        bool counted;
    };
    const Row rows[] = {
        {{"File", "Export", "PNG Image\u2026"}, true},
        {{"Tools", "Find Tool\u2026"}, true},
        {{"Edit", "Select Detached Tags"}, true},
    };
    QStringList keys;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.join(u" > ").toStdString());
        QAction *action = f.entry(row.path);
        ASSERT_NE(action, nullptr);
        const QString key = CommandMenus::usageKey(action);
        EXPECT_EQ(!key.isEmpty(), row.counted);
        EXPECT_TRUE(key.startsWith(QStringLiteral("menu."))) << key.toStdString();
        // The key is "menu" plus one dot-separated part per path step: File, Export, PNG Image
        // gives three parts and so three dots. A dot inside a part would break the count; the
        // ellipsis is a single character and adds none.
        EXPECT_EQ(key.count(QLatin1Char('.')), row.path.size()) << key.toStdString();
        keys << key;
    }
    // A set drops duplicates, so equal sizes mean no two entries share a key.
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size()) << "one key per entry";
    QAction *script = f.menus->toolsMenu()->addAction(QStringLiteral("My Script"));
    // The script entry sits in a normal menu and would have a path like the others; this property
    // is what keeps its title out of the usage keys.
    script->setProperty("vroNoTelemetry", true);
    EXPECT_TRUE(CommandMenus::usageKey(script).isEmpty());
    EXPECT_TRUE(CommandMenus::usageKey(nullptr).isEmpty());
}
