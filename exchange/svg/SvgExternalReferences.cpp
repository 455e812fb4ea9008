#include "exchange/svg/SvgExternalReferences.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace VRO {

namespace {

// A reference that stays inside the document: a fragment or inline data.
bool staysInside(QStringView target)
{
    target = target.trimmed();
    if (!target.isEmpty() && (target.front() == u'"' || target.front() == u'\''))
        target = target.mid(1).trimmed();
    return target.startsWith(u'#') || target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Every url() naming something outside the document becomes "none"; an
// unterminated one ends the text.
QString withoutOutsideUrls(QStringView text)
{
    static const QLatin1String kUrl("url(");
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(kUrl, from, Qt::CaseInsensitive);
        if (at < 0) {
            out += text.mid(from);
            break;
        }
        out += text.mid(from, at - from);
        const qsizetype close = text.indexOf(u')', at + kUrl.size());
        if (close < 0) {
            out += QLatin1String("none");
            break;
        }
        const QStringView target = text.mid(at + kUrl.size(), close - at - kUrl.size());
        if (staysInside(target))
            out += text.mid(at, close + 1 - at);
        else
            out += QLatin1String("none");
        from = close + 1;
    }
    return out;
}

QString styleSheetText(QStringView text)
{
    QString out = withoutOutsideUrls(text);
    // An import rule that names no URL is skipped like any unknown rule.
    out.replace(QLatin1String("@import"), QLatin1String("@ignored"), Qt::CaseInsensitive);
    return out;
}

} // namespace

QByteArray svgWithoutExternalReferences(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int styleDepth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                writer.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                            : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                      ns.namespaceUri().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                const QStringView value = attribute.value();
                if (attribute.name() == QLatin1String("href") && !staysInside(value))
                    continue;
                writer.writeAttribute(attribute.qualifiedName().toString(),
                                      value.contains(QLatin1String("url("), Qt::CaseInsensitive)
                                          ? withoutOutsideUrls(value)
                                          : value.toString());
            }
            if (styleDepth > 0 || reader.name() == QLatin1String("style"))
                ++styleDepth;
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            if (styleDepth > 0)
                --styleDepth;
            break;
        case QXmlStreamReader::Characters: {
            const QString text = styleDepth > 0 ? styleSheetText(reader.text()) : reader.text().toString();
            // CDATA holding what reads as markup is written escaped: the
            // same text to an XML reader, no such bytes to one that scans.
            if (reader.isCDATA() && !text.contains(QLatin1String("<!")) && !text.contains(QLatin1String("<?")))
                writer.writeCDATA(text);
            else
                writer.writeCharacters(text);
            break;
        }
        default:
            // Processing instructions (a style sheet link reads its file),
            // the document type, comments and unresolved entities go.
            break;
        }
    }
    if (reader.hasError())
        return QByteArray();
    writer.writeEndDocument();
    return out;
}

} // namespace VRO
