#include "scene/data/document/AttributeDisplay.h"

#include "scene/data/document/AttributeKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace VRO;

namespace {

// textNumber() must answer exactly what QString::toDouble does: the same
// success and the same bits (any NaN for a NaN).
void expectReadsAsToDouble(const QString &text)
{
    bool wantOk = true;
    const double want = text.toDouble(&wantOk);
    // Starting from the opposite of the expected flag makes the comparison fail if textNumber()
    // leaves the flag unwritten.
    bool gotOk = !wantOk;
    const double got = textNumber(text, &gotOk);
    EXPECT_EQ(gotOk, wantOk) << text.toStdString();
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << text.toStdString();
    } else {
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text.toStdString() << ": " << got << " != " << want;
    }
    // The check runs one way only: mayReadAsNumber() may accept text that does not parse, such as
    // "-", but must not reject text that does.
    if (wantOk) {
        EXPECT_TRUE(mayReadAsNumber(text)) << text.toStdString();
    }
}

TEST(AttributeDisplay, TextNumberReadsAsToDouble)
{
    const char *const cases[] = {
        "", "0", "-0", "+0", "007", "-007", "+5", " 5", "5 ", "\t7", "5\n", "1e3", "1.5", "-1.25e-3", ".5", "5.",
        "Spot", "spot5", "x", "i", "n", "inf", "-inf", "+inf", "Inf", "nan", "NaN", "-nan", "infinity", "e5", "-", "+",
        "--5", "+-5", "0x10", "1,000", "1 000", "999999999999999", "-999999999999999", "9999999999999999",
        "123456789012345678901234567890", "1e999", "-1e999", "1e-999", "00000000000000000001",
    };
    for (const char *text : cases)
        expectReadsAsToDouble(QString::fromUtf8(text));
    // Digits and signs outside ASCII are left to the full parse.
    for (const char16_t c : {u'\u0661', u'\u06F5', u'\uFF15', u'\u2212', u'\u00A0'})
        expectReadsAsToDouble(QString(QChar(c)) + QStringLiteral("5"));

    // A random corpus over the characters numbers are made of, and a few
    // letters around them.
    const QString alphabet = QStringLiteral("0123456789+-.eEinfaINFAxs \t");
    std::mt19937 random(121);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // Lengths run from 0 to 18, so empty texts occur too.
        const int length = int(random() % 19);
        for (int j = 0; j < length; ++j)
            text.append(alphabet[qsizetype(random() % alphabet.size())]);
        expectReadsAsToDouble(text);
        // Digit runs with at most a sign around them are the quick path.
        QString digits = random() % 3 == 0 ? QStringLiteral("-") : QString();
        // Runs of 1 to 17 digits go past 2^53 (16 digits), where a double can no longer hold each
        // whole number exactly.
        const int count = 1 + int(random() % 17);
        for (int j = 0; j < count; ++j)
            digits.append(QChar(u'0' + char16_t(random() % 10)));
        expectReadsAsToDouble(digits);
    }
}

TEST(AttributeDisplay, OnlyTextStartingWithOtherLettersCannotBeANumber)
{
    const struct
    {
        const char *text;
        bool may;
    } cases[] = {
        {"", false},     {"   ", false}, {"Spot", false}, {" spot", false}, {"x1", false}, {"Z", false},
        {"inf", true},   {" Nan", true}, {"i", true},     {"N", true},      {"1", true},  {"-", true},
        {".", true},     {"#", true},    {"\u00e9", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mayReadAsNumber(QString::fromUtf8(c.text)), c.may) << c.text;
}

// Whole numbers are written by hand; they must read as QString::number.
TEST(AttributeDisplay, WholeNumbersReadAsQStringNumber)
{
    std::vector<qint64> values{0, 1, -1, 9, 10, -10, 99, 100, 2147483647, -2147483647 - 1, 999999999999999,
                               -999999999999999};
    std::mt19937 random(7);
    // The cast makes about half the values negative, and the shift of 0 to 30 bits spreads their
    // sizes: a shift of 30 leaves only -2 to 1.
    for (int i = 0; i < 2000; ++i)
        values.push_back(qint64(int(random())) >> (random() % 31));
    AttributeInt attribute;
    for (const qint64 value : values) {
        EXPECT_EQ(displayNumber(double(value)), QString::number(value)) << value;
        // The 15-digit values do not fit an int, so they skip the attribute check.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            attribute.setValue(int(value));
            EXPECT_EQ(attributeDisplayText(&attribute), QString::number(value)) << value;
        }
    }
    EXPECT_EQ(displayNumber(-0.0), QStringLiteral("0"));
    // One above the largest value in the list, the expected text changes to exponent form.
    EXPECT_EQ(displayNumber(1e15), QStringLiteral("1e+15"));
}

} // namespace
