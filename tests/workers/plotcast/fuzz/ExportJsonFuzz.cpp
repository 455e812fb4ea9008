// Arbitrary bytes as the export JSON, through the whole worker: must never
// crash, hang or grow without bound, and must end with exit code 0 or 1.
#include "workers/plotcast/ExportRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/plotcast_fuzz_XXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string input = dir + "/in.json", output = dir + "/out.dxf";
    std::FILE *f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::FILE *sink = std::fopen("/dev/null", "w");
    const char *argv[] = {"plotcast", input.c_str(), output.c_str(), nullptr};
    const int code = VRO::worker::runPlotcast(3, const_cast<char **>(argv), sink);
    std::fclose(sink);
    if (code != 0 && code != 1)
        std::abort();
    return 0;
}
