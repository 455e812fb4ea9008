/*
 * Turns the renderer's tile snapshot into overlay items and keeps a countdown of frames for each
 * flash. advance changes the countdowns and append only reads them, so advance belongs once in
 * each frame, before append. Ordinary tiles fade separately by key, while oversized tiles share
 * one countdown and one colour.
 */
#include "canvas/TileFlashes.h"

#include "canvas/CanvasOverlayItems.h"

namespace VRO {

namespace {

using namespace CanvasOverlay;

const QColor kFullRebuildFlash(220, 60, 60);
const QColor kPartialRebuildFlash(240, 160, 40);
const QColor kOversizedOutline(230, 80, 230, 200);
const QColor kVisibleTileOutline(120, 200, 255, 180);
const QColor kIdleTileOutline(120, 120, 120, 90);
constexpr int kFlashFrames = 18;

} // namespace

void TileFlashes::advance(const Scene2DRenderer::TileDebugSnapshot &snapshot)
{
    for (const Scene2DRenderer::TileDebugInfo &tile : snapshot.tiles) {
        if (!tile.rebuilt)
            continue;
        if (tile.oversized) {
            oversizedFrames = kFlashFrames;
            oversizedFull = snapshot.lastRebuildFull;
        } else {
            tiles.insert(tile.key, Fade{kFlashFrames, snapshot.lastRebuildFull});
        }
    }
    // Worked out anew on each call, so animating() turns false in the frame where the last
    // countdown ends.
    fading = false;
    for (auto it = tiles.begin(); it != tiles.end();) {
        // A flash started in this same call is counted down too: it is first drawn with 17 frames
        // left, and the 18th call erases it.
        if (--it->framesLeft > 0) {
            fading = true;
            ++it;
        } else {
            it = tiles.erase(it);
        }
    }
    if (oversizedFrames > 0) {
        --oversizedFrames;
        if (oversizedFrames > 0)
            fading = true;
    }
}

void TileFlashes::append(const Scene2DRenderer::TileDebugSnapshot &snapshot, QList<OverlayItem> &items) const
{
    // Written as a negation so that a NaN tile size also draws nothing.
    if (!(snapshot.tileSize > 0.0))
        return;
    for (const Scene2DRenderer::TileDebugInfo &tile : snapshot.tiles) {
        if (tile.bounds.width() == 0.0 && tile.bounds.height() == 0.0)
            continue;
        QPainterPath rect;
        rect.addRect(tile.bounds);
        int frames = 0;
        bool full = false;
        if (tile.oversized) {
            frames = oversizedFrames;
            full = oversizedFull;
        } else if (auto it = tiles.constFind(tile.key); it != tiles.cend()) {
            frames = it->framesLeft;
            full = it->fullRebuild;
        }
        // The strength falls evenly with the frames left, from 17 * 0.4 / 18, about 0.38, to 0.4 /
        // 18, about 0.02.
        if (frames > 0)
            items.append(fillItem(rect, full ? kFullRebuildFlash : kPartialRebuildFlash,
                                  double(frames) * 0.4 / double(kFlashFrames)));
        if (tile.oversized)
            items.append(strokeItem(rect, kOversizedOutline, 2.0, 1));
        else if (tile.visible)
            items.append(strokeItem(rect, kVisibleTileOutline, 1.5));
        else
            items.append(strokeItem(rect, kIdleTileOutline, 1.0));
    }
}

bool TileFlashes::show(bool shown)
{
    if (shown == on)
        return false;
    on = shown;
    // Without this, flashes cut off by switching the overlay off would go on when it is shown
    // again.
    if (!on)
        clear();
    return true;
}

void TileFlashes::clear()
{
    tiles.clear();
    oversizedFrames = 0;
    oversizedFull = false;
    fading = false;
}

} // namespace VRO
