/*
 * Places scene objects in the world, passes on changes of an attach parent and makes copies.
 * Placement is stored relative to a parent found through links; worldMatrix climbs those links,
 * and the coordinate conversions and link-removing code build on it. Matrices on the way are
 * shared through WorldMatrixMemo. Copying runs in two steps: createUnaddedClone builds a loose
 * object, then finalizeClone gives it to the document, bakes its world placement and drops its
 * parent links. SceneGroup reuses both steps and links its children to the new group afterwards.
 */
#include "scene/data/document/SceneObject.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/WorldMatrixMemo.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QVarLengthArray>

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO {

namespace {

// Nesting depth of duplicateOutsideAsset calls; while above zero every
// finalised clone loses its asset link. GUI thread only.
int s_dropAssetLinkDepth = 0;

// Bounds the climb through parent groups, so groups that contain each other end it after 255
// steps.
constexpr int kMaxVisibilityAncestors = 255;

// Told by C++ type, not qobject_cast: the placement walks run once per
// ancestor of every object measured, and the cast reads the ancestor's
// cold private data.
SceneObject *asSceneObject(DocumentObject *object)
{
    thread_local ClassKinds<1> kinds({&SceneObject::staticMetaObject});
    return kinds.of(object) ? ClassKinds<1>::as<SceneObject>(object) : nullptr;
}

// The key doubles as the label and matches the name the constructor registers the attribute under.
AttributeDefinition coreDescription(const char *key, AttributeType type, QuantityKind quantity)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = d.key;
    d.type = type;
    d.shape = AttributeShape::Single;
    d.quantity = quantity;
    d.editorVisible = true;
    d.readOnly = false;
    d.category = false;
    return d;
}

} // namespace

SceneObject::SceneObject(QObject *parent)
    : DocumentObject(parent)
{
    // Defaults are set before registration, so they record and signal nothing.
    m_scale.setValue(glm::dvec3(1.0, 1.0, 1.0));
    m_visible.setValue(true);

    // Attributes are registered by member address. A derived constructor such as SceneGroup's adds
    // its own after these.
    addAttribute(&m_location, QStringLiteral("Location"));
    addAttribute(&m_rotation, QStringLiteral("Rotation"));
    addAttribute(&m_scale, QStringLiteral("Scale"));
    addAttribute(&m_visible, QStringLiteral("Visible"));
    addAttribute(&m_locked, QStringLiteral("Locked"));
    addAttribute(&m_designLayer, QStringLiteral("DesignLayer"));
    addAttribute(&m_objectType, QStringLiteral("ObjectType"));
    addAttribute(&m_department, QStringLiteral("Department"));
    addAttribute(&m_parentGroup, QStringLiteral("ParentGroup"));
    addAttribute(&m_attachParent, QStringLiteral("AttachParent"));
    addAttribute(&m_parentAsset, QStringLiteral("ParentAsset"));
    addAttribute(&m_sourceFile, QStringLiteral("SourceFile"));
}

// State of the one connection through which changes of the attach parent reach this object.
struct SceneObject::AttachWatch
{
    // Turns null by itself when the target is destroyed, so a new object at the same address is
    // not mistaken for the one watched.
    QPointer<SceneObject> target;
    QMetaObject::Connection connection;
    // A cycle of attachments (from a bad file) must not echo forever.
    bool forwarding = false;
};

SceneObject::~SceneObject()
{
    // The connected lambda reads m_attach, which is freed before the QObject base drops its
    // connections, so the connection is cut here first.
    if (m_attach)
        QObject::disconnect(m_attach->connection);
}

QString SceneObject::typeName() const
{
    return QStringLiteral("SceneObject");
}

void SceneObject::recompute()
{
    compute2DGeometry();
    compute3DGeometry();
}

std::vector<AttributeDefinition> SceneObject::attributeDescriptions() const
{
    // The core entries come first, then those of the base class. Visible, Locked and the parent
    // links are registered as attributes but not described among the core ones.
    std::vector<AttributeDefinition> result = coreAttributeDescriptions();
    std::vector<AttributeDefinition> base = DocumentObject::attributeDescriptions();
    result.insert(result.end(), std::make_move_iterator(base.begin()), std::make_move_iterator(base.end()));
    return result;
}

std::vector<AttributeDefinition> SceneObject::coreAttributeDescriptions() const
{
    return {
        coreDescription("Location", AttributeType::Vector, QuantityKind::Length),
        coreDescription("Rotation", AttributeType::Vector, QuantityKind::Angle),
        coreDescription("Scale", AttributeType::Vector, QuantityKind::Ratio),
        coreDescription("DesignLayer", AttributeType::Reference, QuantityKind::None),
        coreDescription("ObjectType", AttributeType::Reference, QuantityKind::None),
        coreDescription("Department", AttributeType::Reference, QuantityKind::None),
    };
}

QRectF SceneObject::worldBounds() const
{
    // Zero width and height mean there is nothing to measure; SceneGroup skips such a child when
    // it unites bounds.
    return QRectF(0.0, 0.0, 0.0, 0.0);
}

QList<QPointF> SceneObject::keyVertices() const
{
    return {};
}

void SceneObject::compute2DGeometry() {}
void SceneObject::compute3DGeometry() {}

// --- placement

Transform3D SceneObject::localTransform() const
{
    return Transform3D{m_location.value(), m_rotation.value(), m_scale.value()};
}

void SceneObject::setLocalTransform(const Transform3D &transform)
{
    m_location.setValue(transform.location);
    m_rotation.setValue(transform.rotation);
    m_scale.setValue(transform.scale);
}

// The attach parent wins over the parent group: an object with both links is placed by the attach
// parent alone, and the group has no part in its matrix.
SceneObject *SceneObject::placementParent() const
{
    if (SceneObject *attach = asSceneObject(m_attachParent.linkedObject()))
        return attach;
    return asSceneObject(m_parentGroup.linkedObject());
}

glm::dmat4 SceneObject::worldMatrix() const
{
    if (const glm::dmat4 *kept = WorldMatrixMemo::find(this))
        return *kept;
    // Walked iteratively; a parent already on the chain (a cycle from a bad
    // file) ends the walk instead of recursing forever.
    QVarLengthArray<const SceneObject *, 16> chain;
    chain.append(this);
    // World matrix of the nearest ancestor that has one kept. It stays null when the climb reaches
    // the top or meets a cycle, and is read before anything new is kept.
    const glm::dmat4 *above = nullptr;
    bool whole = true;
    for (const SceneObject *parent = placementParent(); parent; parent = parent->placementParent()) {
        if ((above = WorldMatrixMemo::find(parent)))
            break;
        // With A hanging from B and B from A, the climb from A gives B * A and from B gives A * B.
        // The result depends on the starting point, so none of these matrices may be kept.
        if (std::find(chain.cbegin(), chain.cend(), parent) != chain.cend()) {
            whole = false;
            break;
        }
        chain.append(parent);
    }
    // Composed from the top down, so that a matrix kept on the way is the
    // one its own object would compose, to the last bit.
    qsizetype i = chain.size() - 1;
    // For an object in group G inside group T with nothing kept, this starts with T; the loop then
    // makes T * G and T * G * object, keeping each as the world matrix of its own chain entry.
    glm::dmat4 matrix = above ? *above * chain[i]->localTransform().toMatrix() : chain[i]->localTransform().toMatrix();
    for (;; --i) {
        if (whole)
            WorldMatrixMemo::keep(chain[i], matrix);
        if (i == 0)
            return matrix;
        matrix = matrix * chain[i - 1]->localTransform().toMatrix();
    }
}

Transform3D SceneObject::worldTransform() const
{
    // Without a parent the stored values are returned as they are, without a trip through a matrix
    // and back.
    if (!placementParent())
        return localTransform();
    return Transform3D::fromMatrix(worldMatrix());
}

// Scales, turns about Z, then moves; tilt about X and Y is ignored. With location (10, 0), a
// quarter turn and scale 2, the point (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
QPointF SceneObject::localToWorld(const QPointF &point) const
{
    const Transform3D w = worldTransform();
    const double c = std::cos(w.rotation.z), s = std::sin(w.rotation.z);
    const double u = w.scale.x * point.x(), v = w.scale.y * point.y();
    return QPointF(w.location.x + c * u - s * v, w.location.y + s * u + c * v);
}

QPointF SceneObject::worldToLocal(const QPointF &point) const
{
    const Transform3D w = worldTransform();
    const double c = std::cos(w.rotation.z), s = std::sin(w.rotation.z);
    const double dx = point.x() - w.location.x, dy = point.y() - w.location.y;
    double x = c * dx + s * dy;
    double y = c * dy - s * dx;
    // Undoes localToWorld in reverse order, scale last. An axis scaled to almost nothing cannot be
    // inverted, so its coordinate stays undivided instead of becoming infinite.
    if (std::fabs(w.scale.x) > 1e-12)
        x /= w.scale.x;
    if (std::fabs(w.scale.y) > 1e-12)
        y /= w.scale.y;
    return QPointF(x, y);
}

QPointF SceneObject::localToWorldPlan(const QPointF &point) const
{
    // Uses the full matrix, so tilt counts, unlike in localToWorld. The point is taken at local
    // height zero and the resulting world height is dropped.
    const glm::dvec4 p = worldTransform().toMatrix() * glm::dvec4(point.x(), point.y(), 0.0, 1.0);
    return QPointF(p.x, p.y);
}

// Works from the captured placement, not the current one, so repeated calls do not add up: from x
// = 10, dx = 5 and then dx = 7 end at 17. The shift is in the parent's coordinates, as the
// location is.
void SceneObject::applyTranslation(const Transform3D &captured, double dx, double dy)
{
    m_location.setValue(glm::dvec3(captured.location.x + dx, captured.location.y + dy, captured.location.z));
}

// The angle is in radians, and the centre is in the same coordinates as the location. A quarter
// turn about (1, 1) takes (3, 1) to (1, 3) and adds the same angle to the Z rotation; height
// stays.
void SceneObject::applyRotationAround(const Transform3D &captured, double angle, double cx, double cy)
{
    const double dx = captured.location.x - cx, dy = captured.location.y - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    m_location.setValue(glm::dvec3(cx + c * dx - s * dy, cy + s * dx + c * dy, captured.location.z));
    m_rotation.setValue(glm::dvec3(captured.rotation.x, captured.rotation.y, captured.rotation.z + angle));
}

// The distance from the centre grows by the factor: with centre 1 and factor 2, x = 3 goes to 5.
// All three scale axes are multiplied, but the height of the location stays.
void SceneObject::applyScaleAround(const Transform3D &captured, double factor, double cx, double cy)
{
    m_location.setValue(glm::dvec3(cx + (captured.location.x - cx) * factor, cy + (captured.location.y - cy) * factor,
                                   captured.location.z));
    m_scale.setValue(captured.scale * factor);
}

// Only the object's own flag and those of its parent groups count; the attach parent and the
// design layer are not asked.
bool SceneObject::isEffectivelyVisible() const
{
    if (!m_visible.value())
        return false;
    const SceneObject *current = this;
    for (int i = 0; i < kMaxVisibilityAncestors; ++i) {
        const SceneObject *group = asSceneObject(current->m_parentGroup.linkedObject());
        if (!group)
            return true;
        if (!group->m_visible.value())
            return false;
        current = group;
    }
    return true;
}

// Looks at the layer alone, not at the object's own Locked attribute. An object without a design
// layer counts as not locked here.
bool SceneObject::isOnLockedDesignLayer() const
{
    const auto *layer = qobject_cast<const DesignLayer *>(m_designLayer.linkedObject());
    return layer && layer->isLocked();
}

void SceneObject::syncAttachParentConnection()
{
    SceneObject *target = asSceneObject(m_attachParent.linkedObject());
    // Hanging from oneself would forward one's own changes to oneself.
    if (target == this)
        target = nullptr;

    // A live target is being watched. If it is still the right one, nothing is done, so calling
    // this after every change does not stack up connections.
    if (m_attach && m_attach->target) {
        if (m_attach->target == target)
            return;
        QObject::disconnect(m_attach->connection);
        if (!target) {
            m_attach->target.clear();
            return;
        }
    } else {
        if (!target)
            return;
        // A watch without a target is left from a cleared link or a destroyed parent, and is
        // reused.
        if (m_attach)
            QObject::disconnect(m_attach->connection);
        else
            m_attach = std::make_unique<AttachWatch>(); // kept: a forwarding change may be under way
    }

    m_attach->target = target;
    m_attach->connection = connect(target, &DocumentObject::objectChanged, this, [this] {
        if (m_attach->forwarding)
            return;
        m_attach->forwarding = true;
        notifyChanged();
        m_attach->forwarding = false;
    });
}

void SceneObject::onChanged()
{
    syncAttachParentConnection();
}

void SceneObject::onReferencedObjectRemoved(DocumentObject *removed)
{
    DocumentObject::onReferencedObjectRemoved(removed);
    // Ids are compared, so the removal of other referenced objects leaves the placement alone.
    if (!removed || m_attachParent.linkedId().isNull() || removed->id() != m_attachParent.linkedId())
        return;
    // Keep the world placement the attach parent gave.
    const glm::dmat4 world = worldMatrix();
    // The matrix above must be read before this, since worldMatrix finds the attach parent through
    // the link.
    m_attachParent.clearLink();
    setLocalTransform(Transform3D::fromMatrix(world));
}

void SceneObject::onLinksRestored()
{
    syncAttachParentConnection();
}

void SceneObject::onAssignedToContainer()
{
    syncAttachParentConnection();
    // A key already set is kept, so only objects without one are given a new place in the order.
    if (!m_sortKey.value().isEmpty())
        return;
    // The design layer comes first; the container mints the key only when there is no layer and it
    // does not use design organisation. Otherwise the key stays empty.
    if (auto *layer = qobject_cast<DesignLayer *>(m_designLayer.linkedObject())) {
        setSortKey(layer->mintSortKey(document()));
        return;
    }
    if (Document *doc = document()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(doc->containerOf(this));
        if (space && !space->usesDesignOrganization())
            setSortKey(space->mintSortKey());
    }
}

// --- duplication

SceneObject *SceneObject::createUnaddedClone() const
{
    // The type name picks the class to create, so a derived class is copied as itself only if it
    // overrides typeName and the factory knows that name.
    DocumentObject *created = DocumentObjectFactory::create(typeName());
    SceneObject *copy = asSceneObject(created);
    if (!copy) {
        delete created;
        return nullptr;
    }
    const QVariantMap map = attributesToVariantMap();
    copy->copyDynamicAttributesFrom(*this);
    copy->attributesFromVariantMap(map);
    // Emptied because onAssignedToContainer keeps an existing key, and the copy would otherwise
    // share its source's.
    copy->setSortKey(QString());
    return copy;
}

void SceneObject::finalizeClone(SceneObject *clone, Document *document) const
{
    if (!clone || !document)
        return;
    if (s_dropAssetLinkDepth > 0)
        clone->m_parentAsset.fromVariant(QString());

    // From here the document owns the clone, handed over through the unique_ptr; callers may use
    // the pointer but must not delete it.
    clone->setOwnerDocument(document);
    document->addToActiveContainer(clone);
    document->addObject(std::unique_ptr<DocumentObject>(clone));

    // The links must be resolved in the target document before the linkedObject calls below can
    // find the parents.
    for (Attribute *attribute : clone->attributes()) {
        if (dynamic_cast<AttributeLink *>(attribute) || dynamic_cast<AttributeLinkList *>(attribute))
            attribute->resolveLinks(document);
    }

    // Bake the parent's placement in, then detach.
    if (clone->m_attachParent.linkedObject()) {
        const glm::dmat4 world = clone->worldMatrix();
        clone->m_attachParent.clearLink();
        clone->setLocalTransform(Transform3D::fromMatrix(world));
        // The group had no part in the matrix just baked in. Left linked, it would become the
        // placement parent and shift the clone.
        if (clone->m_parentGroup.linkedObject())
            clone->m_parentGroup.clearLink();
    } else if (clone->m_parentGroup.linkedObject()) {
        const glm::dmat4 world = clone->worldMatrix();
        clone->m_parentGroup.clearLink();
        clone->setLocalTransform(Transform3D::fromMatrix(world));
    }

    DocumentObject *container = document->containerOf(clone);
    if (container && !container->usesDesignOrganization()) {
        clone->m_designLayer.clearLink();
        clone->m_objectType.clearLink();
        clone->m_department.clearLink();
    }

    // Comes last because the sort key depends on whether the design layer link survived the step
    // above.
    clone->onAssignedToContainer();
}

SceneObject *SceneObject::duplicate(Document *document) const
{
    if (!document)
        return nullptr;
    SceneObject *copy = createUnaddedClone();
    if (copy)
        finalizeClone(copy, document);
    return copy;
}

SceneObject *SceneObject::duplicateOutsideAsset(Document *document) const
{
    if (!document)
        return nullptr;
    // The virtual call below may copy a whole group; the counter also reaches the finalizeClone of
    // every child copied on the way.
    ++s_dropAssetLinkDepth;
    SceneObject *copy = duplicate(document);
    --s_dropAssetLinkDepth;
    return copy;
}

} // namespace VRO
