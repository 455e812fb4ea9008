/*
 * Edits text and cursor together: with prefix "1:", "1:1:50" and cursor 6 become "1:50" and 4.
 */
#include "widgets/editors/RatioSpin.h"

#include <QRegularExpression>

#include <algorithm>

namespace VRO {

bool dropTypedRatioStart(QString &text, int &pos, const QString &prefix)
{
    const bool prefixed = !prefix.isEmpty() && text.startsWith(prefix);
    const int start = prefixed ? int(prefix.size()) : 0;
    static const QRegularExpression typed(QStringLiteral("^\\s*1\\s*[:/]\\s*"));
    const QRegularExpressionMatch match = typed.match(text.mid(start));
    if (!match.hasMatch())
        return false;
    const int length = int(match.capturedLength());
    text.remove(start, length);
    if (pos > start)
        pos = std::max(start, pos - length);
    // Typing over everything also removes the prefix: "1/50" shrinks to "50", then gets it back as
    // "1:50".
    if (!prefixed) {
        text.prepend(prefix);
        pos += int(prefix.size());
    }
    return true;
}

} // namespace VRO
