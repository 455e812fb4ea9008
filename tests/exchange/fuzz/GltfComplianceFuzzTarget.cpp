// libFuzzer entry over the self-containment check of glTF and GLB models
// (the GLB container header and the JSON that follows it).
#include "mesh/model/GltfCompliance.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)VRO::GltfCompliance::isSelfContained(bytes);
    (void)VRO::GltfCompliance::glbJson(bytes);
    return 0;
}
