#pragma once

#include <QByteArray>
#include <QString>

namespace VRO::relay {

// What plotrelay reads of one reply's header block (the bytes before the
// blank line): names match in any case, with no space before the colon; a
// later line wins over an earlier one.
struct ReplyHeader
{
    int status = 0;            // 0 when the status line has no number
    qint64 contentLength = -1; // -1 without the header or below 0, 0 when not a number
    bool sawSession = false;
    QString sessionId;
    // Seconds a Retry-After in seconds asks to wait (0 to 86400); -1 without
    // one, or for a date or anything else.
    int retryAfter = -1;
};

ReplyHeader readReplyHeader(const QByteArray &block);

} // namespace VRO::relay
