/*
 * Turns the camera's visible world rectangle into a list of overlay lines and keeps that list
 * until something it depends on changes. The key is stored and the cache marked valid before the
 * early exits, so a view that gets no grid caches an empty list. The result is a reference to the
 * member list: a later call with another key rewrites it in place.
 */
#include "canvas/CanvasGrid.h"

#include "canvas/CanvasOverlayItems.h"
#include "render2d/CanvasCamera.h"
#include "scene/data/document/SceneUnits.h"
#include "settings/GridSettings.h"
#include "widgets/theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using namespace CanvasOverlay;

constexpr double kAxisWidth = 1.25;
// Guards against degenerate cameras asking for millions of lines.
constexpr int kMaxLinesPerAxis = 1000;
const QColor kXAxisColor(230, 80, 80);
const QColor kYAxisColor(90, 200, 110);

} // namespace

const QList<OverlayItem> &CanvasGrid::lines(const CanvasCamera &camera)
{
    const bool visibleGrid = GridSettings::instance().isVisible();
    const QColor border = ThemeManager::instance().palette().border;
    const SceneUnits *units = SceneUnits::instance();
    const int unit = units ? int(units->unit()) : 0;
    // Whatever the lines below read must be part of this key, or a change to it would go on
    // showing the old list.
    const Key key{camera.center, camera.zoom, camera.rotation, camera.viewportSize, visibleGrid, border.rgba(), unit};
    if (cacheValid && key == cacheKey)
        return cache;
    cacheKey = key;
    cacheValid = true;
    cache.clear();
    ++buildCount;
    QList<OverlayItem> &lines = cache;
    // Written as a negated comparison so that a NaN zoom is turned away too.
    if (!visibleGrid || !(camera.zoom > 0.0) || !std::isfinite(camera.zoom))
        return lines;
    const QRectF visible = camera.visibleWorldRect().normalized();
    if (!(visible.width() > 0.0) || !(visible.height() > 0.0) || !std::isfinite(visible.width())
        || !std::isfinite(visible.height()))
        return lines;

    const double major = SceneUnits::niceTickStepSu(1.0 / camera.zoom, 60.0, SceneUnits::Unit(unit), nullptr);
    const double minor = major / 5.0;
    if (!(minor > 0.0) || !std::isfinite(minor))
        return lines;
    // Minor lines fade with their spacing in pixels: invisible up to 4, full from 12. At 8 pixels
    // the fade is 0.5 and the alpha 15.
    const double fade = std::clamp(((camera.zoom * minor) - 4.0) * 0.125, 0.0, 1.0);
    QColor majorColour = border;
    majorColour.setAlpha(70);
    QColor minorColour = border;
    minorColour.setAlpha(int(std::lround(fade * 30.0)));
    const double i0 = std::floor(visible.left() / minor);
    const double i1 = std::ceil(visible.right() / minor);
    const double j0 = std::floor(visible.top() / minor);
    const double j1 = std::ceil(visible.bottom() / minor);
    // A camera far from the origin at a tiny step must not make millions of lines.
    if (i1 - i0 > kMaxLinesPerAxis || j1 - j0 > kMaxLinesPerAxis)
        return lines;
    // Indices are whole numbers held in doubles. Negative ones work as well: fmod(-10, 5) is -0.0,
    // which equals 0.0.
    const auto isMajor = [](double i) { return std::fmod(i, 5.0) == 0.0; };
    for (double i = i0; i <= i1; ++i) {
        if (!isMajor(i) && minorColour.alpha() == 0)
            continue;
        const double x = i * minor;
        lines.append(lineItem(QPointF(x, visible.top()), QPointF(x, visible.bottom()),
                              isMajor(i) ? majorColour : minorColour, 1.0));
    }
    for (double j = j0; j <= j1; ++j) {
        if (!isMajor(j) && minorColour.alpha() == 0)
            continue;
        const double y = j * minor;
        lines.append(lineItem(QPointF(visible.left(), y), QPointF(visible.right(), y),
                              isMajor(j) ? majorColour : minorColour, 1.0));
    }
    // The x axis is the line y = 0, added after the grid lines and left out when y = 0 is out of
    // view.
    if (visible.top() <= 0.0 && 0.0 <= visible.bottom())
        lines.append(lineItem(QPointF(visible.left(), 0.0), QPointF(visible.right(), 0.0), kXAxisColor, kAxisWidth));
    if (visible.left() <= 0.0 && 0.0 <= visible.right())
        lines.append(lineItem(QPointF(0.0, visible.top()), QPointF(0.0, visible.bottom()), kYAxisColor, kAxisWidth));
    return lines;
}

} // namespace VRO
