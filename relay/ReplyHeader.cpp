/*
 * Takes the status and three headers out of a reply's header block in one pass over its lines,
 * with a fallback for each number that cannot be parsed.
 */
#include "relay/ReplyHeader.h"

#include <QList>

#include <algorithm>

namespace VRO::relay {

ReplyHeader readReplyHeader(const QByteArray &block)
{
    ReplyHeader header;
    const QList<QByteArray> lines = block.split('\n');
    // Even an empty block splits into one element, so first() is valid; trimming drops the
    // carriage return left by the split.
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    bool number = false;
    const int status = words.size() > 1 ? words[1].toInt(&number) : 0;
    header.status = number ? status : 0;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const QByteArray lower = line.toLower();
        const qsizetype colon = line.indexOf(':');
        const QByteArray value = colon < 0 ? line : line.mid(colon + 1).trimmed();
        if (lower.startsWith("mcp-session-id:")) {
            header.sawSession = true;
            header.sessionId = QString::fromUtf8(value);
        } else if (lower.startsWith("content-length:")) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // A negative length gives no length: the body runs to the close.
            header.contentLength = !ok ? 0 : length < 0 ? -1 : length;
        } else if (lower.startsWith("retry-after:")) {
            // Digits only, because toInt() would also accept a sign: "+5" gives -1. Digits too
            // large for an int clear `ok` and give -1 too.
            bool ok = !value.isEmpty()
                      && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
            const int seconds = ok ? value.toInt(&ok) : -1;
            header.retryAfter = ok && seconds <= 86400 ? seconds : -1;
        }
    }
    return header;
}

} // namespace VRO::relay
