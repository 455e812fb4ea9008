/*
 * Places lighting fixtures by click, with a ghost object that follows the cursor, sticks to chords
 * and turns with the placement rotation. The tool creates nothing itself: it emits requests for a
 * picker, a ghost or a placement, and takes the results in through setFixture and setGhost. Mouse
 * moves refresh chordSnap, a press reuses that snap for its point, and onPointPlaced sends the
 * placement request. In payload mode the request carries empty ids and the picker is not asked
 * for.
 */
#include "tools/PlacementTools.h"

#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

LightingDeviceTool::LightingDeviceTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Lighting Device"), parent)
{
    setText(QStringLiteral("Lighting Device"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingDevice.svg"));
    buildTooltip();
    idleTimer.setSingleShot(true);
    // Two minutes in milliseconds. Being single-shot, the timer asks for the picker once per start
    // instead of repeating.
    idleTimer.setInterval(120000);
    connect(&idleTimer, &QTimer::timeout, this, &LightingDeviceTool::onIdleTimeout);
}

void LightingDeviceTool::resetIdleTimer()
{
    if (hasFixture() || payloadMode)
        idleTimer.stop();
    else
        idleTimer.start();
}

void LightingDeviceTool::onIdleTimeout()
{
    // Tested again on expiry, since the state may have changed after the timer was started.
    if (!hasFixture() && !payloadMode)
        emit fixturePickerRequested();
}

void LightingDeviceTool::setFixture(const QString &source, const QString &item, const QString &displayName)
{
    sourceId = source;
    itemId = item;
    m_fixtureName = displayName;
    idleTimer.stop();
    emit fixtureChanged();
    // The ids are stored before any signal fires, so a directly connected slot reads the new ones.
    // The discard precedes the request so that the old fixture's ghost goes before the new one is
    // asked for.
    emit ghostDiscardRequested();
    emit ghostRequested();
}

void LightingDeviceTool::clearFixture()
{
    sourceId.clear();
    itemId.clear();
    m_fixtureName.clear();
    emit fixtureChanged();
    emit ghostDiscardRequested();
}

void LightingDeviceTool::setGhost(SceneObject *object, const QPointF &anchor)
{
    ghost = object;
    if (object) {
        // Every later move is computed from this one captured state, so it must be taken before
        // the ghost is first moved.
        ghostStartTransform = object->captureTransformState();
        ghostAnchor = anchor;
        ghostCursor = anchor;
        // A rotation chosen before the ghost arrived shows at once; at zero the object stays as it
        // was handed over.
        if (placementRotation != 0.0)
            moveGhostTo(anchor);
    }
    emit previewChanged();
}

void LightingDeviceTool::clearGhost()
{
    ghost = nullptr;
    emit previewChanged();
}

void LightingDeviceTool::moveGhostTo(const QPointF &point)
{
    if (!ghost)
        return;
    // The rotation starts from the captured state and the translation from the rotated one, so
    // repeated moves do not add up. With the anchor at (100, 0) and the point at (250, 40) the
    // shift is (150, 40).
    ghost->applyRotationAround(ghostStartTransform, placementRotation, ghostAnchor.x(), ghostAnchor.y());
    ghost->applyTranslation(ghost->captureTransformState(), point.x() - ghostAnchor.x(),
                            point.y() - ghostAnchor.y());
}

void LightingDeviceTool::onPlacementRotationChanged()
{
    // Reuses the last followed point, so the ghost turns in place while the mouse rests.
    if (ghost)
        moveGhostTo(ghostCursor);
}

void LightingDeviceTool::trackCursor(const QPointF &point, Document *document)
{
    followCursor(point, document);
    emit previewChanged();
}

void LightingDeviceTool::followCursor(const QPointF &point, Document *document)
{
    chordSnap = findChordSnap(point, document, memberCache, RigMemberObject::Bottom);
    ghostCursor = chordSnap ? QPointF(chordSnap->point.x, chordSnap->point.y) : point;
    if (ghost)
        moveGhostTo(ghostCursor);
}

void LightingDeviceTool::activate(Document *document)
{
    Tool::activate(document);
    if (payloadMode) {
        idleTimer.stop();
        return;
    }
    resetIdleTimer();
    if (hasFixture() && !ghost)
        emit ghostRequested();
}

void LightingDeviceTool::deactivate()
{
    idleTimer.stop();
    // Sent while payloadMode is still set, so a directly connected slot can tell which kind of
    // ghost it drops.
    emit ghostDiscardRequested();
    payloadMode = false;
    EquipmentPlacementTool::deactivate();
}

bool LightingDeviceTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document)
{
    // A cancelled drawing discards the ghost but keeps the fixture; the next move asks for a fresh
    // one here.
    if (hasFixture() && !ghost && !payloadMode)
        emit ghostRequested();
    followCursor(world, document);
    // The ghost and chord snap change the preview on every move: announced once.
    const bool announced = moveAnnouncesPreview(world);
    const bool consumed = DrawingTool::mouseMoveEvent(event, world, document);
    if (!announced)
        emit previewChanged();
    return consumed || hasFixture() || chordSnap || payloadMode;
}

bool LightingDeviceTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document)
{
    if (payloadMode && event->button() == Qt::RightButton) {
        emit ghostDiscardRequested();
        return true;
    }
    // Uses the snap found by the last move, so the click lands where the ghost was shown.
    const QPointF at = chordSnap ? QPointF(chordSnap->point.x, chordSnap->point.y) : world;
    return DrawingTool::mousePressEvent(event, at, document);
}

void LightingDeviceTool::onPointPlaced(const QPointF &point, Document *)
{
    if (payloadMode) {
        // A payload click without a ghost requests nothing, but the drawing is still finished
        // below.
        if (ghost) {
            ghostCursor = point;
            moveGhostTo(point);
            emit fixturePlacementRequested(point, QString(), QString());
        }
    } else {
        resetIdleTimer();
        if (hasFixture()) {
            ghostCursor = point;
            moveGhostTo(point);
            emit fixturePlacementRequested(point, sourceId, itemId);
        } else {
            emit fixturePickerRequested();
        }
    }
    finishDrawing();
}

bool LightingDeviceTool::keyPressEvent(QKeyEvent *event, Document *document)
{
    if (event->key() == Qt::Key_Tab && state != Placing && !payloadMode) {
        emit fixturePickerRequested();
        return true;
    }
    return DrawingTool::keyPressEvent(event, document);
}

void LightingDeviceTool::onDrawingCancelled()
{
    emit ghostDiscardRequested();
}

bool LightingDeviceTool::needsMouseTracking() const
{
    return hasFixture() || payloadMode || DrawingTool::needsMouseTracking();
}

} // namespace VRO
