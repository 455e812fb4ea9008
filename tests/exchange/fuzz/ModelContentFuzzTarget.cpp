// libFuzzer entry over the model content checks: signatures, nesting and
// stated counts of Collada, FBX, OBJ, PLY, 3DS and glTF.
#include "ModelContentFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::modelContentFuzzOne(data, size);
    return 0;
}
