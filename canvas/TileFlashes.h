#pragma once

#include "render2d/OverlayItem.h"
#include "render2d/Scene2DRenderer.h"

#include <QHash>
#include <QList>

namespace VRO {

// The tile debug overlay: every tile outlined, and a tile the renderer
// rebuilt flashed, red after a full rebuild and orange after a partial
// one, fading over the next frames.
class TileFlashes
{
public:
    struct Fade
    {
        int framesLeft = 0;
        bool fullRebuild = false;
    };

    // One frame: the tiles `snapshot` says were rebuilt start a flash, the
    // others fade by a frame.
    void advance(const Scene2DRenderer::TileDebugSnapshot &snapshot);
    void append(const Scene2DRenderer::TileDebugSnapshot &snapshot, QList<OverlayItem> &items) const;
    void clear();
    // Whether the overlay shows; switched off it drops every flash. False
    // when it was so already.
    bool show(bool on);
    bool shown() const { return on; }

    // Whether a flash still fades, so another frame is wanted.
    bool animating() const { return fading; }
    const QHash<qint64, Fade> &fades() const { return tiles; }
    int oversizedFramesLeft() const { return oversizedFrames; }

private:
    QHash<qint64, Fade> tiles;
    int oversizedFrames = 0;
    bool oversizedFull = false;
    bool fading = false;
    bool on = false;
};

} // namespace VRO
