#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

class QImage;

namespace VRO {

class Scene2DRenderer;
struct CanvasCamera;

// The part of a sheet viewport that the screen shows, drawn again at the
// screen's own pixels. The retained render is made at the viewport's
// resolution, and scaled to the screen every thin line in it blurs. The
// detail lies over the retained render in a record of its own, shows what
// that render shows, and is left out of prints and previews.
class ViewportScreenDetail
{
public:
    // A part of the viewport's crop box, in its local sheet coordinates, and
    // the pixels it is made at; `shown` is the part the screen shows now, a
    // margin inside it.
    struct Region
    {
        QRectF local;
        QSize pixels;
        QRectF shown;
    };

    // However far the sheet is zoomed in, a detail holds no more than this
    // a side (the largest automatic render of a viewport).
    static constexpr int kMaxSide = 4096;
    // The share of the screen's extent kept beyond each of its edges, so a
    // short pan stays sharp.
    static constexpr double kMargin = 0.125;

    ViewportScreenDetail(Scene2DRenderer *renderer, const UniqueId &recordId);

    // What the screen of `camera`, at `pixelRatio` device pixels a widget
    // pixel, shows of the crop box `box` that `toSheet` places on the sheet;
    // none when it shows nothing of it.
    static std::optional<Region> wanted(const CanvasCamera &camera, double pixelRatio, const QTransform &toSheet,
                                        const QRectF &box);

    // Device pixels a local unit on the screen of `camera`; 0 when none.
    static double screenDensity(const CanvasCamera &camera, double pixelRatio, const QTransform &toSheet);

    // Whether the shown detail, made for the render of `stateKey`, already
    // holds `region` at its pixels.
    bool covers(const Region &region, const QString &stateKey) const;

    // Shows `image` of `region`, clipped to `crop` (local), placed by `toSheet`.
    void show(const QImage &image, const Region &region, const QString &stateKey, const QTransform &toSheet,
              const QPainterPath &crop);
    // Puts the shown detail where the viewport now stands on the sheet.
    void place(const QTransform &toSheet, const QPainterPath &crop);
    void clear();

    bool isShown() const { return m_shown; }
    // Pixels a local unit of the shown detail; 0 when none is shown.
    double density() const;
    const Region &region() const { return m_region; }
    const QString &stateKey() const { return m_stateKey; }
    const UniqueId &recordId() const { return m_recordId; }

private:
    Scene2DRenderer *m_renderer = nullptr;
    UniqueId m_recordId;
    Region m_region;
    QString m_stateKey;
    bool m_shown = false;
};

} // namespace VRO
