/*
 * Splits a search text into terms and tests library items against them. parse walks the text once
 * with a cursor, reading for each term an optional "-", an optional field prefix and then a quoted
 * or plain value. matches relies on the lower-cased text that parse stores, since just the item's
 * side is lowered during the test.
 */
#include "library/LibraryQuery.h"

#include <QVarLengthArray>

namespace VRO {

namespace {

// Whether the lower-cased text holds the (lower-case) needle. ASCII text is
// lowered into a buffer on the stack: a query runs over every listed item,
// and most names are ASCII.
bool lowerContains(const QString &text, const QString &needle)
{
    // Up to 128 units stay on the stack; a longer text moves to the heap.
    QVarLengthArray<char16_t, 128> lowered(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // One non-ASCII unit hands the whole text to toLower(), which knows the Unicode case
        // rules.
        if (c >= 0x80)
            return text.toLower().contains(needle);
        lowered[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c;
    }
    return QStringView(lowered.constData(), lowered.size()).contains(needle);
}

bool anyContains(const QStringList &values, const QString &needle)
{
    for (const QString &value : values)
        if (lowerContains(value, needle))
            return true;
    return false;
}

} // namespace

// For example, -tag:"old oak" lamp gives two terms: a negated one on the field "tag" with "old
// oak", and a plain "lamp".
LibraryQuery LibraryQuery::parse(const QString &text)
{
    LibraryQuery query;
    const QString s = text.trimmed();
    const qsizetype end = s.size();
    qsizetype p = 0;
    while (p < end) {
        while (p < end && s.at(p).isSpace())
            ++p;
        if (p >= end)
            break;
        Term term;
        if (s.at(p) == QLatin1Char('-')) {
            term.negate = true;
            if (++p >= end)
                break;
        }
        qsizetype q = p;
        while (q < end && s.at(q).isLetter())
            ++q;
        bool prefixed = false;
        // An unknown word before the colon is no prefix: "size:3" is searched as it stands.
        if (q < end && q > p && s.at(q) == QLatin1Char(':')) {
            const QString word = s.mid(p, q - p).toLower();
            if (word == QLatin1String("type") || word == QLatin1String("tag") || word == QLatin1String("folder")) {
                term.field = word;
                p = q + 1;
                prefixed = true;
            }
        }
        if (prefixed && p >= end)
            break;
        QString value;
        if (s.at(p) == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), p + 1);
            // An unclosed quote takes the rest of the text, so results stay sensible while someone
            // is still typing.
            if (close < 0) {
                value = s.mid(p + 1);
                p = end;
            } else {
                value = s.mid(p + 1, close - p - 1);
                p = close + 1;
            }
        } else {
            qsizetype stop = p;
            while (stop < end && !s.at(stop).isSpace())
                ++stop;
            value = s.mid(p, stop - p);
            p = stop;
        }
        term.text = value.toLower();
        // Drops what has no value: in "type: lamp" the prefix yields nothing and "lamp" becomes a
        // plain term.
        if (!term.text.isEmpty())
            query.terms.append(std::move(term));
    }
    return query;
}

bool LibraryQuery::matches(const LibraryItem &item, const QString &typeLabel) const
{
    for (const Term &term : terms) {
        bool hit = false;
        if (term.field == QLatin1String("type"))
            hit = lowerContains(item.contentType, term.text) || lowerContains(typeLabel, term.text);
        else if (term.field == QLatin1String("tag"))
            hit = anyContains(item.tags, term.text);
        else if (term.field == QLatin1String("folder"))
            hit = lowerContains(item.folder, term.text);
        else
            hit = lowerContains(item.name, term.text) || anyContains(item.tags, term.text);
        // Fails on a hit for an excluded term and on a miss for a wanted one. With no terms the
        // loop is skipped and every item matches.
        if (hit == term.negate)
            return false;
    }
    return true;
}

} // namespace VRO
