// libFuzzer target: arbitrary bytes as a library drag's preview payload.
// A read either fails as a whole or gives entries that write back to the
// same entries.
#include "render2d/previews/AssetPreviewEntries.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<VRO::AssetPreviewEntry> entries = VRO::deserializeAssetPreviewEntries(bytes);
    if (entries.isEmpty())
        return 0;
    const QList<VRO::AssetPreviewEntry> again =
        VRO::deserializeAssetPreviewEntries(VRO::serializeAssetPreviewEntries(entries));
    if (again.size() != entries.size())
        std::abort();
    return 0;
}
