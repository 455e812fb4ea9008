// libFuzzer target: arbitrary bytes as an object row of a document file.
#include "ObjectRowFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!VRO::fuzz::readObjectRow(data, size))
        std::abort();
    return 0;
}
