#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

// Definition of a procedurally generated actor: a name, a geometry kind and
// its parameters, all text.
class ProceduralActor : public DocumentObject
{
    Q_OBJECT

public:
    ProceduralActor();

    QString typeName() const override;

    const QString &defName() const { return m_defName.value(); }
    const QString &geometryType() const { return m_geometryType.value(); }
    const QString &geometryParams() const { return m_geometryParams.value(); }

protected:
    AttributeString m_defName;
    AttributeString m_geometryType;
    AttributeString m_geometryParams;
};

} // namespace VRO
