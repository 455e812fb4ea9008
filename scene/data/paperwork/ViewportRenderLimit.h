#pragma once

#include <QSize>

namespace VRO {

// The most pixels a side of a sheet viewport's render. Past it an automatic
// render waits for the user, and one the user asks for is drawn at this
// size: at its own DPI a viewport framing kilometres would take gigabytes.
inline constexpr int kMaxViewportRenderSide = 4096;

// `pixels` brought within kMaxViewportRenderSide a side with its shape kept,
// at least one pixel a side; a size within the limit is returned as it is.
inline QSize withinViewportRenderLimit(const QSize &pixels)
{
    if (pixels.width() <= kMaxViewportRenderSide && pixels.height() <= kMaxViewportRenderSide)
        return pixels;
    return pixels.scaled(kMaxViewportRenderSide, kMaxViewportRenderSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace VRO
