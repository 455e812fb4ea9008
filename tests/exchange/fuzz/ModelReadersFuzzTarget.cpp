// libFuzzer entry over our model readers: GLB triangles and model bounds.
#include "ModelReadersFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::modelReadersFuzzOne(data, size);
    return 0;
}
