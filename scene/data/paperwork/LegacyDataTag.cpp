#include "scene/data/paperwork/LegacyDataTag.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagStyle.h"

namespace VRO {

namespace {

QString attrOf(const DataTag &tag)
{
    return tag.attributeName().isEmpty() ? QStringLiteral("Label") : tag.attributeName();
}

} // namespace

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
    text->setFontSize(tag.fontSize());
    text->setFontFamily(tag.fontFamily());
    text->setFontBold(tag.fontBold());
    text->setFontItalic(tag.fontItalic());
    text->setTextColor(tag.textColor());
    text->setAlignment(tag.alignment());
    QString format = tag.formatString().isEmpty() ? QStringLiteral("{value}") : tag.formatString();
    format.replace(QStringLiteral("{value}"), QStringLiteral("{object.%1}").arg(field));
    text->setRichText(QStringLiteral("<p>%1</p>").arg(format.toHtmlEscaped()));
    text->parentAssetLink().setLink(style);
    style->childObjects().addLink(text);

    LeaderSpec leader = style->tagLeader().spec();
    leader.shape = 0;
    leader.objectEnd = tag.showLeader() ? 1 : 0;
    leader.strokeColor = quint32(tag.lineColor()) | 0xff000000u;
    style->tagLeader().setSpec(leader);
    return style;
}

} // namespace VRO
