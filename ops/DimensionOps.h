#pragma once

#include <QList>
#include <QPointF>
#include <QString>

namespace VRO {
class DimensionAlignedObject;
class DimensionLinearObject;
class DimensionRadiusObject;
class Document;
class EquipmentObject;
class LightingDevice;
class StageObject;
struct PaperViewportAttachment;
}

namespace VRO::Ops {

struct StageDeckParams
{
    double width = 20000.0;
    double depth = 10000.0;
    double height = 6000.0;
    QString deckShape = QStringLiteral("Rectangular");
    QString label;  // empty: "Stage Deck" on the plan object
    double rotation = 0.0;  // radians about Z
};

// Dimensions; an endpoint placed through a sheet viewport records what it
// measured behind it. Null for a null document or coordinates that are not
// finite.
DimensionLinearObject *placeLinearDimension(Document *document, const QPointF &first, const QPointF &second,
                                            const QPointF &linePoint, double angle,
                                            const PaperViewportAttachment &firstAttachment,
                                            const PaperViewportAttachment &secondAttachment);
DimensionAlignedObject *placeAlignedDimension(Document *document, const QPointF &first, const QPointF &second,
                                              const QPointF &linePoint,
                                              const PaperViewportAttachment &firstAttachment,
                                              const PaperViewportAttachment &secondAttachment);
DimensionRadiusObject *placeRadiusDimension(Document *document, const QPointF &centre, const QPointF &arcPoint,
                                            const PaperViewportAttachment &firstAttachment,
                                            const PaperViewportAttachment &secondAttachment);

// A stage deck around a new plan object of type "Stage Deck" centred on
// `point` ("Place Stage Deck"); null when the type or the build fails, and,
// with nothing changed, when a size, the rotation or the point is not finite.
StageObject *placeStageDeck(Document *document, const StageDeckParams &params, const QPointF &point);

// Gives a new deck's plan object the look every deck has on the plan: its
// outline, closed, with the tool defaults and its class's fill and stroke.
// `plan` may be null.
void dressStageDeckPlan(EquipmentObject *plan);

// Every lighting device, in insertion order.
QList<LightingDevice *> patchableFixtures(Document *document);

} // namespace VRO::Ops
