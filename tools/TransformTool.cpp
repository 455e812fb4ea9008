/*
 * Runs an interactive move, rotation or scale of the selected scene objects inside one document
 * transaction. beginTransform opens it, makes copies if wanted and captures the targets; the apply
 * methods then work from that capture with the total change, and commitTransform or
 * cancelTransform ends the gesture. 2D objects outside a parent group may be lifted: while
 * dragging, only a shared live transform changes for them, and the commit writes them by replaying
 * the gesture. Alt, the duplicate mode and a one-time choice decide about copies.
 */
#include "tools/TransformTool.h"

#include "ops/TransformOps.h"
#include "ops/defaults/FuzzyEqual.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/RigConnections.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <cstdlib>

namespace VRO {

namespace {

// Halves away from zero.
double roundTo(double value, double increment)
{
    // The increment must not be zero; callers check that it is positive. With an increment of 25,
    // 37 gives 25 and -12.5 gives -25.
    return std::round(value / increment) * increment;
}

bool previewLiftSwitchedOff()
{
    // The variable is read once per process. If it is unset, zero or not a number, the lift stays
    // on.
    static const bool off = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VRO_NO_PREVIEW_LIFT", &ok);
        return ok && value != 0;
    }();
    return off;
}

// Takes a world offset into the parent's frame. The fourth component is 0, so the parent's
// position has no effect: under a parent shifted by (100, 0), an offset of (10, 0) stays (10, 0).
QPointF toParentVector(const TransformTool::ObjectSnapshot &s, double dx, double dy)
{
    if (!s.hasParentFrame)
        return {dx, dy};
    const glm::dvec4 v = s.parentInverse * glm::dvec4(dx, dy, 0.0, 0.0);
    return {v.x, v.y};
}

// Takes a world position into the parent's frame. The fourth component is 1, so the parent's
// position counts: under a parent shifted by (100, 0), the point (110, 0) becomes (10, 0).
QPointF toParentPoint(const TransformTool::ObjectSnapshot &s, const QPointF &p)
{
    if (!s.hasParentFrame)
        return p;
    const glm::dvec4 v = s.parentInverse * glm::dvec4(p.x(), p.y(), 0.0, 1.0);
    return {v.x, v.y};
}

// Passes the captured state along with the whole offset since the start of the gesture, so
// repeated calls during a drag do not add up.
void applyMove(const TransformTool::ObjectSnapshot &s, double dx, double dy)
{
    const QPointF d = toParentVector(s, dx, dy);
    s.object->applyTranslation(s.state, d.x(), d.y());
}

void applyRotate(const TransformTool::ObjectSnapshot &s, double radians, const QPointF &pivot)
{
    const QPointF p = toParentPoint(s, pivot);
    s.object->applyRotationAround(s.state, radians, p.x(), p.y());
}

void applyScale(const TransformTool::ObjectSnapshot &s, double factor, const QPointF &pivot)
{
    const QPointF p = toParentPoint(s, pivot);
    s.object->applyScaleAround(s.state, factor, p.x(), p.y());
}

// Lists a group's descendants along with the group itself, so that they are removed together.
void appendWithDescendants(const DocumentObject *object, QList<UniqueId> &ids)
{
    ids.append(object->id());
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        for (const SceneObject *child : group->descendantSceneObjects())
            ids.append(child->id());
    }
}

} // namespace

TransformTool::TransformTool(QObject *parent)
    : Tool(parent)
{
    inputs.add(ConfirmAction, QCoreApplication::translate("VRO::TransformTool", "Confirm"),
               {InputChord::mouseAny(Qt::LeftButton, InputTrigger::Click)});
    inputs.add(CancelAction, QCoreApplication::translate("VRO::TransformTool", "Cancel"),
               {InputChord::mouseAny(Qt::RightButton, InputTrigger::Press), InputChord::keyAny(Qt::Key_Escape)});
    inputs.add(DuplicateAction, QCoreApplication::translate("VRO::TransformTool", "Duplicate"),
               {InputChord::held(Qt::AltModifier)});
}

TransformTool::~TransformTool() = default;

// Does nothing here. A tool whose gestures lift objects has to replay its current gesture through
// one of the apply methods, because commitTransform relies on this call to write the lifted
// objects.
void TransformTool::reapplyLiveTransform(Document *) {}

// Objects that are not scene objects or sit on a locked design layer are left out, so a gesture
// can act on fewer objects than are selected.
void TransformTool::setSelection(const QList<DocumentObject *> &objects)
{
    targets.clear();
    targetSet.clear();
    pruneTargets = false;
    for (DocumentObject *object : objects) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene || scene->isOnLockedDesignLayer())
            continue;
        targets.append(scene);
        targetSet.insert(scene);
    }
    // An increment that is already positive survives a change of selection.
    if (snapIncrement <= 0.0)
        snapIncrement = defaultSnapIncrement();
}

// The captures are the fixed starting point of the gesture. The parent's inverse matrix is stored
// with them, so world offsets and pivots can be converted at each step without computing it again.
QList<TransformTool::ObjectSnapshot> TransformTool::captureGeometry() const
{
    QList<ObjectSnapshot> out;
    out.reserve(targets.size());
    for (SceneObject *object : targets) {
        ObjectSnapshot s;
        s.object = object;
        s.state = object->captureTransformState();
        if (const auto *shape = qobject_cast<const SceneObject2D *>(object))
            s.extrudeHeight = shape->extrudeHeight();
        if (const SceneObject *parent = object->placementParent()) {
            s.hasParentFrame = true;
            s.parentInverse = glm::inverse(parent->worldMatrix());
        }
        out.append(s);
    }
    return out;
}

// Objects that do not qualify are written at every step, even when others in the same selection
// are lifted.
bool TransformTool::snapIsPreviewable(const ObjectSnapshot &snapshot)
{
    const auto *shape = qobject_cast<const SceneObject2D *>(snapshot.object);
    return shape && shape->parentGroupLink().linkedId().isNull();
}

QList<UniqueId> TransformTool::previewableSnapIds() const
{
    QList<UniqueId> ids;
    for (const ObjectSnapshot &s : snapshots) {
        if (s.object && s.lifted)
            ids.append(s.object->id());
    }
    return ids;
}

// The order matters: the transaction opens before the copies are made, so that they belong to it,
// and the capture follows both. Without a document nothing starts.
void TransformTool::beginTransform(const QString &label, Qt::KeyboardModifiers modifiers, Document *doc)
{
    if (!doc)
        return;
    // Read at the first gesture, whether or not it lifts anything.
    const bool liftSwitchedOff = previewLiftSwitchedOff();
    gestureDocument = doc;
    transformLabel = label;

    const bool altHeld = !altDuplicateInert() && modifiers.testFlag(Qt::AltModifier);
    // Alt is now being used for this gesture, so letting it go must not also flip the duplicate
    // mode.
    if (altHeld)
        pendingModeToggle = false;
    bool copy = false;
    // A choice left by toggleDuplicateInTransform wins over Alt and the duplicate mode, but for
    // one gesture only.
    if (pendingChoiceValid) {
        pendingChoiceValid = false;
        copy = pendingCopyChoice;
    } else {
        copy = altHeld || duplicateMode;
    }
    if (altDuplicateInert())
        copy = false;
    if (copy) {
        doc->openTransaction(label + QStringLiteral(" Copy"));
        // beginAltCopy looks only at the Alt flag, so the flag is set here even when the duplicate
        // mode or a pending choice asked for the copy.
        modifiers |= Qt::AltModifier;
    } else {
        doc->openTransaction(label);
        // A plain gesture never copies, whatever the modifiers say.
        modifiers &= ~Qt::AltModifier;
    }
    altCopyActive = beginAltCopy(modifiers, doc);

    snapshots = captureGeometry();
    bool anyLifted = false;
    for (ObjectSnapshot &s : snapshots) {
        s.lifted = snapIsPreviewable(s);
        anyLifted = anyLifted || s.lifted;
    }
    liftActive = anyLifted && !liftSwitchedOff && !liftBlocked;
    liveTransform = QTransform();
    liveTransformValid = false;
    materializing = false;
    liftAnnounced = false;
    transforming = true;
    if (liftActive) {
        const QList<UniqueId> ids = previewableSnapIds();
        if (!ids.isEmpty()) {
            liftAnnounced = true;
            emit previewLiftBegan(ids);
        }
    }
}

void TransformTool::applyFromCapture(const QList<ObjectSnapshot> &captured, const QTransform &live,
                                     const std::function<void(const ObjectSnapshot &)> &apply)
{
    // Lifted objects are drawn through the live transform and written only
    // while the commit materialises it.
    const bool skipLifted = liftActive && !materializing;
    // The transform is recorded during the commit's replay too; commitTransform checks the flag
    // afterwards to see whether the replay got here.
    if (liftActive) {
        liveTransform = live;
        liveTransformValid = true;
    }
    for (const ObjectSnapshot &s : captured) {
        if (s.object && !(skipLifted && s.lifted))
            apply(s);
    }
}

void TransformTool::applyMoveFromCapture(const QList<ObjectSnapshot> &captured, const QPointF &delta, Document *,
                                         bool snap)
{
    double dx = delta.x();
    double dy = delta.y();
    // Snapping rounds the offset on each axis, not the resulting position. With an increment of
    // 50, an offset of (37, -80) becomes (50, -100).
    if (snap && snapEnabled && snapIncrement > 0.0) {
        dx = roundTo(dx, snapIncrement);
        dy = roundTo(dy, snapIncrement);
    }
    applyFromCapture(captured, QTransform::fromTranslate(dx, dy),
                     [dx, dy](const ObjectSnapshot &s) { applyMove(s, dx, dy); });
}

void TransformTool::applyRotateFromCapture(const QList<ObjectSnapshot> &captured, double degrees,
                                           const QPointF &pivot, Document *, bool snap)
{
    if (snap && snapEnabled && snapIncrement > 0.0)
        degrees = roundTo(degrees, snapIncrement);
    const double radians = degrees * M_PI / 180.0;
    // QTransform applies the last added step first: the pivot moves to the origin, the rotation
    // runs, and the pivot moves back. With pivot (100, 0) and 90 degrees, (110, 0) lands on (100,
    // 10).
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.rotateRadians(radians);
    t.translate(-pivot.x(), -pivot.y());
    applyFromCapture(captured, t, [radians, pivot](const ObjectSnapshot &s) { applyRotate(s, radians, pivot); });
}

void TransformTool::applyScaleFromCapture(const QList<ObjectSnapshot> &captured, double factor, const QPointF &pivot,
                                          Document *, bool snap)
{
    // The result is kept at one increment or more, so snapping cannot shrink objects to nothing.
    // With an increment of 0.25, a factor of 0.1 rounds to 0 and is raised to 0.25.
    if (snap && snapEnabled && snapIncrement > 0.0)
        factor = std::max(roundTo(factor, snapIncrement), snapIncrement);
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.scale(factor, factor);
    t.translate(-pivot.x(), -pivot.y());
    applyFromCapture(captured, t, [factor, pivot](const ObjectSnapshot &s) { applyScale(s, factor, pivot); });
}

// The flag pairs each previewLiftBegan with a single previewLiftEnded, however the gesture ends.
void TransformTool::endLiftAnnouncement()
{
    if (liftAnnounced) {
        liftAnnounced = false;
        emit previewLiftEnded();
    }
}

// Leaves `transforming`, the list of copies and the lift announcement alone; commit and cancel
// settle those before they call this.
void TransformTool::resetGestureState()
{
    snapshots.clear();
    altCopyActive = false;
    pressModifiers = {};
    pendingModeToggle = false;
    liveTransform = QTransform();
    liftActive = false;
    liveTransformValid = false;
    gestureDocument = nullptr;
}

void TransformTool::commitTransform(Document *doc)
{
    if (!transforming)
        return;
    if (!doc)
        doc = gestureDocument;
    // Lifted objects still hold their old geometry here. If no step was applied since the start,
    // there is nothing to write and only the announcement is ended.
    if (liftActive && liveTransformValid) {
        const QList<UniqueId> ids = previewableSnapIds();
        emit bulkRenderSuppress(true);
        materializing = true;
        // Cleared so that the check after the replay tells whether reapplyLiveTransform really
        // applied something; the transform is only reported in that case.
        liveTransformValid = false;
        reapplyLiveTransform(doc);
        materializing = false;
        emit bulkRenderSuppress(false);
        endLiftAnnouncement();
        if (liveTransformValid)
            emit bulkRenderTransform(liveTransform, ids);
    } else {
        endLiftAnnouncement();
    }
    // The transaction closes after the replay, so the geometry written there is part of it.
    if (doc)
        doc->commitTransaction();
    transforming = false;
    finishAltCopy();
    resetGestureState();
    emit cursorChanged();
    emit previewChanged();
}

// Can also be called with no gesture running: nothing is aborted then, but leftover copies are
// removed and the signals still go out.
void TransformTool::cancelTransform(Document *doc)
{
    if (!doc)
        doc = gestureDocument;
    if (transforming && doc)
        doc->abortTransaction();
    transforming = false;
    // Copies that reported their removal during the abort have already left altCopies, so this
    // deals only with those that remain.
    cancelAltCopy(doc);
    endLiftAnnouncement();
    resetGestureState();
    emit cursorChanged();
    emit previewChanged();
}

void TransformTool::updateLiveModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers == liveModifiers)
        return;
    liveModifiers = modifiers;
    emit cursorChanged();
}

QList<InputHint> TransformTool::inputHints(Qt::KeyboardModifiers) const
{
    QList<InputHint> hints;
    if (!transforming)
        return hints;
    inputs.append(hints, ConfirmAction, false);
    inputs.append(hints, CancelAction, false);
    if (!altDuplicateInert() && (altCopyActive || duplicateMode))
        inputs.append(hints, DuplicateAction, true);
    appendTypedEntryHints(hints);
    return hints;
}

// During a gesture the badge shows what that gesture does; between gestures it shows what the mode
// would do next.
bool TransformTool::wantsDuplicateBadge() const
{
    if (altDuplicateInert())
        return false;
    return transforming ? altCopyActive : duplicateMode;
}

// Drops the object from the set and the copies at once and blanks its snapshots, which the apply
// loop then skips. The target list itself is cleaned up in onObjectRemoved.
void TransformTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    Tool::onObjectAboutToBeRemoved(object);
    auto *scene = qobject_cast<SceneObject *>(object);
    if (!scene)
        return;
    if (targetSet.remove(scene))
        pruneTargets = true;
    for (ObjectSnapshot &s : snapshots) {
        if (s.object == scene)
            s.object = nullptr;
    }
    altCopies.removeAll(object);
}

void TransformTool::onObjectRemoved(const UniqueId &)
{
    if (!pruneTargets)
        return;
    // Compares pointers only, so objects that no longer exist are not touched. One pass covers all
    // targets dropped since the last cleanup.
    targets.removeIf([this](SceneObject *object) { return !targetSet.contains(object); });
    pruneTargets = false;
}

// The targets stay as they are, so the gesture goes on transforming the originals, and the copies
// are not captured. The result is false when no copy could be made.
bool TransformTool::beginAltCopy(Qt::KeyboardModifiers modifiers, Document *doc)
{
    altCopies.clear();
    if (!doc || targets.isEmpty() || !modifiers.testFlag(Qt::AltModifier))
        return false;
    // Each target's own container is made active while it is duplicated, and the caller's
    // container is put back after the loop.
    DocumentObject *previousContainer = doc->activeContainer();
    RigClonePairs pairs;
    for (SceneObject *target : std::as_const(targets)) {
        if (DocumentObject *container = doc->containerOf(target))
            doc->setActiveContainer(container);
        SceneObject *copy = target->duplicate(doc);
        if (!copy)
            continue;
        altCopies.append(copy);
        pairs.emplace_back(target, copy);
    }
    doc->setActiveContainer(previousContainer);
    // Runs after the loop because it needs the full list of originals and their copies.
    relinkRigClones(doc, pairs);
    return !altCopies.isEmpty();
}

void TransformTool::cancelAltCopy(Document *doc)
{
    if (!doc)
        doc = gestureDocument;
    if (!doc)
        doc = document;
    if (doc && !altCopies.isEmpty()) {
        // All ids are collected before anything is removed, since onObjectAboutToBeRemoved
        // shortens altCopies while the removal runs.
        QList<UniqueId> ids;
        for (const DocumentObject *copy : std::as_const(altCopies))
            appendWithDescendants(copy, ids);
        for (const DocumentObject *copy : std::as_const(altCopies))
            appendRigConnectionIds(doc, copy, ids);
        doc->removeObjects(ids);
    }
    altCopies.clear();
}

void TransformTool::finishAltCopy()
{
    altCopies.clear();
}

// Switches between moving and copying in mid-gesture by cancelling it and starting again under the
// same label. The restart captures the objects afresh, and replaying the gesture brings them back
// to where the drag had them.
bool TransformTool::toggleDuplicateInTransform(Document *doc)
{
    if (!transforming || !doc)
        return false;
    // Has to be read before the cancel, which clears the flag.
    const bool wasCopying = altCopyActive;
    cancelTransform(doc);
    pendingCopyChoice = !wasCopying;
    pendingChoiceValid = true;
    beginTransform(transformLabel, pendingCopyChoice ? Qt::AltModifier : Qt::NoModifier, doc);
    if (gesture3D && gizmoReapply)
        gizmoReapply();
    else
        reapplyLiveTransform(doc);
    return true;
}

// Brings a running 2D gesture in line with the Alt state carried by an event. With the duplicate
// mode on, copies are wanted whether or not Alt is down.
void TransformTool::syncDuplicateDuringDrag(Qt::KeyboardModifiers modifiers, Document *doc)
{
    if (!transforming || gesture3D || altDuplicateInert())
        return;
    if (!doc)
        doc = gestureDocument;
    if (!doc)
        return;
    altDown = modifiers.testFlag(Qt::AltModifier);
    const bool wanted = altDown || duplicateMode;
    if (wanted == altCopyActive)
        return;
    toggleDuplicateInTransform(doc);
    emit cursorChanged();
    emit previewChanged();
}

bool TransformTool::handleDuplicateToggleKey(QKeyEvent *event, Document *doc)
{
    if (!event || event->key() != Qt::Key_Alt || altDuplicateInert())
        return false;
    const bool wasDown = altDown;
    altDown = true;
    // Repeated presses from a held key are consumed without toggling again.
    if (wasDown)
        return true;
    if (transforming) {
        if (doc)
            toggleDuplicateInTransform(doc);
        emit cursorChanged();
        emit previewChanged();
        return true;
    }
    // With no mouse button down this may be a plain tap of Alt. The mode flips only on release,
    // and only if no gesture has used the key by then.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        pendingModeToggle = true;
    updateLiveModifiers(event->modifiers());
    return true;
}

// Flips the duplicate mode when a tap of Alt ends. Auto-repeat releases are ignored, and a release
// with a mouse button down drops the pending tap.
bool TransformTool::handleDuplicateModeKeyRelease(QKeyEvent *event)
{
    if (!event || event->key() != Qt::Key_Alt || altDuplicateInert() || event->isAutoRepeat())
        return false;
    altDown = false;
    if (!pendingModeToggle)
        return false;
    pendingModeToggle = false;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    updateLiveModifiers(event->modifiers());
    duplicateMode = !duplicateMode;
    emit cursorChanged();
    emit previewChanged();
    return true;
}

void TransformTool::setDuplicateMode(bool on)
{
    if (on == duplicateMode)
        return;
    duplicateMode = on;
    emit cursorChanged();
    emit previewChanged();
}

void TransformTool::setSnapEnabled(bool on)
{
    if (on == snapEnabled)
        return;
    snapEnabled = on;
    emit snapSettingsChanged();
}

void TransformTool::setSnapIncrement(double increment)
{
    if (fuzzyEqual(increment, snapIncrement))
        return;
    snapIncrement = increment;
    emit snapSettingsChanged();
}

double TransformTool::snapLinear(double value) const
{
    return snapEnabled && snapIncrement > 0.0 ? roundTo(value, snapIncrement) : value;
}

double TransformTool::snapAngleDeg(double degrees) const
{
    return snapLinear(degrees);
}

double TransformTool::snapScaleFactor(double factor) const
{
    if (!(snapEnabled && snapIncrement > 0.0))
        return factor;
    // Same lower limit as in applyScaleFromCapture, so a factor snapped here matches the one
    // applied there.
    return std::max(roundTo(factor, snapIncrement), snapIncrement);
}

// Gives the middle of the box around all targets, not the average of their centres. Bounds from
// (0, 0) to (100, 50) and from (200, 100) to (300, 200) give (150, 100).
QPointF TransformTool::selectionCenter() const
{
    if (targets.isEmpty())
        return {0.0, 0.0};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (const SceneObject *object : targets) {
        const QRectF r = object->worldBounds();
        // Bounds without any extent are ignored, but a horizontal or vertical line still counts.
        // If nothing is left, the limits stay crossed and the result is (0, 0).
        if (r.width() == 0.0 && r.height() == 0.0)
            continue;
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
        maxX = std::max(maxX, r.x() + r.width());
        maxY = std::max(maxY, r.y() + r.height());
    }
    if (minX <= maxX && minY <= maxY)
        return {(minX + maxX) / 2.0, (minY + maxY) / 2.0};
    return {0.0, 0.0};
}

// Ten scene units make one millimetre, and y is negated so that up reads as positive. An offset of
// (125, 30) gives "+12.5 mm" above "-3.0 mm"; zero reads "+0.0 mm".
QString TransformTool::moveReadout(double dx, double dy)
{
    const auto line = [](double su) {
        double mm = std::round(su * 0.1 * 10.0) / 10.0;
        if (mm == 0.0)
            mm = 0.0; // no "-0.0"
        QString text = QString::number(mm, 'f', 1);
        if (!text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('+'));
        return text + QStringLiteral(" mm");
    };
    return line(dx) + QLatin1Char('\n') + line(-dy);
}

// A field that cannot be read counts as zero, so one axis can be typed alone. Fields worth 20 and
// 5 scene units give (20, -5), with y negated as in moveReadout.
bool TransformTool::typedAxisDelta(QPointF &delta) const
{
    if (typedFieldCount() == 0)
        return false;
    double x = 0.0;
    double y = 0.0;
    if (!typedFieldValue(0, x, true))
        x = 0.0;
    if (!typedFieldValue(1, y, true))
        y = 0.0;
    delta = QPointF(x, -y);
    return true;
}

// Echoes the text while it is being typed, one line per field and at most three. With millimetres
// as the unit, "12," shows X with 12 mm and Y with an underscore for the value still to come.
QString TransformTool::typedAxisEchoText() const
{
    const QString suffix = SceneUnits::unitSuffix(SceneUnits::instance()->unit());
    const QStringList parts = typedText.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const int lines = std::clamp(int(parts.size()), 1, 3);
    static const char *const axes[3] = {"X", "Y", "Z"};
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        QString value = i < parts.size() ? parts.at(i).trimmed() : QString();
        if (value.isEmpty())
            value = QStringLiteral("_");
        QString line = (i == 0 ? QStringLiteral("→ ") : QStringLiteral("  ")) + QLatin1String(axes[i])
                       + QLatin1Char(' ') + value;
        if (!suffix.isEmpty())
            line += QLatin1Char(' ') + suffix;
        out.append(line);
    }
    return out.join(QLatin1Char('\n'));
}

bool TransformTool::applyNumericTransform(const QList<DocumentObject *> &objects, NumericTransformKind kind,
                                          const glm::dvec3 &values, ApplyMode mode, Document *doc)
{
    const Ops::TransformSpace space = mode == ApplyMode::World ? Ops::TransformSpace::World
                                                               : Ops::TransformSpace::Local;
    switch (kind) {
    case NumericTransformKind::Translate:
        return Ops::translate(doc, objects, values, space);
    case NumericTransformKind::Rotate:
        // The values arrive in degrees and are passed on in radians.
        return Ops::rotate(doc, objects, values * (M_PI / 180.0), space);
    case NumericTransformKind::Scale:
        return Ops::scale(doc, objects, values, space);
    }
    return false;
}

// In scene units, matched by index with distanceSnapLabels: 10 is "1 mm" and 50000 is "5 m". Both
// lists have to change together.
QList<double> TransformTool::distanceSnapValues()
{
    return {10, 50, 100, 500, 1000, 2500, 5000, 10000, 20000, 50000};
}

QStringList TransformTool::distanceSnapLabels()
{
    return {QStringLiteral("1 mm"), QStringLiteral("5 mm"),  QStringLiteral("10 mm"), QStringLiteral("5 cm"),
            QStringLiteral("10 cm"), QStringLiteral("25 cm"), QStringLiteral("50 cm"), QStringLiteral("1 m"),
            QStringLiteral("2 m"),   QStringLiteral("5 m")};
}

// Covers the characters that an entry such as 5' 6" needs besides its digits.
bool TransformTool::isFeetInchesChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'');
}

} // namespace VRO
