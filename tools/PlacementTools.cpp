/*
 * Places hoists by click, pulling the click onto a nearby truss or pipe chord. Each mouse move
 * stores the chord snap found under the cursor, the next press swaps the cursor position for that
 * snap point, and onPointPlaced() hands point, snap, height and rotation to Ops::placeHoist(). A
 * press therefore relies on the snap left by the last move.
 */
#include "tools/PlacementTools.h"

#include "ops/RiggingOps.h"
#include "ops/defaults/HoistBuilder.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObject.h"

#include <QMouseEvent>

namespace VRO {

HoistTool::HoistTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Hoist"), parent)
{
    setText(QStringLiteral("Hoist"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/Hoist.svg"));
    buildTooltip();
}

QList<Tool::NumericOption> HoistTool::numericOptions() const
{
    // The key must match the string onPointPlaced() reads the height with.
    return {{QStringLiteral("insertHeight"), QStringLiteral("Insert Height"), 10000.0, true,
             QStringLiteral("World elevation of the hoist body; the chain spans down to the truss it lifts (or the "
                            "ground).")}};
}

HoistObject *HoistTool::buildHoist(Document *document, ObjectType *type, const glm::dvec3 &position,
                                   double chainLength)
{
    // The VRO:: qualifier is needed: an unqualified call would find this member again and recurse
    // without end.
    return VRO::buildHoist(document, type, position, chainLength);
}

bool HoistTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    m_chordSnap = findChordSnap(world, doc, rigCache, RigMemberObject::Top);
    const bool consumed = EquipmentPlacementTool::mouseMoveEvent(event, world, doc);
    emit previewChanged();
    // A snap counts as handled even when the base class ignored the move.
    return consumed || m_chordSnap.has_value();
}

bool HoistTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const QPointF at = m_chordSnap ? QPointF(m_chordSnap->point.x, m_chordSnap->point.y) : world;
    return EquipmentPlacementTool::mousePressEvent(event, at, doc);
}

void HoistTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (doc) {
        // A null result announces nothing, but the drawing still finishes below.
        if (HoistObject *hoist = Ops::placeHoist(doc, point, numericOption(QStringLiteral("insertHeight")),
                                                 m_chordSnap, placementRotation))
            emit objectInserted(hoist);
    }
    finishDrawing();
}

} // namespace VRO
