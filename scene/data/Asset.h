#pragma once

#include "scene/data/DocumentObject.h"
#include "scene/data/LeaderAttributes.h"

namespace VRO {

// A definition of reusable content kept inside the document (library symbol,
// fixture symbol, imported block, title-block part, data-tag style). Its
// content objects are listed in "ChildObjects".
class Asset : public DocumentObject
{
    Q_OBJECT

public:
    Asset();

    QString typeName() const override;
    // Also takes a removed content object out of "ChildObjects".
    void onReferencedObjectRemoved(DocumentObject *removed) override;

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    AttributeLinkList &childObjects() { return m_childObjects; }
    const AttributeLinkList &childObjects() const { return m_childObjects; }
    LeaderAttributes &tagLeader() { return m_tagLeader; }
    const LeaderAttributes &tagLeader() const { return m_tagLeader; }

protected:
    // The leader settings of a data-tag style; registered ahead of "Name".
    LeaderAttributes m_tagLeader{this, QStringLiteral("TagLeader")};
    AttributeString m_name;
    AttributeLinkList m_childObjects;
    AttributeInt m_geometryRevision;
    AttributeString m_originRef;
    AttributeString m_equipmentType;
    AttributeString m_gdtfArchiveId;
    AttributeString m_gdtfMeshMap;
    AttributeString m_gdtfDeletedMeshes;
    AttributeBool m_isTitleBlockPart;
    AttributeBool m_stretchEnabled;
    AttributeInt m_stretchAxis;
    AttributeFloat m_stretchLinePosition;
    AttributeFloat m_minimumWidth;
    AttributeFloat m_minimumHeight;
    AttributeFloat m_stretchLinePositionV;
    AttributeBool m_isDataTagStyle;
    AttributeInt m_dataTagStyleFormat;
    AttributeString m_tagAppliesTo;
    AttributeInt m_tagPlacement;
    AttributeVector m_tagDefaultOffset;
    AttributeBool m_tagTextUpright;
    AttributeInt m_tagStyleRevision;
};

} // namespace VRO
