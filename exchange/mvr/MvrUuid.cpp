/*
 * Brings UUIDs from text, QUuid, document ids and name pairs to one spelling, so that plain string
 * comparison and hashing match them. An empty result means there is no usable UUID, and callers
 * test for that.
 */
#include "exchange/mvr/MvrUuid.h"

#include "scene/data/document/UniqueId.h"

namespace VRO {

namespace {

// Needs 32 digits; the hyphens fall before digits 8, 12, 16 and 20.
QString fromDigits(const char16_t *digits)
{
    QString out;
    out.reserve(36);
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out.append(QLatin1Char('-'));
        out.append(QChar(digits[i]));
    }
    return out;
}

const QUuid &derivedNamespace()
{
    // Changing this value changes every derived UUID.
    static const QUuid ns = QUuid::fromString(QLatin1String("{8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35}"));
    return ns;
}

} // namespace

QString MvrUuid::normalize(const QString &text)
{
    char16_t digits[32];
    int count = 0;
    bool nonZero = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '{' || u == '}' || u == '-' || c.isSpace())
            continue;
        char16_t d;
        if (u >= '0' && u <= '9')
            d = u;
        else if (u >= 'a' && u <= 'f')
            d = char16_t(u - 'a' + 'A');
        else if (u >= 'A' && u <= 'F')
            d = u;
        else
            return {};
        // A 33rd digit would run past the array.
        if (count == 32)
            return {};
        nonZero = nonZero || d != '0';
        digits[count++] = d;
    }
    if (count != 32 || !nonZero)
        return {};
    return fromDigits(digits);
}

QString MvrUuid::fromQUuid(const QUuid &uuid)
{
    if (uuid.isNull())
        return {};
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString MvrUuid::createRandom()
{
    return fromQUuid(QUuid::createUuid());
}

QString MvrUuid::fromUniqueId(const UniqueId &id)
{
    return fromQUuid(id.toQUuid());
}

QString MvrUuid::derived(const QString &key, const QString &name)
{
    // The separator keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise join to the
    // same text.
    const QString joined = key + QChar(0x1F) + name;
    return fromQUuid(QUuid::createUuidV5(derivedNamespace(), joined.toUtf8()));
}

} // namespace VRO
