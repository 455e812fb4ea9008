/*
 * Counts field changes per document in one hash shared by the whole program, and collects the keys
 * of brace tokens in a text. The scan only finds where a token begins and ends and leaves its
 * inside to FieldResolver::parseToken, so both agree on what a key is.
 */
#include "paperwork/model/DataTagFields.h"

#include "paperwork/model/FieldResolver.h"

#include <QHash>
#include <QSet>

namespace VRO::DataTagFields {

namespace {

// GUI thread only; entries live until the program ends.
QHash<const Document *, quint64> &epochStore()
{
    static QHash<const Document *, quint64> store;
    return store;
}

} // namespace

quint64 fieldEpoch(const Document *document)
{
    return document ? epochStore().value(document, 0) : 0;
}

void bumpFieldEpoch(Document *document)
{
    if (document)
        ++epochStore()[document];
}

QStringList tokenKeys(const QString &text)
{
    QStringList keys;
    QSet<QString> seen;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        // Unmatched opening braces before the token are plain text.
        const qsizetype start = text.lastIndexOf(QLatin1Char('{'), close);
        // In "{a {b|dp=2}" the search stops at the brace at 0, but start moves to the one at 3, so
        // the key is "b".
        const QString key = FieldResolver::parseToken(QStringView(text).sliced(start + 1, close - start - 1)).key;
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
        from = close + 1;
    }
    return keys;
}

} // namespace VRO::DataTagFields
