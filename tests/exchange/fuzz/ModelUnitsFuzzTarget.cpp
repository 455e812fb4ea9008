// libFuzzer entry over the unit guess of model import (FBX header search,
// glTF size estimate).
#include "ModelUnitsFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::modelUnitsFuzzOne(data, size);
    return 0;
}
