#include "platform/dwg/WholeFile.h"

#include <cstdio>
#include <new>

namespace VRO::DwgModel {

WholeFileRead readWholeFile(const char *path, std::string &out)
{
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return WholeFileRead::CannotOpen;
    WholeFileRead status = WholeFileRead::Ok;
    try {
        char buffer[1 << 16];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            out.append(buffer, n);
        if (std::ferror(file))
            status = WholeFileRead::ReadError;
    } catch (const std::bad_alloc &) {
        // A file larger than memory is a failed read, not the end of the program.
        status = WholeFileRead::OutOfMemory;
    }
    std::fclose(file);
    return status;
}

} // namespace VRO::DwgModel
