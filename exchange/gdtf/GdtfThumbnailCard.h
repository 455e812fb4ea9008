#pragma once

#include "exchange/gdtf/GdtfImporter.h"
#include "render2d/Renderable2D.h"

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QSet>
#include <QString>

namespace VRO {

class Asset;
class Document;
class DocumentAssetStore;
class LightingDevice;

inline const QColor kCardOutline{40, 40, 40};
inline const QColor kCardFill{Qt::white};

// Paints projected plan geometry into a size x size PNG card: fill areas in
// white, segments in their own colour or the outline colour, the bounds'
// larger side over 80 % of the card, centred. Empty for empty or degenerate
// bounds. Any thread may paint. coarser (when given) tells whether the fill
// stopped at its budget.
QByteArray paintProjectionCard(const Renderable2D::ProjectedGeometry &geometry, const QPainterPath &fill, int size,
                               bool *coarser = nullptr);
// Whether paintProjectionCard draws the geometry, found without painting.
bool projectionCardDrawable(const Renderable2D::ProjectedGeometry &geometry, const QPainterPath &fill);

// Triangles and segments one card holds at most, its parts placed: the
// parts past it are left off the card.
inline constexpr qsizetype kCardMaxInk = 500000;

// The plan projection of a device's mesh parts with hidden segments removed;
// false when nothing was projected. The mesh asset ids of the parts are added
// to meshAssetIds (when given) before any of them is projected. coarser
// (when given) tells whether parts were left off at kCardMaxInk or hidden
// segments were not all removed.
bool projectDeviceForCard(LightingDevice *device, DocumentAssetStore *store, Renderable2D::ProjectedGeometry &geometry,
                          QPainterPath &fill, QSet<QString> *meshAssetIds = nullptr, bool *coarser = nullptr);

namespace gdtf_detail {
// The first half of renderFixtureProjectionThumbnail, on the GUI thread (it
// reads the mesh caches) unless the thread has caches of its own: the
// projection paintProjectionCard draws. False when nothing was projected.
// The fixture is built into `document` when given (a scratch document of the
// caller's, whose `symbol` it then uses), else into one of its own.
bool projectFixtureForCard(const GdtfImporter::GdtfFixture &fixture, Renderable2D::ProjectedGeometry &geometry,
                           QPainterPath &fill, Document *document = nullptr, Asset *symbol = nullptr,
                           bool *coarser = nullptr);
} // namespace gdtf_detail

} // namespace VRO
