/*
 * Cuts a byte stream into bounded lines: bytes read past one line feed stay in `pending` and serve
 * the following call before the source is asked again.
 */
#include "relay/Lines.h"

namespace VRO::relay {

namespace {
constexpr qsizetype kReadBytes = 64 * 1024;
}

LineReader::LineReader(Source source, qsizetype maxLineBytes)
    : source(std::move(source))
    , maxLineBytes(maxLineBytes)
{
}

LineReader::Result LineReader::next(QByteArray *line)
{
    line->clear();
    bool tooLong = false;
    bool started = false;
    while (true) {
        const qsizetype end = pending.indexOf('\n');
        const qsizetype take = end >= 0 ? end : pending.size();
        // Tells a last line that lacks its line feed, still returned, from input that ended with
        // nothing left.
        started = started || end >= 0 || !pending.isEmpty();
        if (!tooLong && line->size() + take > maxLineBytes) {
            tooLong = true;
            line->clear();
            line->squeeze();
        }
        if (!tooLong)
            line->append(pending.constData(), take);
        pending.remove(0, end >= 0 ? end + 1 : pending.size());
        if (end >= 0 || (ended && started))
            return tooLong ? Result::TooLong : Result::Line;
        if (ended)
            return Result::End;
        // Whatever `pending` held was consumed above, so the read overwrites nothing.
        pending.resize(kReadBytes);
        const qsizetype got = source(pending.data(), kReadBytes);
        pending.resize(got > 0 ? got : 0);
        ended = got <= 0;
    }
}

QByteArray asOneLine(QByteArray body)
{
    for (char &c : body)
        if (c == '\n' || c == '\r')
            c = ' ';
    return body;
}

} // namespace VRO::relay
