// The Library dock as a whole: its starting state and settings, the one
// rebuild per batch of source changes, the tree with its history, and the
// grid's folders, search scopes, filters and sort orders.
#include "ListingSource.h"
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibraryQuery.h"
#include "platform/docking/DockManager.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetCatalog.h"
#include "support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <cmath>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QPixmapCache>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace VRO;

namespace {

// A source over a fixed listing that records the moves it is asked for.
class TableSource : public test::ListingSource
{
public:
    using ListingSource::ListingSource;
    bool canEditFolders() const override { return true; }
    // Writes the new folder into every listed item whose id matches, logs the move as "id>folder"
    // and then emits structureChanged, so a listener that reads the listing again already finds
    // the item in its new place. An unknown id changes no item but is logged, announced and
    // answered with true all the same.
    bool moveItem(const QString &itemId, const QString &folder) override
    {
        for (LibraryItem &item : listing)
            if (item.id == itemId)
                item.folder = folder;
        moves << itemId + QLatin1Char('>') + folder;
        emit structureChanged();
        return true;
    }
    // Sends itemChanged without structureChanged, so a test can check the path of a single item's
    // edit by itself.
    void announceItem(const QString &itemId) { emit itemChanged(itemId); }
    // Still reading for so many more calls.
    bool prepare(qint64) const override
    {
        ++prepares;
        // Tests the old value and then decrements, so unread = 3 gives false three times and true
        // on the fourth call. The counter goes on falling below zero, and each later call answers
        // true until a test sets it again.
        return unread-- <= 0;
    }

    // Each entry is an item id, '>' and the folder it went to, in the order of the calls.
    QStringList moves;
    // Mutable because prepare() is const and still has to count down.
    mutable int unread = 0;
    mutable int prepares = 0;
};

// Builds an item whose id is its lower-cased name, so "Alpha" gets the id "alpha". Names that
// differ only in case therefore share an id, and a test that must tell them apart sets the ids
// itself. The text is read as Latin-1; names beyond that are assigned to the finished item.
LibraryItem item(const char *source, const char *name, const char *folder = "", const char *type = "2d-object",
                 std::uint32_t modified = 0, std::uint32_t quantity = 0, QStringList tags = {})
{
    LibraryItem made;
    made.id = QString::fromLatin1(name).toLower();
    made.sourceId = QString::fromLatin1(source);
    made.name = QString::fromLatin1(name);
    made.folder = QString::fromLatin1(folder);
    made.contentType = QString::fromLatin1(type);
    made.modified = modified;
    made.quantity = quantity;
    made.tags = std::move(tags);
    return made;
}

// The grid's orders as their plain definition: the mode's number first,
// largest first, then the folded name; stable.
void plainSort(QList<LibraryItem> &items, int mode)
{
    std::stable_sort(items.begin(), items.end(), [mode](const LibraryItem &a, const LibraryItem &b) {
        // A mode other than 1 or 2 gives 0 on both sides, which leaves the name to decide. In
        // modes 1 and 2 a value of 0, meaning no time or no placed copies, sorts last because
        // larger numbers come first.
        const std::uint32_t x = mode == 1 ? a.modified : mode == 2 ? a.quantity : 0;
        const std::uint32_t y = mode == 1 ? b.modified : mode == 2 ? b.quantity : 0;
        return x != y ? x > y : a.name.toCaseFolded() < b.name.toCaseFolded();
    });
}

// Reads the grid from top to bottom and puts folder captions in brackets, so one string list
// checks the order and tells a folder "[Rig]" from an item "Rig".
QStringList captions(const QListWidget *grid)
{
    QStringList names;
    for (int i = 0; i < grid->count(); ++i)
        names << (grid->item(i)->data(LibraryRoles::IsFolderRole).toBool() ? QStringLiteral("[%1]") : QStringLiteral("%1"))
                     .arg(grid->item(i)->text());
    return names;
}

// Removes the whole Library group and syncs, so that the removal reaches the store at once. A
// panel reads these keys while it is constructed, so tests that change them also call this at
// their end.
void clearLibrarySettings()
{
    QSettings settings;
    settings.remove(QStringLiteral("Library"));
    settings.sync();
}

// A panel with two sources, opened at the root of "t". The expected lists in the tests rest on
// these items: beta, Alpha and alpha2 at the root with quantities 1, 3 and 3, Spot in Rig and Deep
// in Rig/Truss with quantity 0, and Alpine alone in "u". Changing a name, quantity, tag or folder
// here changes what many tests expect.
struct Rig
{
    Rig()
    {
        clearLibrarySettings();
        LibraryContentRegistry::instance().ensureBuiltins();
        source = std::make_shared<TableSource>(
            QStringLiteral("t"),
            QList<LibraryItem>{item("t", "beta", "", "2d-object", 20, 1, {QStringLiteral("old")}),
                               item("t", "Alpha", "", "texture", 0, 3),
                               item("t", "alpha2", "", "2d-object", 30, 3),
                               item("t", "Deep", "Rig/Truss", "3d-object", 10, 0, {QStringLiteral("steel")}),
                               item("t", "Spot", "Rig", "gdtf")},
            QStringList{QStringLiteral("Rig"), QStringLiteral("Rig/Truss"), QStringLiteral("audio")});
        // Alpine shares the letters "al" with Alpha and alpha2 but sits in another source, so a
        // search for "al" tells the scope of all sources from the narrower ones.
        other = std::make_shared<TableSource>(QStringLiteral("u"),
                                              QList<LibraryItem>{item("u", "Alpine", "", "2d-object")});
        panel.addLibrarySource(source);
        panel.addLibrarySource(other);
        // Called directly, so both sources have their rows before the navigation below, with no
        // wait for the event loop.
        panel.rebuildTree();
        panel.navigateToFolder(QStringLiteral("t"), QString());
    }
    LibraryPanel panel;
    std::shared_ptr<TableSource> source;
    std::shared_ptr<TableSource> other;
};

} // namespace

// Checks a panel built on an empty store first, then panels built on stored values that are in
// range, too large, too small or absent.
TEST(LibraryPanel, StartsWithTheDefaultsAndWritesNoSetting)
{
    clearLibrarySettings();
    LibraryPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("dock-library"));
    EXPECT_EQ(panel.controls().viewMode->currentIndex(), 0);
    EXPECT_EQ(panel.controls().thumbSize->value(), 76);
    EXPECT_EQ(panel.controls().delegate->thumbPx(), 76);
    // A grid cell is the thumbnail plus 28 across and 46 down: 76 gives 104 by 122. The next test
    // finds the same margins at 100 and at 60.
    EXPECT_EQ(panel.itemList()->gridSize(), QSize(104, 122));
    EXPECT_EQ(panel.controls().scope->currentText(), QStringLiteral("This Source"));
    EXPECT_EQ(panel.controls().sort->currentText(), QStringLiteral("Name (A\u2013Z)"));
    EXPECT_FALSE(panel.controls().back->isEnabled());
    EXPECT_FALSE(panel.controls().forward->isEnabled());
    // Looks at the whole store and not just the Library group, so a key written anywhere by the
    // constructor fails the test. The message lists the keys that were found.
    EXPECT_TRUE(QSettings().childKeys().isEmpty() && QSettings().childGroups().isEmpty())
        << QSettings().allKeys().join(QLatin1Char(',')).toStdString();

    // One stored state and the panel it must lead to. An invalid QVariant in written means that
    // the thumbnail key must still be absent after the panel has been built.
    struct Case
    {
        int storedThumb;
        int storedMode;
        int slider;
        QVariant written;
        bool listMode;
    };
    // A stored 200 is cut to 160 and 10 is raised to 48, and both corrected values are written
    // back. The last two rows store no size, so the slider shows 76 and nothing is written.
    const Case cases[] = {
        {200, 0, 160, 160, false},
        {10, 0, 48, 48, false},
        {76, 0, 76, QVariant(), false},
        {76, 1, 76, QVariant(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.storedThumb);
        clearLibrarySettings();
        QSettings().setValue(QStringLiteral("Library/thumbPx"), c.storedThumb);
        if (c.storedMode != 0)
            QSettings().setValue(QStringLiteral("Library/viewMode"), c.storedMode);
        // Takes back the size set above for the rows that expect no key, so the panel falls back
        // to its own default.
        if (!c.written.isValid())
            QSettings().remove(QStringLiteral("Library/thumbPx"));
        // Built after the settings are in place, since the constructor is what reads them.
        LibraryPanel stored;
        EXPECT_EQ(stored.controls().thumbSize->value(), c.slider);
        EXPECT_EQ(QSettings().value(QStringLiteral("Library/thumbPx")), c.written);
        EXPECT_EQ(stored.controls().delegate->viewMode(), c.listMode ? 1 : 0);
        // The thumbnail size has no effect on list rows, so the slider is disabled in that mode.
        EXPECT_EQ(stored.controls().thumbSize->isEnabled(), !c.listMode);
        EXPECT_EQ(stored.itemList()->viewMode(), c.listMode ? QListView::ListMode : QListView::IconMode);
    }
    clearLibrarySettings();
}

// Changes the two controls and reads the settings straight after, so a value has to be stored when
// it changes and not when the panel closes.
TEST(LibraryPanel, SettingsFollowTheViewModeAndThumbnailSize)
{
    Rig rig;
    rig.panel.controls().thumbSize->setValue(100);
    EXPECT_EQ(QSettings().value(QStringLiteral("Library/thumbPx")).toInt(), 100);
    EXPECT_EQ(rig.panel.itemList()->gridSize(), QSize(128, 146));
    rig.panel.controls().viewMode->setCurrentIndex(1);
    EXPECT_EQ(QSettings().value(QStringLiteral("Library/viewMode")).toInt(), 1);
    // List mode clears the grid size; an invalid QSize lets the view size each row by itself.
    EXPECT_FALSE(rig.panel.itemList()->gridSize().isValid());
    rig.panel.controls().thumbSize->setValue(60); // list rows keep their size
    EXPECT_FALSE(rig.panel.itemList()->gridSize().isValid());
    rig.panel.controls().viewMode->setCurrentIndex(0);
    // The 60 set while the list was showing is used once the icons return: 60 + 28 = 88 across and
    // 60 + 46 = 106 down.
    EXPECT_EQ(rig.panel.itemList()->gridSize(), QSize(88, 106));
    clearLibrarySettings();
}

// Counts rebuilds through rebuildPacing(): generation() rises with each announcement, while
// rebuilds() rises only when the grid is really filled again. Comparing the two shows how many
// changes one rebuild covered.
TEST(LibraryPanel, ChangesOfOneTurnCauseOneRebuildAndNoneWhileHidden)
{
    Rig rig;
    rig.panel.show();
    ASSERT_TRUE(test::waitUntil([&] { return rig.panel.isVisible(); }, 2000));
    // Whatever showing the panel scheduled runs first.
    QCoreApplication::processEvents();
    // Waits for a zero timer to fire, which takes a pass of the event loop. A rebuild that is
    // queued by mistake gets its chance to run before the count is read again.
    const auto settle = [&] {
        bool done = false;
        QTimer::singleShot(0, [&done] { done = true; });
        return test::waitUntil([&done] { return done; }, 2000);
    };
    ASSERT_TRUE(settle());
    // Taken after the first settle, so the rebuilds caused by filling and showing the panel are
    // not counted below.
    const int before = rig.panel.rebuildPacing().rebuilds();
    const qint64 generation = rig.panel.rebuildPacing().generation();
    for (int i = 0; i < 10; ++i)
        rig.source->announce();
    ASSERT_TRUE(test::waitUntil([&] { return rig.panel.rebuildPacing().rebuilds() == before + 1; }, 2000));
    // The wait above ends as soon as the first rebuild is done, so a second one would go unnoticed
    // without this further pass.
    ASSERT_TRUE(settle());
    EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), before + 1);
    // All ten announcements are counted although they led to one rebuild.
    EXPECT_EQ(rig.panel.rebuildPacing().generation(), generation + 10);

    // A tag edit arrives as itemChanged alone and still reaches the tiles.
    rig.source->listing[0].tags = {QStringLiteral("new")};
    rig.source->announceItem(QStringLiteral("beta"));
    ASSERT_TRUE(test::waitUntil([&] { return rig.panel.rebuildPacing().rebuilds() == before + 2; }, 2000));
    // Stays false when no tile has the id beta, so a missing tile fails the test just as old tags
    // do.
    bool seen = false;
    for (int i = 0; i < rig.panel.itemList()->count(); ++i)
        if (rig.panel.itemList()->item(i)->data(LibraryRoles::ItemIdRole).toString() == QLatin1String("beta"))
            seen = rig.panel.itemList()->item(i)->data(LibraryRoles::TagsRole).toStringList() == QStringList{"new"};
    EXPECT_TRUE(seen);

    rig.panel.hide();
    // Two changes while the panel is hidden must not add a rebuild, yet they must not be lost:
    // showing the panel again makes up for both with a single one.
    rig.source->announce();
    rig.source->announce();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), before + 2);
    rig.panel.show();
    // This panel stands alone and is in no dock manager, so the test emits the signal itself.
    emit rig.panel.visibilityChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return rig.panel.rebuildPacing().rebuilds() == before + 3; }, 2000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), before + 3);
    clearLibrarySettings();
}

// A source still reading what it lists gets a turn a slice before the
// rebuild lists it, and the rebuild waits for no source for ever.
TEST(LibraryPanel, ARebuildWaitsTurnsForASourceStillReadingButNotForEver)
{
    Rig rig;
    rig.panel.show();
    ASSERT_TRUE(test::waitUntil([&] { return rig.panel.isVisible(); }, 2000));
    // Drained on both sides of processEvents(), because handling events can queue new turns. The
    // queue must be empty here, or the turns counted below would include some left over from
    // showing the panel.
    turns::drain();
    QCoreApplication::processEvents();
    turns::drain();
    // The first value lets the source finish, the second never does within the limit. With 3
    // unread, prepare() fails three times and succeeds on the fourth turn, which also rebuilds: 4
    // calls and 4 turns. With 1000 unread, 32 calls fail and the 33rd turn rebuilds without asking
    // again: 32 calls and 33 turns.
    for (const int unread : {3, 1000}) {
        SCOPED_TRACE(unread);
        const int before = rig.panel.rebuildPacing().rebuilds();
        rig.source->unread = unread;
        rig.source->prepares = 0;
        rig.source->announce();
        int turnsRun = 0;
        // Runs one turn at a time until the rebuild has happened. The bound of 200 and the false
        // from runOne() on an empty queue keep a rebuild that never comes from hanging the test.
        while (rig.panel.rebuildPacing().rebuilds() == before && turnsRun < 200 && turns::runOne())
            ++turnsRun;
        EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), before + 1);
        EXPECT_EQ(rig.source->prepares, std::min(unread + 1, 32)) << "a slice a turn";
        EXPECT_EQ(turnsRun, std::min(unread + 1, 33));
        // Runs whatever is still queued, to show that no second rebuild follows the first.
        turns::drain();
        EXPECT_EQ(rig.panel.rebuildPacing().rebuilds(), before + 1);
    }
    // The long case leaves 968 calls unread; zero makes the source ready again.
    rig.source->unread = 0;
    clearLibrarySettings();
}

// Follows the tree through three states: freshly built, opened at a nested folder and rebuilt, and
// rebuilt after that folder has gone.
TEST(LibraryPanel, TreeShowsSourcesFoldersAndCollectionsAndKeepsItsPlace)
{
    Rig rig;
    QTreeWidget *tree = rig.panel.folderTree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0);
    // The two built-in sources come first, then the added ones in the order they were added, and
    // Collections closes the list.
    EXPECT_EQ(top, (QStringList{"This Document", "Files", "Table t", "Table u", "Collections"}))
        << top.join(QLatin1Char('|')).toStdString();
    QTreeWidgetItem *truss = rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    ASSERT_TRUE(truss);
    EXPECT_EQ(truss->text(0), QStringLiteral("Truss"));
    EXPECT_EQ(rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Nowhere")), nullptr);
    // Subfolders come back as full paths in an order that ignores case: audio stands before Rig
    // although the source lists it last. Rig/Truss is absent because it is not a direct child of
    // the root.
    EXPECT_EQ(LibraryPanel::immediateSubfolders(rig.source.get(), QString()), (QStringList{"audio", "Rig"}));
    EXPECT_EQ(LibraryPanel::immediateSubfolders(rig.source.get(), QStringLiteral("Rig")), QStringList{"Rig/Truss"});

    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss"));
    QStringList crumbs;
    for (QToolButton *button : rig.panel.controls().breadcrumb->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        crumbs << button->text();
    // The buttons of the previous place are gone on the next turn.
    EXPECT_EQ(crumbs.mid(crumbs.size() - 3), (QStringList{"Table t", "Rig", "Truss"}));
    rig.panel.rebuildTree();
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss")) << "the place survives a rebuild";

    // The current folder disappears: the first source takes its place.
    rig.source->folderList = {QStringLiteral("audio")};
    // The items in Rig and Rig/Truss go along with the folders, so nothing in the source names the
    // open folder any more.
    rig.source->listing.removeIf([](const LibraryItem &i) { return !i.folder.isEmpty(); });
    rig.panel.rebuildTree();
    // The place falls back to the built-in document source at its root, not to the root of "t".
    EXPECT_EQ(rig.panel.currentSource()->sourceId(), QStringLiteral("document"));
    EXPECT_TRUE(rig.panel.currentFolder().isEmpty());
}

// Each navigateToFolder() to a new place appends to the history, and navigateHistory() moves the
// index within it. The index has to stay valid when old places fall off the front and when a new
// place cuts off those ahead.
TEST(LibraryPanel, HistoryHoldsSixtyFourPlacesAndDropsTheForwardOnes)
{
    Rig rig;
    // Eighty moves between two folders overrun the limit. Alternating matters, since opening the
    // same folder twice in a row would add nothing.
    for (int i = 0; i < 40; ++i) {
        rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig"));
        rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("audio"));
    }
    EXPECT_EQ(rig.panel.history().size(), LibraryNavigation::k_historyLimit);
    EXPECT_EQ(rig.panel.historyIndex(), LibraryNavigation::k_historyLimit - 1);
    EXPECT_EQ(rig.panel.history().last().folder, QStringLiteral("audio"));
    EXPECT_FALSE(rig.panel.controls().forward->isEnabled());
    // Opening the place that is current records nothing.
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("audio"));
    EXPECT_EQ(rig.panel.historyIndex(), LibraryNavigation::k_historyLimit - 1);

    rig.panel.navigateHistory(-1);
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig"));
    EXPECT_TRUE(rig.panel.controls().forward->isEnabled());
    // Opening a new place after a step back discards the "audio" that lay ahead, so Rig/Truss
    // becomes the last entry and there is nothing to go forward to.
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    EXPECT_EQ(rig.panel.history().last().folder, QStringLiteral("Rig/Truss"));
    EXPECT_EQ(rig.panel.historyIndex(), int(rig.panel.history().size()) - 1);
    EXPECT_FALSE(rig.panel.controls().forward->isEnabled());
    rig.panel.navigateHistory(5); // beyond the end: nothing
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss"));
}

// The mouse's back and forward buttons step through the history over the
// grid's item area only; the tree does not take them.
TEST(LibraryPanel, MouseBackAndForwardButtonsStepOverTheGridOnly)
{
    Rig rig;
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig"));
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    // Mouse events of an item view arrive at its viewport, so the presses are sent there and not
    // to the view itself.
    QWidget *grid = rig.panel.itemList()->viewport();
    QWidget *tree = rig.panel.folderTree()->viewport();
    const QPoint corner(2, 2);
    // One click and the folder that must be open after it. The rows build on each other, so their
    // order matters.
    struct Press
    {
        QWidget *where;
        Qt::MouseButton button;
        const char *folder;
    };
    // The history ends in Rig, Rig/Truss. The tree's back press comes while Rig lies behind, and
    // its forward press while Rig/Truss lies ahead, so in both cases a step would have changed the
    // folder.
    const Press presses[] = {
        {grid, Qt::BackButton, "Rig"},
        {grid, Qt::ForwardButton, "Rig/Truss"},
        {tree, Qt::BackButton, "Rig/Truss"},
        {grid, Qt::BackButton, "Rig"},
        {tree, Qt::ForwardButton, "Rig"},
    };
    for (const Press &press : presses) {
        QTest::mousePress(press.where, press.button, Qt::NoModifier, corner);
        QTest::mouseRelease(press.where, press.button, Qt::NoModifier, corner);
        EXPECT_EQ(rig.panel.currentFolder(), QString::fromLatin1(press.folder))
            << (press.where == grid ? "grid " : "tree ") << int(press.button);
    }
    clearLibrarySettings();
}

// Floating the dock grows its new window once, so that the panel gets back
// the height it had while docked.
TEST(LibraryPanel, AFloatedDockGetsBackTheHeightItHadDocked)
{
    clearLibrarySettings();
    QMainWindow window;
    // Owned by the window, and the panel passes to the manager when it is added, so neither is
    // deleted here.
    auto *manager = new ads::CDockManager(&window);
    auto *panel = new LibraryPanel;
    manager->addDockWidget(ads::LeftDockWidgetArea, panel);
    window.resize(900, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits until the layout has given the panel a real height; one read too early would be
    // compared with the floating height below.
    ASSERT_TRUE(test::waitUntil([&] { return panel->height() > 400; }, 3000));
    // Must be read before setFloating(), which changes the panel's height.
    const int docked = panel->height();
    panel->setFloating();
    ASSERT_TRUE(panel->isFloating());
    QWidget *floating = panel->window();
    ASSERT_NE(floating, &window);
    // Polled, because the window grows some time after the dock has started to float. The panel's
    // own height is compared, not that of the window around it.
    EXPECT_TRUE(test::waitUntil([&] { return panel->height() == docked; }, 3000))
        << "docked " << docked << ", floating " << panel->height() << " in a window of " << floating->height();
    clearLibrarySettings();
}

// Scope 0 is the open folder, 1 the current source with all its folders, and 2 every source. A
// search replaces the folder view, so its results hold no folder tiles.
TEST(LibraryPanel, GridListsFoldersThenItemsAndSearchesInThreeScopes)
{
    Rig rig;
    QListWidget *grid = rig.panel.itemList();
    EXPECT_EQ(captions(grid), (QStringList{"[audio]", "[Rig]", "Alpha", "alpha2", "beta"}));
    // The two folder tiles are not counted.
    EXPECT_EQ(rig.panel.controls().count->text(), QStringLiteral("3 items"));
    // Row 2 is Alpha, the first item after the two folders.
    grid->item(2)->setSelected(true);
    EXPECT_EQ(rig.panel.controls().count->text(), QStringLiteral("3 items (1 selected)"));

    struct Case
    {
        const char *text;
        int scope;
        QStringList shown;
    };
    // Blanks alone are no search, so the folder view stays even in scope 1. A lone "-" is a search
    // that excludes nothing: it lists the whole source without folders. An unclosed quote still
    // searches for the text after it, and "folder:rig" ignores case and reaches down to Deep in
    // Rig/Truss.
    const Case cases[] = {
        {"   ", 1, {"[audio]", "[Rig]", "Alpha", "alpha2", "beta"}},
        {"al", 0, {"Alpha", "alpha2"}},
        {"al", 1, {"Alpha", "alpha2"}},
        {"al", 2, {"Alpha", "alpha2", "Alpine"}},
        {"e", 1, {"beta", "Deep"}},
        {"tag:steel", 1, {"Deep"}},
        {"-tag:old", 0, {"Alpha", "alpha2"}},
        {"type:2d", 1, {"alpha2", "beta"}},
        {"folder:rig", 1, {"Deep", "Spot"}},
        {"-", 1, {"Alpha", "alpha2", "beta", "Deep", "Spot"}},
        {"\"alp", 2, {"Alpha", "alpha2", "Alpine"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " scope " + std::to_string(c.scope));
        rig.panel.controls().scope->setCurrentIndex(c.scope);
        rig.panel.searchField()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(captions(grid), c.shown);
    }
    rig.panel.searchField()->clear();
    rig.panel.controls().scope->setCurrentIndex(1);

    // The use toggles: placed only; both on, placed and unplaced alike.
    rig.panel.controls().inUse->setChecked(true);
    // All three items have a quantity above zero and so remain. The folder tiles remain too, since
    // the toggles judge items only.
    EXPECT_EQ(captions(grid), (QStringList{"[audio]", "[Rig]", "Alpha", "alpha2", "beta"}));
    rig.panel.controls().unused->setChecked(true);
    EXPECT_EQ(captions(grid), (QStringList{"[audio]", "[Rig]", "Alpha", "alpha2", "beta"}));
    rig.panel.controls().inUse->setChecked(false);
    // With "Unused" alone, Spot with quantity 0 stays visible, and Truss stays because it is a
    // folder.
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig"));
    EXPECT_EQ(captions(grid), (QStringList{"[Truss]", "Spot"}));
    rig.panel.controls().unused->setChecked(false);
}

// "In Use" and "Unused" each narrow the grid; both on show what either
// shows. They judge the use in one document and start over in another.
TEST(LibraryPanel, UseTogglesShowEitherOrBothAndStartOverInAnotherDocument)
{
    Rig rig;
    QListWidget *grid = rig.panel.itemList();
    QToolButton *inUse = rig.panel.controls().inUse;
    QToolButton *unused = rig.panel.controls().unused;
    rig.panel.controls().scope->setCurrentIndex(1);
    // The lone "-" lists all five items of the source without folder tiles, so each expected list
    // is purely the work of the toggles.
    rig.panel.searchField()->setText(QStringLiteral("-"));
    struct Case
    {
        bool inUse;
        bool unused;
        QStringList shown;
    };
    const QStringList all{"Alpha", "alpha2", "beta", "Deep", "Spot"};
    const Case cases[] = {
        {false, false, all},
        {true, false, {"Alpha", "alpha2", "beta"}},
        {false, true, {"Deep", "Spot"}},
        {true, true, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.inUse ? "in use" : "") + (c.unused ? " unused" : ""));
        inUse->setChecked(c.inUse);
        unused->setChecked(c.unused);
        EXPECT_EQ(captions(grid), c.shown);
        // passesPills() must agree with the grid on each item, the hidden ones included.
        for (const LibraryItem &each : rig.source->listing)
            EXPECT_EQ(rig.panel.passesPills(each), c.shown.contains(each.name)) << each.name.toStdString();
    }

    Document first;
    Document second;
    rig.panel.setDocument(&first);
    // The cases above left both toggles on. Switching "In Use" on here gives just the three placed
    // items, which shows that setDocument() had cleared "Unused".
    inUse->setChecked(true);
    EXPECT_EQ(captions(grid), (QStringList{"Alpha", "alpha2", "beta"}));
    rig.panel.setDocument(&second);
    EXPECT_FALSE(inUse->isChecked());
    EXPECT_FALSE(unused->isChecked());
    // The toggles start over but the search text stays: the list is still the whole source with no
    // folders.
    EXPECT_EQ(captions(grid), all);
    unused->setChecked(true);
    rig.panel.setDocument(&second);
    EXPECT_TRUE(unused->isChecked()) << "the same document again keeps its filter";
}

TEST(LibraryPanel, SortOrdersAreStableWithTheirTieBreaks)
{
    QList<LibraryItem> items = {item("t", "b", "", "2d-object", 5, 1), item("t", "A", "", "2d-object", 0, 2),
                                item("t", "a", "", "2d-object", 0, 2), item("t", "c", "", "2d-object", 9, 0),
                                item("t", "B", "", "2d-object", 5, 1)};
    // "A" and "a" would both get the id "a", so they receive ids that show which of them came
    // first.
    items[1].id = QStringLiteral("first-A");
    items[2].id = QStringLiteral("second-a");
    // Takes the list by value because sortItems() sorts in place, and each mode has to start from
    // the same input order.
    const auto ids = [](QList<LibraryItem> list, int mode) {
        LibraryPanel::sortItems(list, mode);
        QStringList out;
        for (const LibraryItem &i : list)
            out << i.id;
        return out;
    };
    EXPECT_EQ(ids(items, 0), (QStringList{"first-A", "second-a", "b", "b", "c"}));
    EXPECT_EQ(ids(items, 1), (QStringList{"c", "b", "b", "first-A", "second-a"})) << "no time comes last";
    // The times 9, 5, 5, 0, 0 give c, then the two b in input order, then the two without a time.
    EXPECT_EQ(ids(items, 2), (QStringList{"first-A", "second-a", "b", "b", "c"}));
    // An unknown mode sorts by name.
    EXPECT_EQ(ids(items, 7), ids(items, 0));

    // Names alike in their first eight letters, prefixes of each other,
    // empty, beyond Latin and with a NUL sort as their folded texts do.
    QStringList names = {"Truss 2m box", "truss 2m box B", "Truss 2m", "TRUSS 2M BOX a", "Truss 2m box",
                               "", "Ä light", "a light", "\u00e4 Light", "Zed", "truss", "\U0001F4A1 bulb",
                               "Truss 2m boy", "Truss 10m"};
    // Joined from parts, because a NUL inside a plain literal would end the string there.
    names << QStringLiteral("Truss 2m") + QChar(0) + QStringLiteral("x");
    QList<LibraryItem> many;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The remainders by 3 and 2 make many items share a time or quantity, so modes 1 and 2
        // have to fall back on names, and equal names on input order.
        many << item("t", "x", "", "2d-object", std::uint32_t(i % 3), std::uint32_t(i % 2));
        // Assigned afterwards because item() reads Latin-1 and would garble these names. The id is
        // the input position, so the two "Truss 2m box" at 0 and 4 can be told apart.
        many.back().name = names.at(i);
        many.back().id = QString::number(i);
    }
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        QList<LibraryItem> expected = many;
        plainSort(expected, mode);
        QStringList want;
        for (const LibraryItem &i : expected)
            want << i.id;
        EXPECT_EQ(ids(many, mode), want);
    }
}

// Searches for beta, so that its tile is the only one, and checks the data which the delegate and
// other readers take from a tile.
TEST(LibraryPanel, TilesCarryTheirRolesAndTooltip)
{
    Rig rig;
    rig.panel.searchField()->setText(QStringLiteral("beta"));
    QListWidget *grid = rig.panel.itemList();
    ASSERT_EQ(grid->count(), 1);
    QListWidgetItem *tile = grid->item(0);
    EXPECT_EQ(tile->data(LibraryRoles::ItemIdRole).toString(), QStringLiteral("beta"));
    EXPECT_EQ(tile->data(LibraryRoles::SourceIdRole).toString(), QStringLiteral("t"));
    EXPECT_EQ(tile->data(LibraryRoles::ContentTypeRole).toString(), QStringLiteral("2d-object"));
    EXPECT_EQ(tile->data(LibraryRoles::QuantityRole).toUInt(), 1u);
    // This item sets no colour of its own, so the tile takes the default of its content type.
    EXPECT_EQ(tile->data(LibraryRoles::TypeColourRole).value<QColor>(),
              LibraryContentRegistry::instance().defaultColour(QStringLiteral("2d-object")));
    const QString tip = tile->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("beta\nType: "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("    Source: Table t"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nTags: old"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nIn document: 1"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nModified: "))) << tip.toStdString();
    // Beta lies at the root of its source, so the tooltip has no folder line.
    EXPECT_FALSE(tip.contains(QStringLiteral("Folder:"))) << tip.toStdString();
}

// Several sources whose like names interleave in every order, items one
// source lists for another or for none, names beyond ASCII, types the
// registry does not know: the grid shows what a plain filter and a stable
// sort of the folded names show, and each tile names its item's type and
// source and shows the item's colour, else its type's.
TEST(LibraryPanel, TheGridOfManySourcesListsWhatAPlainFilterAndSortList)
{
    clearLibrarySettings();
    LibraryContentRegistry::instance().ensureBuiltins();
    const QStringList names = {"Truss 2m box", "truss 2m box B", "TRUSS 2M BOX a", "Truss 10m", "\u00c4 light",
                               "a light",      "\u00e4 Light",   "Zed",            "\U0001F4A1 bulb", "Spot Q",
                               "spot q",       "Beam",           "beam"};
    const QStringList folders = {"", "F1", "F2", "F1/Deep"};
    const QStringList types = {"2d-object", "3d-object", "texture", "gdtf", "no-such-kind", "other-kind"};
    LibraryPanel panel;
    for (const char *id : {"a", "b", "c"}) {
        QList<LibraryItem> listing;
        // The divisors 13, 4, 6, 5, 3 and 7 used below run out of step with each other, so names,
        // folders, types and numbers meet in many combinations and with many ties.
        for (int i = 0; i < 90; ++i) {
            LibraryItem made;
            made.id = QStringLiteral("%1-%2").arg(QLatin1String(id)).arg(i);
            made.sourceId = QString::fromLatin1(id);
            // Items that b lists for a, and that c lists for sources it
            // does not know, more of them than a handful.
            if (made.sourceId == QLatin1String("b") && i % 11 == 0)
                made.sourceId = QStringLiteral("a");
            if (made.sourceId == QLatin1String("c") && i % 5 == 0)
                made.sourceId = QStringLiteral("gone%1").arg(i);
            made.name = names.at(i % names.size()) + (i % 3 == 0 ? QString() : QStringLiteral(" %1").arg(i % 7));
            made.folder = folders.at(i % folders.size());
            made.contentType = types.at((i / 2) % types.size());
            made.modified = std::uint32_t(i % 5);
            made.quantity = std::uint32_t(i % 3);
            made.tags = {QStringLiteral("tag%1").arg(i % 4)};
            // One item in seven has its own colour; the others must show that of their type.
            if (i % 7 == 0)
                made.colour = QColor(10 * (i % 20), 40, 90);
            listing << made;
        }
        panel.addLibrarySource(std::make_shared<test::ListingSource>(QString::fromLatin1(id), listing,
                                                                     QStringList{"F1", "F1/Deep", "F2"}));
    }
    panel.rebuildTree();
    panel.navigateToFolder(QStringLiteral("b"), QStringLiteral("F1"));
    QListWidget *grid = panel.itemList();

    // Turns each item tile into "id|type    Source: name|colour". The middle part is the tooltip's
    // text from after "Type: " to the end of that line. Folder tiles are skipped, since expected()
    // builds rows for items only.
    const auto shown = [grid] {
        QStringList rows;
        for (int i = 0; i < grid->count(); ++i) {
            const QListWidgetItem *tile = grid->item(i);
            if (tile->data(LibraryRoles::IsFolderRole).toBool())
                continue;
            const QString tip = tile->toolTip();
            rows << tile->data(LibraryRoles::ItemIdRole).toString() + QLatin1Char('|')
                        + tip.section(QStringLiteral("Type: "), 1).section(QLatin1Char('\n'), 0, 0) + QLatin1Char('|')
                        + tile->data(LibraryRoles::TypeColourRole).value<QColor>().name();
        }
        return rows;
    };
    // Works out the rows the slow way, with no index or stored keys, in the same format as
    // shown(). The order in which items are gathered matters: equal names keep it through the
    // stable sort, so it has to be source by source, the root first and then the folders in listed
    // order.
    const auto expected = [&panel](const QString &text, int scope, int mode) {
        const LibrarySource *current = panel.currentSource();
        QList<LibraryItem> listed;
        // Without a search the scope is ignored and the open folder is listed.
        if (text.trimmed().isEmpty() || scope == 0) {
            listed = current->items(panel.currentFolder());
        } else {
            for (const LibrarySource *source : panel.librarySources()) {
                // Compares the source that lists an item, not the one the item names. The items
                // that "b" lists for "a" therefore count as b's in scope 1, while their rows show
                // a's name.
                if (scope == 1 && source != current)
                    continue;
                listed += source->items(QString());
                for (const QString &folder : source->folders())
                    listed += source->items(folder);
            }
        }
        const LibraryQuery query = LibraryQuery::parse(text);
        QList<LibraryItem> kept;
        for (const LibraryItem &item : listed) {
            const ContentTypeDescriptor *type = LibraryContentRegistry::instance().descriptor(item.contentType);
            // An unknown type has no label and passes an empty one, so "type:kind" can find those
            // items by their type id alone.
            if (panel.passesPills(item) && query.matches(item, type ? type->label : QString()))
                kept << item;
        }
        plainSort(kept, mode);
        QStringList rows;
        for (const LibraryItem &item : kept) {
            const ContentTypeDescriptor *type = LibraryContentRegistry::instance().descriptor(item.contentType);
            // An item whose source the panel does not know gets no row. That drops the 18 items
            // which "c" lists for the "gone" sources.
            if (const LibrarySource *owner = panel.librarySource(item.sourceId))
                rows << item.id + QLatin1Char('|') + (type ? type->label : item.contentType)
                            + QStringLiteral("    Source: ") + owner->displayName() + QLatin1Char('|')
                            + (item.colour.isValid() ? item.colour : type ? type->defaultColour : QColor()).name();
        }
        return rows;
    };
    int longest = 0;
    // Nine texts in three scopes and three orders give 81 grids, all from the same panel, so a
    // result left over from the previous combination would show up as well.
    for (const char *text : {"", "t", "TRUSS 2m", "light", "tag:tag1", "-beam", "type:gdtf", "type:kind", "\u00e4"})
        for (int scope : {0, 1, 2})
            for (int mode : {0, 1, 2}) {
                const QString typed = QString::fromUtf8(text);
                SCOPED_TRACE(typed.toStdString() + " scope " + std::to_string(scope) + " sort " + std::to_string(mode));
                panel.controls().scope->setCurrentIndex(scope);
                panel.controls().sort->setCurrentIndex(mode);
                panel.searchField()->setText(typed);
                const QStringList rows = shown();
                EXPECT_EQ(rows, expected(typed, scope, mode));
                longest = std::max(longest, int(rows.size()));
            }
    // Keeps the comparison from passing on short or empty lists. The three sources can show 3 x 90
    // - 18 = 252 items; "-beam" in scope 2 leaves 215 of them, going by the names.
    EXPECT_GT(longest, 200) << "the widest search lists most of the three sources";
}

// Reveals an item by source and id. A failed reveal returns false and leaves the open folder as it
// was.
TEST(LibraryPanel, RevealOpensTheItemsFolderAndSelectsItsTile)
{
    Rig rig;
    ASSERT_TRUE(rig.panel.revealItem(QStringLiteral("t"), QStringLiteral("deep")));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss"));
    ASSERT_TRUE(rig.panel.itemList()->currentItem());
    EXPECT_EQ(rig.panel.itemList()->currentItem()->text(), QStringLiteral("Deep"));
    EXPECT_FALSE(rig.panel.revealItem(QStringLiteral("t"), QStringLiteral("nothing")));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss")) << "the tree stays";
    EXPECT_FALSE(rig.panel.revealItem(QStringLiteral("nowhere"), QStringLiteral("deep")));
}

TEST(LibraryPanel, ThumbnailsAreFilledNearestTheMiddleInBatchesOfTwenty)
{
    clearLibrarySettings();
    // A source that paints every thumbnail and counts the requests.
    class Pictures : public TableSource
    {
    public:
        using TableSource::TableSource;
        // Notes the request before deciding on the answer, so ids that get no picture are counted
        // too. A null pixmap stands for "no picture".
        QPixmap thumbnail(const QString &itemId, int size) const override
        {
            asked << itemId;
            if (itemId.startsWith(QLatin1String("none")))
                return {};
            QPixmap picture(size, size);
            picture.fill(Qt::red);
            return picture;
        }
        mutable QStringList asked;
    };
    QList<LibraryItem> listing;
    // Two-digit numbers make the name order the same as the numeric one, and "item" sorts before
    // "none", so item00 is the first tile. The cache check at the end relies on that.
    for (int i = 0; i < 50; ++i)
        listing << item("p", qPrintable(QStringLiteral("item%1").arg(i, 2, 10, QLatin1Char('0'))));
    for (int i = 0; i < 30; ++i)
        listing << item("p", qPrintable(QStringLiteral("none%1").arg(i, 2, 10, QLatin1Char('0'))));
    auto source = std::make_shared<Pictures>(QStringLiteral("p"), listing);
    LibraryPanel panel;
    panel.resize(600, 500);
    panel.addLibrarySource(source);
    panel.rebuildTree();
    // Forgets requests made while the tree was built, so that the count starts with the
    // navigation.
    source->asked.clear();
    panel.navigateToFolder(QStringLiteral("p"), QString());
    ASSERT_TRUE(source->asked.isEmpty()) << "population makes no asset thumbnails";
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::waitUntil([&] { return source->asked.size() >= 80; }, 5000));
    ASSERT_TRUE(test::waitUntil([&] {
        for (int i = 0; i < panel.itemList()->count(); ++i) {
            QListWidgetItem *tile = panel.itemList()->item(i);
            const bool expected = !tile->text().startsWith(QLatin1String("none"));
            // Whether a picture is expected and whether it is missing must differ; when they are
            // equal, the tile is not finished yet. The wait ends once all 50 "item" tiles have a
            // picture and all 30 "none" tiles have none.
            if (expected == tile->data(Qt::DecorationRole).value<QPixmap>().isNull())
                return false;
        }
        return true;
    }, 5000));
    // Tiles without a picture are asked once, so the batches end.
    QCoreApplication::processEvents();
    // Exactly one request for each of the 80 tiles: a tile without a picture must not be queued
    // again and again.
    EXPECT_EQ(source->asked.size(), 80);
    // A resolved picture is kept under the panel's own cache key.
    const int side = panel.itemList()->item(0)->data(Qt::DecorationRole).value<QPixmap>().width();
    QPixmap kept;
    EXPECT_TRUE(QPixmapCache::find(
        QStringLiteral("vro-lib|%1|p|item00|%2").arg(panel.rebuildPacing().generation()).arg(side), &kept));
    EXPECT_EQ(kept.width(), side);
}

// The field and the breadcrumb share the width of the panel. At 1200 and 800 the field must have
// its full 280; at 630 it may shrink, but not below 220.
TEST(LibraryPanel, TheSearchFieldKeepsItsWidthBesideTheBreadcrumb)
{
    Rig rig;
    rig.panel.resize(1200, 400);
    rig.panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.panel));
    QWidget *crumb = rig.panel.controls().breadcrumb;
    struct Case
    {
        int panelWidth;
        int leastSearchWidth;
    };
    // 630 is about what the bottom dock area gives the Library beside the
    // organisation panels of a new window.
    for (const Case &c : {Case{1200, 280}, Case{800, 280}, Case{630, 220}}) {
        SCOPED_TRACE(c.panelWidth);
        rig.panel.resize(c.panelWidth, 400);
        ASSERT_TRUE(test::waitUntil([&] { return rig.panel.width() == c.panelWidth; }, 5000));
        // Delivers waiting layout requests now, so the widths below are those after the resize.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_GE(rig.panel.searchField()->width(), c.leastSearchWidth);
        EXPECT_LE(rig.panel.searchField()->width(), 280);
        // The breadcrumb still shows the whole source name.
        EXPECT_GE(crumb->width(), crumb->minimumSizeHint().width());
    }
}

namespace {

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto lum = [](const QColor &c) {
        // Turns an sRGB channel between 0 and 1 into linear light, which the weights in the next
        // line need.
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// The source rows stand on a band of the theme's own surface colour with text
// that reads on it, whichever theme the tree was built in.
TEST(LibraryPanel, SourceRowsFollowTheThemeAndRead)
{
    ThemeManager &theme = ThemeManager::instance();
    // A copy, because the palette changes with each setTheme() and the name is needed at the end.
    const std::string before(theme.palette().name);
    for (const char *first : {"Light", "Dark"}) {
        theme.setTheme(first);
        // Built under the first theme and kept while the themes change, so colours fixed when the
        // tree was built would show as wrong.
        Rig rig;
        for (const char *now : {"Dark", "Light"}) {
            SCOPED_TRACE(std::string(first) + " then " + now);
            // The test does not call rebuildTree() after this, so the existing rows have to take
            // on the new colours as part of the theme change.
            theme.setTheme(now);
            const UiTheme::Palette &palette = theme.palette();
            QTreeWidget *tree = rig.panel.folderTree();
            int sources = 0;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = tree->topLevelItem(i);
                // Picks the rows of the two added sources by their display names.
                if (!row->text(0).startsWith(QStringLiteral("Table ")))
                    continue;
                ++sources;
                const QColor band = row->background(0).color();
                EXPECT_EQ(band.rgb(), palette.surface.rgb()) << row->text(0).toStdString();
                // A row without a foreground brush of its own is measured with the theme's muted
                // text colour instead.
                const QColor text = row->foreground(0).style() == Qt::NoBrush ? palette.foregroundMuted
                                                                               : row->foreground(0).color();
                // WCAG asks for at least 4.5 to 1 for text of normal size.
                EXPECT_GE(contrast(text, band), 4.5) << row->text(0).toStdString();
            }
            // Makes sure that both rows were checked; without it the test would pass if no row
            // matched the prefix.
            EXPECT_EQ(sources, 2);
        }
    }
    // The theme manager is one instance for the whole program, so the theme found at the start is
    // put back for the tests that follow.
    theme.setTheme(before);
}
