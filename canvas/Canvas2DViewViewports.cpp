#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/ViewportPrintPass.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentAssetStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VRO {

namespace {

constexpr int kMaxExtraGrabs = 600;

// The canvas seen by the viewport providers: the providers' library cannot
// link the canvas, and one of the interface's names is a field of the canvas.
class CanvasViewportSource : public ViewportSourceCanvas
{
public:
    explicit CanvasViewportSource(Canvas2DView *canvas) : m_canvas(canvas) {}

    void registerViewportConsumer(ViewportViewProvider *p) override { m_canvas->registerViewportConsumer(p); }
    void unregisterViewportConsumer(ViewportViewProvider *p) override { m_canvas->unregisterViewportConsumer(p); }
    void storeViewportRender(const UniqueId &id, const ViewportRenderRecord &record) override
    {
        m_canvas->storeViewportRender(id, record);
    }
    void forgetViewportRender(const UniqueId &id) override { m_canvas->forgetViewportRender(id); }
    void notifyViewportRenderOpportunity() override { m_canvas->notifyViewportRenderOpportunity(); }
    QImage renderViewportImage(const QRectF &rect, const QSize &size, const QColor &background) override
    {
        return m_canvas->renderViewportImage(rect, size, background);
    }
    ViewProvider *viewProviderFor(const DocumentObject *object) const override
    {
        return object ? m_canvas->viewProviders.value(object->id()) : nullptr;
    }
    Scene2DRenderer *sourceRenderer() const override { return &m_canvas->renderer; }
    DocumentObject *contentContainer() const override
    {
        return m_canvas->contentContainer;
    }
    int widgetPixelWidth() const override { return m_canvas->width(); }

private:
    Canvas2DView *m_canvas;
};

// Once no shown sheet draws a render, the store holds it as the file does;
// the sheet shown again decodes it for the time it shows. The PNG is made on
// a worker: leaving a sheet need not wait a third of a second for it.
void keepRenderEncodedLater(Canvas2DView &canvas, DocumentAssetStore &store, const QString &key)
{
    const ViewportRenderRecord *record = store.viewportRender(key);
    if (!record || record->cachedImage.isNull())
        return;
    if (!record->cachedPng.isEmpty()) {
        store.keepViewportRenderEncoded(key);
        return;
    }
    const QImage picture = record->cachedImage;
    auto *encoding = new QFutureWatcher<QByteArray>(&canvas);
    QObject::connect(encoding, &QFutureWatcherBase::finished, &canvas,
                     [&canvas, encoding, store = &store, key, imageKey = picture.cacheKey()] {
                         encoding->deleteLater();
                         // The canvas may draw from another drawing's store by now.
                         if (canvas.assetStore == store && canvas.document)
                             store->adoptEncodedViewportRender(key, imageKey, encoding->result());
                     });
    encoding->setFuture(QtConcurrent::run([picture] { return ViewportRenderRecord::encoded(picture); }));
}

} // namespace

ViewportSourceCanvas *sourceFace(Canvas2DView &canvas)
{
    return canvas.owners().viewportSources.ownFace([&canvas] { return std::make_unique<CanvasViewportSource>(&canvas); });
}

void Canvas2DView::setViewportSourceCanvas(Canvas2DView *source)
{
    parts->viewportSources.setCanvas(source);
}

ViewportRenderQueue &Canvas2DView::viewportRenders()
{
    return parts->viewportRenders;
}

void Canvas2DView::registerViewportConsumer(ViewportViewProvider *provider)
{
    parts->viewportRenders.add(provider, assetStore);
}

void Canvas2DView::unregisterViewportConsumer(ViewportViewProvider *provider)
{
    parts->viewportRenders.remove(provider);
    // A host let go of its drawing may still name the store of one closed since.
    if (provider && assetStore && document) {
        const QString key = provider->viewportId().toString();
        if (!parts->viewportRenders.consumedKeys().contains(key))
            keepRenderEncodedLater(*this, *assetStore, key);
    }
}

void Canvas2DView::storeViewportRender(const UniqueId &viewportId, const ViewportRenderRecord &record)
{
    if (assetStore)
        assetStore->setViewportRender(viewportId.toString(), record);
}

void Canvas2DView::forgetViewportRender(const UniqueId &viewportId)
{
    if (assetStore)
        assetStore->removeViewportRender(viewportId.toString());
}

void Canvas2DView::notifyViewportRenderOpportunity()
{
    parts->viewportRenders.wake();
}

void Canvas2DView::flushViewportRenders()
{
    parts->viewportRenders.wake();
}

int Canvas2DView::renderViewportsNow()
{
    return parts->viewportRenders.renderAllNow();
}

void Canvas2DView::invalidateViewportRenders(bool clearStored)
{
    if (clearStored && offscreenRenderHost && assetStore)
        assetStore->clearViewportRenders();
    parts->viewportRenders.markAllDirty();
}

void Canvas2DView::notifyViewportSourceChanged(const UniqueId &id)
{
    // Only the render host keeps renders for viewports shown nowhere; a sheet
    // canvas editing its own paperwork must not drop the stored renders.
    if (offscreenRenderHost && assetStore && !rebuildingProviders && document) {
        const QSet<QString> consumed = parts->viewportRenders.consumedKeys();
        const QStringList stored = assetStore->viewportRenderIds();
        for (const QString &key : stored) {
            if (consumed.contains(key))
                continue;
            const ViewportRenderRecord *record = assetStore->viewportRender(key);
            if (!record)
                continue;
            const QSet<QString> visible = record->visible;
            const QSet<QString> deps = record->deps;
            const auto known = [&visible, &deps](const UniqueId &u) {
                const QString s = u.toString();
                return visible.contains(s) || deps.contains(s);
            };
            if (ViewportViewProvider::sourceChangeAffects(sourceFace(*this), document, record->sourceRect,
                                                          known, id))
                assetStore->removeViewportRender(key);
        }
    }
    parts->viewportRenders.sourceChanged(id, rebuildingProviders);
}

void Canvas2DView::activateLoadedViewportRenders()
{
    if (!assetStore)
        return;
    assetStore->activateLoadedViewportRenders();
    parts->viewportRenders.adoptLoaded(assetStore);
}

QImage Canvas2DView::renderViewportImage(const QRectF &sourceRect, const QSize &size, const QColor &background)
{
    if (!offscreenRenderHost || !(sourceRect.width() > 0.0) || !(sourceRect.height() > 0.0) || size.width() <= 0
        || size.height() <= 0)
        return {};
    // No caller asks for more than a print's pieces; a larger size is a
    // fault, refused before a pixel is made (one framing kilometres at its
    // DPI would take gigabytes).
    if (size.width() > ViewportPrintPass::kMaxSide || size.height() > ViewportPrintPass::kMaxSide) {
        qWarning().noquote() << QStringLiteral("A viewport render of %1 \u00d7 %2 px was refused: the most is %3 px a "
                                               "side.")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(ViewportPrintPass::kMaxSide);
        return {};
    }
    // A capture asked for during one in hand (by a handler of its frame or
    // while it waits for events) would resize and reframe the target under
    // it: refused, the caller tries again later.
    static QSet<const Canvas2DView *> capturing;
    if (capturing.contains(this))
        return {};
    capturing.insert(this);
    const auto done = qScopeGuard([this] { capturing.remove(this); });
    setAttribute(Qt::WA_DontShowOnScreen);
    const double r = std::max(1.0, devicePixelRatioF());
    const auto grabPiece = [&](const QRectF &area, const QSize &pixels) {
        resize(std::max(1, int(std::lround(pixels.width() / r))), std::max(1, int(std::lround(pixels.height() / r))));
        parts->navigator.unturn(QSizeF(QWidget::size()));
        if (!isVisible())
            show();
        parts->navigator.frameExactly(QSizeF(QWidget::size()), area, 0.0);
        backgroundColor = background;
        grabFramebuffer();
        QImage image = grabFramebuffer();
        for (int i = 0; i < kMaxExtraGrabs && (renderer.moreFramesWanted || renderer.deferredTilesPending); ++i)
            image = grabFramebuffer();
        if (image.isNull()) {
            update();
            QCoreApplication::processEvents();
            image = grabFramebuffer();
        }
        if (image.isNull())
            return image;
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        image.convertTo(QImage::Format_RGBA8888);
        return image;
    };
    const int side = kCaptureTileSide;
    if (size.width() <= side && size.height() <= side)
        return grabPiece(sourceRect, size);
    // A print-sized capture at once would size the canvas, its multisampled
    // image and their resolves to the whole print: pieces keep them small.
    QImage whole(size, QImage::Format_RGBA8888);
    if (whole.isNull())
        return {};
    const double ux = sourceRect.width() / size.width(), uy = sourceRect.height() / size.height();
    for (int y = 0; y < size.height(); y += side) {
        for (int x = 0; x < size.width(); x += side) {
            const QSize pixels(std::min(side, size.width() - x), std::min(side, size.height() - y));
            const QRectF area(sourceRect.x() + x * ux, sourceRect.y() + y * uy, pixels.width() * ux,
                              pixels.height() * uy);
            const QImage piece = grabPiece(area, pixels);
            if (piece.isNull() || piece.size() != pixels)
                return {};
            for (int row = 0; row < pixels.height(); ++row)
                std::memcpy(whole.scanLine(y + row) + size_t(x) * 4, piece.constScanLine(row),
                            size_t(pixels.width()) * 4);
        }
    }
    // The pieces are not drawn again: their buffers would stay beside the
    // print being made of them.
    renderer.releaseKeptImageWhileHidden();
    return whole;
}

QImage Canvas2DView::renderPagePreview(int longestSide) const
{
    if (!paperProperties || longestSide <= 0)
        return {};
    const double w = paperProperties->widthMm() * 10.0;
    const double h = paperProperties->heightMm() * 10.0;
    if (!(w > 0.0) || !(h > 0.0))
        return {};
    const double s = longestSide / std::max(w, h);
    const QSize size(std::max(1, int(std::lround(w * s))), std::max(1, int(std::lround(h * s))));
    return renderer.rasterize(QRectF(0, 0, w, h), size, Qt::white, nullptr);
}

QImage Canvas2DView::renderObjectThumbnail(DocumentObject *object, int side) const
{
    if (!object || side <= 0)
        return {};
    QList<UniqueId> ids;
    SelectionSet::collectLeaves(object, ids);
    QSet<UniqueId> set(ids.cbegin(), ids.cend());
    for (const UniqueId &id : std::as_const(ids))
        if (auto *actor = qobject_cast<ActorViewProvider *>(viewProviders.value(id)))
            for (const UniqueId &child : actor->childIds())
                set.insert(child);
    if (set.isEmpty())
        return {};
    QRectF united;
    for (const UniqueId &id : std::as_const(set)) {
        // Looking up without creating leaves the renderer as it is.
        const Renderable2D *r = const_cast<Scene2DRenderer &>(renderer).renderable(id, false);
        if (!r || !r->visible || !(r->opacity * r->opacityScale > 0.0))
            continue;
        const QRectF b = r->worldBounds.normalized();
        if (b.width() == 0.0 && b.height() == 0.0)
            continue;
        united = united.isNull() ? b : united.united(b);
    }
    double w = united.width();
    double h = united.height();
    if (w == 0.0 && h == 0.0)
        return {};
    const double margin = std::max(1.0, 0.05 * std::max(w, h));
    QRectF area = united;
    if (w < margin)
        area.adjust(-(margin - w) / 2.0, 0, (margin - w) / 2.0, 0);
    if (h < margin)
        area.adjust(0, -(margin - h) / 2.0, 0, (margin - h) / 2.0);
    w = area.width();
    h = area.height();
    const int inner = side - 2 > 0 ? side - 2 : 1;
    const double s = inner / std::max(w, h);
    const QSize rasterSize(std::max(1, int(std::lround(w * s))), std::max(1, int(std::lround(h * s))));
    const QImage raster = renderer.rasterize(area, rasterSize, Qt::white, &set);
    QImage thumb(side, side, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::white);
    QPainter painter(&thumb);
    // An odd leftover must not push the raster a pixel off centre.
    painter.drawImage(QPointF((side - rasterSize.width()) / 2.0, (side - rasterSize.height()) / 2.0), raster);
    return thumb;
}

} // namespace VRO
