/*
 * Adds the tag's links, source identifiers and display settings to the attributes that the text
 * base class has already registered. The constructor then sets starting values on both its own and
 * inherited members, so a fresh tag names the attribute "Label" and carries the format "{value}".
 */
#include "scene/data/DataTag.h"

namespace VRO {

DataTag::DataTag()
{
    addAttribute(&m_targetObject, QStringLiteral("TargetObject"));
    addAttribute(&m_viewport, QStringLiteral("Viewport"));
    addAttribute(&m_sourceObjectId, QStringLiteral("SourceObjectId"));
    addAttribute(&m_sourceInstanceId, QStringLiteral("SourceInstanceId"));
    addAttribute(&m_featureId, QStringLiteral("FeatureId"));
    addAttribute(&m_sourceCoordinate, QStringLiteral("SourceCoordinate"));
    addAttribute(&m_attachmentValid, QStringLiteral("AttachmentValid"));
    addAttribute(&m_attributeName, QStringLiteral("AttributeName"));
    addAttribute(&m_formatString, QStringLiteral("FormatString"));
    addAttribute(&m_showLeader, QStringLiteral("ShowLeader"));
    addAttribute(&m_textOverridden, QStringLiteral("TextOverridden"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    m_label.setValue(QStringLiteral("Data Tag"));
    m_attachmentValid.setValue(true);
    m_attributeName.setValue(QStringLiteral("Label"));
    m_formatString.setValue(QStringLiteral("{value}"));
    m_showLeader.setValue(true);
    // The constant does not fit a signed int; the cast keeps its bit pattern, giving -16777216.
    m_lineColor.setValue(int(0xff000000u));
    // These last three members belong to the base classes, and the values set here replace
    // whatever those constructors chose.
    m_fontSize.setValue(12.0);
    m_textColor.setValue(int(0xff000000u));
    m_richText.setValue(QStringLiteral("<p></p>"));
}

QString DataTag::typeName() const
{
    return QStringLiteral("DataTag");
}

} // namespace VRO
