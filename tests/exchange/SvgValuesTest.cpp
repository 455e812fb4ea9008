// The SVG attribute value readers, one table per reader.
#include "exchange/svg/SvgValues.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamAttributes>

#include <cmath>

using namespace VRO;
using namespace VRO::svg;

namespace {

// Values are decoded as UTF-8 so that a table can hold characters beyond Latin-1; names are plain
// Latin-1. The attributes keep the order of the list.
QXmlStreamAttributes attrs(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QXmlStreamAttributes a;
    for (const auto &[name, value] : list)
        a.append(QString::fromLatin1(name), QString::fromUtf8(value));
    return a;
}

} // namespace

TEST(SvgValues, NumbersScanAsPathDataNeedsThem)
{
    struct Row
    {
        const char *text;
        std::vector<double> numbers; // read until the first failure
        QChar next;                  // what is left unread then (null at the end)
    };
    // A second dot starts a new number, so "1.5.5" reads as 1.5 and 0.5. An exponent without
    // digits is given back whole: "2e+" yields 2 and leaves the "e" unread, not the "+". A sign or
    // dot without digits is used up by the failed read, which is why "+.e" stops at "e". No-break
    // space and U+0085 separate numbers here, unlike in the transform and point lists further
    // down.
    const Row rows[] = {
        {"1.5.5", {1.5, 0.5}, QChar()},
        {"-1-2", {-1, -2}, QChar()},
        {"2e3", {2000}, QChar()},
        {"2e", {2}, QChar(u'e')},
        {"2e+", {2}, QChar(u'e')},
        {" ,\t\n10,,20 ", {10, 20}, QChar()},
        {"\u00a0\u00855", {5}, QChar()},
        {".5.5", {0.5, 0.5}, QChar()},
        {"+.e", {}, QChar(u'e')},
        {"abc", {}, QChar(u'a')},
        {"", {}, QChar()},
        {"1E-2x", {0.01}, QChar(u'x')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        PathScanner scanner(QString::fromUtf8(row.text));
        std::vector<double> read;
        bool ok = true;
        // Only a failed read leaves this loop, so the scanner must report failure at the end of
        // the text as well as at a character it can't use.
        for (;;) {
            const double v = scanner.readNumber(ok);
            if (!ok) {
                // A failed read must also return zero, not a half-built value.
                EXPECT_EQ(v, 0.0);
                break;
            }
            read.push_back(v);
        }
        EXPECT_EQ(read, row.numbers);
        // Separators in front of the failed read have been skipped by now, so the trailing space
        // of "10,,20 " leaves nothing to peek at.
        EXPECT_EQ(scanner.peek(), row.next);
    }
}

TEST(SvgValues, NumbersReadExactlyAsThePlatformConvertsThem)
{
    // The scanner's own fast reading of plain decimals must agree to the bit.
    for (const char *text : {"0.1", "0.3", "2.675", "-.5", "5.", "123456789012345", "1234567890123456", "0.000000000000001",
                             "3.14159265358979", "999999999999999", "0.123456789012345", "7e-3", "+00012.50",
                             "1e308", "4.35", "0.7"}) {
        PathScanner scanner(QString::fromLatin1(text));
        bool ok = false;
        const double read = scanner.readNumber(ok);
        ASSERT_TRUE(ok) << text;
        // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, which would let a difference of a few units in
        // the last place pass. Scaling by 0.1 again and again rounds at each step and could drift
        // by that much on values such as 4.35.
        EXPECT_EQ(read, QString::fromLatin1(text).toDouble()) << text;
        // Equality treats 0.0 and -0.0 as the same, so the sign is compared on its own.
        EXPECT_EQ(std::signbit(read), std::signbit(QString::fromLatin1(text).toDouble())) << text;
    }
}

TEST(SvgValues, LengthsAreCssPixels)
{
    // At 96 pixels to the inch, 210mm is 210 * 96 / 25.4 = 793.70, 72pt and 6pc are one inch each,
    // and unit names match in any case. Relative units, a bare unit, "5." and two numbers in one
    // text give 0, so a caller can't tell an unreadable length from a real zero.
    const struct
    {
        const char *text;
        double px;
    } rows[] = {
        {"210mm", 793.7007874015749}, {"8.5in", 816}, {"100%", 0},     {"12", 12},         {"1e2PX", 100},
        {"5.", 0},                    {"2.54cm", 96}, {"72pt", 96},    {"6pc", 96},        {" 3px ", 3},
        {"", 0},                      {"3em", 0},     {"mm", 0},       {"-4mm", -4 * 96 / 25.4}, {"1 2", 0},
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(lengthToPx(QString::fromLatin1(row.text)), row.px) << row.text;
}

TEST(SvgValues, NumericAttributesDropUnitsAndFallBack)
{
    // The unit is cut off, not converted: "10mm" reads as 10 and "50%" as 50. In "12.5 px " the
    // trailing space keeps the unit from being the end of the text, so the number can't be read
    // and the fallback 7 comes back.
    const QXmlStreamAttributes a = attrs({{"w", "12.5px"}, {"s", "12.5 px "}, {"m", "10mm"}, {"p", "50%"},
                                          {"e", ""}, {"x", "abc"}, {"n", "-3"}});
    const struct
    {
        const char *name;
        double value;
    } rows[] = {{"w", 12.5}, {"s", 7}, {"m", 10}, {"p", 50}, {"e", 7}, {"x", 7}, {"n", -3}, {"absent", 7}};
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(attrNum(a, QLatin1String(row.name), 7), row.value) << row.name;

    // The unit goes as the expression "[a-zA-Z%]+$" takes it away, whose "$"
    // also matches before a final line feed (a value written with "&#10;").
    const struct
    {
        const char *text;
        double value;
    } ends[] = {{"12px\n", 12}, {"12\n", 12}, {"px\n", 7},  {"12px\n\n", 7}, {"12\npx", 12},
                {"50%\n", 50},  {"3e2mm", 300}, {"4 px\n", 4}, {"\n", 7},        {"1.5em\n", 1.5}};
    // The expression serves as the reference for the table. "12px\n\n" shows its limit: "$" looks
    // past one final line feed but not two, so the unit stays and the conversion fails.
    static const QRegularExpression unit(QStringLiteral("[a-zA-Z%]+$"));
    for (const auto &row : ends) {
        const QString text = QString::fromLatin1(row.text);
        bool converted = false;
        // Works on a copy because remove changes the string in place, and the error message and
        // the attribute below still need the full text.
        const double expected = QString(text).remove(unit).toDouble(&converted);
        // The row is first checked against the expression, so a mistake in the table stops the
        // test before it can be blamed on attrNum.
        ASSERT_DOUBLE_EQ(converted ? expected : 7, row.value) << "the table disagrees with the expression: " << row.text;
        QXmlStreamAttributes one;
        one.append(QStringLiteral("v"), text);
        EXPECT_DOUBLE_EQ(attrNum(one, QLatin1String("v"), 7), row.value) << row.text;
    }
}

TEST(SvgValues, GradientCoordinatesAndReferences)
{
    // A percentage becomes a fraction, so "50%" is 0.5, while a plain number stays as it is. The
    // fallback 9 is for text without a percent sign that is no number, units included; "abc%"
    // counts as a percentage and gives 0 instead.
    const struct
    {
        const char *text;
        double value;
    } coords[] = {{"50%", 0.5}, {"abc", 9}, {"abc%", 0}, {"200", 200}, {"10px", 9}, {"", 9}, {" 25% ", 0.25}};
    for (const auto &row : coords)
        EXPECT_DOUBLE_EQ(gradCoord(QString::fromLatin1(row.text), 9), row.value) << row.text;

    // Only a reference into the same document, one with "#", has an id. The closing bracket may be
    // missing, and text after the reference, such as a fallback colour, is ignored.
    const struct
    {
        const char *text;
        const char *id; // null: no reference
    } refs[] = {{"url(#grad1)", "grad1"}, {"url( #grad1 )", "grad1"}, {"url(other.svg)", nullptr},
                {"url(#a", "a"},          {"URL(#b)", "b"},          {"none", nullptr},
                {"  url(#c) red", "c"}};
    for (const auto &row : refs) {
        const QString id = urlRefId(QString::fromLatin1(row.text));
        if (row.id) {
            EXPECT_EQ(id, QString::fromLatin1(row.id)) << row.text;
        } else {
            // Asks for a null string, not merely an empty one, since null is how "no reference" is
            // told apart.
            EXPECT_TRUE(id.isNull()) << row.text;
        }
    }

    // An attribute that holds no reference doesn't hide the style: "none" falls through to the
    // style's url(#f). The next case shows that an attribute with a reference of its own wins over
    // the style.
    EXPECT_EQ(effectRef(attrs({{"filter", "none"}, {"style", "filter:url(#f)"}}), QLatin1String("filter")), "f");
    EXPECT_EQ(effectRef(attrs({{"filter", "url(#own)"}, {"style", "filter:url(#f)"}}), QLatin1String("filter")),
              "own");
    EXPECT_EQ(effectRef(attrs({{"style", "fill:red; CLIP-PATH : url(#c)"}}), QLatin1String("clip-path")), "c");
    EXPECT_TRUE(effectRef(attrs({{"style", "fill:red"}}), QLatin1String("filter")).isNull());
}

TEST(SvgValues, PaintsAndColours)
{
    struct Row
    {
        const char *text;
        // The expected return value. It is true for "none" and for a url as well, although neither
        // gives a colour.
        bool understood;
        bool none;
        bool url;
        QColor colour; // invalid: left as it was
    };
    // Channels are clamped and percentages cut down to whole steps: 300 becomes 255, -5 becomes 0,
    // and 50% of 255 is 127.5, kept as 127. Too few channels or misplaced brackets make the text
    // not understood. In the row of odd numbers nan gives 0, inf gives 255 and the overflowing
    // 1e400 gives 0.
    const Row rows[] = {
        {"RGB(100%, 0%, 50%)", true, false, false, QColor(255, 0, 127)},
        {"rgba(10,20,30,0.5)", true, false, false, QColor::fromRgbF(10 / 255.f, 20 / 255.f, 30 / 255.f, 0.5f)},
        {"rgb(300,-5,7)", true, false, false, QColor(255, 0, 7)},
        {"rgb(1,2)", false, false, false, QColor()},
        {"rgb)1,2,3(", false, false, false, QColor()},
        {"rgb(1,2,3,7)", true, false, false, QColor(1, 2, 3, 255)},
        {"rgb(nan,inf,1e400)", true, false, false, QColor(0, 255, 0)},
        {"#abc", true, false, false, QColor(0xaa, 0xbb, 0xcc)},
        {"red", true, false, false, QColor(255, 0, 0)},
        {"currentColor", true, false, false, QColor(0, 0, 0)},
        {"NONE", true, true, false, QColor()},
        {"url(#g) blue", true, false, true, QColor()},
        {"inherit", false, false, false, QColor()},
        {"", false, false, false, QColor()},
        {"#12", false, false, false, QColor()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // An unlikely colour with its own alpha, so that any write to it shows in the rows that
        // must leave the colour alone.
        const QColor before(1, 2, 3, 4);
        QColor colour = before;
        // Both flags start true, so the reader has to clear them itself, even for text it doesn't
        // understand.
        bool none = true, url = true;
        EXPECT_EQ(parsePaintColor(QString::fromLatin1(row.text), colour, none, url), row.understood);
        EXPECT_EQ(none, row.none);
        EXPECT_EQ(url, row.url);
        if (row.colour.isValid()) {
            // rgb() leaves alpha out, so alpha is compared separately, with a tolerance because
            // QColor stores its channels as integers.
            EXPECT_EQ(colour.rgb(), row.colour.rgb());
            EXPECT_NEAR(colour.alphaF(), row.colour.alphaF(), 1e-3);
        } else {
            EXPECT_EQ(colour, before);
        }
    }
}

TEST(SvgValues, TransformListsComposeInSvgOrder)
{
    struct Row
    {
        const char *text;
        QPointF in;
        QPointF out;
    };
    // The rightmost transform acts first: with "translate(10) scale(2)", x = 1 becomes 2 and then
    // 12. A centre needs both coordinates, so "rotate(90, 5)" turns about the origin. Names are
    // case-sensitive, and an unknown name, a matrix with five numbers or a missing closing bracket
    // adds nothing. A missing or unreadable scale factor counts as 0, so "scale()" collapses the
    // point to the origin.
    const Row rows[] = {
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"matrix(1 0 0 1 5)", {1, 1}, {1, 1}},
        {"matrix(2,0,0,3,5,6)", {1, 1}, {7, 9}},
        {"scale(2)", {1, 3}, {2, 6}},
        {"scale()", {1, 3}, {0, 0}},
        {"Translate(5)", {1, 1}, {1, 1}},
        {"translate(10) scale(2)", {1, 0}, {12, 0}},
        {"translate(10,0),scale(2)", {1, 0}, {12, 0}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90, 5)", {1, 0}, {0, 1}},
        {"skewX(45)", {0, 1}, {1, 1}},
        {"skewY(45)", {1, 0}, {1, 1}},
        {"bogus(3) translate(1 2)", {0, 0}, {1, 2}},
        {"translate(1 2", {0, 0}, {0, 0}},
        // Arguments part at ASCII white space and commas only: a no-break
        // or em space leaves one unreadable argument.
        {"translate(5\v10)", {0, 0}, {5, 10}},
        {"translate(5\u00a010)", {0, 0}, {0, 0}},
        {"translate(5\u200310)", {0, 0}, {0, 0}},
        {"scale(2\u00852)", {1, 1}, {0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const QPointF p = parseTransform(QString::fromUtf8(row.text)).map(row.in);
        // The tolerance is needed because the sines and cosines behind the rotations and skews
        // aren't exact in floating point.
        EXPECT_NEAR(p.x(), row.out.x(), 1e-9);
        EXPECT_NEAR(p.y(), row.out.y(), 1e-9);
    }
}

TEST(SvgValues, PointListsTakeCompletePairs)
{
    // A coordinate without a partner is dropped, as the last 10 of the first row is. An unreadable
    // piece counts as 0 but keeps its place, so the pairs after it don't shift: "a b 1 1" still
    // ends in (1,1).
    const struct
    {
        const char *text;
        QList<QPointF> points;
    } rows[] = {
        {"0,0 10,0 10", {{0, 0}, {10, 0}}},
        {" 1 2,3\t4\n", {{1, 2}, {3, 4}}},
        {"a b 1 1", {{0, 0}, {1, 1}}},
        {"", {}},
        {"1\f2\r3\v4", {{1, 2}, {3, 4}}},
        // "0\u00a00" is one piece, read as 0.
        {"0\u00a00 10,0", {{0, 10}}},
        {"1\u20032 3", {{0, 3}}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(parsePointList(QString::fromUtf8(row.text)), row.points) << row.text;
}

TEST(SvgValues, PresentationPropertiesChangeThePaint)
{
    struct Row
    {
        const char *name;
        const char *value;
        // A predicate instead of an expected paint, so that a row checks just the fields its
        // property concerns.
        std::function<bool(const SvgPaint &)> holds;
    };
    // The rows start from a paint that already refers to "old". A value that must change nothing
    // is recognised by that reference surviving, and a new colour by its being cleared.
    SvgPaint referenced;
    referenced.fillRef = QStringLiteral("old");
    referenced.fillIsColor = false;
    const Row rows[] = {
        {"fill", "none", [](const SvgPaint &p) { return !p.hasFill && p.fillIsColor && p.fillRef.isEmpty(); }},
        {"fill", "url(#g1) red", [](const SvgPaint &p) { return p.hasFill && !p.fillIsColor && p.fillRef == "g1"; }},
        {"fill", "url(x.svg)", [](const SvgPaint &p) { return !p.fillIsColor && p.fillRef == "old"; }},
        {"fill", "blue", [](const SvgPaint &p) { return p.fillIsColor && p.fillRef.isEmpty() && p.fillColor == Qt::blue; }},
        {"fill", "inherit", [](const SvgPaint &p) { return !p.fillIsColor && p.fillRef == "old"; }},
        {" FILL-OPACITY ", "2", [](const SvgPaint &p) { return p.fillOpacity == 1; }},
        {"fill-opacity", "x", [](const SvgPaint &p) { return p.fillOpacity == 0; }},
        {"fill-opacity", "nan", [](const SvgPaint &p) { return p.fillOpacity == 0; }},
        {"stroke", "url(#s)", [](const SvgPaint &p) { return p.hasStroke && !p.strokeIsColor; }},
        {"stroke", "#00ff00", [](const SvgPaint &p) { return p.hasStroke && p.strokeColor == QColor(0, 255, 0); }},
        {"stroke-width", "3px", [](const SvgPaint &p) { return p.strokeWidth == 3; }},
        {"stroke-width", "thick", [](const SvgPaint &p) { return p.strokeWidth == 1; }},
        {"opacity", "0.5", [](const SvgPaint &p) { return p.fillOpacity == 0.5 && p.strokeOpacity == 0.5; }},
        {"font-family", "'Open Sans', Arial", [](const SvgPaint &p) { return p.fontFamily == "Open Sans"; }},
        {"font-family", ",,", [](const SvgPaint &p) { return p.fontFamily.isEmpty(); }},
        {"font-size", "12pt", [](const SvgPaint &p) { return p.fontSize == 12; }},
        {"font-weight", "BOLD", [](const SvgPaint &p) { return p.bold; }},
        {"font-weight", "600", [](const SvgPaint &p) { return p.bold; }},
        {"font-weight", "599", [](const SvgPaint &p) { return !p.bold; }},
        {"font-weight", "bolder", [](const SvgPaint &p) { return !p.bold; }},
        {"font-style", "Oblique", [](const SvgPaint &p) { return p.italic; }},
        {"text-anchor", "MIDDLE", [](const SvgPaint &p) { return p.textAnchor == 1; }},
        {"text-anchor", "end", [](const SvgPaint &p) { return p.textAnchor == 2; }},
        {"text-anchor", "left", [](const SvgPaint &p) { return p.textAnchor == 0; }},
        {"stroke", "", [](const SvgPaint &p) { return !p.hasStroke; }},
        {"unknown", "red", [](const SvgPaint &p) { return p.fillRef == "old"; }},
        // Names are lower-cased, then compared exactly.
        {"STROKE", "red", [](const SvgPaint &p) { return p.hasStroke && p.strokeColor == Qt::red; }},
        {"\u017Ftroke", "red", [](const SvgPaint &p) { return !p.hasStroke; }},
        {"\u017FTROKE-width", "4", [](const SvgPaint &p) { return p.strokeWidth == 1; }},
        {"stro\u212Ae", "red", [](const SvgPaint &p) { return p.hasStroke && p.strokeColor == Qt::red; }},
        {"F\u0130LL", "blue", [](const SvgPaint &p) { return !p.fillIsColor && p.fillRef == "old"; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.value);
        // A fresh copy for every row, so no row sees what an earlier one changed.
        SvgPaint paint = referenced;
        paint.fontSize = 9;
        applyPresentationProp(paint, QString::fromUtf8(row.name), QString::fromUtf8(row.value));
        EXPECT_TRUE(row.holds(paint));
    }

    // Opacity is folded in when met, so a later fill-opacity replaces the product.
    SvgPaint paint;
    // Traced through: the stroke goes from 0.8 to 0.8 * 0.5 = 0.4 and stays there, while the fill
    // goes from 1 to 0.5 and is then set to 0.8, not to 0.8 * 0.5.
    paint.strokeOpacity = 0.8;
    applyPresentationProp(paint, u"opacity", u"0.5");
    applyPresentationProp(paint, u"fill-opacity", u"0.8");
    EXPECT_DOUBLE_EQ(paint.fillOpacity, 0.8);
    EXPECT_DOUBLE_EQ(paint.strokeOpacity, 0.4);
}
