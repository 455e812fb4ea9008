// libFuzzer entry over the reader of converted components.
#include "view3d/SingleMeshComponent.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = VRO::SingleMeshComponent::parse(text);
    if (!read)
        return 0;
    // A mesh it reads stays inside the component's folder.
    if (read->mesh.startsWith(QLatin1Char('/')) || read->mesh.split(QLatin1Char('/')).contains(QLatin1String(".."))
        || !read->look.baseColor.isValid() || !(read->look.opacity >= 0.0 && read->look.opacity <= 1.0))
        __builtin_trap();
    return 0;
}
