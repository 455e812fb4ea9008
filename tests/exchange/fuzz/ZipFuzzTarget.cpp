// libFuzzer entry over the ZIP reader and the DEFLATE decoder.
#include "ZipFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::zipFuzzOne(data, size);
    return 0;
}
