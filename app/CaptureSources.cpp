#include "app/CaptureSources.h"

#include "canvas/Canvas2DView.h"
#include "canvas/ViewportPrintPass.h"
#include "ops/SheetOps.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3DSource.h"

#include <QImage>
#include <QTimer>

namespace VRO {

CaptureSources::CaptureSources(QObject *parent, Port port)
    : QObject(parent)
    , port(std::move(port))
{
}

CaptureSources::~CaptureSources()
{
    destroy();
}

Canvas2DView *CaptureSources::makeCanvas()
{
    if (sourceCanvas)
        return sourceCanvas.get();
    sourceCanvas = std::make_unique<Canvas2DView>();
    sourceCanvas->setObjectName(QStringLiteral("viewport-source-canvas"));
    sourceCanvas->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    sourceCanvas->setAttribute(Qt::WA_DontShowOnScreen, true);
    sourceCanvas->setAttribute(Qt::WA_ShowWithoutActivating, true);
    sourceCanvas->setAttribute(Qt::WA_QuitOnClose, false);
    sourceCanvas->offscreenRenderHost = true;
    return sourceCanvas.get();
}

Viewport3DSource *CaptureSources::make3D()
{
    if (!sourceCanvas || sourceView3D)
        return sourceView3D.get();
    sourceView3D = std::make_unique<Viewport3DSource>();
    sourceView3D->setSceneSource(sourceCanvas.get());
    sourceView3D->setDocument(port.boundDocument());
    if (DocumentStore *store = port.store())
        sourceView3D->setAssetStore(&store->assetStore());
    return sourceView3D.get();
}

Viewport3D *CaptureSources::view3D() const
{
    return sourceView3D ? sourceView3D->view() : nullptr;
}

void CaptureSources::destroy()
{
    watch.stop();
    sourceView3D.reset();
    sourceCanvas.reset();
}

void CaptureSources::follow()
{
    watch.stop();
    if (!sourceCanvas)
        return;
    Document *doc = port.boundDocument();
    bool hasViewport = false;
    // Told apart once per class met, not cast per object of a large drawing.
    ClassKinds<1> viewports({&Viewport::staticMetaObject});
    if (doc)
        for (const auto &object : doc->objects())
            if (viewports.of(object.get())) {
                hasViewport = true;
                break;
            }
    if (!hasViewport) {
        sourceCanvas->setDocument(nullptr);
        watch.watch(doc, this, [this] { QTimer::singleShot(0, this, &CaptureSources::follow); });
        return;
    }
    GeneralSceneDescription *container = port.designContainer();
    if (sourceCanvas->document == doc && sourceCanvas->contentContainer == container)
        return;
    DocumentStore *store = port.store();
    sourceCanvas->setDocument(doc);
    sourceCanvas->setAssetStore(store ? &store->assetStore() : nullptr);
    sourceCanvas->setContentContainer(container);
}

void CaptureSources::stopWatching()
{
    watch.stop();
}

void CaptureSources::letGoExcept(Document *next)
{
    watch.stop();
    if (sourceCanvas && sourceCanvas->document && sourceCanvas->document != next)
        sourceCanvas->setDocument(nullptr);
}

bool CaptureSources::bindForCapture()
{
    Document *doc = port.boundDocument();
    // Without the binding it would draw an empty scene.
    if (!doc || !sourceCanvas || sourceCanvas->document == doc)
        return false;
    DocumentStore *store = port.store();
    sourceCanvas->setDocument(doc);
    sourceCanvas->setAssetStore(store ? &store->assetStore() : nullptr);
    sourceCanvas->setContentContainer(port.designContainer());
    return true;
}

void CaptureSources::release()
{
    if (sourceCanvas)
        sourceCanvas->setDocument(nullptr);
}

void CaptureSources::hold()
{
    // Bound by the rule (sheet viewports exist) and not by a hold: there is
    // nothing to let go later.
    if (!bindForCapture() && !(holdTimer && holdTimer->isActive()))
        return;
    if (!holdTimer) {
        holdTimer = new QTimer(this);
        holdTimer->setSingleShot(true);
        holdTimer->setInterval(kHoldMs);
        connect(holdTimer, &QTimer::timeout, this, &CaptureSources::follow);
    }
    holdTimer->start();
}

QImage CaptureSources::captureDesign(const QRectF &rect, const QSize &size, const QColor &background)
{
    if (!port.boundDocument() || !sourceCanvas)
        return {};
    const bool bound = bindForCapture();
    QImage image = sourceCanvas->renderViewportImage(rect, size, background);
    if (bound)
        release();
    return image;
}

std::unique_ptr<Canvas2DView> CaptureSources::makeSheetCanvas(GeneralSceneDescription *container)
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
    canvas->setViewportSourceCanvas(sourceCanvas.get());
    if (sourceView3D)
        canvas->setViewportSource3D(sourceView3D.get());
    DocumentStore *store = port.store();
    canvas->setDocument(port.activeDocument());
    canvas->setAssetStore(store ? &store->assetStore() : nullptr);
    canvas->setContentContainer(container);
    return canvas;
}

QImage CaptureSources::captureSheet(PaperProperties *sheet, const QRectF &rect, const QSize &size,
                                    const QColor &background)
{
    Document *document = port.activeDocument();
    // An unsaved drawing is captured too: its assets are in the store's memory.
    if (!document || !port.store() || !sourceCanvas || !sheet)
        return {};
    // Looked up, never created: a capture changes nothing in the document.
    auto *container = dynamic_cast<GeneralSceneDescription *>(Ops::sheetContainer(document, sheet, false));
    if (!container)
        return {};
    // In the turn its first viewport is made the canvas follows the document
    // only on the next one: its viewports would render an empty scene.
    const bool bound = bindForCapture();
    auto canvas = makeSheetCanvas(container);
    canvas->show();
    // A sheet captured as soon as it is made would show the placeholder of
    // every viewport whose render is still queued.
    ViewportPrintPass::renderWaiting(*canvas);
    const QRectF area = rect.width() == 0 && rect.height() == 0 ? canvas->paperSceneRect() : rect;
    const QImage image = canvas->renderViewportImage(area, size, background);
    canvas->setDocument(nullptr);
    // Bound for the capture only: the canvas goes back to the rule, which
    // keeps it bound while the document holds a sheet viewport.
    if (bound)
        follow();
    return image;
}

} // namespace VRO
