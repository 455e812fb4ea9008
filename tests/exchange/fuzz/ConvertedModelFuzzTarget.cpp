// libFuzzer entry over the check of a converted model's component.
#include "ConvertedModelFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::convertedModelFuzzOne(data, size);
    return 0;
}
