/*
 * Scales the selection about its centre, by pointer distance or a typed factor, and also holds the
 * constructor of RescaleTool. A press starts the transform; a drag commits at the release, while a
 * plain click leaves the gesture open until a second click. Each update works from the captured
 * snapshots, so the factor is always the total and not a step. The gesture ends through
 * endGesture, which has to come after the commit or cancel because reapplyLiveTransform acts only
 * while state is 1.
 */
#include "tools/ScaleTool.h"

#include "tools/EventPixel.h"
#include "tools/RescaleTool.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Source of both the snap values and their labels, which keeps the two lists in step.
const QList<double> kScaleSteps = {0.10, 0.20, 0.25, 0.50, 1.00};

// The whole text as a plain number; false unless it is one above zero.
bool positiveNumber(const QString &text, double &value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Written as !(v > 0.0) so that NaN fails as well. Text such as "0", "-2" or "2x" is refused,
    // and `value` then keeps what the caller put in.
    if (!ok || !(v > 0.0) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

ScaleTool::ScaleTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Scale"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Scale.svg"));
    buildTooltip();
}

QList<double> ScaleTool::snapValueList() const
{
    return kScaleSteps;
}

QStringList ScaleTool::snapValueLabels() const
{
    QStringList labels;
    for (double step : kScaleSteps)
        labels << QString::number(step, 'f', 2);
    return labels;
}

void ScaleTool::deactivate()
{
    if (transforming)
        cancelTransform(document);
    endGesture();
    Tool::deactivate();
}

double ScaleTool::resolveFactor(const QPointF &point, bool &typed) const
{
    if (typedEntryActive()) {
        typed = true;
        double value = 1.0;
        // Unfinished text counts as factor 1, which shows the selection at its original size.
        return positiveNumber(typedText, value) ? value : 1.0;
    }
    typed = false;
    // The ratio of the pointer's distance from the pivot to the one at the press: 75 against 50
    // gives 1.5. The floor of 0.01 keeps the selection from collapsing to nothing when the pointer
    // reaches the pivot.
    return std::max(0.01, std::hypot(point.x() - pivot.x(), point.y() - pivot.y()) / referenceDistance);
}

void ScaleTool::applyFactor(double f, Document *doc, bool snap)
{
    applyScaleFromCapture(snapshots, f, pivot, doc, snap);
}

void ScaleTool::updateFromCursor(Document *doc)
{
    bool typed = false;
    factor = resolveFactor(cursor, typed);
    applyFactor(factor, doc, !typed);
    emit previewChanged();
}

void ScaleTool::endGesture()
{
    // Back to idle. factor, pivot and cursor keep their values, and the next gesture sets them
    // anew.
    state = 0;
    awaitingSecondClick = false;
    startedByTyping = false;
    clearTypedValue();
    emit previewChanged();
}

// Commits while the gesture is still running, so that lifted objects are
// written by the reapply of the commit.
void ScaleTool::finish(Document *doc)
{
    commitTransform(doc);
    endGesture();
}

void ScaleTool::cancelOperation(Document *doc)
{
    cancelTransform(doc);
    endGesture();
}

bool ScaleTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!event)
        return false;
    updateLiveModifiers(event->modifiers());
    // After a press, erasing the typed text returns to the pointer instead of cancelling.
    startedByTyping = false;
    if (event->button() == Qt::RightButton) {
        cancelOperation(doc);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // The second click of a click-move-click gesture: the factor is taken at this very point and
    // committed.
    if (state == 1 && awaitingSecondClick) {
        syncDuplicateDuringDrag(event->modifiers(), doc);
        cursor = world;
        bool typed = false;
        factor = resolveFactor(world, typed);
        applyFactor(factor, doc, !typed);
        finish(doc);
        return true;
    }
    if (targets.isEmpty())
        return false;
    // A transform still open from an unfinished gesture is undone before a new capture is made.
    if (transforming)
        cancelTransform(doc);
    clearTypedValue();
    pivot = selectionCenter();
    factor = 1.0;
    cursor = world;
    // Kept in pixels, so the drag threshold does not depend on the zoom.
    pressPos = eventPixel(event);
    dragged = false;
    awaitingSecondClick = false;
    // The divisor in resolveFactor. The minimum of 10 units prevents a division by zero, and wild
    // factors from small moves, when the press lands on or near the centre.
    referenceDistance = std::max(10.0, std::hypot(world.x() - pivot.x(), world.y() - pivot.y()));
    beginTransform(QStringLiteral("Scale"), event->modifiers(), doc);
    state = 1;
    emit previewChanged();
    return true;
}

bool ScaleTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const Qt::KeyboardModifiers modifiers = event ? event->modifiers() : Qt::KeyboardModifiers();
    updateLiveModifiers(modifiers);
    cursor = world;
    syncDuplicateDuringDrag(modifiers, doc);
    if (state == 0)
        return false;
    if (!awaitingSecondClick && event) {
        // More than 6 pixels from the press makes it a drag. The flag stays set, so moving back to
        // the start does not turn the drag into a click again.
        const QPoint d = eventPixel(event) - pressPos;
        if (std::hypot(double(d.x()), double(d.y())) > 6.0)
            dragged = true;
    }
    updateFromCursor(doc);
    return true;
}

bool ScaleTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!event || event->button() != Qt::LeftButton || state != 1)
        return false;
    syncDuplicateDuringDrag(event->modifiers(), doc);
    if (awaitingSecondClick)
        return true;
    // Without a real drag, or with a typed entry open, the release commits nothing and the gesture
    // waits for a click or for the typed value.
    if (!dragged || typedEntryActive()) {
        awaitingSecondClick = true;
        emit previewChanged();
        return true;
    }
    cursor = world;
    bool typed = false;
    factor = resolveFactor(world, typed);
    // Snapping can be fixed to true, since an active typed entry has already returned above.
    applyFactor(factor, doc, true);
    finish(doc);
    return true;
}

bool ScaleTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (!event)
        return false;
    if (handleDuplicateToggleKey(event, doc))
        return true;
    updateLiveModifiers(event->modifiers());
    if (event->key() == Qt::Key_Escape) {
        if (state != 1)
            return false;
        cancelOperation(doc);
        return true;
    }
    // A first digit typed while idle opens a gesture without a press. If no transform starts,
    // state stays 0 and the key is not claimed.
    if (state == 0) {
        if (targets.isEmpty() || !isTypedEntryStartKey(event))
            return false;
        clearTypedValue();
        pivot = cursor = selectionCenter();
        dragged = false;
        // There is no press to measure from, so the smallest reference distance is used.
        referenceDistance = 10.0;
        factor = 1.0;
        beginTransform(QStringLiteral("Scale"), liveModifiers, doc);
        if (!transforming)
            return false;
        state = 1;
        // Lets a click finish a gesture that was begun from the keyboard.
        awaitingSecondClick = true;
        startedByTyping = true;
    }
    if (!handleTypedValueKey(event, doc))
        return false;
    // Emptying the text cancels a gesture begun by typing; one begun with the mouse follows the
    // cursor again.
    if (startedByTyping && !typedEntryActive())
        cancelOperation(doc);
    else if (state == 1 && transforming)
        updateFromCursor(doc);
    return true;
}

bool ScaleTool::keyReleaseEvent(QKeyEvent *event, Document *)
{
    if (handleDuplicateModeKeyRelease(event))
        return true;
    if (event)
        updateLiveModifiers(event->modifiers());
    return false;
}

void ScaleTool::commitTypedValue(Document *doc)
{
    if (!doc)
        return;
    double x = 0.0;
    // A valid number is applied unsnapped. It can come while idle, in which case the pivot is set
    // and the transform started here, or in the middle of a gesture, which keeps its pivot.
    if (positiveNumber(typedText, x)) {
        if (state == 0) {
            if (targets.isEmpty()) {
                clearTypedValue();
                return;
            }
            pivot = selectionCenter();
        }
        if (!transforming) {
            beginTransform(QStringLiteral("Scale"), liveModifiers, doc);
            if (!transforming)
                return;
        }
        // Set before the commit, so that reapplyLiveTransform writes the factor even when the tool
        // was idle.
        state = 1;
        factor = x;
        applyFactor(x, doc, false);
        finish(doc);
        return;
    }
    if (state == 1 && transforming) {
        // The text is empty or unusable, so the last factor is committed. Clearing the text first
        // makes the reapply during the commit snap as well.
        clearTypedValue();
        applyFactor(factor, doc, true);
        finish(doc);
        return;
    }
    startedByTyping = false;
    clearTypedValue();
    emit previewChanged();
}

void ScaleTool::reapplyLiveTransform(Document *doc)
{
    // Typed factors are kept exact; pointer factors are snapped.
    if (state == 1)
        applyFactor(factor, doc, typedText.isEmpty());
}

QPainterPath ScaleTool::previewPath(double viewScale) const
{
    QPainterPath path;
    if (state != 1)
        return path;
    // Ten pixels on screen; a view scale of 0 or less is treated as 1 to keep the division valid.
    const double c = 10.0 / (viewScale > 0.0 ? viewScale : 1.0);
    path.moveTo(pivot - QPointF(c, 0));
    path.lineTo(pivot + QPointF(c, 0));
    path.moveTo(pivot - QPointF(0, c));
    path.lineTo(pivot + QPointF(0, c));
    return path;
}

QString ScaleTool::previewText() const
{
    if (state != 1)
        return QString();
    if (typedEntryActive())
        return QStringLiteral("→ ×") + (typedText.isEmpty() ? QStringLiteral("_") : typedText);
    // `factor` holds the raw ratio, so it is snapped here to show the size that is really applied.
    return QStringLiteral("× ") + QString::number(snapScaleFactor(factor), 'f', 2);
}

RescaleTool::RescaleTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Rescale"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Rescale.svg"));
    buildTooltip();
}

} // namespace VRO
