// The Library's context menus and the commands they run: which entries each
// right-click offers, that each document change is one named step, that a
// command outlives the rebuild its own dialog causes, what deleting asks and
// removes, and the panel's own lists in the settings.
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/LibraryAssetDialogs.h"
#include "library/LibraryOps.h"
#include "library/LibraryPickerDialog.h"
#include "platform/desktop/DesktopServices.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetCatalog.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"
#include "support/ModalAnswer.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"
#include "ui/organisation/NewFolderDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace VRO;

namespace {

// Qt hands a link to a registered object by the name of a slot, so this has to be a QObject with a
// real slot. As the class lives in a source file, the generated moc file is included at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Links are kept in the order they were opened, so the tests can both count the requests and
    // compare them.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// A catalogue listing as many items as a test asks for, all named after
// what a search looks for.
class Catalogue : public CloudCatalogSource
{
public:
    QString sourceId() const override { return QStringLiteral("vro-library"); }
    QString displayName() const override { return QStringLiteral("VRO Library"); }
    QStringList folders() const override { return {}; }
    // The root lists c0, c1 and so on with the names "Mover 0", "Mover 1", up to the number asked
    // for; a named folder is empty.
    QList<LibraryItem> items(const QString &folder) const override
    {
        QList<LibraryItem> list;
        if (!folder.isEmpty())
            return list;
        for (int i = 0; i < listed; ++i) {
            LibraryItem item;
            item.id = QStringLiteral("c%1").arg(i);
            item.sourceId = sourceId();
            item.name = QStringLiteral("Mover %1").arg(i);
            item.contentType = QStringLiteral("2d-object");
            list << item;
        }
        return list;
    }
    bool canImport() const override { return true; }
    // The value is read afresh at each listing. Changing it sends no signal, so the grid has to be
    // filled again for the change to show.
    int listed = 0;
};

// What a menu shows, submenus by their title and "-" for separators.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The match is exact, so captions need their ellipsis character. Submenus are found by title, and
// a missing entry gives null.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

struct Commands : testing::Test
{
    void SetUp() override
    {
        // The document's types are registered before the tests add objects of them.
        registerDocumentTypes();
        // The panel keeps its lists in the settings. They are cleared before it is built, so that
        // each test starts without favourites, collections or searches of an earlier one.
        for (const char *key : {"Library/favorites", "Library/Collections", "Library/savedFilters",
                                "Library/recentSearches", "Library/requestAddress"})
            QSettings().remove(QString::fromLatin1(key));
        // The panel is made here and not as a plain member, so that it does not exist before the
        // settings are cleared.
        panel = std::make_unique<LibraryPanel>();
        panel->setAssetStore(&assets);
        panel->setAssetCatalog(&catalogue);
        panel->setDocument(&doc);
        panel->resize(900, 600);
        // Each text question is logged as "title: proposed text" and takes the next queued answer.
        // An empty queue stands for Cancel. The hook runs after the answer is taken but before the
        // command goes on, which is where a real dialog's event loop would let a rebuild in.
        panel->prompts.text = [this](const QString &title, const QString &, QString &text) {
            asked << title + QStringLiteral(": ") + text;
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            if (duringDialog)
                duringDialog();
            return true;
        };
        // Yes-or-no questions are logged in the same form, and one flag answers them all. Tests
        // set it to false to see the question without its effect.
        panel->prompts.question = [this](const QString &title, const QString &text) {
            asked << title + QStringLiteral(": ") + text;
            return yes;
        };
        panel->prompts.warning = [this](const QString &title, const QString &text) {
            warned << title + QStringLiteral(": ") + text;
        };
        panel->prompts.information = [this](const QString &title, const QString &text) {
            told << title + QStringLiteral(": ") + text;
        };
        panel->prompts.colour = [](const QColor &) { return QColor(Qt::red); };
        // The proposed file name is logged and the test's path is returned, so no file dialog
        // opens.
        panel->prompts.saveFile = [this](const QString &, const QString &proposed, const QString &, bool) {
            asked << QStringLiteral("save: ") + proposed;
            return savePath;
        };
        panel->prompts.folder = [this](const QString &) { return folderPath; };
        // A dialog is passed to the test's function instead of being run. Without one it counts as
        // rejected, so an unexpected dialog cancels its command and does not block the test.
        panel->prompts.run = [this](QDialog &dialog) { return runDialog ? runDialog(dialog) : int(QDialog::Rejected); };
    }

    // Makes a symbol with one rectangle as content and the given number of placed actors, all in
    // one transaction, so that each symbol is a single undo step.
    Asset *symbol(const QString &name, int placed = 0)
    {
        doc.openTransaction(QStringLiteral("Make"));
        auto *asset = doc.addObject<Asset>();
        asset->setName(name);
        auto *content = doc.addObject<RectangleObject>();
        // The link is set on both sides: the rectangle knows its asset, and the asset lists the
        // rectangle among its children.
        content->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(content);
        for (int i = 0; i < placed; ++i)
            doc.addObject<Actor>()->assetDef().setLink(asset);
        doc.commitTransaction();
        return asset;
    }
    // The file goes into the asset store, outside the document's transactions. Only fills touch
    // the document: each one adds a rectangle that names the image by its id.
    QString image(const QString &name, int fills = 0)
    {
        // Each call imports the same blue picture. The extraction test counts on getting an id of
        // its own from each call.
        const QString id = assets.importImageData(test::pngBytes(Qt::blue), name);
        if (fills > 0) {
            doc.openTransaction(QStringLiteral("Fill"));
            for (int i = 0; i < fills; ++i)
                doc.addObject<RectangleObject>()->appearance().fillTextureId.setValue(id);
            doc.commitTransaction();
        }
        return id;
    }
    // The grid of the document's root, freshly listed.
    void list()
    {
        // The order matters: the source reads the document again, the root is opened, the grid is
        // filled, and the layout is forced so that tile rectangles can be used at once without an
        // event loop.
        panel->documentSource()->refresh();
        panel->navigateToFolder(QStringLiteral("document"), QString());
        panel->populateGrid();
        panel->itemList()->doItemsLayout();
    }
    // Tiles are looked up by item id, because a rebuild replaces them. An id that is not listed
    // gives null, so tests call list before they select or open a menu.
    QListWidgetItem *tile(const QString &id) const
    {
        for (int row = 0; row < panel->itemList()->count(); ++row)
            if (panel->itemList()->item(row)->data(LibraryRoles::ItemIdRole).toString() == id)
                return panel->itemList()->item(row);
        return nullptr;
    }
    // Folder and item tiles share one grid. The folder flag is checked first, so an item cannot be
    // taken for a folder.
    QListWidgetItem *folderTile(const QString &path) const
    {
        for (int row = 0; row < panel->itemList()->count(); ++row) {
            QListWidgetItem *each = panel->itemList()->item(row);
            if (each->data(LibraryRoles::IsFolderRole).toBool() && each->data(LibraryRoles::FolderPathRole) == path)
                return each;
        }
        return nullptr;
    }
    QPoint at(const QListWidgetItem *item) const { return panel->itemList()->visualItemRect(item).center(); }
    // The old selection is dropped first, so an empty list simply clears it. Each id must have a
    // tile in the current listing.
    void select(const QStringList &ids)
    {
        panel->itemList()->clearSelection();
        for (const QString &id : ids)
            tile(id)->setSelected(true);
    }
    // The menu is built for the centre of the tile but not shown. The caller owns it, and the
    // submenus and actions live only as long as it does.
    std::unique_ptr<QMenu> gridMenu(const QString &id) { return panel->buildGridContextMenu(at(tile(id))); }
    QPoint treeAt(const QString &sourceId, const QString &folder)
    {
        QTreeWidgetItem *node = panel->findTreeFolder(sourceId, folder);
        return node ? panel->folderTree()->visualItemRect(node).center() : QPoint(-1, -1);
    }
    // Walks the whole tree and returns the first node whose data for the role equals the value.
    // This finds nodes that have no source and folder of their own to go by, such as headers and
    // shortcuts.
    QTreeWidgetItem *treeNode(int role, const QVariant &value)
    {
        for (QTreeWidgetItemIterator it(panel->folderTree()); *it; ++it)
            if ((*it)->data(0, role) == value)
                return *it;
        return nullptr;
    }
    // The point is taken from the node's rectangle, so the tree has to be laid out and the node
    // visible. A place without a menu gives an empty list.
    QStringList treeMenu(QTreeWidgetItem *node)
    {
        const QPoint point = node ? panel->folderTree()->visualItemRect(node).center() : QPoint(5, 590);
        std::unique_ptr<QMenu> menu = panel->buildTreeContextMenu(point);
        return menu ? entries(menu.get()) : QStringList();
    }

    // The document and the two stores are declared before the panel, so they are destroyed after
    // it and its pointers to them stay valid to the end.
    Document doc;
    DocumentAssetStore assets;
    DocumentAssetCatalog catalogue;
    std::unique_ptr<LibraryPanel> panel;
    QStringList answers;
    QStringList asked;
    QStringList warned;
    QStringList told;
    bool yes = true;
    QString savePath;
    QString folderPath;
    // Runs inside the text prompt only. A test sets it to refill the grid while a command waits
    // for its answer.
    std::function<void()> duringDialog;
    // Receives the dialog ready to be filled in and returns the result code. The tests cast it to
    // the type they expect.
    std::function<int(QDialog &)> runDialog;
};

} // namespace

TEST_F(Commands, GridMenuListsWhatAppliesInOrderWithPlurals)
{
    Asset *chair = symbol(QStringLiteral("Chair"), 1);
    Asset *desk = symbol(QStringLiteral("Desk"));
    Asset *lamp = symbol(QStringLiteral("Lamp"));
    // An image lives in the asset store, not among the document's objects. It still gets a tile,
    // so it goes through the same menu as the symbols.
    const QString cloth = image(QStringLiteral("Cloth"));
    doc.openTransaction(QStringLiteral("Layout"));
    auto *layout = doc.addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Sheet"));
    doc.commitTransaction();
    list();
    const QString c = chair->id().toString(), d = desk->id().toString(), l = lamp->id().toString();
    const QString sheet = layout->id().toString();
    // The symbol rows share this ending. The image and the layout cannot be given an object type,
    // so their rows spell the ending out.
    const QStringList tail{QStringLiteral("-"), QStringLiteral("Move to Folder"), QStringLiteral("Set Object Type"),
                           QStringLiteral("Edit Tags\u2026"), QStringLiteral("-"), QStringLiteral("Add to Collection")};
    struct Case
    {
        const char *label;
        QStringList selected;
        QString clicked;
        QStringList expected;
    };
    // Only Chair is placed, so only its menu offers to replace instances. With three selected, the
    // entries that need a single asset go, such as Place, Rename and Edit, and the rest carry the
    // number. In the fourth row Lamp is clicked while Chair and Desk are selected, and it gets the
    // menu for one.
    const Case cases[] = {
        {"one placed symbol", {}, c,
         QStringList{"Place in Document", "-", "Rename\u2026", "Duplicate", "Delete\u2026", "-", "Edit Asset",
                     "Replace Instances With\u2026", "Export to Library", "Export to .VRO File\u2026",
                     "Extract Image\u2026"} +
             tail},
        {"an unplaced symbol has no replace", {}, d,
         QStringList{"Place in Document", "-", "Rename\u2026", "Duplicate", "Delete\u2026", "-", "Edit Asset",
                     "Export to Library", "Export to .VRO File\u2026", "Extract Image\u2026"} +
             tail},
        {"three selected symbols", {c, d, l}, d,
         QStringList{"Duplicate", "Delete\u2026", "-", "Export 3 to Library", "Export 3 to .VRO File\u2026",
                     "Extract 3 Images\u2026"} +
             tail},
        // A click beside the selection selects the clicked tile alone.
        {"unselected tile beside a selection", {c, d}, l,
         QStringList{"Place in Document", "-", "Rename\u2026", "Duplicate", "Delete\u2026", "-", "Edit Asset",
                     "Export to Library", "Export to .VRO File\u2026", "Extract Image\u2026"} +
             tail},
        // A layout is exported as a layout; it is no asset to type.
        {"a title block layout", {}, sheet,
         QStringList{"-", "Export to Library", "Extract Image\u2026", "-", "Move to Folder", "Edit Tags\u2026", "-",
                     "Add to Collection"}},
        {"an image", {}, cloth,
         QStringList{"Rename\u2026", "Duplicate", "Delete\u2026", "Extract Image\u2026", "-", "Move to Folder", "Edit Tags\u2026",
                     "-", "Add to Collection"}},
    };
    for (const Case &each : cases) {
        // The selection is set before the menu is built, because building it reads the selection
        // and may change it.
        select(each.selected);
        std::unique_ptr<QMenu> menu = gridMenu(each.clicked);
        ASSERT_TRUE(menu) << each.label;
        QStringList expected = each.expected;
        // An image is no document asset: it cannot be typed, and the source
        // decides on renaming and copying.
        if (each.clicked == cloth) {
            // The row's list is replaced by one built from the source's own answers, so the menu
            // is held to what the source allows for an image.
            expected.clear();
            if (panel->documentSource()->canRenameItem(cloth))
                expected << QStringLiteral("Rename\u2026");
            if (panel->documentSource()->canDuplicateItem(cloth))
                expected << QStringLiteral("Duplicate");
            expected << QStringLiteral("Delete\u2026") << QStringLiteral("Extract Image\u2026") << QStringLiteral("-")
                     << QStringLiteral("Move to Folder") << QStringLiteral("Edit Tags\u2026") << QStringLiteral("-")
                     << QStringLiteral("Add to Collection");
        }
        EXPECT_EQ(entries(menu.get()), expected) << each.label;
    }
    // The last row started with nothing selected and clicked the image, so one selected tile means
    // that the click itself selected it.
    EXPECT_EQ(panel->selectedAssetItems().size(), 1) << "the clicked tile stays selected";

    // The layout's export asks the window for the layout by its id.
    {
        select({});
        std::unique_ptr<QMenu> menu = gridMenu(sheet);
        // Two signals are watched: the layout must go out through its own, with its id, and must
        // not also be sent as an asset.
        QSignalSpy exported(panel.get(), &LibraryPanel::titleBlockLayoutExportRequested);
        QSignalSpy assetsExported(panel.get(), &LibraryPanel::actorExportToLibraryRequested);
        entry(menu.get(), "Export to Library")->trigger();
        ASSERT_EQ(exported.count(), 1);
        EXPECT_EQ(exported[0][0].toString(), sheet);
        EXPECT_EQ(assetsExported.count(), 0);
    }

    // Shortcuts are the grid's keys, shown in the menu alone.
    select({});
    std::unique_ptr<QMenu> menu = gridMenu(c);
    EXPECT_EQ(entry(menu.get(), "Rename\u2026")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(entry(menu.get(), "Duplicate")->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    // The widget context ties the key to the menu's own widget, so the action does not take Delete
    // away from the grid, which handles it itself.
    EXPECT_EQ(entry(menu.get(), "Delete\u2026")->shortcutContext(), Qt::WidgetShortcut);
    // Collections: only the new entry without any; the names and a separator after.
    QMenu *collections = entry(menu.get(), "Add to Collection")->menu();
    // SetUp has cleared the stored collections, so no names stand before the entry for a new one.
    EXPECT_EQ(entries(collections), QStringList{"New Collection\u2026"});
    QMenu *moves = entry(menu.get(), "Move to Folder")->menu();
    // The document has no folders yet, which leaves the root as the only place to move to.
    EXPECT_EQ(entries(moves), (QStringList{"(Root)", "-", "Create Folder\u2026"}));
    QMenu *types = entry(menu.get(), "Set Object Type")->menu();
    // The size is asserted first because entries 0 and 2 are read by position.
    ASSERT_GE(types->actions().size(), 3);
    EXPECT_EQ(types->actions().at(0)->text(), QStringLiteral("None (no object type)"));
    EXPECT_EQ(types->actions().at(2)->text(), QStringLiteral("Lighting"));

    // Empty space: only a source that edits folders offers something.
    std::unique_ptr<QMenu> empty = panel->buildGridContextMenu(QPoint(880, 580));
    ASSERT_TRUE(empty);
    EXPECT_EQ(entries(empty.get()), QStringList{"Create Folder\u2026"});
}

TEST_F(Commands, FolderTilesAndTreeNodesOfferTheirFolderCommands)
{
    symbol(QStringLiteral("Chair"));
    // The folder is made on the source directly, so no dialog takes part.
    panel->documentSource()->createFolder(QStringLiteral("Rig"));
    list();
    QListWidgetItem *folder = folderTile(QStringLiteral("Rig"));
    ASSERT_TRUE(folder);
    const QStringList plain{"Open", "Create Folder\u2026", "-", "Rename Folder\u2026", "Delete Folder", "-",
                            "Set Folder Colour\u2026", "-", "Add to Favorites"};
    EXPECT_EQ(entries(panel->buildGridContextMenu(at(folder)).get()), plain);

    // A colour adds its clearing; a favourite drops the entry and its separator.
    panel->documentSource()->setFolderColour(QStringLiteral("Rig"), Qt::green);
    // A favourite is stored as the source id, the separator character 0x1f and the folder path.
    // The separator is a control character, so a slash in the path does not disturb it.
    panel->setFavoriteEntries({QStringLiteral("document") + QChar(0x1f) + QStringLiteral("Rig")});
    list();
    // Listing again has replaced the tiles, so the folder's tile is looked up once more instead of
    // using the old pointer.
    folder = folderTile(QStringLiteral("Rig"));
    EXPECT_EQ(entries(panel->buildGridContextMenu(at(folder)).get()),
              (QStringList{"Open", "Create Folder\u2026", "-", "Rename Folder\u2026", "Delete Folder", "-",
                           "Set Folder Colour\u2026", "Clear Folder Colour"}));

    // Node rectangles depend on the tree's size and layout. Both are forced here, since the panel
    // is never shown.
    panel->folderTree()->resize(300, 600);
    panel->folderTree()->doItemsLayout();
    struct Case
    {
        const char *label;
        QTreeWidgetItem *node;
        QStringList expected;
    };
    // The nodes are looked up after the last rebuild. Purging is offered only under the document,
    // whose source node has no rename or delete. The favourite's shortcut can only be opened or
    // removed: its folder is edited at its own node.
    const Case cases[] = {
        {"document source node", panel->findTreeFolder(QStringLiteral("document"), QString()),
         {"Create Folder\u2026", "-", "Add to Favorites", "-", "Purge Unused\u2026", "-", "Add Library Folder\u2026"}},
        {"document folder, a favourite with a colour", panel->findTreeFolder(QStringLiteral("document"), QStringLiteral("Rig")),
         {"Create Folder\u2026", "Rename Folder\u2026", "Delete Folder", "-", "Set Folder Colour\u2026", "Clear Folder Colour",
          "-", "Purge Unused\u2026", "-", "Add Library Folder\u2026"}},
        {"favourite shortcut", treeNode(TreeRoles::Favourite, true), {"Open", "Remove from Favorites"}},
        {"collections header", treeNode(TreeRoles::GroupKind, QStringLiteral("collections")), {"New Collection\u2026"}},
        {"library folder source", panel->findTreeFolder(QStringLiteral("vro-files"), QString()),
         {"Add to Favorites", "-", "Add Library Folder\u2026"}},
    };
    for (const Case &each : cases) {
        ASSERT_TRUE(each.node) << each.label;
        EXPECT_EQ(treeMenu(each.node), each.expected) << each.label;
    }
}

TEST_F(Commands, EveryDocumentChangeIsOneNamedStep)
{
    Asset *chair = symbol(QStringLiteral("Chair"));
    list();
    const QString id = chair->id().toString();
    // The menu is built anew for each command, because a command may have rebuilt the grid since
    // the last one.
    const auto run = [&](const QString &text, QMenu *in = nullptr) {
        select({});
        std::unique_ptr<QMenu> menu = gridMenu(id);
        QAction *action = entry(in ? in : menu.get(), text);
        ASSERT_TRUE(action) << text.toStdString();
        action->trigger();
    };
    // Making the symbol already left steps behind, so the test counts from here.
    const qsizetype steps = doc.undoStackNames().size();
    // The blanks around the answer are trimmed, so the asset becomes "Armchair".
    answers = {QStringLiteral("  Armchair  ")};
    run(QStringLiteral("Rename\u2026"));
    EXPECT_EQ(chair->name(), QStringLiteral("Armchair"));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Rename Asset"));
    // Blank names and a cancel change nothing.
    for (const QStringList &given : {QStringList{QStringLiteral("   ")}, QStringList{}}) {
        // Three blanks trim to nothing, and an empty queue is a cancel. Both must leave the name
        // and the undo stack alone; the total at the end would show an extra step.
        answers = given;
        list();
        run(QStringLiteral("Rename\u2026"));
        EXPECT_EQ(chair->name(), QStringLiteral("Armchair"));
    }
    list();
    run(QStringLiteral("Duplicate"));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Duplicate Asset"));
    list();
    {
        // The menu is held in a variable here because the two submenus belong to it and are gone
        // when it is.
        select({});
        std::unique_ptr<QMenu> menu = gridMenu(id);
        QMenu *types = entry(menu.get(), "Set Object Type")->menu();
        QMenu *lighting = entry(types, "Lighting")->menu();
        ASSERT_FALSE(lighting->actions().isEmpty());
        // Which lighting type comes first does not matter, as long as choosing one makes its step.
        lighting->actions().front()->trigger();
    }
    EXPECT_EQ(doc.undoText(), QStringLiteral("Set Object Type"));
    // Three steps for renaming, duplicating and setting the type. The blank name and the cancel
    // added none.
    EXPECT_EQ(doc.undoStackNames().size(), steps + 3);
}

TEST_F(Commands, MenuCommandsOutliveTheRebuildTheirDialogCauses)
{
    Asset *chair = symbol(QStringLiteral("Chair"));
    Asset *desk = symbol(QStringLiteral("Desk"));
    list();
    const QString c = chair->id().toString(), d = desk->id().toString();
    // Each dialog runs the rebuild a source change would post: every tile
    // the menu saw is gone when the command goes on.
    duringDialog = [this] {
        panel->populateGrid();
        panel->itemList()->doItemsLayout();
    };
    select({});
    {
        // The menu is made while the old tiles exist, and the hook replaces them during the
        // prompt. The rename can therefore only work from what it noted beforehand, such as the
        // id, and not from a tile.
        std::unique_ptr<QMenu> menu = gridMenu(c);
        answers = {QStringLiteral("Throne")};
        entry(menu.get(), "Rename\u2026")->trigger();
    }
    EXPECT_EQ(chair->name(), QStringLiteral("Throne"));
    // The prompt starts from the current name, which the log shows after the title.
    EXPECT_TRUE(asked.contains(QStringLiteral("Rename Asset: Chair")));
    list();
    select({c, d});
    {
        std::unique_ptr<QMenu> menu = gridMenu(c);
        // Tags are split at commas and trimmed, and empty parts are dropped: "wood, , oak " gives
        // wood and oak. They go to both selected assets, not just to the one clicked.
        answers = {QStringLiteral("wood, , oak ")};
        entry(menu.get(), "Edit Tags\u2026")->trigger();
    }
    for (const QString &id : {c, d})
        EXPECT_EQ(catalogue.tagsOf(id), (QStringList{"wood", "oak"})) << id.toStdString();
    // F2 on the grid renames as the menu does.
    list();
    select({d});
    answers = {QStringLiteral("Bench")};
    // The rebuild hook is still set, so the key's path through the prompt has to survive losing
    // its tiles as well.
    QTest::keyClick(panel->itemList(), Qt::Key_F2);
    EXPECT_EQ(desk->name(), QStringLiteral("Bench"));

    // The grid's keys: F2 only for one item; Control+D with any other
    // modifier duplicates; Delete asks first.
    duringDialog = nullptr;
    struct Key
    {
        const char *label;
        QStringList selected;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString step;
        bool asks;
    };
    // An empty step name means that the undo stack must not grow. F2 on two tiles neither asks nor
    // renames; both duplicate keys add one step without a question; Delete asks once and stops at
    // No.
    const Key keys[] = {
        {"F2 on two", {c, d}, Qt::Key_F2, Qt::NoModifier, QString(), false},
        {"Ctrl+D", {c}, Qt::Key_D, Qt::ControlModifier, QStringLiteral("Duplicate Asset"), false},
        {"Ctrl+Shift+D", {c}, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Duplicate Asset"), false},
        {"Delete, answered No", {c}, Qt::Key_Delete, Qt::NoModifier, QString(), true},
    };
    // With No as the answer the Delete row shows that the key asks, while the asset stays.
    yes = false;
    for (const Key &each : keys) {
        list();
        select(each.selected);
        asked.clear();
        // An answer is waiting in each row, so an F2 that wrongly opened the prompt would go
        // through and show up as a step.
        answers = {QStringLiteral("Renamed")};
        const qsizetype steps = doc.undoStackNames().size();
        QTest::keyClick(panel->itemList(), each.key, each.modifiers);
        EXPECT_EQ(doc.undoStackNames().size(), steps + (each.step.isEmpty() ? 0 : 1)) << each.label;
        if (!each.step.isEmpty()) {
            EXPECT_EQ(doc.undoText(), each.step) << each.label;
        }
        EXPECT_EQ(asked.size(), each.asks ? 1 : 0) << each.label;
    }
}

TEST_F(Commands, FolderNamesWithASlashAreRefused)
{
    DocumentSource *source = panel->documentSource();
    // On the source itself a slash separates levels, so this makes B inside A. That is why a
    // single folder name typed by the user must not contain one.
    source->createFolder(QStringLiteral("A/B"));
    Asset *x = symbol(QStringLiteral("x"));
    // The moved asset serves as a marker: the folder it reports afterwards shows whether a rename
    // went through and carried its contents along.
    source->moveItem(x->id().toString(), QStringLiteral("A/B"));
    struct Case
    {
        const char *label;
        QString path;
        QString answer;
        QString folderOfX;
        bool warned;
    };
    // The rows build on each other. Three refusals leave the asset in A/B. The answer " C " is
    // trimmed and renames only the last part, giving A/C. Renaming the parent A to Z then moves
    // the subfolder with it, giving Z/C.
    const Case cases[] = {
        {"trailing slash", QStringLiteral("A/B"), QStringLiteral("C/"), QStringLiteral("A/B"), true},
        {"leading slash", QStringLiteral("A/B"), QStringLiteral("/C"), QStringLiteral("A/B"), true},
        {"inner slash", QStringLiteral("A/B"), QStringLiteral("C/D"), QStringLiteral("A/B"), true},
        {"leaf renamed in its parent", QStringLiteral("A/B"), QStringLiteral(" C "), QStringLiteral("A/C"), false},
        {"top level", QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("Z/C"), false},
    };
    for (const Case &each : cases) {
        warned.clear();
        answers = {each.answer};
        panel->renameFolderInteractive(source, each.path);
        EXPECT_EQ(catalogue.folderOf(x->id().toString()), each.folderOfX) << each.label;
        // A refusal gives one warning with title and reason, and an accepted name gives none.
        EXPECT_EQ(warned, each.warned ? QStringList{QStringLiteral("Invalid Name: A folder name cannot contain '/'.")}
                                      : QStringList())
            << each.label;
    }
    // A new folder is named in the dialog, which refuses a slash itself.
    runDialog = [](QDialog &dialog) {
        // The cast to a reference throws if any other dialog arrives, so the test also fixes which
        // dialog asks.
        auto &named = dynamic_cast<NewFolderDialog &>(dialog);
        named.nameField()->setText(QStringLiteral("Truss"));
        // The dialog's own accept handler is called instead of a click. It decides whether the
        // name passes, and the result code is read from it afterwards.
        named.onAccepted();
        return dialog.result();
    };
    // The returned path includes the parent, "Z" plus "Truss", so a caller can use it directly as
    // a destination.
    EXPECT_EQ(panel->createFolderUnder(source, QStringLiteral("Z")), QStringLiteral("Z/Truss"));
    EXPECT_TRUE(source->folders().contains(QStringLiteral("Z/Truss")));
}

TEST_F(Commands, DeletingAsksOnceAndCountsOnlyWhatGoesWithIt)
{
    Asset *chair = symbol(QStringLiteral("Chair"), 1);
    Asset *desk = symbol(QStringLiteral("Desk"));
    // Three rectangles use this image as their fill, the number that the question has to name.
    const QString cloth = image(QStringLiteral("Cloth"), 3);
    const QString spare = image(QStringLiteral("Spare"));
    list();
    const QString c = chair->id().toString(), d = desk->id().toString();
    struct Case
    {
        const char *label;
        QStringList selected;
        QString question;
    };
    // The title and the text are joined by ": " in the log. Placed instances go with their asset
    // and are counted as deleted. Objects filled with an image stay, so the wording differs, and
    // only there does it say that undo will not help.
    const Case cases[] = {
        {"one unplaced asset", {d}, QStringLiteral("Delete Asset: Delete \"Desk\"?")},
        {"two, one placed", {c, d},
         QStringLiteral("Delete Asset: Delete 2 assets?\n1 placed instance in the document will also be deleted.")},
        // The fills are not deleted: they stay, and the file goes for good.
        {"an image three fills use", {cloth},
         QStringLiteral("Delete Asset: Delete \"Cloth\"?\n3 objects using it stay and lose the file; this cannot be undone.")},
        {"an unused image", {spare}, QStringLiteral("Delete Asset: Delete \"Spare\"?")},
    };
    // No is answered first for the whole table, so each row still finds its items.
    yes = false;
    for (const Case &each : cases) {
        asked.clear();
        select(each.selected);
        panel->deleteSelected();
        EXPECT_EQ(asked, QStringList{each.question}) << each.label;
    }
    EXPECT_NE(panel->documentSource()->assetById(d), nullptr) << "No deletes nothing";

    yes = true;
    // The flag is cleared so that only the image's removal can set it again.
    doc.setModified(false);
    select({spare});
    panel->deleteSelected();
    // The store drops the file at once. This happens outside the undo stack, which is why the
    // change has to be marked on the document separately.
    EXPECT_FALSE(assets.hasAsset(spare));
    EXPECT_TRUE(doc.isModified()) << "a removed file is a change to save";
    list();
    select({c, d});
    panel->deleteSelected();
    EXPECT_EQ(panel->documentSource()->assetById(c), nullptr);
    EXPECT_EQ(panel->documentSource()->assetById(d), nullptr);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Delete Asset"));
    doc.undo();
    doc.undo();
    // The source keeps its own listing, so it must be refreshed before the restored assets can be
    // found by id.
    panel->documentSource()->refresh();
    EXPECT_NE(panel->documentSource()->assetById(c), nullptr);
    // The placed instance came back with its asset, linked to it as before.
    EXPECT_EQ(panel->documentSource()->quantityOf(c), 1u);
}

TEST_F(Commands, APlacedAssetOpensTheDeleteDialog)
{
    Asset *chair = symbol(QStringLiteral("Chair"), 2);
    Asset *desk = symbol(QStringLiteral("Desk"));
    const QString c = chair->id().toString();
    list();
    // The panel passes the groups it made to the window through this signal, so the test can count
    // them there.
    QSignalSpy groups(panel.get(), &LibraryPanel::groupsCreatedFromActors);
    QStringList candidates;
    // The dialog's choices are read before one is made: the texts of its boxes are the assets that
    // could take over, and the radio button that mentions groups is picked by its caption.
    runDialog = [&candidates](QDialog &dialog) {
        auto &asking = dynamic_cast<DeleteAssetDialog &>(dialog);
        for (QComboBox *box : asking.findChildren<QComboBox *>())
            for (int i = 0; i < box->count(); ++i)
                candidates << box->itemText(i);
        for (QRadioButton *button : asking.findChildren<QRadioButton *>())
            if (button->text().contains(QStringLiteral("groups")))
                button->setChecked(true);
        return int(QDialog::Accepted);
    };
    select({c});
    // One asset with placed instances opens this dialog, which offers other ways to treat them.
    // The plain question remains for unplaced assets and for several at once, as the test above
    // shows.
    panel->deleteSelected();
    EXPECT_TRUE(asked.isEmpty()) << "the dialog asks, not the question";
    // Desk is the only candidate, since the asset being deleted cannot replace itself.
    EXPECT_EQ(candidates, QStringList{QStringLiteral("Desk")});
    ASSERT_EQ(groups.count(), 1);
    // Two placed instances become two groups, one for each.
    EXPECT_EQ(groups.front().front().value<QList<SceneGroup *>>().size(), 2);
    EXPECT_EQ(panel->documentSource()->assetById(c), nullptr);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Delete Asset"));
    (void)desk;
}

TEST_F(Commands, PurgeIsOneStepAndTellsWhenNothingIsUnused)
{
    Asset *used = symbol(QStringLiteral("Used"), 1);
    symbol(QStringLiteral("Spare"));
    symbol(QStringLiteral("Other"));
    const QString cloth = image(QStringLiteral("Cloth"));
    // The flag is cleared so that the purge alone accounts for the document being modified
    // afterwards.
    doc.setModified(false);
    // The dialog is accepted as it opens, so whatever it proposes by default is what gets purged.
    runDialog = [](QDialog &) { return int(QDialog::Accepted); };
    const qsizetype steps = doc.undoStackNames().size();
    panel->purgeUnusedInteractive();
    // Two unused symbols and an image go, yet the undo stack grows by one step only.
    EXPECT_EQ(doc.undoStackNames().size(), steps + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Purge Unused Assets"));
    EXPECT_FALSE(assets.hasAsset(cloth));
    EXPECT_TRUE(doc.isModified());
    panel->documentSource()->refresh();
    // Only the placed symbol is left. The source was refreshed first, because it lists from its
    // own copy.
    EXPECT_EQ(panel->documentSource()->allItems().size(), 1);

    // Everything left is used.
    panel->purgeUnusedInteractive();
    // With nothing to purge the panel tells so and returns. The same text in the log also shows
    // that the first run gave no such message.
    EXPECT_EQ(told, QStringList{QStringLiteral("Purge Unused: Every asset in this document is in use \u2014 nothing to purge.")});
    doc.undo();
    panel->documentSource()->refresh();
    // One undo restores both symbols, which makes three with the used one. The image was removed
    // from the store, outside the undo stack.
    EXPECT_EQ(panel->documentSource()->allItems().size(), 3) << "the assets come back, the image does not";
    (void)used;
}

TEST_F(Commands, ExtractingImagesNamesEveryFileApart)
{
    // Two images without a caption, so both would want the same file name.
    const QString first = image(QString());
    const QString second = image(QString());
    // A slash and a colon may be part of a caption, but they are replaced when the image is
    // written as one of several files.
    const QString odd = image(QStringLiteral("a/b:c"));
    list();
    QTemporaryDir out;
    folderPath = out.path();
    select({first, second, odd});
    panel->extractImagesInteractive();
    EXPECT_EQ(told, QStringList{QStringLiteral("Extract Images: 3 images written to %1").arg(out.path())});
    // Without a caption the name is "image", and the second one gets " (2)" so that it does not
    // overwrite the first. The slash and the colon each become an underscore. In the sorted list
    // the blank comes before the dot, so "image (2).png" stands first.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"a_b_c.png", "image (2).png", "image.png"}));

    // One image proposes its raw caption; a failed write says so.
    told.clear();
    // A single image asks for a file name instead of a folder. Here the caption is proposed
    // unchanged, and the user may correct it in the dialog.
    select({odd});
    // The folder "missing" does not exist, so the file cannot be created. The failure must give
    // one warning and no success message.
    savePath = out.filePath(QStringLiteral("missing/one.png"));
    panel->extractImagesInteractive();
    EXPECT_TRUE(asked.contains(QStringLiteral("save: a/b:c.png")));
    EXPECT_EQ(warned, QStringList{QStringLiteral("Extract Failed: Could not write %1").arg(savePath)});
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(Commands, RefreshIsOfferedByOriginAndRefreshesTheListEvenWhenItFails)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("row"), QStringLiteral("Chair"), QStringLiteral("[]"), {},
                                  QStringLiteral("Symbol"), QString(), {}, {}));
    panel->setUserLibrary(&store);
    panel->userLibrarySource();
    // The row's time of change is read back from the store, so that the origins below can be
    // recorded as equal to it or older.
    const long long seen = store.modifiedAt(QStringLiteral("row"));
    // Makes a symbol and writes the record into its OriginRef attribute in a step of its own. An
    // empty record leaves the attribute as it was created.
    const auto withOrigin = [this](const QString &name, const QString &record) {
        Asset *asset = symbol(name);
        if (!record.isEmpty()) {
            doc.openTransaction(QStringLiteral("Origin"));
            asset->attributeByName(QStringLiteral("OriginRef"))->fromVariant(record);
            doc.commitTransaction();
        }
        return asset->id().toString();
    };
    const QString lost = dir.filePath(QStringLiteral("gone.VRO"));
    struct Case
    {
        const char *label;
        QString id;
        QString entry;
    };
    // The recorded time is compared with the row's. An equal time gives the plain entry, and 10
    // less gives the one that tells of an update. A file that is gone still gets the plain entry,
    // because the menu offers the refresh and running it finds out. Without a record there is no
    // entry.
    const Case cases[] = {
        {"row unchanged", withOrigin(QStringLiteral("Same"), LibraryOps::userLibraryOrigin(QStringLiteral("row"), seen)),
         QStringLiteral("Refresh from Source")},
        {"row changed since", withOrigin(QStringLiteral("Older"), LibraryOps::userLibraryOrigin(QStringLiteral("row"), seen - 10)),
         QStringLiteral("Refresh from Source  (origin updated)")},
        {"file gone", withOrigin(QStringLiteral("Lost"), LibraryOps::documentFileOrigin(lost, QStringLiteral("x"), 0)),
         QStringLiteral("Refresh from Source")},
        {"no origin recorded", withOrigin(QStringLiteral("Plain"), QString()), QString()},
    };
    // The caption varies with the state of the origin, so the entry is found by its beginning.
    const auto refreshEntry = [](const QMenu *menu) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Refresh from Source")))
                return action;
        return nullptr;
    };
    list();
    for (const Case &each : cases) {
        select({});
        std::unique_ptr<QMenu> menu = gridMenu(each.id);
        ASSERT_TRUE(menu) << each.label;
        QAction *refresh = refreshEntry(menu.get());
        EXPECT_EQ(refresh ? refresh->text() : QString(), each.entry) << each.label;
    }
    // Two selected: no refresh, whatever their origins.
    select({cases[0].id, cases[1].id});
    // Two tiles, each of which would offer the entry alone, must not offer it together.
    EXPECT_FALSE(refreshEntry(gridMenu(cases[1].id).get()));

    // An origin that cannot be read is reported; the list is still refreshed.
    select({});
    std::unique_ptr<QMenu> menu = gridMenu(cases[2].id);
    // The spy is attached after the menu is built, so only the refresh itself can be counted.
    QSignalSpy refreshed(panel->documentSource(), &LibrarySource::structureChanged);
    refreshEntry(menu.get())->trigger();
    EXPECT_EQ(warned,
              QStringList{QStringLiteral("Refresh Failed: The original source could not be read (moved or deleted?).")});
    // At least one announcement is needed even though the refresh failed; more than one is
    // accepted.
    EXPECT_GE(refreshed.count(), 1);
}

TEST_F(Commands, ReplacingAndExportingWorkOnTheSelectedAssets)
{
    Asset *chair = symbol(QStringLiteral("Chair"), 2);
    Asset *stool = symbol(QStringLiteral("Stool"));
    list();
    const QString c = chair->id().toString(), st = stool->id().toString();

    // The picker offers every other asset, never the one replaced.
    QStringList offered;
    // The id to choose is captured by value, while the list of offered names is filled by
    // reference and read after the picker has returned.
    runDialog = [&offered, st](QDialog &dialog) {
        auto &picker = dynamic_cast<LibraryPickerDialog &>(dialog);
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Replace Instances With"));
        QListWidgetItem *chosen = nullptr;
        for (int row = 0; row < picker.grid()->count(); ++row) {
            QListWidgetItem *each = picker.grid()->item(row);
            offered << each->text();
            // The picker's tiles carry the item id in this role, so the choice does not depend on
            // the caption or the row.
            if (each->data(Qt::UserRole + 1).toString() == st)
                chosen = each;
        }
        // Activating the tile stands for a double-click and completes the picker, whose result
        // code is then read without the dialog ever having run.
        picker.onActivated(chosen);
        return picker.result();
    };
    select({});
    {
        std::unique_ptr<QMenu> menu = gridMenu(c);
        entry(menu.get(), "Replace Instances With\u2026")->trigger();
    }
    EXPECT_EQ(offered, QStringList{"Stool"});
    // Both placed actors now point to Stool and none to Chair. They are linked anew within one
    // step called "Replace Symbol".
    EXPECT_TRUE(LibraryOps::actorsOfAsset(&doc, chair).isEmpty());
    EXPECT_EQ(LibraryOps::actorsOfAsset(&doc, stool).size(), 2);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Replace Symbol"));
    // A cancelled picker changes nothing.
    runDialog = nullptr;
    // The whole list of step names is kept, not just its length, so a cancelled picker may neither
    // add nor replace a step.
    const QStringList steps = doc.undoStackNames();
    panel->replaceInstancesInteractive(st);
    EXPECT_EQ(doc.undoStackNames(), steps);

    // Two assets into one new file: no message; a file that cannot be
    // written stops at the first asset with its error.
    QTemporaryDir out;
    // The table tries the same export twice. Only the target differs: the second path lies in a
    // folder that does not exist.
    const struct
    {
        const char *label;
        QString path;
        bool fails;
    } exports[] = {
        {"a new file", out.filePath(QStringLiteral("two.VRO")), false},
        {"a folder that is not there", out.filePath(QStringLiteral("missing/two.VRO")), true},
    };
    for (const auto &each : exports) {
        warned.clear();
        savePath = each.path;
        // The listing is refreshed before each export, so that the tiles to be selected exist and
        // belong to the document's present state.
        list();
        select({c, st});
        std::unique_ptr<QMenu> menu = gridMenu(c);
        entry(menu.get(), "Export 2 to .VRO File\u2026")->trigger();
        // This is fatal because the lines below read the first warning. A single warning for two
        // assets shows that the export stopped at the first failure.
        ASSERT_EQ(warned.size(), each.fails ? 1 : 0) << each.label;
        if (each.fails) {
            // The start and the end of the message are fixed. What lies between them, the part
            // that says what could not be done, is left open.
            EXPECT_TRUE(warned.front().startsWith(QStringLiteral("Export Failed: Could not "))) << warned.front().toStdString();
            EXPECT_TRUE(warned.front().endsWith(each.path)) << warned.front().toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(each.path), !each.fails) << each.label;
    }
}

TEST_F(Commands, CollectionsAndFavouritesPersistAndRefuseSlashes)
{
    Asset *chair = symbol(QStringLiteral("Chair"));
    const QString c = chair->id().toString();
    // The blanks are trimmed, so the collection is called "Rigging" and holds Chair from the
    // start.
    answers = {QStringLiteral(" Rigging ")};
    panel->newCollectionInteractive(QStringLiteral("document"), {c});
    struct Case
    {
        const char *label;
        QString name;
        QString warning;
    };
    // Names are compared without regard to case, so "rigging" clashes with "Rigging". Slash and
    // backslash are refused because a settings key treats them as levels, and a collection's name
    // takes part in its key.
    const Case refused[] = {
        {"case clash", QStringLiteral("rigging"), QStringLiteral("Name Already In Use: A collection named \"rigging\" already exists.")},
        {"slash", QStringLiteral("Truss/"), QStringLiteral("Invalid Name: A collection name cannot contain '/' or '\\'.")},
        {"backslash", QStringLiteral("Rig\\Front"), QStringLiteral("Invalid Name: A collection name cannot contain '/' or '\\'.")},
    };
    for (const Case &each : refused) {
        warned.clear();
        answers = {each.name};
        panel->newCollectionInteractive(QString(), {});
        EXPECT_EQ(warned, QStringList{each.warning}) << each.label;
        // After each refusal the list is read again, since a refused name must not leave an empty
        // collection behind.
        EXPECT_EQ(panel->collectionNames(), QStringList{QStringLiteral("Rigging")}) << each.label;
    }
    // Renames that would land on a group path or another name keep the collection.
    for (const QString &name : {QStringLiteral("Rigging/"), QStringLiteral("Rig/Front")}) {
        // A refused rename has to keep the members as well as the name, so both are checked.
        answers = {name};
        panel->collections().renameInteractive(QStringLiteral("Rigging"));
        EXPECT_EQ(panel->collectionNames(), QStringList{QStringLiteral("Rigging")});
        EXPECT_EQ(panel->collectionMembers(QStringLiteral("Rigging")).size(), 1);
    }
    answers = {QStringLiteral("Movers")};
    panel->collections().renameInteractive(QStringLiteral("Rigging"));
    // Chair is already a member: the rename carried it over. Adding it again must not list it
    // twice.
    panel->addToCollection(QStringLiteral("Movers"), QStringLiteral("document"), {c});
    // A member is stored as the source id, the separator 0x1f and the item id.
    EXPECT_EQ(panel->collectionMembers(QStringLiteral("Movers")),
              QStringList{QStringLiteral("document") + QChar(0x1f) + c});

    // The members show as tiles; removing the last keeps the collection.
    panel->folderTree()->setCurrentItem(treeNode(TreeRoles::Collection, QStringLiteral("Movers")));
    // The name comes from the node's data, as its visible text also carries the number of members.
    EXPECT_EQ(LibraryCollections::shownBy(panel->folderTree()->currentItem()), QStringLiteral("Movers"));
    panel->itemList()->doItemsLayout();
    ASSERT_EQ(panel->itemList()->count(), 1);
    select({c});
    std::unique_ptr<QMenu> menu = gridMenu(c);
    // The entry names the collection being shown, so it appears only while one is open.
    ASSERT_TRUE(entry(menu.get(), "Remove from \"Movers\""));
    entry(menu.get(), "Remove from \"Movers\"")->trigger();
    EXPECT_EQ(panel->collectionNames(), QStringList{QStringLiteral("Movers")});
    EXPECT_TRUE(panel->collectionMembers(QStringLiteral("Movers")).isEmpty());

    // Damaged members count in the tree but show no tile.
    const QChar unit(0x1f);
    // Seven members, of which only the first leads to a tile. The others have no separator,
    // nothing but a separator, an unknown source, an id that cannot be read, one field too many,
    // or no text at all.
    const QStringList members{QStringLiteral("document") + unit + c, QStringLiteral("no separator"), QString(unit),
                              QStringLiteral("gone") + unit + c, QStringLiteral("document") + unit + "not an id",
                              QStringLiteral("document") + unit + c + unit + "x", QString()};
    panel->setCollectionMembers(QStringLiteral("Movers"), members);
    // The members were written directly, so the tree has to be rebuilt before its node shows the
    // new number.
    panel->rebuildTree();
    QTreeWidgetItem *movers = treeNode(TreeRoles::Collection, QStringLiteral("Movers"));
    ASSERT_TRUE(movers);
    // The tree counts what is stored, damaged members included, so it shows "Movers (7)" while the
    // grid shows one tile.
    EXPECT_EQ(movers->text(0), QStringLiteral("Movers (%1)").arg(members.size()));
    panel->folderTree()->setCurrentItem(movers);
    EXPECT_EQ(panel->itemList()->count(), 1);

    // A new panel reads what the last one wrote.
    panel->setFavoriteEntries({QStringLiteral("document") + QChar(0x1f)});
    // The second panel is built while the first is still alive, so what it finds must already have
    // been written to the settings. The favourite it reads has an empty path after the separator,
    // which stands for the source's root.
    LibraryPanel again;
    EXPECT_EQ(again.collectionNames(), QStringList{QStringLiteral("Movers")});
    EXPECT_EQ(again.favoriteEntries(), QStringList{QStringLiteral("document") + QChar(0x1f)});
}

TEST_F(Commands, RecentAndSavedSearchesKeepTheirOrder)
{
    // The newest search goes to the front and a repeated one moves there. After "truss" and "spot"
    // the list is spot, truss; the padded " truss " is trimmed and moves up, giving truss, spot.
    for (const char *text : {"truss", "spot", " truss "}) {
        panel->searchField()->setText(QString::fromLatin1(text));
        panel->pushRecentSearch();
    }
    EXPECT_EQ(panel->collections().recentSearches(), (QStringList{"truss", "spot"}));
    // Eleven more searches make thirteen in all, but only ten are kept. The newest, s10, stands
    // first and the oldest have dropped off the end.
    for (int i = 0; i < 11; ++i) {
        panel->searchField()->setText(QStringLiteral("s%1").arg(i));
        panel->pushRecentSearch();
    }
    EXPECT_EQ(panel->collections().recentSearches().size(), 10);
    EXPECT_EQ(panel->collections().recentSearches().front(), QStringLiteral("s10"));
    // The stored list matches the one in memory after each push has gone through, so a new panel
    // would offer the same order.
    EXPECT_EQ(QSettings().value(QStringLiteral("Library/recentSearches")).toStringList(), panel->collections().recentSearches());

    panel->searchField()->setText(QStringLiteral("type:gdtf"));
    // The same name is given twice on purpose: saved searches may share a name, and both must
    // appear.
    answers = {QStringLiteral("Movers"), QStringLiteral("Movers")};
    panel->collections().saveSearchInteractive(panel->searchField()->text());
    panel->collections().saveSearchInteractive(panel->searchField()->text());
    QSettings().setValue(QStringLiteral("Library/savedFilters"),
                         QSettings().value(QStringLiteral("Library/savedFilters")).toStringList() << "bare");
    // The extra entry was written to the settings behind the panel's back, so the menu has to be
    // rebuilt by hand to pick it up.
    panel->rebuildSavedFilterMenu();
    QMenu *menu = panel->controls().savedSearches->menu();
    const QStringList shown = entries(menu);
    // The length is asserted first because the first seven entries are compared by position.
    // "bare" was stored without a separate query, so it serves as name and as search text alike.
    ASSERT_GE(shown.size(), 7);
    EXPECT_EQ(shown.mid(0, 7), (QStringList{"Save Current Search\u2026", "-", "Movers", "Movers", "bare", "-",
                                            "Delete Saved Search"}));
    // Choosing a saved search puts its query into the field.
    entry(menu, "bare")->trigger();
    EXPECT_EQ(panel->searchField()->text(), QStringLiteral("bare"));

    // The menu's own entry saves what the field holds, and the menu then
    // offers it.
    panel->searchField()->setText(QStringLiteral("tag:rig"));
    answers = {QStringLiteral("Rigging")};
    entry(menu, "Save Current Search\u2026")->trigger();
    // The menu may be filled again after its own action has finished, so the test waits. It asks
    // the button for the menu in each round, because the earlier pointer may no longer be the one
    // in use.
    ASSERT_TRUE(test::waitUntil([&] { return entries(panel->controls().savedSearches->menu()).contains("Rigging"); }, 2000));
    // The pair holds the name first and then the query, and a new search is appended at the end.
    EXPECT_EQ(panel->collections().savedSearches().back(), (QPair<QString, QString>{"Rigging", "tag:rig"}));
}

TEST_F(Commands, TheRequestTileHandsOneMailLinkPerClick)
{
    auto remote = std::make_shared<Catalogue>();
    panel->addLibrarySource(remote);
    panel->controls().scope->setCurrentIndex(2);
    QSettings().setValue(QStringLiteral("Library/requestAddress"), QStringLiteral("assets@example.org"));
    // Fills the grid and looks only at its last tile, so the request tile has to come after all
    // results. An empty grid gives null.
    const auto requestTile = [this]() -> QListWidgetItem * {
        panel->populateGrid();
        const int last = panel->itemList()->count() - 1;
        QListWidgetItem *end = last >= 0 ? panel->itemList()->item(last) : nullptr;
        return end && end->data(LibraryRoles::RequestTileRole).toBool() ? end : nullptr;
    };
    struct Case
    {
        const char *label;
        int listed;
        QString search;
        int scope;
        bool shown;
    };
    // The tile appears when a search that includes the catalogue finds few items: four still show
    // it and five do not. The names start with "Mover" and the search is "mover", so case does not
    // count. A blank search asks for nothing, and a scope that leaves the catalogue out has no
    // tile even with no result.
    const Case cases[] = {
        {"four catalogue items", 4, QStringLiteral("mover"), 2, true},
        {"five", 5, QStringLiteral("mover"), 2, false},
        {"none found", 0, QStringLiteral("haze"), 2, true},
        {"blank search", 0, QStringLiteral("   "), 2, false},
        {"this source, not the catalogue", 0, QStringLiteral("haze"), 1, false},
    };
    for (const Case &each : cases) {
        // The number is set before the search text, so a listing caused by either the scope or the
        // text already sees it.
        remote->listed = each.listed;
        panel->controls().scope->setCurrentIndex(each.scope);
        panel->searchField()->setText(each.search);
        EXPECT_EQ(requestTile() != nullptr, each.shown) << each.label;
    }

    UrlCatcher catcher;
    // The handler is registered for the whole process and calls the slot by its name. Links to
    // mail are then caught here instead of starting a mail program.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    panel->controls().scope->setCurrentIndex(2);
    // The query holds a letter outside ASCII, quotes, blanks and an ampersand, each of which has
    // to be encoded to get through a link unchanged.
    const QString query = QStringLiteral("Caf\u00e9 \"Big\" & small");
    panel->searchField()->setText(query);
    QListWidgetItem *tile = requestTile();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->text(), QStringLiteral("Request \u201c%1\u201d").arg(query));
    // The tile stands for no item, so it must not enter a selection that commands such as delete
    // or export would work on.
    EXPECT_FALSE(tile->flags().testFlag(Qt::ItemIsSelectable));
    panel->itemList()->doItemsLayout();
    // The double-click goes through the viewport as real mouse events, and one more click signal
    // follows at once. Repeats within the interval are dropped, so a single link goes out.
    QTest::mouseDClick(panel->itemList()->viewport(), Qt::LeftButton, {}, at(tile));
    emit panel->itemList()->itemClicked(tile);
    ASSERT_EQ(catcher.opened.size(), 1) << "a click and a double-click within the interval make one request";
    const QUrl link = catcher.opened.front();
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QStringLiteral("assets@example.org"));
    const QString encoded = QString::fromLatin1(link.toEncoded());
    // The ampersand must be written as %26. Left bare it would end the body and begin a new field
    // of the link. The accented letter appears as its two UTF-8 bytes, %C3%A9.
    EXPECT_TRUE(encoded.contains(QStringLiteral("subject=Missing%20Asset&body=I%20searched%20for%20%22Caf%C3%A9%20%22Big%22%20%26%20small%22")))
        << encoded.toStdString();
    // The body ends with an open "find: " for the user to continue, so the final colon and blank
    // must survive the encoding.
    EXPECT_TRUE(encoded.endsWith(QStringLiteral("find%3A%20")));
    // The six characters of "&body=" are skipped before decoding. The decoded text must hold the
    // query exactly as typed, between quotes.
    const QString body = QUrl::fromPercentEncoding(encoded.mid(encoded.indexOf(QStringLiteral("&body=")) + 6).toLatin1());
    EXPECT_TRUE(body.contains(QStringLiteral("\"%1\"").arg(query)));
    // Once the interval has passed, a click sends another.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The click is repeated in each round of the wait. Those within the interval do
            // nothing, and the first one after it makes the second link and ends the wait.
            emit panel->itemList()->itemClicked(tile);
            return catcher.opened.size() == 2;
        },
        5000));
    // The grid menu on the tile holds its one entry, which sends the same
    // request once the interval has passed.
    std::unique_ptr<QMenu> menu = panel->buildGridContextMenu(at(tile));
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(menu.get()), QStringList{"Request This Asset\u2026"});
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The menu entry shares the interval with the clicks, so it is triggered repeatedly in
            // the same way until the third link arrives.
            menu->actions().front()->trigger();
            return catcher.opened.size() == 3;
        },
        5000));
    EXPECT_EQ(catcher.opened.at(2), link);
    // The handler is global and points to a local object, so it is taken off before that object is
    // destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

TEST(LibraryPanelMenus, ARightClickRunsTheMenuAndTheStandardDialogs)
{
    // This test stands outside the fixture because its panel must keep its own prompts: the real
    // menu and the real dialogs are what it checks.
    registerDocumentTypes();
    Document doc;
    DocumentAssetStore assets;
    LibraryPanel panel;
    panel.setAssetStore(&assets);
    panel.setDocument(&doc);
    panel.resize(900, 600);
    doc.openTransaction(QStringLiteral("Make"));
    Asset *chair = doc.addObject<Asset>();
    chair->setName(QStringLiteral("Chair"));
    doc.commitTransaction();
    panel.documentSource()->refresh();
    panel.populateGrid();
    panel.itemList()->doItemsLayout();
    ASSERT_EQ(panel.itemList()->count(), 1);
    const QPoint point = panel.itemList()->visualItemRect(panel.itemList()->item(0)).center();
    QStringList shown;
    // The menu blocks the code that opens it. The first function is therefore run on the open menu
    // and has to close it, or the right-click would not return; the second one sends the request.
    EXPECT_TRUE(test::answerPopup<QMenu>(
        [&shown](QMenu *menu) {
            for (const QAction *action : menu->actions())
                if (!action->isSeparator())
                    shown << action->text();
            menu->close();
        },
        [&] { emit panel.itemList()->customContextMenuRequested(point); }));
    EXPECT_TRUE(shown.contains(QStringLiteral("Rename\u2026")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Add to Collection")));

    // F2 asks with the standard text dialog, starting from the caption.
    panel.itemList()->item(0)->setSelected(true);
    QString offered;
    // The dialog is read before it is changed, so the log holds the text it opened with. Accepting
    // it then lets the rename go on with the new name.
    EXPECT_TRUE(test::answerModal<QInputDialog>(
        [&offered](QInputDialog *dialog) {
            offered = dialog->windowTitle() + QStringLiteral(": ") + dialog->textValue();
            dialog->setTextValue(QStringLiteral("Stool"));
            dialog->accept();
        },
        [&] { QTest::keyClick(panel.itemList(), Qt::Key_F2); }));
    EXPECT_EQ(offered, QStringLiteral("Rename Asset: Chair"));
    EXPECT_EQ(chair->name(), QStringLiteral("Stool"));
}

TEST(DesktopServices, FoldersAndFilesReachTheDesktopWithoutAShell)
{
    QStringList started;
    QStringList shown;
    bool busAnswers = false;
    // Program and arguments are joined with a bar, so the result shows where each argument ends. A
    // path with a blank and a semicolon has to arrive as one piece.
    DesktopServices::backend().startDetached = [&](const QString &program, const QStringList &arguments) {
        started << program + QLatin1Char('|') + arguments.join(QLatin1Char('|'));
        return true;
    };
    // The answer tells whether a file manager has shown the item. False makes the caller fall back
    // to opening the folder.
    DesktopServices::backend().showItem = [&](const QString &path) {
        shown << path;
        return busAnswers;
    };
    // The blank, the semicolon and the "$(x)" would be split or run by a shell, so they have to
    // come through unchanged.
    const QString odd = QStringLiteral("/tmp/a b;$(x)/lib.VRO");
    DesktopServices::showFolder(QStringLiteral("/tmp/a b;$(x)"));
    DesktopServices::revealFile(odd);
    busAnswers = true;
    DesktopServices::revealFile(odd);
    DesktopServices::showFolder(QString());
    DesktopServices::revealFile(QString());
    // The first entry comes from showFolder. The second comes from the first revealFile, whose
    // item could not be shown, so the file's folder was opened. The second revealFile succeeded
    // and started nothing, and the two empty paths left no trace.
    EXPECT_EQ(started, (QStringList{"xdg-open|/tmp/a b;$(x)", "xdg-open|/tmp/a b;$(x)"}));
    // Both calls with a path tried to show the item first, with the full path of the file.
    EXPECT_EQ(shown, (QStringList{odd, odd}));
    // The backend is shared by the whole process and now holds functions that refer to this test's
    // locals, so it is reset before they go.
    DesktopServices::resetBackend();
}

#include "LibraryPanelCommandsTest.moc"
