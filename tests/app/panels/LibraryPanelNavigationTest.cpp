// The Library tree's edges: favourite shortcuts and their headers, the
// breadcrumb of each kind of node, drops and mouse history buttons, the
// tree's menus for mounted and empty places, and the large preview.
#include "ListingSource.h"
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibrarySource.h"
#include "support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPixmapCache>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

using namespace VRO;

namespace {

// Joins the source id and the folder path in a favourite entry: "t", this character and
// "Rig/Truss" name that folder of source t. An entry that ends at the separator names the root of
// the source.
const QChar kUnit(0x1f);

// Stands in for both an editable source and a mounted folder; the id passed to the inherited
// constructor decides which. Tests set its folder colours and read back which pictures were
// requested.
class TableSource : public test::ListingSource
{
public:
    using ListingSource::ListingSource;
    // Returns a filled square, so the picture is never null for a positive size, and notes the
    // request. The method is const, which is why the list it appends to is mutable.
    QPixmap thumbnail(const QString &itemId, int size) const override
    {
        asked << itemId;
        QPixmap picture(size, size);
        picture.fill(Qt::blue);
        return picture;
    }
    // An id such as "mount:/srv/lib" refuses folder edits while "t" allows them. The tree menus
    // depend on this: Create, Rename and Delete Folder are expected on t's nodes but not on those
    // of the mount.
    bool canEditFolders() const override { return !id.startsWith(QLatin1String("mount:")); }
    // A path without an entry yields a default QColor, which is invalid; that is how a folder says
    // it has no colour of its own.
    QColor folderColour(const QString &path) const override { return folderColours.value(path); }

    QHash<QString, QColor> folderColours;
    // Holds one entry per request with repeats kept, so counting an id tells how often its picture
    // was asked for.
    mutable QStringList asked;
};

// The id is the name in lower case, so "Alpha" is found as "alpha". Two names that differ only in
// case would share an id.
LibraryItem item(const QString &source, const char *name, const char *folder = "", std::uint32_t quantity = 0)
{
    LibraryItem made;
    made.id = QString::fromLatin1(name).toLower();
    made.sourceId = source;
    made.name = QString::fromLatin1(name);
    made.folder = QString::fromLatin1(folder);
    made.contentType = QStringLiteral("2d-object");
    made.quantity = quantity;
    return made;
}

QStringList menuTexts(const QMenu *menu)
{
    // Separators become "-", so one list comparison checks the wording, order and grouping of a
    // menu together.
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// A catalogue that lists nothing and fetches nothing.
class QuietCatalogue : public CloudCatalogSource
{
public:
    QString sourceId() const override { return QStringLiteral("vro-library"); }
    QString displayName() const override { return QStringLiteral("VRO Library"); }
    QStringList folders() const override { return {}; }
    QList<LibraryItem> items(const QString &) const override { return {}; }
};

// How many pixels of the icon are near the colour, alpha aside.
int pixelsNear(const QIcon &icon, const QColor &colour)
{
    // ARGB32 keeps colours unmultiplied by alpha, so a half-transparent edge pixel still compares
    // by its own colour.
    const QImage image = icon.pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels at half opacity or less are left out. Each channel may differ by up to 23:
            // for a red of 0x20, which is 32, values from 9 to 55 match.
            if (pixel.alpha() > 128 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 && std::abs(pixel.blue() - colour.blue()) < 24)
                ++near;
        }
    return near;
}

// Gives each test a panel with an editable source t and a mount, starting at the root of t.
// Declare it first in a test, since its constructor clears the stored Library settings and its
// destructor clears them again.
struct Rig
{
    Rig()
    {
        // Stored settings outlive a panel: a collection saved by one test would appear in the tree
        // of the next. They must be gone before rebuildTree below.
        QSettings().remove(QStringLiteral("Library"));
        LibraryContentRegistry::instance().ensureBuiltins();
        // One item lies at each depth: Alpha in the root, Spot in Rig, Deep in Rig/Truss. At the
        // root the grid therefore holds a folder tile as well as an item, which the preview test
        // relies on.
        source = std::make_shared<TableSource>(
            QStringLiteral("t"),
            QList<LibraryItem>{item(QStringLiteral("t"), "Alpha"), item(QStringLiteral("t"), "Deep", "Rig/Truss", 2),
                               item(QStringLiteral("t"), "Spot", "Rig")},
            QStringList{QStringLiteral("Rig"), QStringLiteral("Rig/Truss")});
        mount = std::make_shared<TableSource>(QStringLiteral("mount:/srv/lib"),
                                              QList<LibraryItem>{item(QStringLiteral("mount:/srv/lib"), "Far", "Sub")},
                                              QStringList{QStringLiteral("Sub")});
        panel.resize(900, 600);
        // Returning false at once turns down a text question, so no dialog can hold up a test.
        panel.prompts.text = [](const QString &, const QString &, QString &) { return false; };
        panel.addLibrarySource(source);
        panel.addLibrarySource(mount);
        panel.rebuildTree();
        panel.navigateToFolder(QStringLiteral("t"), QString());
    }
    ~Rig() { QSettings().remove(QStringLiteral("Library")); }

    // Compares the whole visible text and gives null when nothing matches, so a test can also use
    // it to show that a header is absent.
    QTreeWidgetItem *topLevel(const QString &text) const
    {
        QTreeWidget *tree = panel.folderTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    QStringList crumbs() const
    {
        QStringList texts;
        // The cast gives null when the breadcrumb has no such layout; the loop condition checks
        // this, and the result is then an empty list.
        auto *layout = qobject_cast<QHBoxLayout *>(panel.controls().breadcrumb->layout());
        // Layout entries without a widget, such as spacers, are passed over. Buttons give their
        // text and other widgets a "|", so Rig/Truss reads as Table t, |, Rig, |, Truss.
        for (int i = 0; layout && i < layout->count(); ++i)
            if (QWidget *widget = layout->itemAt(i)->widget())
                texts << (qobject_cast<QToolButton *>(widget) ? widget->property("text").toString()
                                                               : QStringLiteral("|"));
        return texts;
    }
    QStringList treeMenu(QTreeWidgetItem *node)
    {
        QTreeWidget *tree = panel.folderTree();
        // Without a node the point lies two pixels above the bottom of the viewport. This is empty
        // only as long as the rows do not reach that far down.
        QPoint at(5, tree->viewport()->height() - 2);
        if (node) {
            // Must come before the rectangle is read: scrolling also expands collapsed parents,
            // and a hidden row has no usable rectangle.
            tree->scrollToItem(node);
            at = tree->visualItemRect(node).center();
        }
        // The menu is built but not run, so nothing waits for a click. The texts are copied out
        // before the pointer deletes it.
        std::unique_ptr<QMenu> menu = panel.buildTreeContextMenu(at);
        return menu ? menuTexts(menu.get()) : QStringList();
    }

    LibraryPanel panel;
    // Shared with the panel; kept here so that tests can change colours, announce changes and read
    // the requests after the panel has been set up.
    std::shared_ptr<TableSource> source;
    std::shared_ptr<TableSource> mount;
};

} // namespace

TEST(LibraryNavigation, FavouriteShortcutsNameTheirPlaceAndHandOverToTheFolder)
{
    Rig rig;
    EXPECT_FALSE(rig.topLevel(QStringLiteral("\u2605 Favorites"))) << "no favourites, no header";

    // The first entry names a source the panel does not have, the second cannot be split into
    // source and folder. Neither gets a node.
    rig.panel.setFavoriteEntries({QStringLiteral("gone") + kUnit, QStringLiteral("no separator")});
    QTreeWidgetItem *header = rig.topLevel(QStringLiteral("\u2605 Favorites"));
    ASSERT_TRUE(header) << "entries that all fail still give the header";
    EXPECT_EQ(header->childCount(), 0);
    EXPECT_FALSE(header->flags().testFlag(Qt::ItemIsSelectable));

    rig.panel.setFavoriteEntries({QStringLiteral("t") + kUnit, QStringLiteral("t") + kUnit + QStringLiteral("Rig/Truss")});
    // Looked up again, because a pointer from before the entries changed may no longer belong to
    // the tree.
    header = rig.topLevel(QStringLiteral("\u2605 Favorites"));
    ASSERT_TRUE(header);
    ASSERT_EQ(header->childCount(), 2);
    EXPECT_EQ(header->child(0)->text(0), QStringLiteral("Table t"));
    EXPECT_EQ(header->child(1)->text(0), QStringLiteral("Table t / Rig/Truss"));
    EXPECT_EQ(rig.panel.folderTree()->topLevelItem(0), header);

    // A current shortcut gives way to its folder node at the next rebuild.
    rig.panel.folderTree()->setCurrentItem(header->child(1));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss"));
    EXPECT_EQ(rig.crumbs(), (QStringList{"Table t", "|", "Rig", "|", "Truss"}));
    rig.panel.rebuildTree();
    QTreeWidgetItem *current = rig.panel.folderTree()->currentItem();
    ASSERT_TRUE(current);
    // The shortcut and the folder node stand for the same place; this role tells them apart.
    EXPECT_FALSE(current->data(0, TreeRoles::Favourite).toBool());
    EXPECT_EQ(current, rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss")));

    // A collection node has no breadcrumb.
    QSettings().setValue(QStringLiteral("Library/Collections/Kit"), QStringList());
    // The rebuild reads the collections from the settings. The empty list stored above gives the
    // count in "Kit (0)".
    rig.panel.rebuildTree();
    QTreeWidgetItem *collections = rig.topLevel(QStringLiteral("Collections"));
    ASSERT_TRUE(collections);
    ASSERT_EQ(collections->childCount(), 1);
    EXPECT_EQ(collections->child(0)->text(0), QStringLiteral("Kit (0)"));
    rig.panel.folderTree()->setCurrentItem(collections->child(0));
    EXPECT_TRUE(rig.crumbs().isEmpty());
}

TEST(LibraryNavigation, TheTreeTakesLibraryDragsAndTransfersNothingItself)
{
    Rig rig;
    QTreeWidget *tree = rig.panel.folderTree();
    rig.panel.show();
    // The tree needs its real layout before the position of its first row is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.panel));
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();

    struct Case
    {
        const char *label;
        QString format;
        QByteArray payload;
        bool accepted;
    };
    // A payload holds the source id, a line break and the item id. "t" lacks the item, and two
    // line breaks hold neither. The last two rows carry other formats, which the tree has to
    // refuse whatever their content.
    const Case cases[] = {
        {"library drag", LibraryMime::Item, "t\nalpha", true},
        {"no item", LibraryMime::Item, "t", false},
        {"empty lines only", LibraryMime::Item, "\n\n", false},
        {"place alone", LibraryMime::Place, "t\nalpha", false},
        {"desktop file", QStringLiteral("text/uri-list"), "file:///tmp/a.svg\r\n", false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.label);
        QMimeData mime;
        mime.setData(each.format, each.payload);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Clears the flag first, so that an accepted event can only be the work of the handler.
        enter.ignore();
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), each.accepted);
        // Sent even when the enter event was refused, so the drop handler has to judge the data
        // for itself.
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), each.accepted);
        // An accepted drop still reports that no action was carried out, so the side that started
        // the drag does not treat its items as moved.
        if (each.accepted)
            EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    }
    // Alpha, the first item in the list, is still in the root after the drops.
    EXPECT_TRUE(rig.source->listing.at(0).folder.isEmpty());
}

TEST(LibraryNavigation, MouseHistoryButtonsWorkOnTheGridOnly)
{
    Rig rig;
    // The history is now root, Rig, Rig/Truss. One step back on the grid gives Rig and enables
    // Forward; one step forward reaches the end again and disables it.
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig"));
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    QTest::mousePress(rig.panel.folderTree()->viewport(), Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss")) << "the tree ignores the back button";
    QTest::mousePress(rig.panel.itemList()->viewport(), Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig"));
    EXPECT_TRUE(rig.panel.controls().forward->isEnabled());
    QTest::mousePress(rig.panel.itemList()->viewport(), Qt::ForwardButton, {}, QPoint(5, 5));
    EXPECT_EQ(rig.panel.currentFolder(), QStringLiteral("Rig/Truss"));
    EXPECT_FALSE(rig.panel.controls().forward->isEnabled());
}

TEST(LibraryNavigation, TreeMenusOfMountsHeadersAndTheEmptyArea)
{
    Rig rig;
    // The panel is not shown in this test, so the tree gets its size and row layout by hand;
    // treeMenu needs both to find its points.
    rig.panel.folderTree()->resize(300, 600);
    rig.panel.folderTree()->doItemsLayout();
    // Set before the nodes are looked up, as it changes the tree. It also makes Rig a favourite,
    // so its menu does not offer Add to Favorites.
    rig.panel.setFavoriteEntries({QStringLiteral("t") + kUnit + QStringLiteral("Rig")});
    rig.panel.navigateToFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss"));
    struct Case
    {
        const char *label;
        QTreeWidgetItem *node;
        QStringList expected;
    };
    // The node pointers are taken once, so nothing in the loop may rebuild the tree. Explorer and
    // removal are offered on the mount's own node but not on its folder Sub.
    const Case cases[] = {
        {"mount source node", rig.panel.findTreeFolder(QStringLiteral("mount:/srv/lib"), QString()),
         {"Add to Favorites", "-", "Show in Explorer", "Remove Library Folder", "-", "Add Library Folder\u2026"}},
        {"mount folder node", rig.panel.findTreeFolder(QStringLiteral("mount:/srv/lib"), QStringLiteral("Sub")),
         {"Add to Favorites", "-", "Add Library Folder\u2026"}},
        {"favourites header: the current source's root", rig.topLevel(QStringLiteral("\u2605 Favorites")),
         {"Create Folder\u2026", "-", "Add to Favorites", "-", "Add Library Folder\u2026"}},
        {"a favourite folder", rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig")),
         {"Create Folder\u2026", "Rename Folder\u2026", "Delete Folder", "-", "Set Folder Colour\u2026", "-",
          "Add Library Folder\u2026"}},
        {"empty area", nullptr, {"Create Folder\u2026", "-", "Add Library Folder\u2026"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.label);
        // Null is valid for the empty area alone; in another row it means the lookup failed, and
        // treeMenu would then quietly test the wrong place.
        if (each.node || std::string(each.label) == "empty area")
            EXPECT_EQ(rig.treeMenu(each.node), each.expected) << rig.treeMenu(each.node).join('|').toStdString();
        else
            ADD_FAILURE() << "no node";
    }
}

TEST(LibraryNavigation, ThePreviewOpensForItemsOnlyAndFollowsTheSelection)
{
    Rig rig;
    rig.panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.panel));
    QListWidget *grid = rig.panel.itemList();
    ASSERT_GE(grid->count(), 2);
    // The steps below count on this order: the folder Rig first, then Alpha.
    ASSERT_TRUE(grid->item(0)->data(LibraryRoles::IsFolderRole).toBool());
    grid->setCurrentItem(grid->item(0));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(rig.panel.previewPopup()) << "a folder tile has no preview";

    QListWidgetItem *alpha = grid->item(1);
    grid->setCurrentItem(alpha);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(rig.panel.previewPopup());
    // The grid asks for the same picture for its tile, so only a minimum can be checked here.
    EXPECT_EQ(rig.source->asked.count(QStringLiteral("alpha")) >= 1, true);
    // The same key closes the open preview. It is opened once more below to try Escape.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(rig.panel.previewPopup());

    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(rig.panel.previewPopup());
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(rig.panel.previewPopup());
}

TEST(LibraryNavigation, AStructureChangeAsksTheSourceForThePictureAgain)
{
    // Earlier panels of this process filled the shared cache under the
    // same source ids.
    QPixmapCache::clear();
    Rig rig;
    // The request may arrive only once events run, so the test waits for it, up to three seconds.
    ASSERT_TRUE(test::waitUntil([&] { return rig.source->asked.contains(QStringLiteral("alpha")); }, 3000));
    const int before = int(rig.source->asked.count(QStringLiteral("alpha")));
    rig.panel.populateGrid();
    // Gives a queued request the chance to run; without this the unchanged count would prove
    // nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.source->asked.count(QStringLiteral("alpha")), before) << "the cache answers the same generation";
    // After the announcement the cached picture no longer counts, and the next filling of the grid
    // asks exactly once more.
    rig.source->announce();
    rig.panel.populateGrid();
    ASSERT_TRUE(test::waitUntil([&] { return rig.source->asked.count(QStringLiteral("alpha")) == before + 1; }, 3000));
}

TEST(LibraryNavigation, SourceAndFolderNodesShowTheirIconsInTheFoldersColour)
{
    Rig rig;
    // Set before the rebuild, so that the new nodes are drawn with it.
    rig.source->folderColours.insert(QStringLiteral("Rig"), QColor(0x20, 0xc0, 0x40));
    rig.panel.addLibrarySource(std::make_shared<QuietCatalogue>());
    rig.panel.rebuildTree();
    const QColor muted = ThemeManager::instance().palette().foregroundMuted;

    QTreeWidgetItem *catalogue = rig.panel.findTreeFolder(QStringLiteral("vro-library"), QString());
    ASSERT_TRUE(catalogue);
    EXPECT_FALSE(catalogue->icon(0).isNull()) << "the catalogue shows the program's small icon";
    struct Case
    {
        const char *label;
        QTreeWidgetItem *node;
        QColor colour;
    };
    // Rig/Truss is expected in the muted colour although its parent is green: a folder colour does
    // not pass down to subfolders.
    const Case cases[] = {
        {"source node", rig.panel.findTreeFolder(QStringLiteral("t"), QString()), muted},
        {"coloured folder", rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig")), QColor(0x20, 0xc0, 0x40)},
        {"plain folder", rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss")), muted},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.label);
        ASSERT_TRUE(each.node);
        EXPECT_FALSE(each.node->icon(0).isNull());
        // Twelve of the 196 pixels in a 14 by 14 icon are enough, since a symbol leaves much of
        // its square empty.
        EXPECT_GE(pixelsNear(each.node->icon(0), each.colour), 12);
    }
}

TEST(LibraryNavigation, TreeIconsTakeTheNewThemesMutedColour)
{
    // The theme manager is shared by the whole process, so the starting theme is set and not
    // assumed.
    ThemeManager::instance().setTheme("Dark");
    Rig rig;
    rig.source->folderColours.insert(QStringLiteral("Rig"), QColor(0x20, 0xc0, 0x40));
    rig.panel.rebuildTree();
    const QColor darkMuted = ThemeManager::instance().palette().foregroundMuted;
    // No rebuildTree follows: the icons have to change through the theme switch itself.
    ThemeManager::instance().setTheme("Light");
    const QColor lightMuted = ThemeManager::instance().palette().foregroundMuted;
    // With equal colours the checks below would pass even if the icons had stayed as they were.
    ASSERT_NE(darkMuted, lightMuted);
    struct Case
    {
        const char *label;
        QTreeWidgetItem *node;
        QColor colour;
    };
    const Case cases[] = {
        {"source node", rig.panel.findTreeFolder(QStringLiteral("t"), QString()), lightMuted},
        {"plain folder", rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig/Truss")), lightMuted},
        {"coloured folder keeps its colour", rig.panel.findTreeFolder(QStringLiteral("t"), QStringLiteral("Rig")),
         QColor(0x20, 0xc0, 0x40)},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.label);
        ASSERT_TRUE(each.node);
        EXPECT_GE(pixelsNear(each.node->icon(0), each.colour), 12);
    }
    // Later tests in the same process share this manager and find the dark theme again.
    ThemeManager::instance().setTheme("Dark");
}
