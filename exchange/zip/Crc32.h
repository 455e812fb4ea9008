#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vro_zip {

namespace detail {

// Eight tables so that eight bytes advance per step; the first is the plain
// byte table.
struct Crc32Tables
{
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    constexpr Crc32Tables()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
};

inline constexpr Crc32Tables kCrc32Tables{};

} // namespace detail

// CRC-32 as ZIP records it. A non-zero start continues a running checksum.
inline std::uint32_t crc32(const void *bytes, std::uint64_t count, std::uint32_t start = 0)
{
    const auto &t = detail::kCrc32Tables.t;
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    std::uint32_t c = ~start;
    while (count >= 8) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count--)
        c = t[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
    return ~c;
}

} // namespace vro_zip
