#pragma once

// Re-emits one token of kept XML: elements with their attributes by
// qualified name, CDATA as CDATA, other text unless it is only white space.
// Comments, processing instructions and DTD parts are not copied. Shared by
// the reader, which keeps fragments, and the writer, which writes them back.

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace VRO::mvr_detail {

inline void copyXmlToken(const QXmlStreamReader &r, QXmlStreamWriter &w)
{
    switch (r.tokenType()) {
    case QXmlStreamReader::StartElement:
        w.writeStartElement(r.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (r.isCDATA())
            w.writeCDATA(r.text().toString());
        else if (!r.isWhitespace())
            w.writeCharacters(r.text().toString());
        break;
    default:
        break;
    }
}

} // namespace VRO::mvr_detail
