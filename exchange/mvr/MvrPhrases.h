#pragma once

// The counted nouns and name lists that MVR import messages share.

#include <QString>
#include <QStringList>

namespace VRO {

// "1 fixture", "0 fixtures", "3 fixtures".
inline QString mvrCountPhrase(int n, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? singular : plural));
}

// Up to three names joined by ", ", else the first three and "and N more";
// empty names do not count.
inline QString mvrExamples(QStringList names)
{
    names.removeAll(QString());
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more").arg(names.mid(0, 3).join(QStringLiteral(", "))).arg(names.size() - 3);
}

} // namespace VRO
