/*
 * Three tools that put stage pieces into a document. The deck tool shifts each candidate position
 * so the deck's edges meet nearby decks, using the outlines kept by stageCache. The soft goods
 * tool takes two points, remembers the rig target under each, and builds one drape run between
 * them. The stage plug tool works from a hovered shape instead of points: setHoverObject() stores
 * the shape's world outline, and a left click turns that outline into a stage. The last two build
 * inside a document transaction and roll it back when no object type is available, so a failed
 * attempt leaves nothing behind.
 */
#include "tools/PlacementTools.h"

#include "ops/DimensionOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/geometry/StageMesh.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/rig/StageObject.h"
#include "tools/DeckEdgeSnap.h"
#include "tools/RigDrop.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace VRO {

// --- stage deck

StageDeckTool::StageDeckTool(QObject *parent)
    : EquipmentPlacementTool(QStringLiteral("Stage Deck"), parent)
{
    // The text is set before buildTooltip(), which looks up the shortcuts by that text.
    setText(QStringLiteral("Stage Deck"));
    setIconPath(QStringLiteral(":/icons/tools/staging/StageDeck.svg"));
    buildTooltip();
}

QList<Tool::NumericOption> StageDeckTool::numericOptions() const
{
    return {{QStringLiteral("width"), QStringLiteral("Width"), 20000.0, true,
             QStringLiteral("Deck width. Editable per deck in the Object Attributes panel.")},
            {QStringLiteral("depth"), QStringLiteral("Depth"), 10000.0, true, QStringLiteral("Deck depth.")},
            {QStringLiteral("height"), QStringLiteral("Height"), 6000.0, true,
             QStringLiteral("Height of the deck top above the floor.")}};
}

// The preview, the edge snapping and the placed deck read the same width and depth options, so the
// outline shown matches the deck that results. The points are relative to the deck's own origin
// and not yet rotated.
QPolygonF StageDeckTool::deckOutlineLocal() const
{
    const QList<QPointF> points = StageMesh::deckOutline(QStringLiteral("Rectangular"),
                                                         numericOption(QStringLiteral("width")),
                                                         numericOption(QStringLiteral("depth")), 64);
    return QPolygonF(points);
}

// Takes and returns a point in placement frame coordinates, but measures in world coordinates: the
// outline is carried into the world, compared with the decks nearby, and the offset found is
// carried back. Whenever snapping does not apply or finds nothing, point comes back unchanged.
QPointF StageDeckTool::snapPlacement(const QPointF &point, Document *doc)
{
    // A set cursorPoint takes the place of point for measuring only; the early returns still hand
    // back point.
    const QPointF p = cursorPoint.value_or(point);
    // Written as a negated comparison so that a NaN scale is turned away along with zero and
    // negative ones; the tolerance below divides by viewScale.
    if (!doc || !snappingEnabled || !placementFrame.planar || !(viewScale > 0.0))
        return point;
    const QPolygonF outline = deckOutlineLocal();
    if (outline.size() < 3)
        return point;
    const PlacementFrame &frame = placementFrame;
    // Frame to world. With origin (100, 0), xAxis (0, 1) and yAxis (-1, 0), the point (10, 5)
    // becomes (100 - 5, 0 + 10) = (95, 10).
    const QPointF c = frame.origin + p.x() * frame.xAxis + p.y() * frame.yAxis;
    // The outline turns by the frame's angle plus the tool's own rotation, because the
    // neighbouring outlines it is compared with are in world coordinates.
    const double angle = frame.angle() + placementRotation;
    const double cs = std::cos(angle), sn = std::sin(angle);
    QPolygonF world;
    world.reserve(outline.size());
    for (const QPointF &q : outline)
        world.append(c + QPointF(q.x() * cs - q.y() * sn, q.x() * sn + q.y() * cs));
    // Twelve view pixels expressed in world units, so the pull feels the same at every zoom: at a
    // scale of 0.02 it reaches 600 units.
    const double tolerance = 12.0 / viewScale;
    const QRectF bounds = world.boundingRect().adjusted(-tolerance, -tolerance, tolerance, tolerance);
    const QList<QPolygonF> near = stageCache.outlinesNear(doc, bounds, tolerance);
    if (near.isEmpty())
        return point;
    const DeckEdgeSnap::Result result = DeckEdgeSnap::snap(world, c, near, tolerance);
    if (!result.found)
        return point;
    // World back to frame, by projecting on each axis. This undoes the step above only while the
    // axes are perpendicular unit vectors: (95, 10) less the origin is (-5, 10), which gives 10
    // along xAxis and 5 along yAxis again.
    const QPointF w = c + result.offset - frame.origin;
    return {w.x() * frame.xAxis.x() + w.y() * frame.xAxis.y(), w.x() * frame.yAxis.x() + w.y() * frame.yAxis.y()};
}

// A press that arrives while the tool is already Placing is passed on as it is; any other press
// goes through the same snapping as a move, so the click lands where the preview stood.
bool StageDeckTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const QPointF at = state == Placing ? world : snapPlacement(world, doc);
    return DrawingTool::mousePressEvent(event, at, doc);
}

bool StageDeckTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    return DrawingTool::mouseMoveEvent(event, snapPlacement(world, doc), doc);
}

// Draws the outline around the current point with the placement rotation applied. Fewer than three
// points enclose no area, so the general equipment preview stands in.
QPainterPath StageDeckTool::previewPath() const
{
    const QPolygonF outline = deckOutlineLocal();
    if (outline.size() < 3)
        return EquipmentPlacementTool::previewPath();
    QPainterPath path;
    path.moveTo(current + rotatedLocal(outline.first()));
    for (int i = 1; i < outline.size(); ++i)
        path.lineTo(current + rotatedLocal(outline.at(i)));
    path.closeSubpath();
    return path;
}

// The options are read at the moment of placing, so values edited since the tool was picked up
// count. The drawing ends even without a document or when no deck came back; only the signal
// depends on success.
void StageDeckTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (doc) {
        Ops::StageDeckParams params;
        params.width = numericOption(QStringLiteral("width"));
        params.depth = numericOption(QStringLiteral("depth"));
        params.height = numericOption(QStringLiteral("height"));
        params.deckShape = QStringLiteral("Rectangular");
        params.rotation = placementRotation;
        if (StageObject *stage = Ops::placeStageDeck(doc, params, point))
            emit objectInserted(stage);
    }
    finishDrawing();
}

// --- soft goods

SoftGoodsTool::SoftGoodsTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Soft Goods"));
    setIconPath(QStringLiteral(":/icons/tools/staging/SoftGoods.svg"));
    buildTooltip();
}

QList<Tool::NumericOption> SoftGoodsTool::numericOptions() const
{
    return {{QStringLiteral("drop"), QStringLiteral("Drop"), 40000.0, true, QStringLiteral("Hanging height of the drape.")},
            {QStringLiteral("fullness"), QStringLiteral("Fullness %"), 50.0, false,
             QStringLiteral("Fold waviness (0–100 %).")}};
}

// Looks up the rig target under the cursor on every move and keeps it in hoverTarget, which the
// press, the preview and commit() all read later. The move also counts as consumed while a target
// is found, even if the base class had no use for it.
bool SoftGoodsTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const RigDropTarget found = resolveRigDrop({world.x(), world.y(), 0.0}, doc, rigCache, 1,
                                               UniqueId::createNull(), true);
    hoverTarget = found;
    m_chordSnap = found.chord;
    // The hover target changes the preview on every move: announced once.
    const bool announced = moveAnnouncesPreview(world);
    const bool consumed = DrawingTool::mouseMoveEvent(event, world, doc);
    if (!announced)
        emit previewChanged();
    return consumed || !hoverTarget.targetId.isNull();
}

// A click over a target uses the target's own point rather than the cursor's. The target is the
// one found by the latest move; it is not looked up again here.
bool SoftGoodsTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const QPointF at = hoverTarget.targetId.isNull() ? world : QPointF(hoverTarget.point.x, hoverTarget.point.y);
    return DrawingTool::mousePressEvent(event, at, doc);
}

// Without this reset, the first click of the next run would be taken as its second end and would
// use the old start target.
void SoftGoodsTool::onDrawingCancelled()
{
    firstEndPlaced = false;
    startTarget = RigDropTarget();
}

// Called once for each end. The first call only records the start; the second builds the run and
// ends the drawing. A run shorter than kMinimumRun is dropped, yet the drawing still ends, so the
// next click starts afresh.
void SoftGoodsTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc) {
        firstEndPlaced = false;
        startTarget = RigDropTarget();
        finishDrawing();
        return;
    }
    if (!firstEndPlaced) {
        firstEndPlaced = true;
        // Copied now because the moves towards the second end overwrite hoverTarget.
        startTarget = hoverTarget;
        return;
    }
    firstEndPlaced = false;
    const QPointF d = point - anchor;
    if (std::hypot(d.x(), d.y()) >= kMinimumRun) {
        if (SoftGoodsObject *run = commit(anchor, point, doc))
            emit objectInserted(run);
    }
    startTarget = RigDropTarget();
    finishDrawing();
}

// Builds the run as an object centred between its ends and turned along them. From (0, 0) to
// (3000, 4000) the length is 5000, the centre (1500, 2000) and the angle about 0.927 radians.
// Returns null, with the transaction rolled back, when there is no drape type.
SoftGoodsObject *SoftGoodsTool::commit(const QPointF &start, const QPointF &end, Document *doc)
{
    if (!doc)
        return nullptr;
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    const double angle = std::atan2(d.y(), d.x());
    doc->openTransaction(QStringLiteral("Place Soft Goods"));
    ObjectType *type = ensureDrapeObjectType(doc);
    if (!type) {
        // Nothing of the attempt may stay, created objects included.
        doc->rollbackTransaction();
        return nullptr;
    }
    auto *run = doc->addObject<SoftGoodsObject>(nullptr, type);
    run->setLabel(QStringLiteral("Soft Goods"));
    run->setLocation({(start.x() + end.x()) / 2.0, (start.y() + end.y()) / 2.0, 0.0});
    run->setRotation({0.0, 0.0, angle});
    run->setGoodsWidth(length);
    const double drop = numericOption(QStringLiteral("drop"));
    // A drop of zero or less is not passed on, which leaves the run with the drop it already has.
    if (drop > 0.0)
        run->setDrop(drop);
    run->setFullness(numericOption(QStringLiteral("fullness")));
    run->buildChildren(doc);
    // End 0 is the first click and end 1 the second; by now hoverTarget belongs to the second.
    // Each end is tied to a host only if a target was found there, and both are set before
    // followHosts() runs, still inside the transaction.
    if (!startTarget.targetId.isNull())
        run->setEndHost(0, startTarget);
    if (!hoverTarget.targetId.isNull())
        run->setEndHost(1, hoverTarget);
    run->followHosts();
    startTarget = RigDropTarget();
    doc->commitTransaction();
    return run;
}

QPainterPath SoftGoodsTool::previewPath() const
{
    QPainterPath path;
    if (firstEndPlaced && state == Placing) {
        const QPointF d = current - anchor;
        const double length = std::hypot(d.x(), d.y());
        // Guards the division by length when both ends coincide.
        if (length >= 1e-6) {
            // A vector of length 1000 at right angles to the run, so the preview is a band 2000
            // wide. For d = (3000, 4000) it is (-4000, 3000) * 0.2 = (-800, 600).
            const QPointF g = QPointF(-d.y(), d.x()) * (1000.0 / length);
            path.moveTo(anchor + g);
            path.lineTo(current + g);
            path.lineTo(current - g);
            path.lineTo(anchor - g);
            path.closeSubpath();
        }
    }
    // A circle marks the target about to be used, also before the first click. It is left out
    // while the target was found as a chord.
    if (!hoverTarget.targetId.isNull() && !m_chordSnap)
        path.addEllipse(QPointF(hoverTarget.point.x, hoverTarget.point.y), 1500.0, 1500.0);
    return path;
}

// --- stage plug

StagePlugTool::StagePlugTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Stage Plug"));
    setIconPath(QStringLiteral(":/icons/tools/staging/StagePlug.svg"));
    buildTooltip();
}

QList<Tool::NumericOption> StagePlugTool::numericOptions() const
{
    return {{QStringLiteral("height"), QStringLiteral("Height"), 6000.0, true,
             QStringLiteral("Height of the stage's top surface above the floor.")},
            {QStringLiteral("legSpacing"), QStringLiteral("Leg Spacing"), 12000.0, true,
             QStringLiteral("Maximum spacing between legs.")},
            {QStringLiteral("railingHeight"), QStringLiteral("Railing Height"), 11000.0, true,
             QStringLiteral("Railing height above the deck. Which sides carry a railing is set per stage in the Object "
                            "Attributes panel.")}};
}

QList<Tool::BoolOption> StagePlugTool::boolOptions() const
{
    return {{QStringLiteral("legs"), QStringLiteral("Legs"), true, QStringLiteral("Fit legs under the new stage.")},
            {QStringLiteral("facade"), QStringLiteral("Facade"), false,
             QStringLiteral("Close every side with a facade / skirt.")},
            {QStringLiteral("keepSource"), QStringLiteral("Keep Source Shape"), false,
             QStringLiteral("Leave the 2D shape in the drawing. Off = the shape is consumed by the conversion (same "
                            "undo step).")}};
}

// Gives the closed outline of a shape in world coordinates, or an empty list when it cannot become
// a stage: not a 2D object, part of a group or asset, a text, an open shape, or fewer than three
// points. A null object ends up here too, since qobject_cast passes null through.
QList<QPointF> StagePlugTool::convertibleOutline(DocumentObject *object)
{
    auto *shape = qobject_cast<SceneObject2D *>(object);
    if (!shape || shape->parentGroupLink().linkedObject() || shape->parentAssetLink().linkedObject()
        || shape->typeName() == QLatin1String("TextObject") || !shape->extrusionFootprintClosed())
        return {};
    QList<QPointF> points = shape->extrusionFootprintLocal(64);
    if (points.size() < 3)
        return {};
    for (QPointF &p : points)
        p = shape->localToWorld(p);
    return points;
}

void StagePlugTool::clearHover()
{
    // Reset before the early return, so that hovering the same object again is evaluated anew even
    // if it had no usable outline.
    hoveredId = UniqueId::createNull();
    if (sourceId.isNull() && highlightPath.isEmpty())
        return;
    sourceId = UniqueId::createNull();
    outline.clear();
    highlightPath = QPainterPath();
    emit previewChanged();
}

void StagePlugTool::deactivate()
{
    clearHover();
    DrawingTool::deactivate();
}

// Either id may match: hoveredId also names objects that cannot be converted, while sourceId names
// only a usable shape. Dropping both keeps a click from working with the outline of a removed
// object.
void StagePlugTool::onObjectRemoved(const UniqueId &id)
{
    DrawingTool::onObjectRemoved(id);
    if (id == sourceId || id == hoveredId)
        clearHover();
}

// Does its work only when the hovered object changes, so the outline is computed once per object
// and not on every mouse move. For an object that cannot be converted hoveredId is set but
// sourceId stays null, and that is what the click checks.
void StagePlugTool::setHoverObject(DocumentObject *object)
{
    const UniqueId id = object ? object->id() : UniqueId::createNull();
    if (id == hoveredId)
        return;
    hoveredId = id;
    outline = convertibleOutline(object);
    sourceId = outline.isEmpty() ? UniqueId::createNull() : id;
    highlightPath = QPainterPath();
    if (!outline.isEmpty()) {
        highlightPath.moveTo(outline.first());
        for (int i = 1; i < outline.size(); ++i)
            highlightPath.lineTo(outline.at(i));
        highlightPath.closeSubpath();
    }
    emit previewChanged();
}

// The position is ignored because the hovered shape arrives through setHoverObject(); the move is
// only consumed.
bool StagePlugTool::mouseMoveEvent(QMouseEvent *event, const QPointF &, Document *)
{
    if (event)
        event->accept();
    return true;
}

bool StagePlugTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &, Document *)
{
    if (!event || event->button() != Qt::LeftButton)
        return false;
    event->accept();
    return true;
}

// Converts the hovered shape. Every left click is consumed, including those that build nothing,
// and the checks come before the transaction opens so that a refusal needs no rollback.
bool StagePlugTool::mousePressEvent(QMouseEvent *event, const QPointF &, Document *doc)
{
    if (!event || event->button() != Qt::LeftButton)
        return false;
    event->accept();
    if (!doc)
        return true;
    if (sourceId.isNull() || !doc->objectById(sourceId) || outline.size() < 3) {
        emit errorRaised(QStringLiteral("The Stage Plug tool builds a stage from a closed 2D shape — hover a "
                                        "rectangle, circle or closed polyline and click its face."));
        return true;
    }
    // The stage goes on the active layer, the shape is consumed: neither
    // while that layer is locked.
    if (refusesNewObjects(doc))
        return true;
    // The centre of the bounding box becomes the stage's location and the footprint is stored
    // relative to it. Corners spanning x 1000 to 5000 and y 2000 to 4000 give the centre (3000,
    // 3000) and a footprint of ±2000 by ±1000.
    double minX = outline.first().x(), maxX = minX, minY = outline.first().y(), maxY = minY;
    for (const QPointF &p : std::as_const(outline)) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QPointF centre((minX + maxX) / 2.0, (minY + maxY) / 2.0);

    doc->openTransaction(QStringLiteral("Create Stage"));
    ObjectType *type = ensureEquipmentObjectType(doc, QStringLiteral("Stage Plug"));
    if (!type) {
        // Nothing of the attempt may stay, created objects included.
        doc->rollbackTransaction();
        return true;
    }
    auto *equipment = doc->addObject<EquipmentObject>(nullptr, type);
    equipment->setLabel(QStringLiteral("Stage"));
    // The schema comes from the type first; the option values set further down then go on top of
    // it.
    equipment->applySchemaFromType(type);
    QList<QPointF> footprint;
    footprint.reserve(outline.size());
    for (const QPointF &p : std::as_const(outline))
        footprint.append(p - centre);
    equipment->setFootprintPolygonLocal(footprint);
    // The tool's option keys double as schema keys, so renaming an option means renaming the
    // schema field with it.
    for (const QString &key : {QStringLiteral("height"), QStringLiteral("legSpacing"), QStringLiteral("railingHeight")})
        equipment->setSchemaFloat(key, numericOption(key));
    for (const QString &key : {QStringLiteral("legs"), QStringLiteral("facade")})
        equipment->setSchemaBool(key, boolOption(key));
    applyDefaults(equipment, false);
    StageObject *stage = StageObject::build(doc, equipment, {centre.x(), centre.y(), 0.0});
    // Removed before the commit, which puts the new stage and the vanished shape in one undo step.
    if (!boolOption(QStringLiteral("keepSource")))
        doc->removeObjects({sourceId});
    doc->commitTransaction();
    // If no stage could be built around the equipment, the equipment itself is announced. The cast
    // gives both branches of the conditional a common pointer type.
    emit objectInserted(stage ? static_cast<DocumentObject *>(stage) : equipment);
    clearHover();
    return true;
}

} // namespace VRO
