// Window actions on one asset or one sheet: library export and the sheet
// capture the automation service asks for.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/Asset.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/TitleBlockLayout.h"
#include "storage/DocumentStore.h"

#include <QImage>

namespace VRO {

QString MainWindow::exportToUserLibrary(const QString &objectId)
{
    DocumentObject *object = activeDocument ? activeDocument->objectById(UniqueId::fromString(objectId)) : nullptr;
    if (!dynamic_cast<Asset *>(object) && !dynamic_cast<TitleBlockLayout *>(object))
        return tr("Not an asset or title block layout.");
    // Library entries are written in the library codec's form, which this
    // build does not have yet; say so rather than store something else.
    return tr("Exporting to the user library is not available in this build.");
}

QImage MainWindow::captureSheetImage(PaperProperties *sheet, const QRectF &rect, const QSize &size,
                                     const QColor &background)
{
    // The design canvas stands in as the source of the sheet's viewports.
    Document *document = activeDocument.get();
    if (!document || !documentStore || !documentStore->isOpen() || !designCanvas || !sheet)
        return {};
    // Looked up, never created: a capture changes nothing in the document.
    auto *container = dynamic_cast<GeneralSceneDescription *>(Ops::sheetContainer(document, sheet, false));
    if (!container)
        return {};
    auto canvas = std::make_unique<Canvas2DView>();
    canvas->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    canvas->setAttribute(Qt::WA_DontShowOnScreen);
    canvas->setAttribute(Qt::WA_ShowWithoutActivating);
    canvas->setAttribute(Qt::WA_QuitOnClose, false);
    canvas->offscreenRenderHost = true;
    canvas->setPaperworkMode(true);
    canvas->setViewportSourceCanvas(designCanvas);
    canvas->setDocument(document);
    canvas->setAssetStore(&documentStore->assetStore());
    canvas->setContentContainer(container);
    canvas->show();
    canvas->renderViewportsNow();
    const QRectF area = rect.width() == 0 && rect.height() == 0 ? canvas->paperSceneRect() : rect;
    const QImage image = canvas->renderViewportImage(area, size, background);
    canvas->setDocument(nullptr);
    return image;
}

} // namespace VRO
