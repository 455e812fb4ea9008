/*
 * Keeps a text label in step with an attribute of the object it is linked to. recompute() first
 * updates whether the attachment holds, then rebuilds the text: resolvedText() fetches the value
 * and puts it into the format string, and refreshBoundText() stores the result as rich text. A
 * linked viewport narrows this to sources within its scope. Overridden text is left alone.
 */
#include "scene/data/paperwork/DataTag.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/EditableRows.h"
#include "scene/data/paperwork/DataTagAttributeCopy.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/RiggedLoad.h"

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
    m_lineColor.setValue(int(0xff000000u));
    m_fontSize.setValue(12.0);
    m_textColor.setValue(int(0xff000000u));
    // The same form refreshBoundText() writes for an empty text.
    m_richText.setValue(QStringLiteral("<p></p>"));
}

void DataTag::copyStyleFrom(const DataTag &other)
{
    // Leaves out the links, source identifiers, attachment state and override flag, so the tag
    // stays on its own object. The attribute name and format are included, so the copy also
    // changes what the tag shows.
    static const char *const kStyleAttributes[] = {
        "FontSize",      "FontFamily",     "FontBold",     "FontItalic",    "FontUnderline",
        "FontStrikethrough", "TextColor",  "Alignment",    "VerticalAnchor", "AttributeName",
        "FormatString",  "ShowLeader",     "LineColor",
    };
    for (const char *name : kStyleAttributes) {
        const QString key = QString::fromLatin1(name);
        Attribute *mine = attributeByName(key);
        const Attribute *theirs = other.attributeByName(key);
        // Copies a value only between attributes of the same type; a name missing on either side
        // is skipped.
        if (mine && theirs && mine->typeName() == theirs->typeName())
            setAttributeRecorded(mine, theirs->toVariant());
    }
}

QString DataTag::typeName() const
{
    return QStringLiteral("DataTag");
}

void DataTag::recompute()
{
    TextObject::recompute();
    const UniqueId sourceId = UniqueId::fromString(m_sourceObjectId.value());
    // With a viewport the flag is worked out afresh and can return to true. Without one it is only
    // ever cleared, when a source identifier is stored but the target no longer resolves;
    // otherwise the stored value stands.
    if (const auto *viewport = qobject_cast<const Viewport *>(m_viewport.linkedObject()))
        setAttachmentValid(!sourceId.isNull() && m_targetObject.linkedObject() && viewport->scopeContains(sourceId));
    else if (!m_targetObject.linkedObject() && !m_sourceObjectId.value().isEmpty())
        setAttachmentValid(false);
    refreshBoundText();
}

QList<EditableAttribute> DataTag::editableAttributes() const
{
    QList<EditableAttribute> rows;
    const EditableRowAppender row(rows);
    row("Attribute", m_attributeName, EditorHint::Auto);
    row("Format", m_formatString, EditorHint::Auto);
    row("Leader", m_showLeader, EditorHint::Auto);
    row("Text Override", m_textOverridden, EditorHint::Auto);
    row("Line Colour", m_lineColor, EditorHint::Colour);
    rows.append(TextObject::editableAttributes());
    return rows;
}

QString DataTag::resolvedText() const
{
    QString value;
    if (const DocumentObject *target = m_targetObject.linkedObject()) {
        const auto *viewport = qobject_cast<const Viewport *>(m_viewport.linkedObject());
        // Outside the viewport's scope the value stays empty, but the fixed part of the format is
        // still shown.
        if (!viewport || viewport->scopeContains(UniqueId::fromString(m_sourceObjectId.value()))) {
            const QString name = m_attributeName.value().isEmpty() ? QStringLiteral("Label") : m_attributeName.value();
            // A member's load follows what hangs on it, not what was stored.
            if (const std::optional<LoadField> load = loadField(DataTagFields::fieldHost(target), name))
                value = load->text;
            else if (const Attribute *attribute = target->attributeByName(name))
                value = attribute->toVariant().toString();
        }
    }
    QString text = m_formatString.value().isEmpty() ? QStringLiteral("{value}") : m_formatString.value();
    // Replaces each placeholder: "Load {value} kg" with 120 gives "Load 120 kg", while "{Value}"
    // stays as it is.
    return text.replace(QStringLiteral("{value}"), value, Qt::CaseSensitive);
}

void DataTag::refreshBoundText()
{
    // m_refreshing stops a nested call, should the write below lead back here.
    if (m_textOverridden.value() || m_refreshing)
        return;
    m_refreshing = true;
    // Escaping makes characters such as < and & in the value or format appear as text instead of
    // being read as HTML.
    setRichText(QStringLiteral("<p>") + resolvedText().toHtmlEscaped() + QStringLiteral("</p>"));
    m_refreshing = false;
}

} // namespace VRO
