// libFuzzer entry over the SVG reader.
#include "SvgFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vro_fuzz::svgFuzzOne(data, size);
    return 0;
}
