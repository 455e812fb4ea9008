// libFuzzer target: the test server's reader of a launcher's request.
// Whatever arrives, a request it accepts has an argument and is exactly the
// bytes it was read from, laid out again.
#include "support/zygote/ZygoteProtocol.h"
#include "support/zygote/ZygoteServer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VRO::test::TestRequest request;
    const char *bytes = reinterpret_cast<const char *>(data);
    if (!VRO::test::parseTestRequest(bytes, size, request))
        return 0;
    if (request.args.empty())
        std::abort();
    std::string again(VRO_ZYGOTE_MAGIC, VRO_ZYGOTE_MAGIC_SIZE);
    const uint32_t counts[2] = {uint32_t(request.args.size()), uint32_t(request.env.size())};
    again.append(reinterpret_cast<const char *>(counts), sizeof counts);
    const auto add = [&again](const std::string &s) {
        if (s.find('\0') != std::string::npos)
            std::abort();
        again.append(s).push_back('\0');
    };
    add(request.cwd);
    for (const std::string &a : request.args)
        add(a);
    for (const std::string &e : request.env)
        add(e);
    if (again.size() != size || std::memcmp(again.data(), bytes, size) != 0)
        std::abort();
    return 0;
}
