/*
 * Lets the wheel turn a piece of equipment before it is placed at a picked point. Wheel input
 * changes placementRotation, an angle in radians that the marker, the readout and the placed
 * object all read. onPointPlaced then obtains the type and adds the object in one transaction, and
 * deactivate clears the angle.
 */
#include "tools/DrawingTool.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

namespace VRO {

namespace {

constexpr double kPi = std::numbers::pi;

// Into (-pi, pi]; values within 1e-12 of zero become zero.
double wrapAngle(double value)
{
    double v = std::remainder(value, 2.0 * kPi);
    // std::remainder can return exactly -pi; folding that end to +pi gives a half turn a single
    // value. 270° comes out as -90°.
    if (v <= -kPi)
        v += 2.0 * kPi;
    // Rounding residue would otherwise fail the exact zero test in creationReadoutText.
    if (std::abs(v) < 1e-12)
        v = 0.0;
    return v;
}

} // namespace

const InputMap &EquipmentPlacementTool::placementInputs()
{
    // Built once, on the first call, so the translated labels keep the language active then.
    static const InputMap inputs = [] {
        const auto wheel = [](Qt::KeyboardModifiers modifiers) {
            InputChord chord = InputChord::wheel(modifiers);
            chord.anyModifiers = true;
            return chord;
        };
        InputMap map;
        map.add(RotateCoarseAction, QCoreApplication::translate("QObject", "Rotate %1°").arg(15),
                {wheel(Qt::ControlModifier)});
        map.add(RotateFineAction, QCoreApplication::translate("QObject", "Rotate %1°").arg(5),
                {wheel(Qt::ControlModifier | Qt::ShiftModifier)});
        return map;
    }();
    return inputs;
}

void EquipmentPlacementTool::deactivate()
{
    // Cleared before the base class runs, so the next activation starts unrotated.
    placementRotation = 0.0;
    DrawingTool::deactivate();
}

QPointF EquipmentPlacementTool::rotatedLocal(const QPointF &p) const
{
    const double c = std::cos(placementRotation), s = std::sin(placementRotation);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

// A cross 1000 units wide with an arrowhead on its local +x end to show the heading. After a
// quarter turn the tip (500, 0) lies at (0, 500) from the point.
QPainterPath EquipmentPlacementTool::placementMarker(const QPointF &at) const
{
    QPainterPath path;
    const auto segment = [&](QPointF a, QPointF b) {
        path.moveTo(at + rotatedLocal(a));
        path.lineTo(at + rotatedLocal(b));
    };
    segment({-500, 0}, {500, 0});
    segment({0, -500}, {0, 500});
    path.moveTo(at + rotatedLocal({350, -150}));
    path.lineTo(at + rotatedLocal({500, 0}));
    path.lineTo(at + rotatedLocal({350, 150}));
    return path;
}

QPainterPath EquipmentPlacementTool::previewPath() const
{
    return placementMarker(current);
}

bool EquipmentPlacementTool::toolWheelEvent(double notches, Qt::KeyboardModifiers modifiers, Document *)
{
    const InputMap &inputs = placementInputs();
    // This gate tests the coarse chord alone, so a fine turn has to match it too before the
    // smaller step is chosen below.
    if (!inputs.matchesWheel(RotateCoarseAction, modifiers) || notches == 0.0 || !std::isfinite(notches))
        return false;
    if (!supportsPlacementRotation())
        return false;
    const double step = inputs.matchesWheel(RotateFineAction, modifiers) ? kPi / 36.0 : kPi / 12.0;
    // A fractional notch still turns one full step: 0.2 rounds to 0 and is raised to 1, -0.2
    // becomes -1.
    double n = std::round(notches);
    if (notches > 0.0)
        n = std::max(n, 1.0);
    else
        n = std::min(n, -1.0);
    // Snaps to multiples of the step rather than adding to the old angle: from 10°, one coarse
    // notch up gives round(0.67 + 1) = 2 steps, or 30°.
    const double next = wrapAngle(std::round(placementRotation / step + n) * step);
    if (next == placementRotation)
        return true;
    placementRotation = next;
    onPlacementRotationChanged();
    emit previewChanged();
    return true;
}

QList<InputHint> EquipmentPlacementTool::inputHints(Qt::KeyboardModifiers held) const
{
    QList<InputHint> hints = DrawingTool::inputHints(held);
    // Keeps just the first chord of the leading base hint.
    if (!hints.isEmpty() && hints.first().chords.size() > 1)
        hints.first().chords = {hints.first().chords.first()};
    if (supportsPlacementRotation()) {
        if (held.testFlag(Qt::ShiftModifier))
            placementInputs().append(hints, RotateFineAction, true);
        else
            placementInputs().append(hints, RotateCoarseAction, false);
    }
    return hints;
}

void EquipmentPlacementTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc || m_displayName.isEmpty()) {
        finishDrawing();
        return;
    }
    doc->openTransaction(QStringLiteral("Place %1").arg(m_displayName));
    ObjectType *type = ensureEquipmentObjectType(doc, m_displayName);
    // The type lookup runs inside the transaction so that the rollback also covers what it
    // created.
    if (!type) {
        // Nothing of the attempt may stay, created objects included.
        doc->rollbackTransaction();
        finishDrawing();
        return;
    }
    auto *object = doc->addObject<EquipmentObject>(nullptr, type);
    object->setLocation({point.x(), point.y(), 0.0});
    object->setRotation({0.0, 0.0, placementRotation});
    object->setLabel(m_displayName);
    object->applySchemaFromType(type);
    applyDefaults(object, false);
    doc->commitTransaction();
    // Sent after the commit, so receivers see the finished object.
    emit objectInserted(object);
    finishDrawing();
}

QString EquipmentPlacementTool::creationReadoutText() const
{
    if (state == Placing || placementRotation == 0.0 || !supportsPlacementRotation())
        return DrawingTool::creationReadoutText();
    // Rounded to a tenth of a degree; pi / 12 reads as 15.0.
    const double degrees = std::round(placementRotation * 180.0 / kPi * 10.0) / 10.0;
    return QStringLiteral("\u2220 ") + QString::number(degrees, 'f', 1) + QStringLiteral("\u00b0");
}

QString EquipmentPlacementTool::placeHintLabel() const
{
    return QCoreApplication::translate("QObject", "Place %1").arg(m_displayName);
}

} // namespace VRO
