// libFuzzer entry over the geometry scan of MVR import: model compliance,
// and archives whose scenes name models and symbols.
#include "MvrScanFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::mvrScanFuzzOne(data, size);
    return 0;
}
