// The Library panel's side of the online catalogue: download progress over
// the breadcrumb, finished downloads that feed a running drag, the floating
// card of a dragged catalogue item, and the large preview of a tile.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "scene/data/document/Document.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QCursor>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

// Progress ignores which item it belongs to, so the bar shows the latest report. Using `this` as
// context ends the connections with the panel, and the captured catalogue is the sender itself, so
// it exists whenever the lambda runs.
void LibraryPanel::connectCatalogue(CloudCatalogSource *catalogue)
{
    connect(catalogue, &CloudCatalogSource::downloadProgress, this,
            [this](const QString &, qint64 received, qint64 total) { downloads.itemProgress(received, total); });
    connect(catalogue, &CloudCatalogSource::bulkProgress, this, [this](int done, int total) { downloads.bulkProgress(done, total); });
    connect(catalogue, &CloudCatalogSource::downloadFinished, this,
            [this, catalogue](const QString &itemId, bool ok) { onDownloadFinished(catalogue, itemId, ok); });
}

// Does nothing once the button exists, or while the top row or the catalogue is missing, so it can
// be called again after either appears.
void LibraryPanel::buildDeveloperButton()
{
    if (ui.devButton || !ui.topRow || !catalogueSource())
        return;
    ui.devButton = new QToolButton(bodyWidget());
    ui.devButton->setText(QStringLiteral("VRO\u2699"));
    ui.devButton->setToolTip(tr("VRO Library (developer)"));
    ui.devButton->setAutoRaise(true);
    ui.devButton->setPopupMode(QToolButton::InstantPopup);
    // The button is given as parent because setMenu() does not take ownership.
    auto *menu = new QMenu(ui.devButton);
    connect(menu->addAction(tr("Download whole library")), &QAction::triggered, this, [this] {
        // Looked up at the click, since the menu can outlive the catalogue it was built for.
        if (CloudCatalogSource *catalogue = catalogueSource())
            catalogue->downloadAll();
    });
    ui.devEditAction = menu->addAction(tr("Edit VRO Library (local)"));
    ui.devEditAction->setCheckable(true);
    // toggled, unlike triggered, also fires when code changes the tick, and onDevEditingToggled()
    // relies on that when it refuses.
    connect(ui.devEditAction, &QAction::toggled, this, &LibraryPanel::onDevEditingToggled);
    menu->addSeparator();
    connect(menu->addAction(tr("Delete local copy\u2026")), &QAction::triggered, this,
            &LibraryPanel::askDeleteLocalCopy);
    ui.devButton->setMenu(menu);
    ui.topRow->addWidget(ui.devButton);
}

void LibraryPanel::onDevEditingToggled(bool on)
{
    CloudCatalogSource *catalogue = catalogueSource();
    if (!catalogue)
        return;
    // Editing a partial copy would publish a library without the bundles
    // that never came down.
    if (on && !catalogue->localCopyComplete()) {
        VRO::PlainMessageBox::information(this, tr("Download first"),
                                 tr("Download the whole library before editing, so edits don't drop assets you "
                                    "haven't downloaded yet."),
                                 QMessageBox::Ok);
        // Taking the tick back emits toggled(false), so this slot runs again, nested, and passes
        // false to setDevEditing(). The outer call then has to return, or it would go on to switch
        // editing on.
        ui.devEditAction->setChecked(false);
        return;
    }
    catalogue->setDevEditing(on);
}

void LibraryPanel::askDeleteLocalCopy()
{
    const auto answer = VRO::PlainMessageBox::question(
        this, tr("Delete local VRO Library copy"),
        tr("Remove all downloaded VRO Library bundles and thumbnails from this machine?\nThey will re-download on "
           "demand."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Closing the dialog counts as a refusal too, because only Yes goes on.
    if (answer != QMessageBox::Yes)
        return;
    // Fetched after the dialog, whose event loop may have let the sources change.
    if (CloudCatalogSource *catalogue = catalogueSource())
        catalogue->deleteLocalCopy();
}

// Runs for successes and failures alike. The running drag and the document source are brought up
// to date before the signal, so its listeners see the result.
void LibraryPanel::onDownloadFinished(CloudCatalogSource *catalogue, const QString &itemId, bool ok)
{
    // Called for a failed download as well, so the bar is told of every end.
    downloads.finished();
    if (ok) {
        // The item dragged alone now has what the canvas draws under the
        // cursor; the targets read it at the next move.
        QDrag *drag = hover.catalogueDragOf(itemId);
        // Null unless this very item is being dragged from the catalogue.
        if (drag && drag->mimeData()) {
            const QByteArray preview = draggedItemPreview(hover.catalogueDragSource(), itemId);
            // Without a preview the card stays up, so the cursor still shows what is being
            // dragged.
            if (!preview.isEmpty()) {
                drag->mimeData()->setData(LibraryMime::Preview, preview);
                hideDragCard();
            }
        }
        if (docSource)
            docSource->refresh();
    }
    emit itemDownloadFinished(catalogue->sourceId(), itemId, ok);
}

void LibraryPanel::positionDragCard()
{
    // In screen coordinates, not relative to the panel.
    hover.positionCard(QCursor::pos());
}

// Closes an open preview and forgets it.
void LibraryPanel::closePreviewPopup()
{
    // Also covers a window that was closed some other way, as the QPointer is null once it has
    // been deleted.
    if (!popup)
        return;
    // WA_DeleteOnClose deletes the window later, from the event loop, so the pointer is reset by
    // hand. Otherwise the next toggle could still find the closed window and open nothing.
    popup->close();
    popup = nullptr;
}

// Opens a large picture of the current tile, or closes the open one.
void LibraryPanel::togglePreviewPopup()
{
    if (popup) {
        closePreviewPopup();
        return;
    }
    QListWidgetItem *tile = ui.grid ? ui.grid->currentItem() : nullptr;
    // Folder and request tiles stand for no library item, so there is no picture to enlarge.
    if (!tile || tile->data(LibraryRoles::IsFolderRole).toBool() || tile->data(LibraryRoles::RequestTileRole).toBool())
        return;
    LibrarySource *source = sourceById(tile->data(LibraryRoles::SourceIdRole).toString());
    if (!source)
        return;
    QPixmap picture = source->thumbnail(tile->data(LibraryRoles::ItemIdRole).toString(), 384);
    // Falls back on the picture the tile already shows. If that is null too, the label gets text
    // instead.
    if (picture.isNull())
        picture = tile->data(Qt::DecorationRole).value<QPixmap>();
    // Made without a parent, as a window of its own that does not take the focus, so the keyboard
    // stays with the grid.
    auto *window = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    window->setStyleSheet(QStringLiteral("QWidget { background: %1; border: 1px solid %2; }"
                                         "QLabel { border: none; color: %3; }")
                              .arg(UiTheme::rgba(palette.base), UiTheme::rgba(palette.border),
                                   UiTheme::rgba(palette.foreground)));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto *image = new QLabel(window);
    image->setAlignment(Qt::AlignCenter);
    // The picture is fitted into a 384 by 384 square with its proportions kept: 768 x 384 becomes
    // 384 x 192, and a small 96 x 96 tile picture is enlarged to 384 x 384.
    if (picture.isNull())
        image->setText(tr("(no preview)"));
    else
        image->setPixmap(picture.scaled(384, 384, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto *caption = new QLabel(tile->toolTip(), window);
    caption->setObjectName(QStringLiteral("vro-small-label"));
    layout->addWidget(image);
    layout->addWidget(caption);
    // Must come before the move, which centres the window by its final size: one 400 wide starts
    // 200 left of the grid's middle.
    window->adjustSize();
    const QPoint middle = ui.grid->viewport()->mapToGlobal(ui.grid->viewport()->rect().center());
    window->move(middle - QPoint(window->width() / 2, window->height() / 2));
    window->show();
    popup = window;
    // With no parent to delete it, the window would otherwise stay on screen after the panel is
    // gone. If the window goes first, Qt drops this connection.
    connect(this, &QObject::destroyed, window, &QWidget::close);
}

} // namespace VRO
