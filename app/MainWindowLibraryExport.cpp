// The sheet capture the automation service asks for.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3DSource.h"

#include <QImage>

namespace VRO {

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
