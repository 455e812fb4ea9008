/*
 * Makes text keys that order items, so that one can be placed after or between others without
 * renumbering them. Keys read as base-36 fractions, with digits "0" to "9" below "a" to "z", which
 * matches plain character order. between() hands an open upper end to after(), which prefers short
 * counting keys and falls back to fractionAfter().
 */
#include "scene/data/document/SortKey.h"

namespace VRO {

namespace {

// Value of a fraction digit ("0"-"9", "a"-"z"), or -1.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    return -1;
}

QChar digitChar(int value)
{
    return value < 10 ? QChar(u'0' + value) : QChar(u'a' + (value - 10));
}

// Raises the first digit below "z" and drops the rest, so "zb4" becomes "zc". With no such digit
// the key is extended instead: "zz" becomes "zza1".
QString fractionAfter(const QString &key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        const int v = digitValue(key.at(i));
        if (v >= 0 && v <= 34)
            return key.left(i) + digitChar(v + 1);
    }
    return key + QStringLiteral("a1");
}

constexpr int kMaxDigits = 65;

} // namespace

// Other characters are skipped without taking up a place. A double holds about ten base-36 digits,
// so keys that differ only further on can give equal numbers.
double SortKey::toFraction(const QString &key)
{
    double sum = 0.0;
    double weight = 1.0 / 36.0;
    for (QChar c : key) {
        const int v = digitValue(c);
        if (v < 0)
            continue;
        sum += v * weight;
        weight /= 36.0;
    }
    return sum;
}

QString SortKey::after(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("a1");

    const char16_t head = key.at(0).unicode();
    // The first letter fixes the length of a counting key: two characters for "a", three for "b".
    if (head >= u'a' && head <= u'z' && key.size() == qsizetype(head) - 95) {
        QString copy = key;
        bool integerForm = true;
        for (qsizetype i = copy.size() - 1; i >= 1; --i) {
            const char16_t c = copy.at(i).unicode();
            if ((c >= u'1' && c <= u'8') || (c >= u'a' && c <= u'y')) {
                copy[i] = QChar(c + 1);
                return copy;
            }
            if (c == u'9') {
                copy[i] = QLatin1Char('a');
                return copy;
            }
            // Carries to the left, restarting at "1" as counting keys hold no "0": "b1z" becomes
            // "b21".
            if (c == u'z') {
                copy[i] = QLatin1Char('1');
                continue;
            }
            integerForm = false;
            break;
        }
        // Every place overflowed, so the next letter starts a longer key: "az" becomes "b11".
        if (integerForm && head != u'z')
            return QChar(head + 1) + QString(key.size(), QLatin1Char('1'));
    }
    return fractionAfter(key);
}

// Expects a to sort before b. It copies a's digits until there is room for one in between: "a1"
// and "a3" give "a2", while "a1" and "a2" give "a1h".
QString SortKey::between(const QString &a, const QString &b)
{
    if (b.isEmpty())
        return after(a);

    QString result;
    result.reserve(qMax(a.size(), b.size()) + 2);
    bool belowB = false;
    for (qsizetype i = 0;; ++i) {
        const int A = i < a.size() ? digitValue(a.at(i)) : -1;
        const int B = (!belowB && i < b.size()) ? digitValue(b.at(i)) : -1;
        if (B < 0) {
            if (A < 0) {
                result += QLatin1Char('h');
                return result;
            }
            // With b no longer a limit, halfway to 36 is above A: 1 gives 18, written "i".
            if (A <= 34) {
                result += digitChar((A + 36) / 2);
                return result;
            }
            result += QLatin1Char('z');
            belowB = true;
        } else {
            if (B >= A + 2) {
                // A sum of 1 or less would halve to a final "0", which adds nothing to the
                // fraction; going one place deeper turns "" and "1" into "0h".
                if (A + B > 1) {
                    result += digitChar((A + B) / 2);
                    return result;
                }
                result += QLatin1Char('0');
                belowB = true;
                continue;
            }
            const int written = A < 0 ? 0 : A;
            result += A < 0 ? QChar(u'0') : a.at(i);
            // Only a digit strictly below b's frees the later positions; an
            // equal "0" written past the end of a still has to stay under b.
            if (written < B)
                belowB = true;
        }
        // Ends the search here, so close neighbours cannot make keys grow without limit.
        if (i + 1 >= kMaxDigits) {
            result += QLatin1Char('i');
            return result;
        }
    }
}

} // namespace VRO
