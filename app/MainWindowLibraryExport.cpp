// Window actions on one asset or one sheet: library export and the sheet
// capture the automation service asks for.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "library/DocumentSource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "view3d/Viewport3DSource.h"
#include "app/panels/WindowPanels.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QImage>
#include <QMessageBox>

namespace VRO {

namespace {

// Writes one definition as a user library row and shows it in the panel;
// the store's error, or empty.
QString storeRow(UserLibraryStore *store, LibraryPanel *library, const DocumentObject *object, const QString &name,
                 const QString &record, const QPixmap &thumbnail, const QString &contentType)
{
    if (!store->exportAsset(object->id().toString(), name, record, thumbnailPngBytes(thumbnail), contentType,
                            QString(), QByteArray(), QString()))
        return store->lastError();
    if (library)
        library->refreshUserLibrary();
    return {};
}

} // namespace

QString MainWindow::exportToUserLibrary(const QString &objectId)
{
    DocumentObject *object = activeDocument ? activeDocument->objectById(UniqueId::fromString(objectId)) : nullptr;
    if (auto *layout = qobject_cast<TitleBlockLayout *>(object))
        return exportLayoutToUserLibrary(layout);
    auto *asset = qobject_cast<Asset *>(object);
    if (!asset)
        return tr("Not an asset or title block layout.");
    return storeRow(userLibraryStore(), library, asset, asset->name(), LibraryAssetCodec::encodeAsset(asset),
                    renderAssetThumbnail(asset, 128), DocumentSource::contentTypeOf(asset));
}

QString MainWindow::exportLayoutToUserLibrary(TitleBlockLayout *layout)
{
    Document *document = activeDocument.get();
    if (!document || !layout || document->objectById(layout->id()) != layout)
        return tr("Not an asset or title block layout.");
    return storeRow(userLibraryStore(), library, layout, layout->name(),
                    LibraryAssetCodec::encodeLayout(document, layout),
                    renderTitleBlockLayoutThumbnail(document, layout, 128), QStringLiteral("title-block"));
}

void MainWindow::onExportAssetToLibrary(Asset *asset)
{
    if (!asset)
        return;
    const QString error = exportToUserLibrary(asset->id().toString());
    if (!error.isEmpty())
        VRO::PlainMessageBox::warning(this, tr("Export Failed"), tr("Could not export asset to library:\n%1").arg(error));
}

void MainWindow::onExportTitleBlockLayoutToLibrary(const QString &layoutId)
{
    Document *document = activeDocument.get();
    auto *layout = document ? qobject_cast<TitleBlockLayout *>(document->objectById(UniqueId::fromString(layoutId)))
                            : nullptr;
    if (!layout)
        return;
    const QString error = exportLayoutToUserLibrary(layout);
    if (!error.isEmpty())
        VRO::PlainMessageBox::warning(this, tr("Export Failed"), tr("Could not export title block to library:\n%1").arg(error));
}

std::unique_ptr<Canvas2DView> MainWindow::makeSheetCaptureCanvas(GeneralSceneDescription *container)
{
    auto canvas = std::make_unique<Canvas2DView>();
    canvas->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    canvas->setAttribute(Qt::WA_DontShowOnScreen);
    canvas->setAttribute(Qt::WA_ShowWithoutActivating);
    canvas->setAttribute(Qt::WA_QuitOnClose, false);
    canvas->offscreenRenderHost = true;
    canvas->setPaperworkMode(true);
    // The hidden sources the sheet canvas uses, so a capture leaves the
    // user's design view alone and shows 3D viewports too.
    canvas->setViewportSourceCanvas(viewportSource.get());
    if (viewport3DSource)
        canvas->setViewportSource3D(viewport3DSource.get());
    canvas->setDocument(activeDocument.get());
    canvas->setAssetStore(documentStore ? &documentStore->assetStore() : nullptr);
    canvas->setContentContainer(container);
    return canvas;
}

QImage MainWindow::captureSheetImage(PaperProperties *sheet, const QRectF &rect, const QSize &size,
                                     const QColor &background)
{
    Document *document = activeDocument.get();
    // An unsaved drawing is captured too: its assets are in the store's memory.
    if (!document || !documentStore || !viewportSource || !sheet)
        return {};
    // Looked up, never created: a capture changes nothing in the document.
    auto *container = dynamic_cast<GeneralSceneDescription *>(Ops::sheetContainer(document, sheet, false));
    if (!container)
        return {};
    auto canvas = makeSheetCaptureCanvas(container);
    canvas->show();
    canvas->renderViewportsNow();
    const QRectF area = rect.width() == 0 && rect.height() == 0 ? canvas->paperSceneRect() : rect;
    const QImage image = canvas->renderViewportImage(area, size, background);
    canvas->setDocument(nullptr);
    return image;
}

} // namespace VRO
