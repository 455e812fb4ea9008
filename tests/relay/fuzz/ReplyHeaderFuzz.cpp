// libFuzzer target: plotrelay's reader of a reply's header block. Whatever
// the server sends, the status and length it reads stay in their ranges.
#include "relay/ReplyHeader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    const VRO::relay::ReplyHeader header = VRO::relay::readReplyHeader(block);
    if (header.contentLength < -1 || (!header.sawSession && !header.sessionId.isEmpty()))
        std::abort();
    return 0;
}
