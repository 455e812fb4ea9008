#pragma once

// Reading ZIP archives that lie whole in memory. Archives come from outside:
// every offset and size is checked in 64-bit arithmetic before use, entries
// may not overlap, and extracted bytes must match the directory's size and
// CRC-32.

#include "exchange/zip/Crc32.h"
#include "exchange/zip/Inflate.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vro_zip {

struct Entry
{
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
    std::uint16_t madeBy = 0;
    std::uint32_t externalAttributes = 0;

    // A symbolic link stored by a Unix archiver: its bytes are the path it
    // points to, not content.
    bool isSymlink() const
    {
        return (madeBy >> 8) == 3 && ((externalAttributes >> 16) & 0170000u) == 0120000u;
    }
};

namespace detail {

inline std::uint16_t rd16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::uint32_t rd32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
           | (std::uint32_t(p[3]) << 24);
}

} // namespace detail

class Reader
{
public:
    const std::uint8_t *data = nullptr;
    std::uint64_t size = 0;
    std::vector<Entry> entries;
    // 0 success, 1 not a ZIP archive or damaged, 2 ZIP64.
    int status = 0;

    bool open(const std::uint8_t *bytes, std::uint64_t count)
    {
        using namespace detail;
        data = bytes;
        size = count;
        entries.clear();
        status = 1;
        m_dirStart = 0;
        m_starts.clear();
        if (!bytes || count < 22)
            return false;

        const std::uint64_t lowest = count > 65557 ? count - 65557 : 0;
        std::uint64_t eocd = 0;
        bool found = false;
        for (std::uint64_t p = count - 22 + 1; p-- > lowest;) {
            if (rd32(bytes + p) == 0x06054b50u) {
                eocd = p;
                found = true;
                break;
            }
        }
        if (!found)
            return false;

        const std::uint16_t total = rd16(bytes + eocd + 10);
        const std::uint32_t dirSize = rd32(bytes + eocd + 12);
        const std::uint32_t dirOffset = rd32(bytes + eocd + 16);
        if (total == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOffset == 0xFFFFFFFFu) {
            status = 2;
            return false;
        }
        const std::uint64_t dirEnd = std::uint64_t(dirOffset) + dirSize;
        if (dirEnd > eocd)
            return false;

        std::vector<Entry> list;
        list.reserve(total);
        std::uint64_t p = dirOffset;
        for (int i = 0; i < total; ++i) {
            // A directory holding fewer headers than its end record counts
            // is damaged.
            if (dirEnd - p < 46 || rd32(bytes + p) != 0x02014b50u)
                return false;
            const std::uint8_t *h = bytes + p;
            Entry e;
            e.madeBy = rd16(h + 4);
            e.flags = rd16(h + 8);
            e.method = rd16(h + 10);
            e.crc32 = rd32(h + 16);
            e.compressedSize = rd32(h + 20);
            e.uncompressedSize = rd32(h + 24);
            const std::uint64_t nameLen = rd16(h + 28);
            const std::uint64_t extraLen = rd16(h + 30);
            const std::uint64_t commentLen = rd16(h + 32);
            e.externalAttributes = rd32(h + 38);
            e.localHeaderOffset = rd32(h + 42);
            if (e.compressedSize == 0xFFFFFFFFu || e.uncompressedSize == 0xFFFFFFFFu
                || e.localHeaderOffset == 0xFFFFFFFFu) {
                status = 2;
                return false;
            }
            const std::uint64_t recordLen = 46 + nameLen + extraLen + commentLen;
            if (dirEnd - p < recordLen)
                return false;
            e.name.assign(reinterpret_cast<const char *>(h + 46), std::size_t(nameLen));
            list.push_back(std::move(e));
            p += recordLen;
        }

        // Every entry's header and data must lie before the directory, and no
        // two entries may share bytes.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
        spans.reserve(list.size());
        for (const Entry &e : list) {
            const std::uint64_t begin = e.localHeaderOffset;
            const std::uint64_t end = begin + 30 + std::uint64_t(e.compressedSize);
            if (end > dirOffset)
                return false;
            spans.emplace_back(begin, end);
        }
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            if (spans[i].first < spans[i - 1].second)
                return false;

        entries = std::move(list);
        m_dirStart = dirOffset;
        m_starts.clear();
        for (const auto &span : spans)
            m_starts.push_back(span.first);
        status = 0;
        return true;
    }

    bool extract(const Entry &e, std::vector<std::uint8_t> &out) const
    {
        using namespace detail;
        out.clear();
        if ((e.flags & 1u) || (e.method != 0 && e.method != 8) || !data)
            return false;
        const std::uint64_t lh = e.localHeaderOffset;
        if (lh + 30 > m_dirStart || rd32(data + lh) != 0x04034b50u)
            return false;
        const std::uint64_t start = lh + 30 + rd16(data + lh + 26) + rd16(data + lh + 28);
        const std::uint64_t end = start + e.compressedSize;
        // Long local names or extras must not push the data into the next entry.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), lh);
        const std::uint64_t bound = next == m_starts.end() ? m_dirStart : *next;
        if (end > bound || e.uncompressedSize > kMaxInflatedSize)
            return false;
        if (e.method == 0) {
            if (e.compressedSize != e.uncompressedSize)
                return false;
            out.assign(data + start, data + end);
        } else {
            const bool inflated = inflateBounded(data + start, e.compressedSize, e.uncompressedSize,
                                                 e.uncompressedSize, out);
            if (!inflated || out.size() != e.uncompressedSize) {
                out.clear();
                return false;
            }
        }
        if (crc32(out.data(), out.size()) != e.crc32) {
            out.clear();
            return false;
        }
        return true;
    }

private:
    // Entry data must end before the central directory.
    std::uint64_t m_dirStart = 0;
    // Local header offsets of all entries, ascending.
    std::vector<std::uint64_t> m_starts;
};

} // namespace vro_zip
