#pragma once

// One fuzz input through every reading path of the ZIP library: open,
// extract of every entry, and raw inflate with and without a declared size.
// Shared by the libFuzzer target and the corpus replay suite.

#include "exchange/zip/ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vro_fuzz {

inline void zipFuzzOne(const std::uint8_t *data, std::size_t size)
{
    vro_zip::Reader reader;
    if (reader.open(data, size)) {
        std::vector<std::uint8_t> out;
        for (const vro_zip::Entry &e : reader.entries) {
            if (reader.extract(e, out) && out.size() != e.uncompressedSize)
                __builtin_trap();
        }
    }
    std::vector<std::uint8_t> out;
    vro_zip::detail::inflateRaw(data, size, 0, out);
    if (size > 4) {
        const std::uint64_t declared = std::uint64_t(data[0]) | (std::uint64_t(data[1]) << 8);
        if (vro_zip::detail::inflateRaw(data + 2, size - 2, declared, out) && declared != 0 && out.size() > declared)
            __builtin_trap();
    }
}

} // namespace vro_fuzz
