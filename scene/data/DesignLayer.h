#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

class Document;

// Organises the placed objects of the model space and issues the stacking
// keys of new objects placed on it.
class DesignLayer : public DocumentObject
{
    Q_OBJECT

public:
    DesignLayer();

    QString typeName() const override;

    // A key above every key used on this layer. The layer's objects are
    // scanned once (when a document is given); later calls count on from
    // the last key issued.
    QString mintSortKey(const Document *document);

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    double visibility() const { return m_visibility.value(); }
    bool isLocked() const { return m_locked.value(); }
    void setLocked(bool locked) { m_locked.setValue(locked); }
    int stackOrder() const { return m_stackOrder.value(); }
    void setStackOrder(int order) { m_stackOrder.setValue(order); }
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
    QString m_highestKey;
    bool m_keyCacheFilled = false;
};

} // namespace VRO
