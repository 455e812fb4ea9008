/*
 * Registers the size, page number and source of a placed PDF page.
 */
#include "scene/data/PdfObject.h"

namespace VRO {

PdfObject::PdfObject()
{
    addAttribute(&m_width, QStringLiteral("Width"));
    addAttribute(&m_height, QStringLiteral("Height"));
    addAttribute(&m_pageNumber, QStringLiteral("PageNumber"));
    // The base constructor has already run, so this registration comes second, as the takeover of
    // the name requires.
    addAttribute(&m_sourceFile, QStringLiteral("SourceFile"));
    addAttribute(&m_sourceAssetId, QStringLiteral("SourceAssetId"));
    m_label.setValue(QStringLiteral("PDF Page"));
}

QString PdfObject::typeName() const
{
    return QStringLiteral("PdfObject");
}

} // namespace VRO
