#include "canvas/PrintTextureScope.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <QRectF>
#include <QSize>

namespace VRO {

namespace {

// How far below the rows made a record still counts as reaching the next
// ones, in the print's pixels; the renderer asks within less.
constexpr double kReachPx = 128.0;

} // namespace

PrintTextureScope::PrintTextureScope(Scene2DRenderer &renderer, bool shown)
    : renderer(&renderer)
    , shown(shown)
{
    for (auto it = renderer.records.cbegin(); it != renderer.records.cend(); ++it)
        if (it.value() && it.value()->rasterCallback)
            held.insert(it.key(), it.value()->textureImage.cacheKey());
}

PrintTextureScope::~PrintTextureScope()
{
    if (!renderer)
        return;
    for (auto it = renderer->records.cbegin(); it != renderer->records.cend(); ++it)
        if (it.value() && paintedForPrint(it.key(), *it.value()))
            giveBack(*it.value());
}

void PrintTextureScope::rowsMade(const QRectF &rect, const QSize &size, int nextRow)
{
    // Given back mid-print only where the screen's picture returns: a record
    // holding none is asked again by every band.
    if (!renderer || !shown || !(renderer->lastFrameZoom > 0.0) || size.height() < 1 || !(rect.height() > 0.0))
        return;
    const double rowHeight = rect.height() / size.height();
    const double past = rect.y() + (nextRow - kReachPx) * rowHeight;
    for (auto it = renderer->records.cbegin(); it != renderer->records.cend(); ++it) {
        Renderable2D *r = it.value();
        if (!r || r->worldBounds.normalized().bottom() >= past || !paintedForPrint(it.key(), *r))
            continue;
        giveBack(*r);
        held.insert(it.key(), r->textureImage.cacheKey());
    }
}

bool PrintTextureScope::paintedForPrint(const UniqueId &id, const Renderable2D &record) const
{
    if (!record.rasterCallback || record.textureImage.isNull())
        return false;
    const auto before = held.constFind(id);
    return before == held.cend() || *before != record.textureImage.cacheKey();
}

void PrintTextureScope::giveBack(Renderable2D &record) const
{
    // A record keeps a picture finer than it is drawn at: one it holds none
    // of is painted afresh, at the screen's scale.
    if (shown && renderer->lastFrameZoom > 0.0) {
        record.setTextureImage(QImage());
        record.rasterCallback(renderer->framePixelRatio * renderer->lastFrameZoom);
        record.rasterPending = false;
        return;
    }
    // The frame that next shows it paints it at that frame's scale.
    record.releaseTexture();
    record.rasterPending = true;
    renderer->noteTexturedChange(record);
}

} // namespace VRO
