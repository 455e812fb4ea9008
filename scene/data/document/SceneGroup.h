#pragma once

#include "scene/data/document/SceneObject.h"

namespace VRO {

// A scene object that holds and places other scene objects: each child's
// placement is relative to the group, and the child's "ParentGroup" names it.
class SceneGroup : public SceneObject
{
    Q_OBJECT

public:
    explicit SceneGroup(QObject *parent = nullptr);
    ~SceneGroup() override;

    QString typeName() const override;
    void onReferencedObjectRemoved(DocumentObject *removed) override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    // Copies the group with all its children, depth first, children before
    // their group; the copies keep their world placement.
    SceneObject *duplicate(Document *document) const override;

    // Every scene object below the group, pre-order.
    QList<SceneObject *> descendantSceneObjects() const;

    AttributeLinkList &childrenLink() { return m_children; }
    const AttributeLinkList &childrenLink() const { return m_children; }

protected:
    AttributeLinkList m_children;
};

} // namespace VRO
