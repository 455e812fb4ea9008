// Arbitrary bytes read as DXF and converted: must never crash, hang or grow
// without bound, and must always print exactly one valid JSON document.
#include "DxfImportRun.h"
#include "JsonSyntax.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const VRO::test::ImportResult r =
        VRO::test::importDxfBytes(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!VRO::test::JsonSyntax::valid(r.document)) {
        std::fprintf(stderr, "invalid JSON document: %.200s\n", r.document.c_str());
        std::abort();
    }
    return 0;
}
