#include "canvas/PrintTextureScope.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

namespace VRO {

PrintTextureScope::PrintTextureScope(Scene2DRenderer &renderer)
    : renderer(renderer)
{
    for (auto it = renderer.records.cbegin(); it != renderer.records.cend(); ++it)
        if (it.value() && it.value()->rasterCallback)
            held.insert(it.key(), it.value()->textureImage.cacheKey());
}

PrintTextureScope::~PrintTextureScope()
{
    const bool drawn = renderer.lastFrameZoom > 0.0;
    const double scale = renderer.framePixelRatio * renderer.lastFrameZoom;
    for (auto it = renderer.records.cbegin(); it != renderer.records.cend(); ++it) {
        Renderable2D *r = it.value();
        if (!r || !r->rasterCallback || r->textureImage.isNull())
            continue;
        const auto before = held.constFind(it.key());
        if (before != held.cend() && *before == r->textureImage.cacheKey())
            continue;
        // A record keeps a picture finer than it is drawn at: one it holds
        // none of is painted afresh, at the screen's scale.
        r->setTextureImage(QImage());
        if (drawn) {
            r->rasterCallback(scale);
            r->rasterPending = false;
        } else {
            r->rasterPending = true;
        }
    }
}

} // namespace VRO
