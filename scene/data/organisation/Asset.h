#pragma once

#include "scene/data/document/DocumentObject.h"
#include "scene/data/drawing/LeaderAttributes.h"

#include <QRectF>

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
    int geometryRevision() const { return m_geometryRevision.value(); }
    void setGeometryRevision(int revision) { m_geometryRevision.setValue(revision); }
    bool isDataTagStyle() const { return m_isDataTagStyle.value(); }
    void setDataTagStyle(bool style) { m_isDataTagStyle.setValue(style); }
    int dataTagStyleFormat() const { return m_dataTagStyleFormat.value(); }
    void setDataTagStyleFormat(int format) { m_dataTagStyleFormat.setValue(format); }
    const QString &tagAppliesTo() const { return m_tagAppliesTo.value(); }
    void setTagAppliesTo(const QString &filter) { m_tagAppliesTo.setValue(filter); }
    const glm::dvec3 &tagDefaultOffset() const { return m_tagDefaultOffset.value(); }
    void setTagDefaultOffset(const glm::dvec3 &offset) { m_tagDefaultOffset.setValue(offset); }
    bool tagTextUpright() const { return m_tagTextUpright.value(); }
    void setTagTextUpright(bool upright) { m_tagTextUpright.setValue(upright); }
    int tagStyleRevision() const { return m_tagStyleRevision.value(); }

    // Title block part stretching: axis 0 horizontal, 1 vertical, 2 both;
    // lines and minimums in local scene units (0 = middle, 0 or less = none).
    bool isTitleBlockPart() const { return m_isTitleBlockPart.value(); }
    void setTitleBlockPart(bool part) { m_isTitleBlockPart.setValue(part); }
    bool stretchEnabled() const { return m_stretchEnabled.value(); }
    void setStretchEnabled(bool enabled) { m_stretchEnabled.setValue(enabled); }
    int stretchAxis() const { return m_stretchAxis.value(); }
    void setStretchAxis(int axis) { m_stretchAxis.setValue(axis); }
    double stretchLinePosition() const { return m_stretchLinePosition.value(); }
    void setStretchLinePosition(double position) { m_stretchLinePosition.setValue(position); }
    double stretchLinePositionV() const { return m_stretchLinePositionV.value(); }
    void setStretchLinePositionV(double position) { m_stretchLinePositionV.setValue(position); }
    double minimumWidth() const { return m_minimumWidth.value(); }
    double minimumHeight() const { return m_minimumHeight.value(); }
    void setMinimumSize(double width, double height)
    {
        m_minimumWidth.setValue(width);
        m_minimumHeight.setValue(height);
    }

    // The rectangle the content covers in the asset's coordinates; (0, 0, 0,
    // 0) when nothing has any size.
    QRectF localContentBounds() const;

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

class SceneObject;

// A copy of one content object placed in the document as a drawing object of
// its own: no asset link, on the given layer and type (kept when null), its
// container hook run. Null when the object cannot be copied.
SceneObject *copyOutOfAsset(const SceneObject *content, Document *document, DocumentObject *designLayer,
                            DocumentObject *objectType);

} // namespace VRO
