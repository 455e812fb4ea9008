/*
 * Turns SVG attribute text into numbers, lengths, ids, colours, transforms, points and paint
 * properties. Numeric text mostly ends in toNumber, which yields 0 and a cleared flag when
 * conversion fails, so each caller decides between 0, its own fallback and leaving the target
 * untouched. PathScanner keeps a position between calls and tries exactDecimal before that general
 * conversion. Presentation properties arrive through applyPresentationProp, which settles how the
 * name may be compared and passes it to applyProperty; that function writes into the caller's
 * SvgPaint, so later calls build on earlier ones.
 */
#include "exchange/svg/SvgValues.h"

#include <QRegularExpression>
#include <QXmlStreamAttributes>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VRO::svg {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The text without a trailing run of ASCII letters and "%", as the
// expression "[a-zA-Z%]+$" removes it: its "$" also stands before a final
// line feed, which stays (buffer holds the text then).
QStringView withoutUnit(QStringView text, QString &buffer)
{
    // Set aside here so that the letters in front of it can be found: "12px" plus a line feed
    // becomes "12" plus a line feed.
    const bool finalLineFeed = text.endsWith(u'\n');
    const QStringView body = finalLineFeed ? text.chopped(1) : text;
    qsizetype end = body.size();
    while (end > 0 && (isAsciiLetter(body[end - 1]) || body[end - 1] == u'%'))
        --end;
    if (!finalLineFeed)
        return body.left(end);
    // No unit was found, so the caller's text is returned whole, line feed included, and the
    // buffer stays unused.
    if (end == body.size())
        return text;
    // A view cannot leave out characters from its middle, so the shortened text is rebuilt in the
    // caller's buffer. The returned view then points into that buffer, which must outlive it.
    buffer = body.left(end).toString();
    buffer += u'\n';
    return buffer;
}

// Converts the whole text or nothing. A caller that passes no flag cannot tell a real 0 from a
// failure.
double toNumber(QStringView text, bool *ok = nullptr)
{
    bool converted = false;
    const double v = text.toDouble(&converted);
    if (ok)
        *ok = converted;
    return converted ? v : 0.0;
}

// Plain decimals of at most 15 digits, read exactly as the platform's
// conversion reads them: the digits make an exact integer and one division
// by an exact power of ten rounds once. Path data is mostly such numbers.
bool exactDecimal(QStringView text, double &value)
{
    // 1e22 is the largest power of ten a double holds exactly. The digit limit below keeps the
    // index at 15 or less.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t mantissa = 0;
    // The fraction count is -1 until a point is seen, then counts the digits after it. "123.45"
    // ends with mantissa 12345 and fraction 2, giving 12345 / 100.
    int digits = 0, fraction = -1;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // Leading zeros and fraction digits count too. Fifteen digits stay below 2^53, so the
            // conversion to double loses nothing; a sixteenth sends the text to the general
            // conversion.
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + (c - u'0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == u'.' && fraction < 0) {
            fraction = 0;
        } else {
            // An exponent, a second point or a non-ASCII digit ends up here, and the caller must
            // use the slower path.
            return false;
        }
    }
    if (digits == 0)
        return false;
    double v = double(mantissa);
    if (fraction > 0)
        v /= kPowers[fraction];
    // The sign is applied last, so "-0" yields negative zero, which an integer mantissa could not
    // carry.
    value = negative ? -v : v;
    return true;
}

// Runs of separators count as one and those at the ends are dropped, so ",1,,2 " gives "1" and "2"
// and no piece is empty. The pieces are views into the text, which must outlive the list.
template <typename Separator>
QList<QStringView> splitAt(QStringView text, Separator separator)
{
    QList<QStringView> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && separator(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !separator(text[i]))
            ++i;
        if (i > start)
            out.append(text.mid(start, i - start));
    }
    return out;
}

// Transform arguments and point lists are split as "[\s,]+" splits them,
// and the platform's regular expressions take \s for ASCII white space
// alone: a no-break space sits inside a piece, not between two.
bool isAsciiListSeparator(QChar c)
{
    const char16_t u = c.unicode();
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return u == u',' || u == u' ' || (u >= u'\t' && u <= u'\r');
}

QList<QStringView> splitAsciiList(QStringView text)
{
    return splitAt(text, isAsciiListSeparator);
}

} // namespace

QList<QStringView> splitList(QStringView text)
{
    return splitAt(text, isSeparator);
}

// Wider than isAsciiListSeparator: isSpace also accepts Unicode spaces such as the no-break space.
// PathScanner and splitList use this rule, transforms and point lists the narrower one.
bool isSeparator(QChar c)
{
    return c == u',' || c.isSpace();
}

double clampUnit(double value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, gives 0
    // instead of passing through.
    if (!(value > 0))
        return 0.0;
    return value > 1 ? 1.0 : value;
}

bool PathScanner::skipSeparators()
{
    while (m_pos < m_n && isSeparator(m_text.at(m_pos)))
        ++m_pos;
    return m_pos < m_n;
}

double PathScanner::readNumber(bool &ok)
{
    ok = false;
    if (!skipSeparators())
        return 0.0;
    const int start = m_pos;
    if (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-')
        ++m_pos;
    int digits = 0;
    bool point = false;
    // A second point or a sign ends the number without being consumed, so packed path data comes
    // apart: "1.5.5-2" reads as 1.5, .5 and -2 in three calls.
    while (m_pos < m_n) {
        const QChar c = m_text.at(m_pos);
        if (c.isDigit()) {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ++m_pos;
    }
    if (digits == 0)
        return 0.0;
    if (m_pos < m_n && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
        // Remembers the "e" so that the scan can return to it when no exponent digits follow. In
        // "2em" the number is 2 and the position is left on "e".
        const int mark = m_pos;
        ++m_pos;
        if (m_pos < m_n && (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-'))
            ++m_pos;
        int exponentDigits = 0;
        while (m_pos < m_n && m_text.at(m_pos).isDigit()) {
            ++m_pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            m_pos = mark;
    }
    const QStringView number = QStringView(m_text).mid(start, m_pos - start);
    double quick = 0;
    // Tries the cheap exact reading first. Text such as "1e3" is refused there and goes to
    // toNumber, which also sets ok.
    if (exactDecimal(number, quick)) {
        ok = true;
        return quick;
    }
    return toNumber(number, &ok);
}

double attrNum(const QXmlStreamAttributes &attributes, QLatin1String name, double fallback)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    bool ok = false;
    QString buffer;
    const double v = toNumber(withoutUnit(attributes.value(name), buffer), &ok);
    return ok ? v : fallback;
}

double lengthToPx(QStringView text, double)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // The exponent needs digits, so in "2em" the letters fall to the unit group. White space may
    // stand before the unit, but a number ending in a point, like "12.", does not match.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?[0-9]*\\.?[0-9]+(?:[eE][+-]?[0-9]+)?)\\s*([a-zA-Z%]*)$"));
    const QRegularExpressionMatch m = re.match(trimmed);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = toNumber(m.capturedView(1), &ok);
    if (!ok)
        return 0.0;
    const QStringView unit = m.capturedView(2);
    auto is = [&](const char *name) { return unit.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (unit.isEmpty() || is("px"))
        return v;
    // Each factor is 96 pixels per inch over the number of units in an inch: 25.4mm, 2.54cm, 72pt
    // and 6pc all give 96.
    if (is("mm"))
        return v * 96.0 / 25.4;
    if (is("cm"))
        return v * 96.0 / 2.54;
    if (is("in"))
        return v * 96.0;
    if (is("pt"))
        return v * 96.0 / 72.0;
    if (is("pc"))
        return v * 96.0 / 6.0;
    // Relative units such as "em" and "%" match the expression but have no fixed pixel size, so
    // they give 0.
    return 0.0;
}

double gradCoord(QStringView text, double fallback)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    // "50%" gives 0.5. A percentage whose number does not convert gives 0; the fallback serves
    // only empty text and plain numbers.
    if (trimmed.endsWith(u'%'))
        return toNumber(trimmed.chopped(1)) / 100.0;
    bool ok = false;
    const double v = toNumber(trimmed, &ok);
    return ok ? v : fallback;
}

QString urlRefId(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
        return QString();
    const qsizetype hash = trimmed.indexOf(u'#');
    if (hash < 0)
        return QString();
    const qsizetype close = trimmed.indexOf(u')', hash + 1);
    // Without a closing parenthesis the rest of the text is the id, so "url(#a" still gives "a".
    const QStringView id = close < 0 ? trimmed.mid(hash + 1) : trimmed.mid(hash + 1, close - hash - 1);
    return id.trimmed().toString();
}

QString effectRef(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    // The attribute wins only if it yields an id; with a value such as "none" the search moves on
    // to the style.
    if (attributes.hasAttribute(name)) {
        const QString id = urlRefId(attributes.value(name));
        if (!id.isEmpty())
            return id;
    }
    if (attributes.hasAttribute(QLatin1String("style"))) {
        const QStringView style = attributes.value(QLatin1String("style"));
        for (QStringView piece : style.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 0)
                continue;
            // The first declaration with this name decides, even when its value holds no
            // reference; later ones are not looked at.
            if (piece.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return urlRefId(piece.mid(colon + 1));
        }
    }
    return QString();
}

// Tests keywords and functions before handing the text to QColor. For a url() reference only isUrl
// is set and the caller extracts the id itself. On failure the colour keeps its earlier value.
bool parsePaintColor(QStringView text, QColor &colour, bool &isNone, bool &isUrl)
{
    isNone = false;
    isUrl = false;
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        isNone = true;
        return true;
    }
    if (t.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
        isUrl = true;
        return true;
    }
    // No inherited colour is passed in, so the keyword resolves to black.
    if (t.compare(QLatin1String("currentColor"), Qt::CaseInsensitive) == 0) {
        colour = QColor(0, 0, 0);
        return true;
    }
    // The prefix test covers "rgba(" as well; a fourth piece, if present, sets the alpha in either
    // form.
    if (t.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        const qsizetype open = t.indexOf(u'(');
        const qsizetype close = t.indexOf(u')');
        if (open < 0 || close < 0 || close < open)
            return false;
        const QList<QStringView> pieces = t.mid(open + 1, close - open - 1).split(u',', Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            return false;
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            const QStringView piece = pieces[i].trimmed();
            // A percentage scales to 0..255, so "20%" becomes 51.
            const double v = piece.endsWith(u'%') ? toNumber(piece.chopped(1)) * 2.55 : toNumber(piece);
            const double rounded = std::round(v);
            // Clamped before the cast, because converting an out-of-range double to int is
            // undefined. The negated test also sends NaN to 0.
            channel[i] = !(rounded > 0) ? 0 : rounded > 255 ? 255 : int(rounded);
        }
        QColor c(channel[0], channel[1], channel[2]);
        if (pieces.size() > 3)
            c.setAlphaF(float(clampUnit(toNumber(pieces[3].trimmed()))));
        colour = c;
        return true;
    }
    const QColor c = QColor::fromString(t);
    if (!c.isValid())
        return false;
    colour = c;
    return true;
}

QTransform parseTransform(QStringView text)
{
    // Names are matched with case, and text between matches is skipped, so an unknown function has
    // no effect on the result.
    static const QRegularExpression re(
        QStringLiteral("(matrix|translate|scale|rotate|skewX|skewY)\\s*\\(([^)]*)\\)"));
    QTransform result;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringView kind = m.capturedView(1);
        QList<double> v;
        for (QStringView piece : splitAsciiList(m.capturedView(2)))
            v.append(toNumber(piece));
        // Missing arguments read as 0, so "translate(5)" moves along x only.
        auto arg = [&](int i) { return i < v.size() ? v[i] : 0.0; };
        QTransform t;
        if (kind == QLatin1String("matrix")) {
            // An incomplete matrix is skipped and the functions around it still apply.
            if (v.size() < 6)
                continue;
            t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (kind == QLatin1String("translate")) {
            t = QTransform::fromTranslate(arg(0), arg(1));
        } else if (kind == QLatin1String("scale")) {
            const double sx = arg(0);
            // A single factor scales both axes.
            t = QTransform::fromScale(sx, v.size() > 1 ? v[1] : sx);
        } else if (kind == QLatin1String("rotate")) {
            const double a = arg(0) * M_PI / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            t = QTransform(c, s, -s, c, 0, 0);
            // With a centre given, the centre moves to the origin, the rotation runs and the
            // centre moves back: "rotate(90,10,0)" leaves the point (10,0) in place.
            if (v.size() >= 3)
                t = QTransform::fromTranslate(-v[1], -v[2]) * t * QTransform::fromTranslate(v[1], v[2]);
        } else if (kind == QLatin1String("skewX")) {
            t = QTransform(1, 0, std::tan(arg(0) * M_PI / 180.0), 1, 0, 0);
        } else {
            t = QTransform(1, std::tan(arg(0) * M_PI / 180.0), 0, 1, 0, 0);
        }
        // In a QTransform product the left factor acts first, so each new function goes on the
        // left and the last one written reaches the point first. "translate(10,0) scale(2)" takes
        // x = 1 to 2, then to 12; the reverse order would give 22.
        result = t * result;
    }
    return result;
}

QList<QPointF> parsePointList(QStringView text)
{
    const QList<QStringView> pieces = splitAsciiList(text);
    QList<QPointF> points;
    points.reserve(pieces.size() / 2);
    // A last coordinate without a partner is dropped: "0,0 10,5 7" gives two points. An unreadable
    // piece counts as 0 and keeps its place, so later pairs do not shift.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        points.append(QPointF(toNumber(pieces[i]), toNumber(pieces[i + 1])));
    return points;
}

namespace {

// Names compare as trimmed and lower-cased: for an ASCII name that is a
// comparison without case against the lower-case property names.
template <typename Name>
void applyProperty(SvgPaint &paint, Name trimmedName, QStringView rawValue)
{
    // Wraps the name so that the chain of == tests below ignores case for both QStringView and
    // QLatin1String, whose own == respects it.
    struct
    {
        Name text;
        bool operator==(QLatin1String other) const { return text.compare(other, Qt::CaseInsensitive) == 0; }
    } name{trimmedName};
    const QStringView value = rawValue.trimmed();
    if (value.isEmpty())
        return;
    auto number = [&] { return toNumber(value); };
    // Writes only after a successful conversion, so a bad width or size keeps the earlier value,
    // while number() turns bad text into 0.
    auto unitless = [&](double &target) {
        bool ok = false;
        QString buffer;
        const double v = toNumber(withoutUnit(value, buffer), &ok);
        if (ok)
            target = v;
    };
    if (name == QLatin1String("fill")) {
        QColor colour;
        bool none = false, url = false;
        // An unreadable colour returns before any field is touched, so the earlier fill stays in
        // force.
        if (!parsePaintColor(value, colour, none, url))
            return;
        if (none) {
            paint.hasFill = false;
            paint.fillIsColor = true;
            paint.fillRef.clear();
        } else if (url) {
            paint.hasFill = true;
            paint.fillIsColor = false;
            const qsizetype hash = value.indexOf(u'#');
            if (hash >= 0) {
                const qsizetype close = value.indexOf(u')', hash + 1);
                paint.fillRef = (close < 0 ? value.mid(hash + 1) : value.mid(hash + 1, close - hash - 1))
                                    .trimmed()
                                    .toString();
            }
        } else {
            paint.hasFill = true;
            paint.fillIsColor = true;
            paint.fillColor = colour;
            // Clears a reference left by an earlier url() fill, so that it does not linger beside
            // the plain colour.
            paint.fillRef.clear();
        }
    } else if (name == QLatin1String("fill-opacity")) {
        paint.fillOpacity = clampUnit(number());
    } else if (name == QLatin1String("stroke")) {
        QColor colour;
        bool none = false, url = false;
        if (!parsePaintColor(value, colour, none, url))
            return;
        if (none) {
            paint.hasStroke = false;
        } else if (url) {
            paint.hasStroke = true;
            paint.strokeIsColor = false;
        } else {
            paint.hasStroke = true;
            paint.strokeIsColor = true;
            paint.strokeColor = colour;
        }
    } else if (name == QLatin1String("stroke-width")) {
        unitless(paint.strokeWidth);
    } else if (name == QLatin1String("stroke-opacity")) {
        paint.strokeOpacity = clampUnit(number());
    } else if (name == QLatin1String("opacity")) {
        // Multiplies into both stored opacities instead of replacing them: 0.5 over a fill opacity
        // of 0.8 leaves 0.4. Applying the same value twice therefore counts twice.
        const double o = clampUnit(number());
        paint.fillOpacity *= o;
        paint.strokeOpacity *= o;
    } else if (name == QLatin1String("font-family")) {
        QString families = value.toString();
        // Quotes go before the split, and only the first family is kept: "'My Font', serif" gives
        // My Font.
        families.remove(u'\'');
        families.remove(u'"');
        const QStringList pieces = families.split(u',', Qt::SkipEmptyParts);
        paint.fontFamily = pieces.isEmpty() ? QString() : pieces.first().trimmed();
    } else if (name == QLatin1String("font-size")) {
        unitless(paint.fontSize);
    } else if (name == QLatin1String("font-weight")) {
        bool ok = false;
        const int weight = value.toInt(&ok);
        // Numeric weights from 600 up count as bold. Any other value, "normal" included, resets
        // the flag.
        paint.bold = value.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0 || (ok && weight > 599);
    } else if (name == QLatin1String("font-style")) {
        paint.italic = value.compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0
                       || value.compare(QLatin1String("oblique"), Qt::CaseInsensitive) == 0;
    } else if (name == QLatin1String("text-anchor")) {
        // 1 stands for "middle" and 2 for "end"; other values, "start" among them, give 0.
        paint.textAnchor = value.compare(QLatin1String("middle"), Qt::CaseInsensitive) == 0 ? 1
                           : value.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0  ? 2
                                                                                              : 0;
    }
}

bool allAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

void applyPresentationProp(SvgPaint &paint, QStringView name, QStringView value)
{
    const QStringView trimmed = name.trimmed();
    if (allAscii(trimmed)) {
        applyProperty(paint, trimmed, value);
        return;
    }
    // A comparison without case would also take letters that only fold to
    // ASCII ones (the long s, U+017F, for "s"); lower-casing keeps them
    // apart, and what stays outside ASCII names no property.
    const QString lowered = trimmed.toString().toLower();
    // Tested again because lower-casing can produce ASCII: the Kelvin sign, U+212A, becomes "k"
    // and so can still complete "stroke". The view passed on points into the local string, which
    // lives until the call returns.
    if (allAscii(lowered))
        applyProperty(paint, QStringView(lowered), value);
}

// Compares the Latin-1 name as it is, without the ASCII test or a lower-cased copy.
void applyPresentationProp(SvgPaint &paint, QLatin1String name, QStringView value)
{
    applyProperty(paint, name.trimmed(), value);
}

} // namespace VRO::svg
