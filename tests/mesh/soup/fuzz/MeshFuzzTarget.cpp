// libFuzzer entry over the mesh container reader.
#include "mesh/model/MeshContainer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<glm::dvec3> soup =
        VRO::meshContainerTriangles(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Whole triangles only.
    if (soup.size() % 3 != 0)
        __builtin_trap();
    return 0;
}
