#pragma once

#include "scene/data/drawing/TextObject.h"

namespace VRO {

// A single-field data tag: a text that shows a value of the object it labels.
class DataTag : public TextObject
{
    Q_OBJECT

public:
    DataTag();

    QString typeName() const override;
    // The attachment check through the viewport, then the bound text.
    void recompute() override;
    // The tag's own rows (attribute, format, leader, override, line colour),
    // then the text's.
    QList<EditableAttribute> editableAttributes() const override;

    // "FormatString" (or "{value}") with every "{value}" replaced by the
    // target's attribute named "AttributeName" (or "Label").
    QString resolvedText() const;
    // Writes "<p>" + the escaped resolved text + "</p>" unless the text is
    // overridden or a refresh is running.
    void refreshBoundText();
    // Takes the other tag's look and field (font, colours, alignment,
    // attribute name, format, leader) inside the caller's transaction.
    void copyStyleFrom(const DataTag &other);

    AttributeLink &targetLink() { return m_targetObject; }
    const AttributeLink &targetLink() const { return m_targetObject; }
    AttributeLink &viewportLink() { return m_viewport; }
    const AttributeLink &viewportLink() const { return m_viewport; }
    const QString &sourceObjectId() const { return m_sourceObjectId.value(); }
    void setSourceObjectId(const QString &id) { m_sourceObjectId.setValue(id); }
    const glm::dvec3 &sourceCoordinate() const { return m_sourceCoordinate.value(); }
    void setSourceCoordinate(const glm::dvec3 &point) { m_sourceCoordinate.setValue(point); }
    bool attachmentValid() const { return m_attachmentValid.value(); }
    void setAttachmentValid(bool valid) { m_attachmentValid.setValue(valid); }
    const QString &attributeName() const { return m_attributeName.value(); }
    void setAttributeName(const QString &name) { m_attributeName.setValue(name); }
    const QString &formatString() const { return m_formatString.value(); }
    void setFormatString(const QString &format) { m_formatString.setValue(format); }
    bool showLeader() const { return m_showLeader.value(); }
    void setShowLeader(bool show) { m_showLeader.setValue(show); }
    bool textOverridden() const { return m_textOverridden.value(); }
    void setTextOverridden(bool overridden) { m_textOverridden.setValue(overridden); }
    int lineColor() const { return m_lineColor.value(); }
    void setLineColor(int argb) { m_lineColor.setValue(argb); }

protected:
    AttributeLink m_targetObject;
    AttributeLink m_viewport;
    AttributeString m_sourceObjectId;
    AttributeString m_sourceInstanceId;
    AttributeString m_featureId;
    AttributeVector m_sourceCoordinate;
    AttributeBool m_attachmentValid;
    AttributeString m_attributeName;
    AttributeString m_formatString;
    AttributeBool m_showLeader;
    AttributeBool m_textOverridden;
    AttributeInt m_lineColor;

private:
    bool m_refreshing = false;
};

} // namespace VRO
