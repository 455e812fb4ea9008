#pragma once

#include "scene/data/document/DocumentObject.h"

#include <vector>

namespace VRO {

class Document;
class SceneObject;

// Organises the placed objects of the model space and keeps their stacking
// order: within a layer an object with a greater "SortKey" lies above one with
// a smaller key, equal keys being ordered by identifier.
class DesignLayer : public DocumentObject
{
    Q_OBJECT

public:
    DesignLayer();

    QString typeName() const override;

    // A key above every key used on this layer. The layer's objects are
    // scanned (when a document is given) only while the key cache is empty:
    // after construction and after each member stacking operation.
    QString mintSortKey(const Document *document);

    // Transient list of children, independent of the document's objects.
    void addChild(SceneObject *object);
    void removeChild(SceneObject *object);
    const std::vector<SceneObject *> &children() const { return m_children; }

    // The document's objects on this layer, bottom first.
    std::vector<SceneObject *> sortedChildren() const;
    int ordinalOf(const SceneObject *object) const;

    // Stacking operations: `scope` is the set of objects whose order may
    // change, `moving` the objects to move (those outside the scope are
    // ignored). They join the caller's transaction. The member forms also
    // make the next issued key rescan the document.
    void sendToFront(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    void sendToBack(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    void bringForward(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    void sendBackward(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    static void sendToFrontAmong(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    static void sendToBackAmong(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving);
    static void bringForwardAmong(const std::vector<SceneObject *> &scope,
                                  const std::vector<SceneObject *> &moving);
    static void sendBackwardAmong(const std::vector<SceneObject *> &scope,
                                  const std::vector<SceneObject *> &moving);

    // Strict stacking order: key first, identifier on equal keys.
    static bool stacksBelow(const SceneObject *a, const SceneObject *b);

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    const QString &description() const { return m_description.value(); }
    void setDescription(const QString &description) { m_description.setValue(description); }
    double visibility() const { return m_visibility.value(); }
    void setVisibility(double visibility) { m_visibility.setValue(visibility); }
    bool isLocked() const { return m_locked.value(); }
    void setLocked(bool locked) { m_locked.setValue(locked); }
    int stackOrder() const { return m_stackOrder.value(); }
    void setStackOrder(int order) { m_stackOrder.setValue(order); }
    double designLayerScale() const { return m_designLayerScale.value(); }
    void setDesignLayerScale(double scale) { m_designLayerScale.setValue(scale); }
    const QString &layerType() const { return m_type.value(); }
    void setLayerType(const QString &type) { m_type.setValue(type); }
    AttributeString &nameAttribute() { return m_name; }
    AttributeInt &stackOrderAttribute() { return m_stackOrder; }

protected:
    AttributeString m_name;
    AttributeString m_description;
    AttributeFloat m_visibility;
    AttributeBool m_locked;
    AttributeInt m_stackOrder;
    AttributeFloat m_designLayerScale;
    AttributeString m_type;

private:
    // Not attributes: never saved, copied or recorded.
    std::vector<SceneObject *> m_children;
    QString m_highestKey;
    bool m_keyCacheFilled = false;
};

} // namespace VRO
