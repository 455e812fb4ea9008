/*
 * Turns a leader's geometry into a stroke record and a fill record whose ids come from the owner,
 * so repeated calls update the same records. The caller's id list is the only memory between
 * calls: it decides which stale records are removed, so it must come back unchanged.
 */
#include "render2d/LeaderChrome.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <QColor>

#include <algorithm>

namespace VRO::LeaderChrome {

namespace {

// Leader records decorate their host like a 2D object's own chrome, but name
// no owner, so canvas hits never return them.
void applyChromeFlags(Renderable2D *record)
{
    record->isChrome = true;
    record->forwardsHitToOwner = true;
    record->hitOwnerId = UniqueId::createNull();
    record->selectionHighlightSuppressed = true;
}

} // namespace

void apply(Scene2DRenderer *renderer, const UniqueId &owner, const LeaderGeometry &geometry,
           const LeaderSpec &spec, QList<UniqueId> &ids)
{
    if (!renderer) {
        // With no renderer there is nothing to remove records from, so the ids are just forgotten.
        ids.clear();
        return;
    }

    QList<UniqueId> current;
    if (!geometry.hidden) {
        const auto [strokePath, fillPath] = leaderPaths(geometry);
        QColor colour = QColor::fromRgba(spec.strokeColor);
        colour.setAlpha(255);

        if (!strokePath.isEmpty()) {
            const UniqueId id = strokeId(owner);
            if (Renderable2D *record = renderer->renderable(id, true)) {
                record->setWorldPath(strokePath);
                record->fillKind = Renderable2D::FillNone;
                record->hasStroke = true;
                record->strokeColor = colour;
                // Out-of-range values are pulled in: a width of 0.2 becomes 0.5, a style of 7
                // becomes 4.
                record->strokeWidthPx = std::max(spec.strokeWidth, 0.5);
                record->strokeDash = std::clamp(spec.strokeStyle, 0, 4);
                applyChromeFlags(record);
                current.append(id);
                renderer->touch(id);
            }
        }
        if (!fillPath.isEmpty()) {
            const UniqueId id = fillId(owner);
            if (Renderable2D *record = renderer->renderable(id, true)) {
                record->setWorldPath(fillPath);
                record->fillKind = Renderable2D::FillSolid;
                record->fillColor = colour;
                record->fillOpacity = 1.0;
                record->hasStroke = false;
                record->strokeDash = Renderable2D::DashSolid;
                applyChromeFlags(record);
                current.append(id);
                renderer->touch(id);
            }
        }
    }

    // If the last call listed stroke and fill and the fill path is now empty, current holds the
    // stroke alone and the fill record goes. An id whose record could not be obtained is dropped
    // the same way.
    for (const UniqueId &old : std::as_const(ids))
        if (!current.contains(old))
            renderer->remove(old);
    ids = current;
}

} // namespace VRO::LeaderChrome
