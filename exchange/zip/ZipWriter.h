/*
 * Builds an archive front to back: add appends a local header, the name and the entry's bytes to a
 * buffer and remembers the facts that finish repeats in the central directory behind it.
 * Compression and the CRC-32 are the caller's work, and the checksum is stored as given. Refusals
 * go through one helper that records the reason and returns false, leaving the buffered archive as
 * it was. Once finish has succeeded, both calls refuse.
 */
#pragma once

// Writing ZIP archives in memory from entries the caller has prepared. No
// ZIP64 structures: archives stay below 4 GiB and below 65535 entries, since
// that count is the reader's ZIP64 marker.

#include <cstdint>
#include <string>
#include <vector>

namespace vro_zip {

namespace detail {

inline void wr16(std::vector<std::uint8_t> &v, std::uint16_t x)
{
    v.push_back(std::uint8_t(x & 0xFF));
    v.push_back(std::uint8_t(x >> 8));
}

// Least significant byte first: 0x04034b50 goes out as 50 4b 03 04.
inline void wr32(std::vector<std::uint8_t> &v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(std::uint8_t((x >> (8 * i)) & 0xFF));
}

} // namespace detail

class Writer
{
public:
    struct DirEntry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc32 = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        // Where the entry's local header starts in the buffer, and so in the finished archive,
        // since finish copies the buffer to its front.
        std::uint32_t localHeaderOffset = 0;
    };

    static constexpr std::size_t kMaxEntries = 65534;

    // What the last refusal was about; `error` says it in words.
    enum class Failure { None, TooLarge, Refused };

    std::vector<std::uint8_t> buffer;
    std::vector<DirEntry> entries;
    std::string error;
    Failure failure = Failure::None;
    bool finished = false;

    bool add(const std::string &name, std::uint16_t method, const std::uint8_t *bytes, std::uint64_t count,
             std::uint32_t crc, std::uint32_t uncompressedSize)
    {
        if (finished)
            return refuse("writer already finished");
        // Masks out the bit worth 8 and refuses whatever is left, so just 0 (stored) and 8
        // (deflated) pass; 9 would leave 1.
        if (method & ~std::uint16_t(8))
            return refuse("unsupported compression method");
        if (name.empty() || name.size() > 65535)
            return refuse("invalid entry name");
        if (entries.size() >= kMaxEntries)
            return refuse("too many entries (ZIP64 not supported)");
        // Comes before the sum below, which a huge 64-bit count could wrap round to a small
        // number.
        if (count >= (std::uint64_t(1) << 32))
            return refuse("entry too large (ZIP64 not supported)", Failure::TooLarge);
        if (method == 0 && count != uncompressedSize)
            return refuse("stored entry size mismatch");
        if (std::uint64_t(buffer.size()) + 30 + name.size() + count >= (std::uint64_t(1) << 32))
            return refuse("archive too large (ZIP64 not supported)", Failure::TooLarge);

        DirEntry e;
        e.name = name;
        e.method = method;
        e.crc32 = crc;
        e.compressedSize = std::uint32_t(count);
        e.uncompressedSize = uncompressedSize;
        // Taken before the header is written: with a five-byte name and 10 bytes of data in an
        // empty buffer, this entry gets 0 and the next one 30 + 5 + 10 = 45.
        e.localHeaderOffset = std::uint32_t(buffer.size());
        using namespace detail;
        wr32(buffer, 0x04034b50u);
        wr16(buffer, 20);
        // Bit 11 marks the name as UTF-8, so callers must pass names in that encoding.
        wr16(buffer, 0x0800);
        wr16(buffer, method);
        wr16(buffer, 0);
        wr16(buffer, 0x5021);
        wr32(buffer, crc);
        wr32(buffer, e.compressedSize);
        wr32(buffer, uncompressedSize);
        wr16(buffer, std::uint16_t(name.size()));
        wr16(buffer, 0);
        buffer.insert(buffer.end(), name.begin(), name.end());
        if (count)
            buffer.insert(buffer.end(), bytes, bytes + count);
        entries.push_back(std::move(e));
        return true;
    }

    bool finish(std::vector<std::uint8_t> &out)
    {
        if (finished)
            return refuse("writer already finished");
        using namespace detail;
        std::vector<std::uint8_t> dir;
        for (const DirEntry &e : entries) {
            wr32(dir, 0x02014b50u);
            wr16(dir, 20);
            wr16(dir, 20);
            wr16(dir, 0x0800);
            wr16(dir, e.method);
            wr16(dir, 0);
            wr16(dir, 0x5021);
            wr32(dir, e.crc32);
            wr32(dir, e.compressedSize);
            wr32(dir, e.uncompressedSize);
            wr16(dir, std::uint16_t(e.name.size()));
            wr16(dir, 0);
            wr16(dir, 0);
            wr16(dir, 0);
            wr16(dir, 0);
            wr32(dir, 0);
            wr32(dir, e.localHeaderOffset);
            dir.insert(dir.end(), e.name.begin(), e.name.end());
        }
        // 22 is the length of the end record added below. On refusal neither out nor the buffer
        // has changed.
        if (std::uint64_t(buffer.size()) + dir.size() + 22 >= (std::uint64_t(1) << 32))
            return refuse("archive too large (ZIP64 not supported)", Failure::TooLarge);
        // Taken before the end record goes into the same vector, as the record gives the length of
        // the directory headers alone.
        const std::uint32_t dirSize = std::uint32_t(dir.size());
        wr32(dir, 0x06054b50u);
        wr16(dir, 0);
        wr16(dir, 0);
        wr16(dir, std::uint16_t(entries.size()));
        wr16(dir, std::uint16_t(entries.size()));
        wr32(dir, dirSize);
        wr32(dir, std::uint32_t(buffer.size()));
        wr16(dir, 0);
        out.clear();
        out.reserve(buffer.size() + dir.size());
        out.insert(out.end(), buffer.begin(), buffer.end());
        out.insert(out.end(), dir.begin(), dir.end());
        finished = true;
        // The swap gives the memory back, which clear() would keep.
        std::vector<std::uint8_t>().swap(buffer);
        return true;
    }

private:
    bool refuse(const char *text, Failure kind = Failure::Refused)
    {
        error = text;
        failure = kind;
        return false;
    }
};

} // namespace vro_zip
