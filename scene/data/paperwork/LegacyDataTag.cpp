#include "scene/data/paperwork/LegacyDataTag.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagAttributeCopy.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QTextDocumentFragment>

#include <utility>

namespace VRO {

namespace {

QString attrOf(const DataTag &tag)
{
    return tag.attributeName().isEmpty() ? QStringLiteral("Label") : tag.attributeName();
}

// Whether an overridden text is plain enough to become a field override; the
// text it shows goes to `plain` (optional). Entities are decoded: tag texts
// escape override values, so "&amp;" kept here would show as "&amp;amp;".
bool overrideIsPlain(const DataTag &tag, QString *plain)
{
    if (!tag.textOverridden())
        return true;
    static const char *const markers[] = {"<span", "font-weight", "font-style", "text-decoration",
                                          "color:", "font-family", "font-size"};
    const QString &html = tag.richText();
    for (const char *marker : markers) {
        if (html.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return false;
    }
    if (plain) {
        const UnlinkedTextDocument unlinked;
        *plain = QTextDocumentFragment::fromHtml(html, &unlinked).toPlainText().trimmed();
    }
    return true;
}

} // namespace

bool LegacyDataTag::canConvertLosslessly(const DataTag &tag)
{
    return overrideIsPlain(tag, nullptr);
}

DataTagInstance *LegacyDataTag::convert(Document *document, DataTag *tag)
{
    if (!document || !document->hasActiveTransaction() || !tag)
        return nullptr;
    QString plain;
    if (!overrideIsPlain(*tag, &plain))
        return nullptr;
    Asset *style = styleFor(document, *tag);
    if (!style)
        return nullptr;
    auto *placed = document->addObject<DataTagInstance>();
    placed->styleLink().setLink(style);
    // The new tag's links are the old tag's, cleared where it has none
    // (a new object starts on the active layer and type).
    const std::pair<AttributeLink *, const AttributeLink *> links[] = {
        {&placed->targetLink(), &tag->targetLink()},
        {&placed->viewportLink(), &tag->viewportLink()},
        {&placed->designLayerLink(), &tag->designLayerLink()},
        {&placed->objectTypeLink(), &tag->objectTypeLink()},
    };
    for (const auto &[to, from] : links) {
        if (DocumentObject *object = from->linkedObject())
            to->setLink(object);
        else
            to->clearLink();
    }
    for (const char *name : {"SourceObjectId", "SourceInstanceId", "FeatureId"}) {
        const QString key = QString::fromLatin1(name);
        setAttributeRecorded(placed->attributeByName(key), tag->attributeByName(key)->toVariant());
    }
    placed->setAttachmentValid(tag->attachmentValid());
    placed->setPlacement(int(TagPlacement::WithLeader));
    placed->leader().setSpec(style->tagLeader().spec());
    placed->setLocation(tag->location());
    placed->buildFromStyle(document);
    if (tag->textOverridden() && !plain.isEmpty())
        placed->setFieldOverride(attrOf(*tag), plain);
    document->removeObjects({tag->id()});
    return placed;
}

Asset *LegacyDataTag::styleFor(Document *document, const DataTag &tag)
{
    if (!document || !document->hasActiveTransaction())
        return nullptr;
    const QString field = attrOf(tag);

    auto *style = document->addObject<Asset>();
    style->setName(QStringLiteral("Data Tag \u2014 %1").arg(field));
    style->setDataTagStyle(true);
    DataTagStyle::markGraphic(style);

    auto *text = document->addObject<TextObject>();
    copyTextInto(tag, *text);
    text->parentAssetLink().setLink(style);
    style->childObjects().addLink(text);

    LeaderSpec leader = style->tagLeader().spec();
    leader.shape = 0;
    copyLeaderInto(tag, leader);
    style->tagLeader().setSpec(leader);
    return style;
}

void LegacyDataTag::copyTextInto(const DataTag &tag, TextObject &text)
{
    text.setFontSize(tag.fontSize());
    text.setFontFamily(tag.fontFamily());
    text.setFontBold(tag.fontBold());
    text.setFontItalic(tag.fontItalic());
    text.setTextColor(tag.textColor());
    text.setAlignment(tag.alignment());
    QString format = tag.formatString().isEmpty() ? QStringLiteral("{value}") : tag.formatString();
    format.replace(QStringLiteral("{value}"), QStringLiteral("{object.%1}").arg(attrOf(tag)));
    text.setRichText(QStringLiteral("<p>%1</p>").arg(format.toHtmlEscaped()));
}

void LegacyDataTag::copyLeaderInto(const DataTag &tag, LeaderSpec &leader)
{
    leader.objectEnd = tag.showLeader() ? 1 : 0;
    leader.strokeColor = quint32(tag.lineColor()) | 0xff000000u;
}

} // namespace VRO
