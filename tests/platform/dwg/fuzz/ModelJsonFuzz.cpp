// libFuzzer target: arbitrary bytes as the DWG helper's output, through the
// JSON reader, the translation of the model and the DXF reader it feeds.
#include "platform/dwg/ModelJson.h"
#include "platform/dwg/ModelToDxf.h"
#include "platform/dwg/dwg.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VRO::DwgModel::Value document;
    std::string error;
    VRO::DwgModel::Limits limits;
    limits.maxValues = 1'000'000;
    if (!VRO::DwgModel::parse(std::string_view(reinterpret_cast<const char *>(data), size), document, error, limits))
        return 0;
    const std::string dxf = VRO::DwgModel::toDxf(document);
    Dwg_Data dwg;
    dxf_read_memory(dxf.data(), dxf.size(), &dwg);
    dwg_free(&dwg);
    return 0;
}
