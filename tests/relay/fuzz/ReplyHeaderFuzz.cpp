// libFuzzer target: plotrelay's reader of a reply's header block, and its
// splitter of what a client writes into lines. Whatever the server sends,
// the status, length and wait it reads stay in their ranges; whatever the client
// writes, in reads of any size, no line passes the bound and the input is
// used up.
#include "relay/Lines.h"
#include "relay/ReplyHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    const VRO::relay::ReplyHeader header = VRO::relay::readReplyHeader(block);
    if (header.contentLength < -1 || (!header.sawSession && !header.sessionId.isEmpty()) || header.retryAfter < -1
        || header.retryAfter > 86400)
        std::abort();

    // The first byte picks the size of each read, the rest is the input.
    const qsizetype step = size > 0 ? qsizetype(data[0] % 7) + 1 : 1;
    qsizetype at = std::min<qsizetype>(1, block.size());
    constexpr qsizetype kBound = 16;
    VRO::relay::LineReader reader(
        [&](char *buffer, qsizetype capacity) {
            const qsizetype count = std::min({step, capacity, block.size() - at});
            std::memcpy(buffer, block.constData() + at, size_t(count));
            at += count;
            return count;
        },
        kBound);
    QByteArray line;
    for (qsizetype lines = 0;; ++lines) {
        const VRO::relay::LineReader::Result result = reader.next(&line);
        if (result == VRO::relay::LineReader::Result::End)
            break;
        if (line.size() > kBound || line.contains('\n') || lines > block.size())
            std::abort();
    }
    if (at != block.size())
        std::abort();
    const QByteArray one = VRO::relay::asOneLine(block);
    if (one.size() != block.size() || one.contains('\n') || one.contains('\r'))
        std::abort();
    return 0;
}
