/*
 * Finds the drop target under a global cursor position, marks it through item data, and owns the
 * floating card shown beside it. A drag runs from begin, which sets the source that tree nodes are
 * matched against, through repeated update calls to end, which clears marks, card, ticks and
 * source. The marked items are raw pointers owned by the widgets, so they must be forgotten before
 * those items are deleted, or the next mark or end would write to freed memory.
 */
#include "app/panels/LibraryDragHover.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "widgets/theme/ThemeManager.h"

#include <QDrag>
#include <QLabel>
#include <QCursor>
#include <QPixmap>

namespace VRO {

LibraryDragHover::LibraryDragHover()
{
    ticks.setInterval(30);
}

LibraryDragHover::~LibraryDragHover() = default;

void LibraryDragHover::attach(QTreeWidget *folders, QListWidget *tiles)
{
    tree = folders;
    grid = tiles;
}

bool LibraryDragHover::accepts(const QTreeWidgetItem *node, const QString &sourceId)
{
    if (!node)
        return false;
    const bool sameSource = node->data(0, TreeRoles::SourceId).toString() == sourceId &&
                            node->data(0, TreeRoles::GroupKind).toString().isEmpty();
    // A collection passes whatever its source is, because its members can come from several; a
    // node of the same source with a group kind passes only if it is also a collection.
    return sameSource || !node->data(0, TreeRoles::Collection).toString().isEmpty();
}

bool LibraryDragHover::accepts(const QListWidgetItem *tile)
{
    return tile && tile->data(LibraryRoles::IsFolderRole).toBool();
}

void LibraryDragHover::begin(const QString &dragged)
{
    sourceId = dragged;
}

void LibraryDragHover::update(const QPoint &cursor)
{
    QTreeWidgetItem *node = nullptr;
    if (tree) {
        const QPoint inTree = tree->viewport()->mapFromGlobal(cursor);
        if (tree->viewport()->rect().contains(inTree))
            if (QTreeWidgetItem *under = tree->itemAt(inTree); accepts(under, sourceId))
                node = under;
    }
    QListWidgetItem *tile = nullptr;
    // The grid is asked only when no tree node accepted, so at most one of the two targets is set.
    if (grid && !node) {
        const QPoint inGrid = grid->viewport()->mapFromGlobal(cursor);
        if (grid->viewport()->rect().contains(inGrid))
            if (QListWidgetItem *under = grid->itemAt(inGrid); accepts(under))
                tile = under;
    }
    mark(node, tile);
}

void LibraryDragHover::mark(QTreeWidgetItem *node, QListWidgetItem *tile)
{
    if (hoverTile != tile) {
        if (hoverTile)
            hoverTile->setData(LibraryRoles::DropTargetRole, false);
        if (tile)
            tile->setData(LibraryRoles::DropTargetRole, true);
        hoverTile = tile;
        grid->viewport()->update();
    }
    if (hoverNode != node) {
        if (hoverNode) {
            // An invalid variant removes the background altogether, including one the row had
            // before the mark, which is why nodeUnmarked follows to let the owner paint it again.
            hoverNode->setData(0, Qt::BackgroundRole, QVariant());
            if (nodeUnmarked)
                nodeUnmarked();
        }
        if (node) {
            QColor accent = ThemeManager::instance().palette().highlight;
            accent.setAlpha(60);
            node->setBackground(0, accent);
        }
        hoverNode = node;
    }
}

void LibraryDragHover::end()
{
    hideCard();
    ticks.stop();
    if (hoverTile) {
        hoverTile->setData(LibraryRoles::DropTargetRole, false);
        grid->viewport()->update();
    }
    if (hoverNode) {
        hoverNode->setData(0, Qt::BackgroundRole, QVariant());
        if (nodeUnmarked)
            nodeUnmarked();
    }
    hoverTile = nullptr;
    hoverNode = nullptr;
    sourceId.clear();
}

void LibraryDragHover::showCard(const QPixmap &image)
{
    if (image.isNull())
        return;
    if (!cardLabel) {
        cardLabel = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        cardLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        cardLabel->setAttribute(Qt::WA_ShowWithoutActivating);
        cardLabel->setAttribute(Qt::WA_TranslucentBackground);
        cardLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    cardLabel->setPixmap(image);
    // The label is sized in logical pixels: an image 200 pixels wide with a device pixel ratio of
    // 2 gives a label 100 wide.
    cardLabel->resize(image.deviceIndependentSize().toSize());
    if (cardLabel->isVisible())
        positionCard(QCursor::pos());
    cardLabel->show();
    cardLabel->raise();
}

void LibraryDragHover::positionCard(const QPoint &cursor)
{
    if (cardLabel && cardLabel->isVisible())
        cardLabel->move(cursor - QPoint(cardLabel->width() / 2, cardLabel->height() / 2));
}

void LibraryDragHover::hideCard()
{
    if (cardLabel)
        cardLabel->hide();
}

void LibraryDragHover::followCatalogueDrag(QDrag *drag, const QString &itemSource, const QString &itemId)
{
    catalogueDrag = drag;
    dragItemSource = itemSource;
    dragItem = itemId;
}

void LibraryDragHover::forgetCatalogueDrag()
{
    catalogueDrag = nullptr;
    dragItemSource.clear();
    dragItem.clear();
}

QDrag *LibraryDragHover::catalogueDragOf(const QString &itemId) const
{
    // The guarded pointer turns null when Qt deletes the drag, so a preview that arrives late gets
    // null here instead of a dangling drag.
    auto *drag = qobject_cast<QDrag *>(catalogueDrag.data());
    return drag && itemId == dragItem ? drag : nullptr;
}

} // namespace VRO
