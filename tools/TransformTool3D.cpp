/*
 * Moves, scales and rotates the targets in all three coordinates on behalf of a 3D gizmo. begin3D
 * opens the underlying gesture with lifting blocked; the apply methods then write values computed
 * from the snapshots straight to the objects, refresh the readout and announce the preview change.
 * end3D closes the gesture through commitTransform or cancelTransform and restores the lift
 * setting. Outside such a gesture the apply and end calls return without effect.
 */
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/TransformTool.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace VRO {

namespace {

// The test for a positive increment also keeps roundTo from dividing by zero.
bool snapping(bool flag, bool enabled, double increment)
{
    return flag && enabled && increment > 0.0;
}

// Halves away from zero.
double roundTo(double value, double increment)
{
    return std::round(value / increment) * increment;
}

// Gets the angles, in radians, of a rotation composed as Rz * Ry * Rx. The columns are normalised
// first so that scale doesn't distort the angles, and y stays within 90 degrees either way. When y
// reaches 90, the first column has no x or y part, so z comes out as 0 and x carries the remaining
// turn.
glm::dvec3 eulerOf(const glm::dmat4 &n)
{
    glm::dvec3 c0(n[0]), c1(n[1]), c2(n[2]);
    for (glm::dvec3 *c : {&c0, &c1, &c2}) {
        const double length = glm::length(*c);
        if (length > 1e-12)
            *c /= length;
    }
    // A negative triple product means a mirrored basis, which no rotation can express; flipping
    // the first column makes it right-handed.
    if (glm::dot(c0, glm::cross(c1, c2)) < 0.0)
        c0 = -c0;
    const double z = std::atan2(c0.y, c0.x);
    const double y = std::atan2(-c0.z, std::sqrt(c1.z * c1.z + c2.z * c2.z));
    const double x = std::atan2(std::sin(z) * c2.x - std::cos(z) * c2.y, std::cos(z) * c1.y - std::sin(z) * c1.x);
    return {x, y, z};
}

} // namespace

void TransformTool::begin3D(const QString &label, Document *doc, Qt::KeyboardModifiers modifiers)
{
    if (!doc || transforming)
        return;
    // The block is set before beginTransform so that it is in force while the gesture opens, and
    // is undone below if no gesture starts.
    savedLiftBlock = liftBlocked;
    liftBlocked = true;
    clearTypedValue();
    beginTransform(label, modifiers, doc);
    if (!transforming) {
        liftBlocked = savedLiftBlock;
        return;
    }
    gesture3D = true;
    document3D = doc;
    gizmoReadout.clear();
}

double TransformTool::settle3DFactor(double factor, bool snap) const
{
    // With an increment of 0.25, a factor of 1.3 becomes 1.25, while 0.05 rounds to 0 and is
    // raised to 0.25, so snapping can't collapse an object.
    if (snapping(snap, snapEnabled, snapIncrement))
        return std::max(roundTo(factor, snapIncrement), snapIncrement);
    return factor;
}

void TransformTool::apply3DTranslation(const glm::dvec3 &delta, bool snap)
{
    if (!applies3D())
        return;
    glm::dvec3 d = delta;
    // Snaps the displacement, not the final position: with an increment of 100, a delta of 160
    // takes an object from 130 to 330.
    if (snapping(snap, snapEnabled, snapIncrement))
        d = {roundTo(d.x, snapIncrement), roundTo(d.y, snapIncrement), roundTo(d.z, snapIncrement)};
    for (const ObjectSnapshot &s : std::as_const(snapshots)) {
        if (s.object)
            s.object->setLocation(s.state.location + d);
    }
    const SceneUnits *units = SceneUnits::instance();
    gizmoReadout = QStringLiteral("%1  %2  %3").arg(units->format(d.x, 1), units->format(-d.y, 1), units->format(d.z, 1));
    emit previewChanged();
}

void TransformTool::apply3DScale(double factor, const glm::dvec3 &pivot, bool snap)
{
    if (!applies3D())
        return;
    factor = settle3DFactor(factor, snap);
    // Written as a negation so that a NaN factor is rejected too.
    if (!(factor > 0.0))
        return;
    for (const ObjectSnapshot &s : std::as_const(snapshots)) {
        if (!s.object)
            continue;
        s.object->setScale(s.state.scale * factor);
        s.object->setLocation(pivot + (s.state.location - pivot) * factor);
    }
    gizmoReadout = QStringLiteral("×%1").arg(factor, 0, 'f', 2);
    emit previewChanged();
}

void TransformTool::apply3DScaleAxis(const glm::dvec3 &axis, int axisIndex, double factor, const glm::dvec3 &pivot,
                                     bool snap)
{
    if (!applies3D() || axisIndex < 0 || axisIndex > 2)
        return;
    factor = settle3DFactor(factor, snap);
    if (!(factor > 0.0))
        return;
    for (const ObjectSnapshot &s : std::as_const(snapshots)) {
        if (!s.object)
            continue;
        glm::dvec3 scale = s.state.scale;
        // The third axis changes the extrusion height instead of the scale; objects that aren't a
        // SceneObject2D are just moved.
        if (axisIndex < 2) {
            scale[axisIndex] *= factor;
        } else if (auto *shape = qobject_cast<SceneObject2D *>(s.object)) {
            shape->setExtrudeHeight(s.extrudeHeight * factor);
        }
        s.object->setScale(scale);
        const glm::dvec3 d = s.state.location - pivot;
        // Stretches just the part of the offset that lies along axis: offset (200, 50, 0), axis x
        // and factor 1.5 shift the object by 200 * 0.5 = 100 in x and leave y alone.
        s.object->setLocation(s.state.location + glm::dot(axis, d) * (factor - 1.0) * axis);
    }
    static const char *const names[3] = {"u", "v", "n"};
    gizmoReadout = QStringLiteral("×%1 %2").arg(factor, 0, 'f', 2).arg(QLatin1String(names[axisIndex]));
    emit previewChanged();
}

void TransformTool::apply3DRotation(const glm::dvec3 &axis, double angle, const glm::dvec3 &pivot, bool snap)
{
    if (!applies3D())
        return;
    const double length = glm::length(axis);
    if (!(length > 0.0) || !std::isfinite(angle))
        return;
    double degrees = angle * 180.0 / M_PI;
    if (snapping(snap, snapEnabled, snapIncrement))
        degrees = roundTo(degrees, snapIncrement);
    const double radians = degrees * M_PI / 180.0;
    const glm::dmat4 r = glm::translate(glm::dmat4(1.0), pivot) * glm::rotate(glm::dmat4(1.0), radians, axis / length)
                         * glm::translate(glm::dmat4(1.0), -pivot);
    for (const ObjectSnapshot &s : std::as_const(snapshots)) {
        if (!s.object)
            continue;
        // The placing parent (attachment first, then group) is the frame
        // "Location" lives in, so a hung fixture turns about the world pivot.
        const glm::dmat4 parentInverse = s.hasParentFrame ? s.parentInverse : glm::dmat4(1.0);
        const glm::dmat4 parent = s.hasParentFrame ? glm::inverse(s.parentInverse) : glm::dmat4(1.0);
        // Takes the local matrix to world space, turns it there and brings the result back into
        // the parent's frame.
        const glm::dmat4 n = parentInverse * r * parent * s.state.toMatrix();
        s.object->setLocation(glm::dvec3(n[3]));
        s.object->setRotation(eulerOf(n));
    }
    gizmoReadout = QStringLiteral("%1°").arg(degrees, 0, 'f', 1);
    emit previewChanged();
}

void TransformTool::end3D(Document *doc, bool commit)
{
    if (!gesture3D)
        return;
    if (!doc)
        doc = document3D;
    // Runs while gesture3D and liftBlocked are still set; they are reset once the gesture has been
    // closed.
    if (commit)
        commitTransform(doc);
    else
        cancelTransform(doc);
    gesture3D = false;
    document3D = nullptr;
    liftBlocked = savedLiftBlock;
    gizmoReadout.clear();
    gizmoReapply = nullptr;
    clearTypedValue();
}

void TransformTool::commit3D(Document *doc)
{
    end3D(doc, true);
}

void TransformTool::cancel3D(Document *doc)
{
    end3D(doc, false);
}

} // namespace VRO
