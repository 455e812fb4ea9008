// Library drags: the payload of the six formats, the grid that starts every
// drag itself, and drops on the panel's own folders.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "exchange/import/DragDropLog.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibrarySource.h"
#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace VRO {

// The pressed tile always comes first, because mimeData() takes the source and the second format
// from the first usable tile. With A, B and C selected and B pressed, the list is B and then A and
// C. Pressing an unselected tile drags that one alone, whatever else is selected.
QList<QListWidgetItem *> draggedTiles(QListWidget *grid, QListWidgetItem *pressed)
{
    QList<QListWidgetItem *> tiles;
    if (!pressed)
        return tiles;
    tiles << pressed;
    if (pressed->isSelected())
        for (QListWidgetItem *tile : grid->selectedItems())
            if (tile != pressed && !tile->data(LibraryRoles::IsFolderRole).toBool())
                tiles << tile;
    return tiles;
}

LibraryGridWidget::LibraryGridWidget(QWidget *parent)
    : QListWidget(parent)
{
}

LibraryGridWidget::~LibraryGridWidget()
{
    // The callbacks capture the panel, which is being torn down.
    dragStarting = nullptr;
    fixtureResourceFor = nullptr;
    documentSymbolFor = nullptr;
    previewBytesFor = nullptr;
    showCard = nullptr;
    hoverStarted = nullptr;
    dragFinished = nullptr;
}

// populateGrid() calls this before it clears the grid. Clearing deletes the tiles, and the next
// move or release would otherwise follow a dangling pointer.
void LibraryGridWidget::forgetTiles()
{
    candidate = nullptr;
    pendingClick = nullptr;
}

// The caller owns the result, which is an empty object rather than null when no tile is usable.
// Folder tiles and tiles without an id are skipped. The Item format carries the source id and then
// every kept id, one per line, so items a and b of "document" give "document\na\nb". The one
// further format describes the first kept tile only.
QMimeData *LibraryGridWidget::mimeData(const QList<QListWidgetItem *> &items) const
{
    auto *mime = new QMimeData;
    QString sourceId;
    QStringList ids;
    QListWidgetItem *first = nullptr;
    for (QListWidgetItem *tile : items) {
        if (!tile || tile->data(LibraryRoles::IsFolderRole).toBool())
            continue;
        const QString id = tile->data(LibraryRoles::ItemIdRole).toString();
        if (id.isEmpty())
            continue;
        if (!first) {
            first = tile;
            sourceId = tile->data(LibraryRoles::SourceIdRole).toString();
        }
        ids << id;
    }
    if (!first)
        return mime;
    mime->setData(LibraryMime::Item, (sourceId + QLatin1Char('\n') + ids.join(QLatin1Char('\n'))).toUtf8());
    const QString type = first->data(LibraryRoles::ContentTypeRole).toString();
    const QString id = ids.first();
    // The content type is tested before the source, so a texture of the document still travels as
    // an Asset and not as a Symbol.
    if (type == QLatin1String("texture"))
        mime->setData(LibraryMime::Asset, id.toUtf8());
    else if (type == QLatin1String("title-block"))
        mime->setData(LibraryMime::TitleBlockLayout, (sourceId + QLatin1Char('\n') + id).toUtf8());
    else if (sourceId == QLatin1String("document")) {
        // Without a callback, or when it answers with an empty string, the item's own id stands in
        // as the symbol.
        const QString symbol = documentSymbolFor ? documentSymbolFor(id) : QString();
        mime->setData(LibraryMime::Symbol, (symbol.isEmpty() ? id : symbol).toUtf8());
    }
    else
        mime->setData(LibraryMime::Place, (sourceId + QLatin1Char('\n') + id).toUtf8());
    return mime;
}

// Runs one drag from start to end: builds the payload, chooses what is drawn under the cursor,
// executes the drag and then reports to the panel through dragFinished.
void LibraryGridWidget::beginAssetDrag(QListWidgetItem *pressed)
{
    if (!pressed)
        return;
    const QString sourceId = pressed->data(LibraryRoles::SourceIdRole).toString();
    const QList<QListWidgetItem *> tiles = draggedTiles(this, pressed);
    QStringList ids;
    for (QListWidgetItem *tile : tiles)
        if (const QString id = tile->data(LibraryRoles::ItemIdRole).toString(); !id.isEmpty())
            ids << id;
    if (dragStarting && !ids.isEmpty())
        dragStarting(sourceId, ids);
    std::unique_ptr<QMimeData> mime(mimeData(tiles));
    // mimeData() sets Item exactly when it kept at least one tile, so a missing Item means an
    // empty payload. The unique_ptr frees it on this return.
    if (!mime->hasFormat(LibraryMime::Item)) {
        DragDropLog::note(
            QStringLiteral("beginAssetDrag: no canvas MIME built (no draggable items) \u2014 drag aborted"));
        return;
    }
    if (DragDropLog::enabled()) {
        const QString payload = mime->hasFormat(LibraryMime::Asset)    ? QStringLiteral("texture (kAssetMimeType)")
                                : mime->hasFormat(LibraryMime::Symbol) ? QStringLiteral("symbol (kSymbolMimeType)")
                                : mime->hasFormat(LibraryMime::Place)  ? QStringLiteral("place (kLibraryPlaceMime)")
                                                                       : QStringLiteral("NONE (folder-move only)");
        DragDropLog::dragStart(sourceId, pressed->data(LibraryRoles::ItemIdRole).toString(),
                               pressed->data(LibraryRoles::ContentTypeRole).toString(), pressed->text(), payload,
                               int(tiles.size()));
    }
    // This may turn Place into Symbol, so it has to run before the preview and before the choice
    // of card or pixmap, which both test for Place.
    if (mime->hasFormat(LibraryMime::Place) && fixtureResourceFor) {
        QString placeSource;
        QString placeItem;
        if (splitLibraryPair(mime->data(LibraryMime::Place), placeSource, placeItem)) {
            const QString resource = fixtureResourceFor(placeSource, placeItem);
            DragDropLog::fixtureResource(placeSource, placeItem, !resource.isEmpty(), resource);
            // A document resource is dragged as a document symbol.
            if (!resource.isEmpty()) {
                mime->removeFormat(LibraryMime::Place);
                mime->setData(LibraryMime::Symbol, resource.toUtf8());
            }
        }
    }
    if (mime->hasFormat(LibraryMime::Place) && previewBytesFor && tiles.size() == 1 && !ids.isEmpty()) {
        const QByteArray preview = previewBytesFor(sourceId, ids.first());
        if (!preview.isEmpty())
            mime->setData(LibraryMime::Preview, preview);
    }
    auto *drag = new QDrag(this);
    // Read these before release(): the unique_ptr is null afterwards, and the drag owns the data.
    // Later checks go through drag->mimeData().
    const bool hasPlace = mime->hasFormat(LibraryMime::Place);
    const bool drawnByTarget = mime->hasFormat(LibraryMime::Symbol) || mime->hasFormat(LibraryMime::Preview);
    drag->setMimeData(mime.release());
    const bool card = showCard && tiles.size() == 1 && !ids.isEmpty() && hasPlace &&
                      !drag->mimeData()->hasFormat(LibraryMime::Preview);
    // Several tiles always get a pixmap with a count. A single symbol, or an item with preview
    // bytes, gets none. A single texture is neither drawn by the target nor shown as a card, so it
    // gets one too.
    if (tiles.size() > 1 || (!drawnByTarget && !card)) {
        const QPixmap image = renderCardPixmap(pressed, int(tiles.size()));
        drag->setPixmap(image);
        // The hot spot is in logical pixels. At a ratio of 2 a 100 by 80 tile has a 200 by 160
        // image, and its centre is still (50, 40).
        const QSizeF size = image.deviceIndependentSize();
        drag->setHotSpot(QPoint(qRound(size.width()) / 2, qRound(size.height()) / 2));
    }
    // A transparent pixel hides the drag cursor. A null pixmap would bring the native one back.
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    for (Qt::DropAction action : {Qt::IgnoreAction, Qt::MoveAction, Qt::CopyAction})
        drag->setDragCursor(blank, action);
    if (card)
        showCard(drag, sourceId, ids.first(), renderCardPixmap(pressed, 1));
    if (hoverStarted)
        hoverStarted(sourceId);
    // The drag object may already be gone when the call returns, and the guarded pointer is null
    // in that case.
    QPointer<QDrag> held(drag);
    if (execDrag)
        execDrag(drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (held)
        held->deleteLater();
    // Only strings copied before the drag are used here. Events are handled while it runs, so the
    // grid may have been repopulated and the pressed tile deleted. The result of the drag is not
    // looked at, so this also follows a cancelled one.
    if (dragFinished && !ids.isEmpty())
        dragFinished(sourceId, ids);
}

// Paints the tile with the grid's own delegate. From two tiles on, the image grows by 6 pixels
// each way for a second copy behind the first: a 96 by 110 tile gives 102 by 116.
QPixmap LibraryGridWidget::renderCardPixmap(QListWidgetItem *tile, int count) const
{
    QRect rect = visualItemRect(tile);
    rect.setWidth(std::max(rect.width(), 48));
    rect.setHeight(std::max(rect.height(), 24));
    const QSize tileSize = rect.size();
    const QSize imageSize = count < 2 ? tileSize : tileSize + QSize(6, 6);
    const qreal ratio = devicePixelRatioF();
    QPixmap image(QSize(qRound(imageSize.width() * ratio), qRound(imageSize.height() * ratio)));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(QPoint(0, 0), tileSize);
    // The card should look like a resting tile, although the real one is usually selected and
    // under the mouse.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
    option.state |= QStyle::State_Enabled;
    const QModelIndex index = indexFromItem(tile);
    if (count >= 2) {
        painter.setOpacity(0.5);
        QStyleOptionViewItem shadow = option;
        shadow.rect.translate(6, 6);
        itemDelegate()->paint(&painter, shadow, index);
        painter.setOpacity(1.0);
    }
    itemDelegate()->paint(&painter, option, index);
    if (count > 1) {
        const QColor accent = ThemeManager::instance().palette().highlight;
        const int w = imageSize.width();
        // Both corners belong to a QRect, so this is 18 by 18 pixels. For an image 102 wide it
        // spans x from 83 to 100.
        const QRect badge(QPoint(w - 19, 1), QPoint(w - 2, 18));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(badge);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(accent.lightness() < 128 ? Qt::white : Qt::black);
        painter.drawText(badge, Qt::AlignCenter, count >= 100 ? QStringLiteral("99+") : QString::number(count));
    }
    return image;
}

void LibraryGridWidget::mousePressEvent(QMouseEvent *event)
{
    pendingClick = nullptr;
    if (event->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    pressPoint = event->position().toPoint();
    QListWidgetItem *tile = itemAt(pressPoint);
    // Folder and request tiles never become candidates, so their moves go to the base class and no
    // library drag starts from them.
    candidate = tile && !tile->data(LibraryRoles::IsFolderRole).toBool() && !tile->data(LibraryRoles::RequestTileRole).toBool()
                    ? tile
                    : nullptr;
    // A press on one of several selected tiles keeps them all for a drag.
    if (candidate && candidate->isSelected() && selectedItems().size() > 1 && event->modifiers() == Qt::NoModifier) {
        // The base class would reduce the selection to this tile at once. That step waits for the
        // release, and a drag that starts first cancels it.
        pendingClick = candidate;
        return;
    }
    QListWidget::mousePressEvent(event);
}

void LibraryGridWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!candidate || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Small moves are swallowed while a candidate is held, so the base class cannot start a
    // selection or a drag of its own. A move from (10, 10) to (14, 13) counts as 7.
    if ((event->position().toPoint() - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    QListWidgetItem *pressed = candidate;
    // Cleared before the drag, which handles events until it ends: a further move must not start a
    // second one.
    candidate = nullptr;
    pendingClick = nullptr;
    beginAssetDrag(pressed);
}

void LibraryGridWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class never saw this press, so it does not get the release either. The plain click
    // is completed here by selecting just this tile.
    if (QListWidgetItem *tile = pendingClick) {
        candidate = nullptr;
        pendingClick = nullptr;
        setCurrentItem(tile, QItemSelectionModel::ClearAndSelect);
        return;
    }
    candidate = nullptr;
    QListWidget::mouseReleaseEvent(event);
}

namespace {

void acceptLibraryDrag(QDragMoveEvent *event)
{
    QString sourceId;
    QStringList ids;
    if (parseLibraryDrag(event->mimeData(), sourceId, ids))
        event->acceptProposedAction();
    else
        event->ignore();
}

void acceptLibraryDrop(QDropEvent *event)
{
    QString sourceId;
    QStringList ids;
    // The drag itself transfers nothing: the panel acts once it returns.
    if (parseLibraryDrag(event->mimeData(), sourceId, ids)) {
        // acceptProposedAction() would set the proposed action again. Accepting with IgnoreAction
        // takes the drop while the drag reports that nothing was transferred.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace

void LibraryGridWidget::dragEnterEvent(QDragEnterEvent *event)
{
    acceptLibraryDrag(event);
}

void LibraryGridWidget::dragMoveEvent(QDragMoveEvent *event)
{
    acceptLibraryDrag(event);
}

// The base class is not called, as it would try to insert the payload as new rows.
void LibraryGridWidget::dropEvent(QDropEvent *event)
{
    acceptLibraryDrop(event);
}

void LibraryTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    acceptLibraryDrag(event);
}

void LibraryTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    acceptLibraryDrag(event);
}

void LibraryTreeWidget::dropEvent(QDropEvent *event)
{
    acceptLibraryDrop(event);
}

// The first update happens at once, so the hover and the card are in place before the ticker first
// fires.
void LibraryPanel::beginAssetDragHover(const QString &sourceId)
{
    hover.begin(sourceId);
    updateDragHover();
    hover.ticker()->start();
}

void LibraryPanel::updateDragHover()
{
    hover.update(QCursor::pos());
    positionDragCard();
}

void LibraryPanel::clearDragHover()
{
    hover.end();
}

// Acts on whatever lies under the cursor at the end, with a tree node taking precedence over a
// folder tile. With neither, the hover is just cleared. The target's strings are copied out before
// the hover ends.
void LibraryPanel::finishAssetDrag(const QString &sourceId, const QStringList &itemIds)
{
    updateDragHover();
    if (QTreeWidgetItem *node = hover.node()) {
        const QString collection = node->data(0, TreeRoles::Collection).toString();
        const QString folder = node->data(0, TreeRoles::FolderPath).toString();
        clearDragHover();
        // A node without a collection is treated as a folder, and the items are moved instead of
        // being added.
        if (collection.isEmpty()) {
            moveLibraryItem(sourceId, itemIds, folder);
            return;
        }
        // After the drag has returned: the tree it hovers is rebuilt.
        QTimer::singleShot(0, this, [this, collection, sourceId, itemIds] {
            addToCollection(collection, sourceId, itemIds);
        });
        return;
    }
    if (QListWidgetItem *tile = hover.tile()) {
        const QString folder = tile->data(LibraryRoles::FolderPathRole).toString();
        clearDragHover();
        moveLibraryItem(sourceId, itemIds, folder);
        return;
    }
    clearDragHover();
}

// True means the move was scheduled, not that it has happened. An unknown source, or one whose
// folders cannot be edited, gives false and schedules nothing.
bool LibraryPanel::moveLibraryItem(const QString &sourceId, const QStringList &itemIds, const QString &folder)
{
    LibrarySource *source = sourceById(sourceId);
    if (!source || !source->canEditFolders())
        return false;
    // After the drag has returned: the move rebuilds the tiles under it.
    QTimer::singleShot(0, this, [this, sourceId, itemIds, folder] {
        // The source is looked up again by its id because it may have been removed before the
        // timer fires. The panel is the timer's context, so nothing runs once the panel is
        // destroyed.
        if (LibrarySource *again = sourceById(sourceId))
            for (const QString &id : itemIds)
                again->moveItem(id, folder);
    });
    return true;
}

} // namespace VRO
