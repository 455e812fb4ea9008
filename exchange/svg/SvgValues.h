#pragma once

// The SVG reader's attribute value readers. None reports an error: an
// unreadable value gives the stated fallback or leaves the target as it was.

#include "exchange/svg/SvgDocument.h"

#include <QStringView>

class QXmlStreamAttributes;

namespace VRO::svg {

// A cursor over path data.
class PathScanner
{
public:
    explicit PathScanner(QString text) : m_text(std::move(text)), m_n(int(m_text.size())) {}

    // Skips separators (white space and commas), then reads one number; ok
    // tells whether this read succeeded. A failed read gives 0 and may have
    // consumed a lone sign or point.
    double readNumber(bool &ok);
    // Skips separators; false at the end of the text.
    bool skipSeparators();
    bool atEnd() const { return m_pos >= m_n; }
    QChar peek() const { return m_pos < m_n ? m_text.at(m_pos) : QChar(); }
    void advance() { ++m_pos; }
    int pos() const { return m_pos; }

private:
    QString m_text;
    int m_pos = 0;
    int m_n = 0;
};

bool isSeparator(QChar c);
// The pieces of a list separated by runs of white space and commas.
QList<QStringView> splitList(QStringView text);

// A number with trailing unit letters or "%" dropped (not converted); the
// fallback when the attribute is absent or not a number.
double attrNum(const QXmlStreamAttributes &attributes, QLatin1String name, double fallback);
// A length in CSS pixels, 96 per inch; 0 for what cannot be read.
double lengthToPx(QStringView text, double fallback = 0);
// A fraction, or a percentage divided by 100.
double gradCoord(QStringView text, double fallback);
// The id of a url(#id) reference; a null string otherwise.
QString urlRefId(QStringView text);
// The element's own "filter" or "clip-path" reference, by attribute or style.
QString effectRef(const QXmlStreamAttributes &attributes, QLatin1String name);
// True when the text was understood; the colour is written only for real
// colours, isNone for "none", isUrl for url() references.
bool parsePaintColor(QStringView text, QColor &colour, bool &isNone, bool &isUrl);
QTransform parseTransform(QStringView text);
QList<QPointF> parsePointList(QStringView text);
void applyPresentationProp(SvgPaint &paint, QStringView name, QStringView value);
void applyPresentationProp(SvgPaint &paint, QLatin1String name, QStringView value);

// A plain number, 0 when it does not convert or is not finite enough to
// clamp: the opacity readers' rule.
double clampUnit(double value);

} // namespace VRO::svg
