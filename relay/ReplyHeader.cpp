#include "relay/ReplyHeader.h"

#include <QList>

namespace VRO::relay {

ReplyHeader readReplyHeader(const QByteArray &block)
{
    ReplyHeader header;
    const QList<QByteArray> lines = block.split('\n');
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
        }
    }
    return header;
}

} // namespace VRO::relay
