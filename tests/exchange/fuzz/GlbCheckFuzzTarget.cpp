// libFuzzer entry over the glTF check: GLB header, chunk lengths and node tree.
#include "GlbCheckFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::glbCheckFuzzOne(data, size);
    return 0;
}
