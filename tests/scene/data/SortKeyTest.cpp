/*
 * Checks text keys that sort as plain strings and leave room for another key at the end or between
 * two neighbours. Fixed examples pin the exact results of after, between and toFraction; two
 * random tests then check the promise behind them, that a new key lies strictly on the right side
 * of its neighbours. The digits are 0-9 and then a-z, which is also their order as characters.
 */
#include "scene/data/document/SortKey.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using VRO::SortKey;

namespace {

struct KeyCase
{
    const char *input;
    const char *expected;
};

struct PairCase
{
    const char *a;
    const char *b;
    const char *expected;
};

} // namespace

// The first letter of a whole-number key sets its length: one digit after a, two after b, three
// after c. So az runs over into b11, restarting at 1 because a key must not end in 0. Other
// strings step their first digit, as a1h to b; where there is nothing but z, a1 is appended.
TEST(SortKey, AfterExamples)
{
    const KeyCase cases[] = {
        {"", "a1"},    {"a1", "a2"},   {"a9", "aa"},  {"ay", "az"}, {"az", "b11"}, {"bzz", "c111"},
        {"a1h", "b"}, {"a0", "b"},    {"zz", "zza1"}, {"z", "za1"}, {"h", "i"},     {"b1z", "b21"},
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(SortKey::after(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;

    // An integer key with head "z" and 26 "z" digits cannot grow further.
    const QString top = QStringLiteral("z") + QString(26, QLatin1Char('z'));
    EXPECT_EQ(SortKey::after(top), top + QStringLiteral("a1"));
}

// The new digit lies about halfway in the gap: a1 and a3 give a2. For a1h and a2 the 1 is kept,
// and halfway from h (17) to the open end at 36 is 26, which is q.
TEST(SortKey, BetweenExamples)
{
    const PairCase cases[] = {
        {"a1", "a2", "a1h"}, {"a1", "a3", "a2"},    {"a1", "b11", "ai"}, {"", "a1", "4"},
        {"", "1", "0h"},     {"a1", "a11", "a10h"}, {"a1h", "a2", "a1q"}, {"az", "b11", "azh"},
        {"a2", "a1", "a2h"}, // wrong order still gives a key
    };
    for (const PairCase &c : cases)
        EXPECT_EQ(SortKey::between(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), QString::fromLatin1(c.expected))
            << c.a << " / " << c.b;
    // An empty upper key means no upper bound, and the result must then match after.
    for (const char *a : {"", "a1", "b12", "zz"})
        EXPECT_EQ(SortKey::between(QString::fromLatin1(a), QString()), SortKey::after(QString::fromLatin1(a)));
}

// The upper key must never come back: a zero digit written past the end of
// the lower key equals the upper key's digit and does not free the rest.
TEST(SortKey, BetweenStaysBelowUpperKeyWithLeadingZeros)
{
    // For b and b0h the shared b and the 0 are kept, then a digit below h (17) is chosen: 8,
    // giving b08.
    const PairCase cases[] = {{"", "0h", "08"}, {"b", "b0h", "b08"}, {"", "01", "00h"}, {"a", "a001", "a000h"}};
    for (const PairCase &c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        const QString r = SortKey::between(a, b);
        EXPECT_EQ(r, QString::fromLatin1(c.expected)) << c.a << " / " << c.b;
        EXPECT_LT(a, r);
        EXPECT_LT(r, b);
    }
}

// Reads the key as digits behind a base-36 point: i is 18, so 18 / 36 = 0.5. The dash doesn't
// count as a digit.
TEST(SortKey, ToFraction)
{
    EXPECT_EQ(SortKey::toFraction(QString()), 0.0);
    EXPECT_DOUBLE_EQ(SortKey::toFraction(QStringLiteral("i")), 0.5);
    EXPECT_EQ(SortKey::toFraction(QStringLiteral("a-1")), SortKey::toFraction(QStringLiteral("a1")));
    EXPECT_DOUBLE_EQ(SortKey::toFraction(QStringLiteral("z")), 35.0 / 36.0);
    EXPECT_LT(SortKey::toFraction(QStringLiteral("a1")), SortKey::toFraction(QStringLiteral("a2")));
}

// Builds keys the way layers and the stack panel do (appending, inserting
// between neighbours, in front of the first) and checks the order promise.
TEST(SortKey, RandomisedOrderProperty)
{
    // The seed is fixed so that a failure can be repeated.
    QRandomGenerator rng(20261217);
    for (int round = 0; round < 40; ++round) {
        std::vector<QString> keys{SortKey::after(QString())};
        for (int step = 0; step < 150; ++step) {
            const int choice = int(rng.bounded(4));
            if (choice == 0) {
                const QString next = SortKey::after(keys.back());
                ASSERT_GT(next, keys.back());
                keys.push_back(next);
            } else if (choice == 1) {
                const QString first = SortKey::between(QString(), keys.front());
                ASSERT_LT(first, keys.front()) << qPrintable(keys.front());
                // A final 0 would close the gap before it: no key fits between a1 and a10.
                ASSERT_FALSE(first.endsWith(QLatin1Char('0')));
                keys.insert(keys.begin(), first);
            } else {
                // This may pick the last key; hi is then empty and the new key goes to the end.
                const size_t i = rng.bounded(quint32(keys.size()));
                const QString &lo = keys[i];
                const QString hi = i + 1 < keys.size() ? keys[i + 1] : QString();
                const QString mid = SortKey::between(lo, hi);
                ASSERT_LT(lo, mid) << qPrintable(lo) << " " << qPrintable(hi);
                if (!hi.isEmpty()) {
                    ASSERT_LT(mid, hi) << qPrintable(lo) << " " << qPrintable(hi);
                }
                ASSERT_FALSE(mid.endsWith(QLatin1Char('0')));
                keys.insert(keys.begin() + std::ptrdiff_t(i) + 1, mid);
            }
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        // Sorting alone allows equal neighbours, so duplicates are ruled out separately.
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    }
}

TEST(SortKey, RandomDigitStringsOrderProperty)
{
    QRandomGenerator rng(7);
    const QString digits = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    const auto randomKey = [&] {
        QString k;
        const int n = 1 + int(rng.bounded(6));
        for (int i = 0; i < n; ++i)
            k += digits.at(int(rng.bounded(36)));
        // Can leave an empty string, which then serves as the lower key.
        while (k.endsWith(QLatin1Char('0')))
            k.chop(1);
        return k;
    };
    for (int i = 0; i < 5000; ++i) {
        QString a = randomKey(), b = randomKey();
        if (a == b)
            continue;
        if (b < a)
            std::swap(a, b);
        if (b.isEmpty())
            continue;
        const QString r = SortKey::between(a, b);
        ASSERT_LT(a, r) << qPrintable(a) << " " << qPrintable(b);
        ASSERT_LT(r, b) << qPrintable(a) << " " << qPrintable(b);
        ASSERT_GT(SortKey::after(a), a);
    }
}
