/*
 * Runs a rotation through three phases: the first click sets the pivot, the second the reference
 * direction and the start of the transform, the third commits. Moves, keys and clicks all end in
 * applyAngle, which works from the captured snapshots, so each call sets the total angle instead
 * of adding to the last. Typed text overrides the pointer and switches snapping off. Commits must
 * happen while phase is still Rotating, because reapplyLiveTransform does nothing in other phases.
 */
#include "tools/RotateTool.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

namespace VRO {

namespace {

// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr double kDeg = 180.0 / std::numbers::pi;

} // namespace

RotateTool::RotateTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Rotate"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Rotate.svg"));
    buildTooltip();
}

RotateTool::~RotateTool() = default;

QString RotateTool::snapLabel() const
{
    return QStringLiteral("Snapping");
}

QList<double> RotateTool::snapValueList() const
{
    return {1, 2, 5, 10, 15, 30, 45, 90};
}

QStringList RotateTool::snapValueLabels() const
{
    return {QStringLiteral("1°"),  QStringLiteral("2°"),  QStringLiteral("5°"),  QStringLiteral("10°"),
            QStringLiteral("15°"), QStringLiteral("30°"), QStringLiteral("45°"), QStringLiteral("90°")};
}

bool RotateTool::axisGuidePivot(QPointF *out) const
{
    if (phase == Idle || !out)
        return false;
    *out = pivot;
    return true;
}

// The angle from the reference direction to the point, brought into -180 to 180. With the
// reference at 170 degrees and the pointer at -170, the raw difference of -340 becomes 20, the
// short way round.
double RotateTool::computeAngleDeg(const QPointF &point) const
{
    double a = (std::atan2(point.y() - pivot.y(), point.x() - pivot.x()) - baseAngle) * kDeg;
    // Never more than a half turn either way.
    while (a > 180.0)
        a -= 360.0;
    while (a < -180.0)
        a += 360.0;
    return a;
}

// Turns typed text into a world angle; the sign flips because typed angles run the other way, so
// "30" gives -30. Text that is no finite number returns false and leaves *out alone.
bool RotateTool::typedAngleDeg(double *out) const
{
    if (typedText.isEmpty())
        return false;
    bool ok = false;
    const double value = typedText.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    if (out)
        *out = -value;
    return true;
}

double RotateTool::resolveAngleDeg(const QPointF &point, bool *typed) const
{
    if (typedEntryActive()) {
        if (typed)
            *typed = true;
        double a = 0.0;
        // While an entry is unfinished, such as a lone minus sign, the angle is 0 and the
        // selection shows its starting position.
        return typedAngleDeg(&a) ? a : 0.0;
    }
    if (typed)
        *typed = false;
    return computeAngleDeg(point);
}

void RotateTool::applyAngle(double degrees, const QPointF &about, Document *doc, bool snap)
{
    applyRotateFromCapture(snapshots, degrees, about, doc, snap);
}

void RotateTool::cancelOperation(Document *doc)
{
    cancelTransform(doc);
    typedStart = false;
    phase = Idle;
    clearTypedValue();
    emit previewChanged();
}

bool RotateTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    updateLiveModifiers(event->modifiers());
    // Once the mouse takes part, erasing the typed text no longer cancels the rotation.
    typedStart = false;
    if (event->button() == Qt::RightButton) {
        cancelOperation(doc);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    switch (phase) {
    case Idle:
        if (targets.isEmpty())
            return false;
        clearTypedValue();
        pivot = pointerPoint = world;
        // Kept for the second click, where the transform starts with the modifiers held at either
        // click.
        pressModifiers = event->modifiers();
        phase = PivotSet;
        emit previewChanged();
        return true;
    case PivotSet: {
        const QPointF v = world - pivot;
        // This is the squared length, so the limit is 0.001 units. A click that close to the pivot
        // gives no direction; it is used up and the tool keeps waiting.
        if (v.x() * v.x() + v.y() * v.y() < 1e-6)
            return true;
        baseAngle = std::atan2(v.y(), v.x());
        angle = 0.0;
        beginTransform(QStringLiteral("Rotate"), event->modifiers() | pressModifiers, doc);
        phase = Rotating;
        emit previewChanged();
        return true;
    }
    // The Rotating phase: the angle is worked out again from the click itself, since no move need
    // have come right before it, and then committed.
    default: {
        syncDuplicateDuringDrag(event->modifiers(), doc);
        bool typed = false;
        angle = resolveAngleDeg(world, &typed);
        applyAngle(angle, pivot, doc, !typed);
        commitTransform(doc);
        phase = Idle;
        clearTypedValue();
        emit previewChanged();
        return true;
    }
    }
}

bool RotateTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    updateLiveModifiers(event->modifiers());
    if (phase == Idle)
        return false;
    pointerPoint = world;
    // In PivotSet nothing turns yet; only the line from the pivot to the pointer is redrawn.
    if (phase == Rotating) {
        syncDuplicateDuringDrag(event->modifiers(), doc);
        bool typed = false;
        angle = resolveAngleDeg(world, &typed);
        applyAngle(angle, pivot, doc, !typed);
    }
    emit previewChanged();
    return true;
}

bool RotateTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &, Document *)
{
    return event->button() == Qt::LeftButton && phase != Idle;
}

bool RotateTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (handleDuplicateToggleKey(event, doc))
        return true;
    updateLiveModifiers(event->modifiers());
    if (event->key() == Qt::Key_Escape) {
        if (phase == Idle)
            return false;
        cancelOperation(doc);
        return true;
    }
    // Typing with no gesture running starts a rotation about the selection's centre. The key is
    // not used up here: it goes on to handleTypedValueKey below and becomes the start of the text.
    if (phase == Idle && !targets.isEmpty() && isTypedEntryStartKey(event)) {
        clearTypedValue();
        pivot = pointerPoint = selectionCenter();
        pressModifiers = liveModifiers;
        baseAngle = 0.0;
        angle = 0.0;
        beginTransform(QStringLiteral("Rotate"), liveModifiers, doc);
        // If the transform did not start, phase stays Idle and the key is left unclaimed.
        if (transforming) {
            phase = Rotating;
            typedStart = true;
        }
    }
    if (phase != Rotating)
        return false;
    if (!handleTypedValueKey(event, doc))
        return false;
    // A rotation begun by typing has no reference direction from the mouse, so emptying the text
    // ends it. One begun with clicks goes back to following the pointer.
    if (typedStart && !typedEntryActive()) {
        cancelOperation(doc);
        return true;
    }
    if (transforming) {
        bool typed = false;
        angle = resolveAngleDeg(pointerPoint, &typed);
        applyAngle(angle, pivot, doc, !typed);
        emit previewChanged();
    }
    return true;
}

bool RotateTool::keyReleaseEvent(QKeyEvent *event, Document *)
{
    if (handleDuplicateModeKeyRelease(event))
        return true;
    updateLiveModifiers(event->modifiers());
    return false;
}

void RotateTool::deactivate()
{
    // There is no document argument here, so the tool's own pointer is used.
    cancelTransform(document);
    typedStart = false;
    phase = Idle;
    clearTypedValue();
    TransformTool::deactivate();
}

void RotateTool::cancelGesture(Document *doc)
{
    cancelOperation(doc);
}

// Commits a valid typed angle from any phase. With empty or unusable text it commits the running
// rotation at its last angle, snapped; with no rotation running it just clears the entry.
void RotateTool::commitTypedValue(Document *doc)
{
    if (!doc)
        return;
    double typed = 0.0;
    if (typedAngleDeg(&typed)) {
        // After a pivot click the chosen pivot is kept; only an idle tool falls back to the
        // selection's centre.
        QPointF centre = pivot;
        if (phase == Idle) {
            if (targets.isEmpty()) {
                clearTypedValue();
                return;
            }
            centre = selectionCenter();
        }
        // In Idle and PivotSet no transform is running yet, so it starts here.
        if (!transforming) {
            beginTransform(QStringLiteral("Rotate"), liveModifiers | pressModifiers, doc);
            if (!transforming)
                return;
        }
        // The commit writes lifted objects through reapplyLiveTransform,
        // which turns about the pivot of a running rotation: a rotation
        // typed while idle becomes one for that moment.
        pivot = centre;
        phase = Rotating;
        angle = typed;
        applyAngle(typed, centre, doc, false);
        commitTransform(doc);
        phase = Idle;
    } else if (phase == Rotating && transforming) {
        applyAngle(angle, pivot, doc, true);
        commitTransform(doc);
        phase = Idle;
    }
    typedStart = false;
    clearTypedValue();
    emit previewChanged();
}

void RotateTool::reapplyLiveTransform(Document *doc)
{
    // An angle with typed text behind it is taken exactly; one from the pointer is snapped.
    if (phase == Rotating)
        applyAngle(angle, pivot, doc, typedText.isEmpty());
}

QPainterPath RotateTool::previewPath(double viewScale) const
{
    QPainterPath path;
    if (phase == Idle || viewScale <= 0.0)
        return path;
    // Scene units per screen pixel. At view scale 2 it is 0.5, so the cross arms are 5 units and
    // the arc radius 30.
    const double px = 1.0 / viewScale;
    path.moveTo(pivot - QPointF(10 * px, 0));
    path.lineTo(pivot + QPointF(10 * px, 0));
    path.moveTo(pivot - QPointF(0, 10 * px));
    path.lineTo(pivot + QPointF(0, 10 * px));
    if (phase == PivotSet) {
        path.moveTo(pivot);
        path.lineTo(pointerPoint);
        return path;
    }
    const double r = 60 * px;
    const double end = baseAngle + angle / kDeg;
    path.moveTo(pivot);
    path.lineTo(pivot + r * QPointF(std::cos(baseAngle), std::sin(baseAngle)));
    path.moveTo(pivot);
    path.lineTo(pivot + r * QPointF(std::cos(end), std::sin(end)));
    // QPainterPath counts arc angles counter-clockwise, against the world angles here, hence the
    // minus signs. With baseAngle 0 and angle 90 the sweep of -90 ends at (0, r) from the pivot,
    // where the second line ends too.
    path.arcMoveTo(QRectF(pivot.x() - r, pivot.y() - r, 2 * r, 2 * r), -baseAngle * kDeg);
    path.arcTo(QRectF(pivot.x() - r, pivot.y() - r, 2 * r, 2 * r), -baseAngle * kDeg, -angle);
    return path;
}

QString RotateTool::previewText() const
{
    if (phase != Rotating)
        return QString();
    if (typedEntryActive())
        return QStringLiteral("→ ") + (typedText.isEmpty() ? QStringLiteral("_") : typedText) + QStringLiteral("°");
    // Snapped like the applied angle, negated for display and rounded to a tenth: 22.46 is shown
    // as +22.5°.
    double v = std::round(-snapAngleDeg(angle) * 10.0) / 10.0;
    // Replaces a negative zero, which compares equal to 0.0 but would be printed with a minus
    // sign.
    if (v == 0.0)
        v = 0.0;
    QString text = QString::number(v, 'f', 1);
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text + QStringLiteral("°");
}

QPointF RotateTool::previewTextPos() const
{
    return readoutPos(pointerPoint);
}

} // namespace VRO
