// A drag over the Library's tree and grid, without the panel: which nodes
// and tiles a drop lands on, the marks that follow the cursor, the card and
// the catalogue drag it remembers.
#include "app/panels/LibraryDragHover.h"
#include "app/panels/LibraryPanelWidgets.h"

#include <gtest/gtest.h>

#include <QDrag>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace VRO;

namespace {

// Drives LibraryDragHover with a real tree and grid in a shown window, feeding it global cursor
// positions in place of a live drag. Its begin call sets the dragged source, update moves the
// mark, and end clears it; nodes are judged by the data roles that the helpers here fill in. The
// marks are read back from the items themselves as well as from the hover object. The floating
// card and the remembered catalogue drag are tested apart from that sequence.
QTreeWidgetItem *node(QTreeWidget *tree, const char *text, const char *source, const char *group = "",
                      const char *collection = "")
{
    auto *made = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(text)});
    made->setData(0, TreeRoles::SourceId, QString::fromLatin1(source));
    made->setData(0, TreeRoles::FolderPath, QString::fromLatin1(text));
    made->setData(0, TreeRoles::GroupKind, QString::fromLatin1(group));
    made->setData(0, TreeRoles::Collection, QString::fromLatin1(collection));
    return made;
}

QListWidgetItem *tile(QListWidget *grid, const char *text, bool folder)
{
    auto *made = new QListWidgetItem(QString::fromLatin1(text), grid);
    made->setData(LibraryRoles::IsFolderRole, folder);
    return made;
}

// A node counts as marked as soon as it has any background value, so unmarking has to leave the
// role without a valid value; painting it in a neutral colour would not do.
bool marked(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::BackgroundRole).isValid();
}

// Tiles are marked through a role of their own, not through the background as nodes are.
bool marked(const QListWidgetItem *item)
{
    return item->data(LibraryRoles::DropTargetRole).toBool();
}

// Holds one node for each case a drop distinguishes, plus a folder tile and an item tile. The
// window is really shown, because cursor positions are worked out from the laid-out rows.
struct Hover : testing::Test
{
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&host);
        tree = new QTreeWidget(&host);
        grid = new QListWidget(&host);
        layout->addWidget(tree);
        layout->addWidget(grid);
        own = node(tree, "Rig", "lib");
        other = node(tree, "Truss", "other");
        header = node(tree, "Favourites", "lib", "favorites");
        // A collection node has no source, so it can only be accepted on account of its collection
        // name.
        kit = node(tree, "Kit", "", "", "Kit");
        folder = tile(grid, "Rig", true);
        item = tile(grid, "Chair", false);
        host.resize(400, 500);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The rows' places are known once laid out.
        tree->doItemsLayout();
        grid->doItemsLayout();
        hover.attach(tree, grid);
        // Counts nodes that lose their mark; tiles are not reported here.
        hover.nodeUnmarked = [this] { ++unmarked; };
    }

    // The item's rectangle is relative to the viewport, not to the tree, so the viewport has to do
    // the mapping to global coordinates.
    QPoint at(QTreeWidgetItem *each) const { return tree->viewport()->mapToGlobal(tree->visualItemRect(each).center()); }
    QPoint at(QListWidgetItem *each) const { return grid->viewport()->mapToGlobal(grid->visualItemRect(each).center()); }

    QWidget host;
    QTreeWidget *tree = nullptr;
    QListWidget *grid = nullptr;
    QTreeWidgetItem *own = nullptr;
    QTreeWidgetItem *other = nullptr;
    QTreeWidgetItem *header = nullptr;
    QTreeWidgetItem *kit = nullptr;
    QListWidgetItem *folder = nullptr;
    QListWidgetItem *item = nullptr;
    // Declared after the host, so it is destroyed before the tree and grid it is attached to.
    LibraryDragHover hover;
    int unmarked = 0;
};

} // namespace

TEST_F(Hover, ADropLandsOnItsOwnSourcesFoldersCollectionsAndFolderTiles)
{
    struct Row
    {
        const char *label;
        // A pointer to member, so that a row can name a node of the fixture; the loop resolves it
        // against the running test.
        QTreeWidgetItem *Hover::*node;
        bool accepted;
    };
    const Row rows[] = {
        {"a folder of the dragged source", &Hover::own, true},
        {"a folder of another source", &Hover::other, false},
        {"a header of the dragged source", &Hover::header, false},
        {"a collection", &Hover::kit, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LibraryDragHover::accepts(this->*row.node, QStringLiteral("lib")), row.accepted) << row.label;
    // The cast picks the tree overload, since a bare nullptr would fit the tile overload's pointer
    // just as well.
    EXPECT_FALSE(LibraryDragHover::accepts(static_cast<QTreeWidgetItem *>(nullptr), QStringLiteral("lib")));
    EXPECT_TRUE(LibraryDragHover::accepts(folder));
    EXPECT_FALSE(LibraryDragHover::accepts(item));
    EXPECT_FALSE(LibraryDragHover::accepts(static_cast<QListWidgetItem *>(nullptr)));
}

TEST_F(Hover, MarksFollowTheCursorAndGoAtTheEnd)
{
    hover.begin(QStringLiteral("lib"));
    // Each step: where the cursor is, then what is marked.
    struct Step
    {
        const char *label;
        QTreeWidgetItem *overNode; // where the cursor is: this node, this tile or neither
        QListWidgetItem *overTile;
        QTreeWidgetItem *node;
        QListWidgetItem *tile;
        // The running total since the drag began, not the count for this step.
        int unmarked;
    };
    // The total rises only when a marked node loses its mark: going from the own folder to the
    // other source's makes it 1, and going from the collection to the folder tile makes it 2.
    // Leaving a tile or an unmarked place adds nothing, so it remains 2 to the last step.
    const Step steps[] = {
        {"own folder", own, nullptr, own, nullptr, 0},
        {"another source's folder", other, nullptr, nullptr, nullptr, 1},
        {"a collection", kit, nullptr, kit, nullptr, 1},
        {"a folder tile", nullptr, folder, nullptr, folder, 2},
        {"an item tile", nullptr, item, nullptr, nullptr, 2},
        {"outside both", nullptr, nullptr, nullptr, nullptr, 2},
        {"the folder tile again", nullptr, folder, nullptr, folder, 2},
        {"own folder again", own, nullptr, own, nullptr, 2},
    };
    for (const Step &step : steps) {
        // The point (-50, -50) lies up and to the left of the window, outside both widgets.
        hover.update(step.overNode ? at(step.overNode) : step.overTile ? at(step.overTile) : host.mapToGlobal(QPoint(-50, -50)));
        EXPECT_EQ(hover.node(), step.node) << step.label;
        EXPECT_EQ(hover.tile(), step.tile) << step.label;
        EXPECT_EQ(unmarked, step.unmarked) << step.label;
        // All items are looked at, not just the current one, so a mark left behind on an earlier
        // item is noticed.
        for (QTreeWidgetItem *each : {own, other, header, kit})
            EXPECT_EQ(marked(each), each == step.node) << step.label << " " << each->text(0).toStdString();
        for (QListWidgetItem *each : {folder, item})
            EXPECT_EQ(marked(each), each == step.tile) << step.label << " " << each->text().toStdString();
    }
    // Started by hand so that there is a running timer for the end to stop.
    hover.ticker()->start();
    hover.end();
    EXPECT_FALSE(hover.ticker()->isActive());
    EXPECT_FALSE(hover.node());
    EXPECT_FALSE(marked(own));
    // The own folder still carried its mark, so ending the drag reports one more loss.
    EXPECT_EQ(unmarked, 3);
    // After the end the source is forgotten: another source's folder is refused.
    hover.update(at(own));
    EXPECT_FALSE(hover.node());
}

TEST_F(Hover, ForgottenNodesAndTilesAreNotTouchedAgain)
{
    hover.begin(QStringLiteral("lib"));
    hover.update(at(folder));
    ASSERT_EQ(hover.tile(), folder);
    // Must come before the deletion: the next update moves the mark away from the tile and would
    // otherwise reach for the deleted item to clear it.
    hover.forgetTile();
    delete folder;
    hover.update(at(own));
    ASSERT_EQ(hover.node(), own);
    hover.forgetNode();
    delete own;
    // The sanitizer sees any use of the deleted ones.
    hover.end();
    // Forgetting a node is not unmarking it, so neither that nor the end that follows fires the
    // callback.
    EXPECT_EQ(unmarked, 0);
}

TEST_F(Hover, TheCardAndTheCatalogueDrag)
{
    hover.showCard(QPixmap());
    EXPECT_FALSE(hover.card()) << "no card for no image";
    QPixmap image(40, 20);
    image.fill(Qt::red);
    hover.showCard(image);
    ASSERT_TRUE(hover.card());
    EXPECT_TRUE(hover.card()->isVisible());
    EXPECT_EQ(hover.card()->size(), QSize(40, 20));
    hover.positionCard(QPoint(300, 300));
    // The card is 40 by 20, so its corner lies 20 left of and 10 above the cursor: 300 - 20 = 280
    // and 300 - 10 = 290.
    EXPECT_EQ(hover.card()->pos(), QPoint(280, 290)) << "centred on the cursor";
    hover.hideCard();
    EXPECT_FALSE(hover.card()->isVisible());
    hover.positionCard(QPoint(10, 10));
    EXPECT_EQ(hover.card()->pos(), QPoint(280, 290)) << "a hidden card stays";

    auto *drag = new QDrag(&host);
    hover.followCatalogueDrag(drag, QStringLiteral("catalogue"), QStringLiteral("spot"));
    // The drag is handed out only for the asset it was started with; another name gives null.
    EXPECT_EQ(hover.catalogueDragOf(QStringLiteral("spot")), drag);
    EXPECT_EQ(hover.catalogueDragSource(), QStringLiteral("catalogue"));
    EXPECT_FALSE(hover.catalogueDragOf(QStringLiteral("wash")));
    delete drag;
    EXPECT_FALSE(hover.catalogueDragOf(QStringLiteral("spot"))) << "a drag that ended is gone";
    // This drag is not deleted and still belongs to the host, so the null result below comes from
    // the forgetting alone.
    hover.followCatalogueDrag(new QDrag(&host), QStringLiteral("catalogue"), QStringLiteral("spot"));
    hover.forgetCatalogueDrag();
    EXPECT_FALSE(hover.catalogueDragOf(QStringLiteral("spot")));
    EXPECT_TRUE(hover.catalogueDragSource().isEmpty());
}
