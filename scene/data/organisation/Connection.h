#pragma once

#include "scene/data/document/DocumentObject.h"

namespace VRO {

// A logical link between two document objects ("end-to-end", "hanging",
// "clamp", ...) with an attachment point on each end, in that end's local
// coordinates.
class Connection : public DocumentObject
{
    Q_OBJECT

public:
    Connection();

    QString typeName() const override;
    // A connection has no derived data.
    void recompute() override;
    void onReferencedObjectRemoved(DocumentObject *removed) override;
    // Its ends may follow each other through it: they are told as well.
    void onLinksRestored() override;

    AttributeLink &fromObject() { return m_fromObject; }
    const AttributeLink &fromObject() const { return m_fromObject; }
    AttributeLink &toObject() { return m_toObject; }
    const AttributeLink &toObject() const { return m_toObject; }
    const QString &connectionType() const { return m_connectionType.value(); }
    void setConnectionType(const QString &type) { m_connectionType.setValue(type); }
    const glm::dvec3 &fromPoint() const { return m_fromPoint.value(); }
    void setFromPoint(const glm::dvec3 &point) { m_fromPoint.setValue(point); }
    const glm::dvec3 &toPoint() const { return m_toPoint.value(); }
    void setToPoint(const glm::dvec3 &point) { m_toPoint.setValue(point); }

protected:
    AttributeLink m_fromObject;
    AttributeLink m_toObject;
    AttributeString m_connectionType;
    AttributeVector m_fromPoint;
    AttributeVector m_toPoint;
};

} // namespace VRO
