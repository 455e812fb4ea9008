/*
 * Works out which part of a viewport's crop box the screen shows and at how many pixels, and keeps
 * a picture of that part in a record of its own. A caller asks `wanted` for a region, skips the
 * render when `covers` accepts it, and otherwise hands the finished image to `show`, which
 * positions it through `place`. The region and the state key are kept together, so a detail made
 * for another state is not reused. The record is looked up by its id each time instead of being
 * held.
 */
#include "render2d/providers/ViewportScreenDetail.h"

#include "render2d/CanvasCamera.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/geometry/WholeNumber.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Densities this close count as the same: a zoom that ends a hair away
// from the last one makes no new picture.
constexpr double kDensityTolerance = 0.02;

} // namespace

ViewportScreenDetail::ViewportScreenDetail(Scene2DRenderer *renderer, const UniqueId &recordId)
    : m_renderer(renderer)
    , m_recordId(recordId)
{
}

std::optional<ViewportScreenDetail::Region> ViewportScreenDetail::wanted(const CanvasCamera &camera, double pixelRatio,
                                                                         const QTransform &toSheet, const QRectF &box)
{
    // Negated comparisons turn away a NaN size or zoom as well.
    if (!(box.width() > 0.0) || !(box.height() > 0.0) || !(camera.zoom > 0.0) || !std::isfinite(camera.zoom))
        return std::nullopt;
    bool invertible = false;
    const QTransform toLocal = toSheet.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const QRectF screen = camera.visibleWorldRect();
    const QRectF shown = toLocal.mapRect(screen).intersected(box);
    if (!(shown.width() > 0.0) || !(shown.height() > 0.0))
        return std::nullopt;
    // A screen 800 units wide asks for 100 more on either side; the crop box then cuts off what
    // lies outside it.
    const double mx = kMargin * screen.width();
    const double my = kMargin * screen.height();
    const QRectF local = toLocal.mapRect(screen.adjusted(-mx, -my, mx, my)).intersected(box);
    double density = screenDensity(camera, pixelRatio, toSheet);
    if (!(density > 0.0))
        return std::nullopt;
    // Past the limit both sides lose density together: 8192 pixels on the longest side halve it,
    // and the region keeps its extent.
    const double longest = std::max(local.width(), local.height()) * density;
    if (longest > kMaxSide)
        density *= kMaxSide / longest;
    Region region;
    region.pixels = QSize(wholeNumber<int>(local.width() * density, Rounding::Up, 1, kMaxSide, 1),
                          wholeNumber<int>(local.height() * density, Rounding::Up, 1, kMaxSide, 1));
    // Grown to whole pixels, so the picture is not stretched onto its quad.
    region.local = QRectF(local.x(), local.y(), region.pixels.width() / density, region.pixels.height() / density);
    region.shown = shown;
    return region;
}

// The determinant is an area factor, so its root is a length factor: a viewport scaled by 2 on the
// sheet, at zoom 3 and ratio 1, needs 6 pixels a local unit.
double ViewportScreenDetail::screenDensity(const CanvasCamera &camera, double pixelRatio, const QTransform &toSheet)
{
    const double ratio = pixelRatio > 0.0 && std::isfinite(pixelRatio) ? pixelRatio : 1.0;
    // The sheet's zoom and the viewport's own scale on the sheet.
    const double density = camera.zoom * ratio * std::sqrt(std::abs(toSheet.determinant()));
    return density > 0.0 && std::isfinite(density) ? density : 0.0;
}

double ViewportScreenDetail::density() const
{
    return m_shown && m_region.local.width() > 0.0 ? m_region.pixels.width() / m_region.local.width() : 0.0;
}

bool ViewportScreenDetail::covers(const Region &region, const QString &stateKey) const
{
    if (!m_shown || stateKey != m_stateKey || region.local.width() <= 0.0 || m_region.local.width() <= 0.0)
        return false;
    const double have = m_region.pixels.width() / m_region.local.width();
    const double want = region.pixels.width() / region.local.width();
    // The tolerance works both ways: 99 pixels a unit serve a wish for 100, while 95 and 105 do
    // not.
    if (!(std::abs(have - want) <= kDensityTolerance * want))
        return false;
    const double e = 1e-6 * std::max(m_region.local.width(), m_region.local.height());
    // Only the part on screen has to lie inside. The margin is what a pan may use up before a new
    // picture is due.
    return m_region.local.adjusted(-e, -e, e, e).contains(region.shown);
}

void ViewportScreenDetail::show(const QImage &image, const Region &region, const QString &stateKey,
                                const QTransform &toSheet, const QPainterPath &crop)
{
    Renderable2D *r = m_renderer ? m_renderer->renderable(m_recordId, false) : nullptr;
    if (!r || image.isNull()) {
        clear();
        return;
    }
    m_region = region;
    m_stateKey = stateKey;
    m_shown = true;
    // Neither picked nor snapped to: the viewport's own record stands for it.
    r->isChrome = true;
    r->snapExcluded = true;
    r->screenOnly = true;
    r->hasStroke = false;
    r->fillKind = Renderable2D::FillTexture;
    r->fillOpacity = 1.0;
    r->hasTextureQuad = true;
    r->setTextureImage(image);
    // Comes last, since `place` does nothing until the detail counts as shown.
    place(toSheet, crop);
}

void ViewportScreenDetail::place(const QTransform &toSheet, const QPainterPath &crop)
{
    Renderable2D *r = m_renderer ? m_renderer->renderable(m_recordId, false) : nullptr;
    if (!m_shown || !r)
        return;
    QPainterPath part;
    part.addRect(m_region.local);
    r->setWorldPath(toSheet.map(crop.intersected(part)));
    const QRectF &b = m_region.local;
    // The corners run top-left, top-right, bottom-left, bottom-right, not round the edge.
    r->textureQuad[0] = toSheet.map(b.topLeft());
    r->textureQuad[1] = toSheet.map(b.topRight());
    r->textureQuad[2] = toSheet.map(b.bottomLeft());
    r->textureQuad[3] = toSheet.map(b.bottomRight());
    m_renderer->touch(m_recordId);
}

void ViewportScreenDetail::clear()
{
    // The state is reset even if the record is gone.
    const bool was = m_shown;
    m_shown = false;
    m_region = Region();
    m_stateKey.clear();
    Renderable2D *r = m_renderer ? m_renderer->renderable(m_recordId, false) : nullptr;
    if (!was || !r)
        return;
    r->fillKind = Renderable2D::FillNone;
    r->setWorldPath(QPainterPath());
    r->setTextureImage(QImage());
    r->hasTextureQuad = false;
    // The texture is a screen's worth: it goes now, not with the viewport.
    r->releaseBuffers();
    m_renderer->touch(m_recordId);
}

} // namespace VRO
