// libFuzzer entry over the MVR scene description reader and writer, the
// matrix text and the archive reader.
#include "MvrFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::mvrFuzzOne(data, size);
    return 0;
}
