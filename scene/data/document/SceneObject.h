#pragma once

#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/Transform3D.h"

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <glm/mat4x4.hpp>

#include <memory>

namespace VRO {

class Document;

// Base of every placed, drawable object: a placement relative to its parent
// (attach parent first, else group), visibility and lock flags, organisation
// links, and the duplication machinery.
class SceneObject : public DocumentObject
{
    Q_OBJECT

public:
    explicit SceneObject(QObject *parent = nullptr);
    ~SceneObject() override;

    QString typeName() const override;
    void recompute() override;
    std::vector<AttributeDefinition> attributeDescriptions() const override;
    void onReferencedObjectRemoved(DocumentObject *removed) override;
    // Follows a new or cleared attach parent.
    void onChanged() override;
    void onAssignedToContainer() override;
    void onLinksRestored() override;

    // World plan bounds and characteristic points.
    virtual QRectF worldBounds() const;
    virtual QList<QPointF> keyVertices() const;
    // A copy already in `document`, at this object's world placement, in no
    // group and hanging from nothing, with a fresh sort key; null on failure.
    virtual SceneObject *duplicate(Document *document) const;
    virtual void compute2DGeometry();
    virtual void compute3DGeometry();

    // --- placement
    Transform3D localTransform() const;
    Transform3D captureTransformState() const { return localTransform(); }
    glm::dmat4 worldMatrix() const;
    Transform3D worldTransform() const;
    // The placing parent: the attach parent, else the group, else null.
    SceneObject *placementParent() const;

    // Plan mappings; localToWorld and worldToLocal ignore tilt about X and Y,
    // localToWorldPlan applies the full matrix.
    QPointF localToWorld(const QPointF &point) const;
    QPointF worldToLocal(const QPointF &point) const;
    QPointF localToWorldPlan(const QPointF &point) const;

    // Relative edits from a captured placement; the centre is in the frame of
    // "Location", the angle in radians.
    void applyTranslation(const Transform3D &captured, double dx, double dy);
    void applyRotationAround(const Transform3D &captured, double angle, double cx, double cy);
    void applyScaleAround(const Transform3D &captured, double factor, double cx, double cy);

    bool isEffectivelyVisible() const;
    bool isOnLockedDesignLayer() const;

    // Follows "AttachParent" so that changes of the attach parent are passed
    // on as this object's own objectChanged().
    void syncAttachParentConnection();

    // --- duplication
    SceneObject *createUnaddedClone() const;
    void finalizeClone(SceneObject *clone, Document *document) const;
    SceneObject *duplicateOutsideAsset(Document *document) const;

    std::vector<AttributeDefinition> coreAttributeDescriptions() const;

    // --- attributes
    const glm::dvec3 &location() const { return m_location.value(); }
    const glm::dvec3 &rotation() const { return m_rotation.value(); }
    const glm::dvec3 &scale() const { return m_scale.value(); }
    void setLocation(const glm::dvec3 &location) { m_location.setValue(location); }
    void setRotation(const glm::dvec3 &rotation) { m_rotation.setValue(rotation); }
    void setScale(const glm::dvec3 &scale) { m_scale.setValue(scale); }
    // Writes "Location", "Rotation" and "Scale" in that order.
    void setLocalTransform(const Transform3D &transform);
    bool isVisible() const { return m_visible.value(); }
    void setVisible(bool visible) { m_visible.setValue(visible); }
    bool isLocked() const { return m_locked.value(); }
    void setLocked(bool locked) { m_locked.setValue(locked); }
    const QString &sourceFile() const { return m_sourceFile.value(); }
    void setSourceFile(const QString &file) { m_sourceFile.setValue(file); }

    AttributeLink &designLayerLink() { return m_designLayer; }
    const AttributeLink &designLayerLink() const { return m_designLayer; }
    AttributeLink &objectTypeLink() { return m_objectType; }
    const AttributeLink &objectTypeLink() const { return m_objectType; }
    AttributeLink &departmentLink() { return m_department; }
    const AttributeLink &departmentLink() const { return m_department; }
    AttributeLink &parentGroupLink() { return m_parentGroup; }
    const AttributeLink &parentGroupLink() const { return m_parentGroup; }
    AttributeLink &attachParentLink() { return m_attachParent; }
    const AttributeLink &attachParentLink() const { return m_attachParent; }
    AttributeLink &parentAssetLink() { return m_parentAsset; }
    const AttributeLink &parentAssetLink() const { return m_parentAsset; }

protected:
    AttributeVector m_location;
    AttributeVector m_rotation;
    AttributeVector m_scale;
    AttributeBool m_visible;
    AttributeBool m_locked;
    AttributeLink m_designLayer;
    AttributeLink m_objectType;
    AttributeLink m_department;
    AttributeLink m_parentGroup;
    AttributeLink m_attachParent;
    AttributeLink m_parentAsset;
    AttributeString m_sourceFile;

private:
    // The object this one hangs from, watched for its changes: made with
    // the first attachment, as most objects hang from none.
    struct AttachWatch;
    std::unique_ptr<AttachWatch> m_attach;
};

} // namespace VRO
