/*
 * Outlines the solid under the pointer for a 3D boolean, and links two picked objects with a
 * connection. The highlight follows the hovered object's 2D shape, placed in the world at that
 * shape's height. Connecting takes two calls of pickObject(): the first stores an id, the second
 * checks the pair and creates the connection in one transaction. Both tools keep an id between
 * events, and it has to be cleared when the object goes or the tool is left.
 */
#include "tools/DesignerTools.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/HoistObjectHanging.h"

#include <cmath>

namespace VRO {

namespace {

// The object's key vertex nearest to the reference point (the centre of its
// bounds when it has none), in its local frame with z 0.
glm::dvec3 nearestKeyPoint(const SceneObject *object, const QPointF &reference)
{
    QPointF p = object->worldBounds().center();
    // Negative means no vertex seen yet, so the first one is taken whatever its distance. With
    // distances 5, 3 and 3 the second vertex wins, since a tie keeps the earlier one.
    double best = -1.0;
    for (const QPointF &v : object->keyVertices()) {
        const double d = std::hypot(v.x() - reference.x(), v.y() - reference.y());
        if (best < 0.0 || d < best) {
            best = d;
            p = v;
        }
    }
    const QPointF local = object->worldToLocal(p);
    return {local.x(), local.y(), 0.0};
}

} // namespace

Boolean3DTool::Boolean3DTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Boolean 3D"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Boolean2D.svg"));
    buildTooltip();
}

QList<Tool::InsertionMode> Boolean3DTool::insertionModes() const
{
    const QString icon = QStringLiteral(":/icons/tools/drawing/Boolean2D.svg");
    return {{QStringLiteral("Union"), icon}, {QStringLiteral("Difference"), icon},
            {QStringLiteral("Intersection"), icon}};
}

void Boolean3DTool::setHoverObject(DocumentObject *object)
{
    const UniqueId id = object ? object->id() : UniqueId::createNull();
    if (id == hoverId)
        return;
    hoverId = id;
    hoverShape = nullptr;
    // For a computed pair the highlight uses its 2D part, so hoverShape can have another id than
    // hoverId. Any other kind of object leaves no highlight.
    if (auto *pair = qobject_cast<ComputedGeometryObject *>(object))
        hoverShape = pair->twoD();
    else if (auto *shape = qobject_cast<SceneObject2D *>(object))
        hoverShape = shape;
    emit previewChanged();
}

QPainterPath Boolean3DTool::hoverHighlightPath() const
{
    QPainterPath path;
    if (!hoverShape)
        return path;
    const QList<QPointF> footprint = hoverShape->extrusionFootprintLocal(64);
    // Fewer than three points enclose no area, so nothing is drawn.
    if (footprint.size() <= 2)
        return path;
    path.moveTo(hoverShape->localToWorld(footprint.first()));
    for (int i = 1; i < footprint.size(); ++i)
        path.lineTo(hoverShape->localToWorld(footprint.at(i)));
    path.closeSubpath();
    return path;
}

double Boolean3DTool::hoverHighlightElevation() const
{
    return hoverShape ? hoverShape->worldTransform().location.z : 0.0;
}

void Boolean3DTool::onObjectRemoved(const UniqueId &id)
{
    Tool::onObjectRemoved(id);
    // Either the hovered object or the shape behind it may be the one removed; both ids are tested
    // so that hoverShape does not outlive its object.
    if (id == hoverId || (hoverShape && hoverShape->id() == id)) {
        hoverShape = nullptr;
        hoverId = UniqueId::createNull();
        emit previewChanged();
    }
}

ConnectionsTool::ConnectionsTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Connections"));
    setIconPath(QStringLiteral(":/icons/tools/threed/Connections.svg"));
    buildTooltip();
}

void ConnectionsTool::deactivate()
{
    // A half-finished pick must not carry over into the next use of the tool.
    firstPick = UniqueId::createNull();
    Tool::deactivate();
}

void ConnectionsTool::resetPicks()
{
    firstPick = UniqueId::createNull();
}

// Handles one pick and returns the message to show, or an empty string when object or document is
// null. Picking the first object again keeps it as first pick. If the first object can no longer
// be found, the current one takes its place.
QString ConnectionsTool::pickObject(SceneObject *object, Document *doc)
{
    if (!object || !doc)
        return QString();
    if (!firstPick.isNull()) {
        if (object->id() == firstPick)
            return QStringLiteral("Pick a different object");
        if (auto *first = qobject_cast<SceneObject *>(doc->objectById(firstPick))) {
            // Cleared before the checks, so a refused pair also starts over with a new first pick.
            firstPick = UniqueId::createNull();
            if (first->objectTypeLink().linkedId() != object->objectTypeLink().linkedId())
                return QStringLiteral("Objects are not compatible (different types)");
            for (const Connection *c : rigConnectionsOf(doc, first->id())) {
                const UniqueId from = c->fromObject().linkedId();
                const UniqueId to = c->toObject().linkedId();
                // Direction does not matter: an existing link from B to A also blocks a new one
                // from A to B.
                if ((from == first->id() && to == object->id()) || (from == object->id() && to == first->id()))
                    return QStringLiteral("Objects are already connected");
            }
            doc->openTransaction(QStringLiteral("Connect Objects"));
            auto *connection = new Connection;
            connection->setOwnerDocument(doc);
            // Ownership passes to the document here; the raw pointer is used on to fill in the
            // links. All of it happens inside the transaction, so one undo step covers the object
            // and its values.
            doc->addObject(std::unique_ptr<DocumentObject>(connection));
            connection->fromObject().setLink(first);
            connection->toObject().setLink(object);
            connection->setConnectionType(QStringLiteral("end-to-end"));
            // Each end is the object's key point nearest to the centre of the other's bounds,
            // stored in the object's own local frame.
            connection->setFromPoint(nearestKeyPoint(first, object->worldBounds().center()));
            connection->setToPoint(nearestKeyPoint(object, first->worldBounds().center()));
            doc->commitTransaction();
            return QStringLiteral("Connected");
        }
    }
    firstPick = object->id();
    return QStringLiteral("Select second object");
}

} // namespace VRO
