/*
 * Sets up an icon grid that parts can be dragged out of but not dropped into, and packs the
 * dragged item's id into the drag data. Whoever fills the list must store that id under
 * Qt::UserRole + 1.
 */
#include "paperwork/editor/PartTrayWidget.h"

#include "library/LibraryItemDelegate.h"

#include <QMimeData>

namespace VRO {

PartTrayWidget::PartTrayWidget(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("vro-part-tray"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWordWrap(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tiles = new LibraryItemDelegate(this);
    tiles->setThumbPx(48);
    setItemDelegate(tiles);
    setIconSize(QSize(tiles->thumbPx(), tiles->thumbPx()));
    // The cell leaves room around the 48 pixel thumbnail: 76 wide and 94 high.
    setGridSize(QSize(tiles->thumbPx() + 28, tiles->thumbPx() + 46));
    setToolTip(tr("Drag a part onto the sheet to add it. Double-click adds it at the bottom-right."));
}

QStringList PartTrayWidget::mimeTypes() const
{
    return {k_mimeType};
}

QMimeData *PartTrayWidget::mimeData(const QList<QListWidgetItem *> &items) const
{
    // Without data the view starts no drag.
    if (items.isEmpty() || !items.first())
        return nullptr;
    auto *data = new QMimeData;
    // The id travels as UTF-8 bytes, so a drop target has to decode it the same way.
    data->setData(k_mimeType, items.first()->data(Qt::UserRole + 1).toString().toUtf8());
    return data;
}

} // namespace VRO
