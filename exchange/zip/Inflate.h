#pragma once

// Raw DEFLATE decoder over bytes in memory. Every function reports failure by
// its result; nothing throws on bad input.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vro_zip {

// No entry or stream is inflated past this many bytes, whatever it declares.
inline constexpr std::uint64_t kMaxInflatedSize = 512ull * 1024 * 1024;

namespace detail {

inline constexpr std::array<std::uint16_t, 29> kLenBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLenExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, 19> kOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits are taken least significant first. Up to 64 bits are buffered so that
// a Huffman lookup can peek; bits wanted past the end read as 0 and set the
// sticky overrun flag.
struct BitReader
{
    const std::uint8_t *data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    std::uint64_t bitBuf = 0;
    int bitCount = 0;
    bool overrun = false;

    void refill()
    {
        if (pos + 8 <= size && bitCount <= 0) {
            std::uint64_t v;
            std::memcpy(&v, data + pos, 8);
            bitBuf = v;
            bitCount = 64;
            pos += 8;
            return;
        }
        while (bitCount <= 56 && pos < size) {
            bitBuf |= std::uint64_t(data[pos++]) << bitCount;
            bitCount += 8;
        }
    }

    // True when n more bits exist in the input (buffered or unread).
    bool has(int n) const { return std::uint64_t(bitCount) + (size - pos) * 8 >= std::uint64_t(n); }

    std::uint32_t bits(int n)
    {
        if (n == 0)
            return 0;
        if (bitCount < n)
            refill();
        if (bitCount < n) {
            const std::uint32_t v = std::uint32_t(bitBuf);
            bitBuf = 0;
            bitCount = 0;
            overrun = true;
            return v;
        }
        const std::uint32_t v = std::uint32_t(bitBuf & ((std::uint64_t(1) << n) - 1));
        bitBuf >>= n;
        bitCount -= n;
        return v;
    }

    void alignToByte()
    {
        const int drop = bitCount & 7;
        bitBuf >>= drop;
        bitCount -= drop;
    }
};

// A canonical Huffman code. Besides the counts and symbols of the canonical
// procedure it keeps a lookup of the first kFastBits bits, made by running
// that very procedure on every bit pattern, so both paths decode alike, also
// for incomplete or over-subscribed codes.
struct HuffTable
{
    static constexpr int kFastBits = 10;

    std::array<std::uint16_t, 16> counts{};
    std::vector<std::uint16_t> symbols;
    // Low 12 bits the symbol, high 4 the code length; 0 means not resolved.
    std::array<std::uint16_t, 1u << kFastBits> fast{};

    void build(const std::uint8_t *lengths, int n)
    {
        counts.fill(0);
        for (int i = 0; i < n; ++i)
            ++counts[lengths[i] & 15];
        counts[0] = 0;
        symbols.assign(std::size_t(n), 0);
        std::array<std::uint16_t, 16> offs{};
        for (int len = 1; len < 15; ++len)
            offs[len + 1] = std::uint16_t(offs[len] + counts[len]);
        for (int i = 0; i < n; ++i)
            if (lengths[i])
                symbols[offs[lengths[i] & 15]++] = std::uint16_t(i);
        for (std::uint32_t pattern = 0; pattern < (1u << kFastBits); ++pattern) {
            int code = 0;
            int first = 0;
            int index = 0;
            std::uint16_t entry = 0;
            for (int len = 1; len <= kFastBits; ++len) {
                code |= int((pattern >> (len - 1)) & 1u);
                const int count = counts[len];
                if (code - first < count) {
                    entry = std::uint16_t((len << 12) | symbols[std::size_t(index + code - first)]);
                    break;
                }
                index += count;
                first = (first + count) << 1;
                code <<= 1;
            }
            fast[pattern] = entry;
        }
    }

    // -1 when no code matches within 15 bits or the bits ran out.
    int decode(BitReader &br) const
    {
        if (br.bitCount < kFastBits)
            br.refill();
        const std::uint16_t e = fast[br.bitBuf & ((1u << kFastBits) - 1)];
        const int len = e >> 12;
        if (len != 0 && len <= br.bitCount) {
            br.bitBuf >>= len;
            br.bitCount -= len;
            return e & 0x0FFF;
        }
        int code = 0;
        int first = 0;
        int index = 0;
        for (int l = 1; l <= 15; ++l) {
            code |= int(br.bits(1));
            if (br.overrun)
                return -1;
            const int count = counts[l];
            if (code - first < count)
                return symbols[std::size_t(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

inline const HuffTable &fixedLitTable()
{
    static const HuffTable table = [] {
        std::array<std::uint8_t, 288> l{};
        for (int i = 0; i < 144; ++i) l[i] = 8;
        for (int i = 144; i < 256; ++i) l[i] = 9;
        for (int i = 256; i < 280; ++i) l[i] = 7;
        for (int i = 280; i < 288; ++i) l[i] = 8;
        HuffTable t;
        t.build(l.data(), 288);
        return t;
    }();
    return table;
}

inline const HuffTable &fixedDistTable()
{
    static const HuffTable table = [] {
        std::array<std::uint8_t, 30> l{};
        l.fill(5);
        HuffTable t;
        t.build(l.data(), 30);
        return t;
    }();
    return table;
}

inline bool buildDynamicTables(BitReader &br, HuffTable &lit, HuffTable &dist)
{
    const int hlit = int(br.bits(5)) + 257;
    const int hdist = int(br.bits(5)) + 1;
    const int hclen = int(br.bits(4)) + 4;
    if (br.overrun || hlit > 286 || hdist > 30)
        return false;
    std::array<std::uint8_t, 19> clLens{};
    for (int i = 0; i < hclen; ++i)
        clLens[kOrder[std::size_t(i)]] = std::uint8_t(br.bits(3));
    if (br.overrun)
        return false;
    HuffTable cl;
    cl.build(clLens.data(), 19);

    std::array<std::uint8_t, 316> lengths{};
    const int total = hlit + hdist;
    int n = 0;
    while (n < total) {
        const int sym = cl.decode(br);
        if (sym < 0)
            return false;
        if (sym < 16) {
            lengths[std::size_t(n++)] = std::uint8_t(sym);
        } else {
            int repeat = 0;
            std::uint8_t value = 0;
            if (sym == 16) {
                if (n == 0)
                    return false;
                value = lengths[std::size_t(n - 1)];
                repeat = 3 + int(br.bits(2));
            } else if (sym == 17) {
                repeat = 3 + int(br.bits(3));
            } else {
                repeat = 11 + int(br.bits(7));
            }
            while (repeat-- > 0 && n < total)
                lengths[std::size_t(n++)] = value;
        }
        if (br.overrun)
            return false;
    }
    lit.build(lengths.data(), hlit);
    dist.build(lengths.data() + hlit, hdist);
    return true;
}

// Output written so far lives in out[0, used); the vector is grown ahead in
// steps and trimmed when the stream ends.
struct OutBuf
{
    std::vector<std::uint8_t> &out;
    std::uint64_t used = 0;
    std::uint64_t limit = 0;

    bool ensure(std::uint64_t more)
    {
        const std::uint64_t need = used + more;
        if (need > limit)
            return false;
        if (need > out.size()) {
            std::uint64_t grow = std::max<std::uint64_t>(need, std::uint64_t(out.size()) * 2);
            grow = std::max<std::uint64_t>(grow, 4096);
            grow = std::min(grow, limit);
            out.resize(std::size_t(grow));
        }
        return true;
    }
};

inline bool inflateBlock(BitReader &br, const HuffTable &lit, const HuffTable &dist, OutBuf &ob)
{
    for (;;) {
        const int sym = lit.decode(br);
        if (sym < 0)
            return false;
        if (sym < 256) {
            if (br.overrun || !ob.ensure(1))
                return false;
            ob.out[std::size_t(ob.used++)] = std::uint8_t(sym);
            continue;
        }
        // An end-of-block code whose bits ran past the input is a cut stream,
        // not an end.
        if (sym == 256)
            return !br.overrun;
        if (sym > 285)
            return false;
        const std::uint32_t length = kLenBase[std::size_t(sym - 257)] + br.bits(kLenExtra[std::size_t(sym - 257)]);
        const int dsym = dist.decode(br);
        if (dsym < 0 || dsym > 29)
            return false;
        const std::uint32_t distance = kDistBase[std::size_t(dsym)] + br.bits(kDistExtra[std::size_t(dsym)]);
        if (br.overrun || distance > ob.used || !ob.ensure(length))
            return false;
        std::uint8_t *dst = ob.out.data() + ob.used;
        const std::uint8_t *src = dst - distance;
        if (distance >= length) {
            std::memcpy(dst, src, length);
        } else {
            for (std::uint32_t i = 0; i < length; ++i)
                dst[i] = src[i];
        }
        ob.used += length;
    }
}

// Decodes at most `limit` output bytes; a stream that would produce more fails.
inline bool inflateBounded(const std::uint8_t *src, std::uint64_t srcLen, std::uint64_t reserveHint,
                           std::uint64_t limit, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (reserveHint != 0) {
        std::uint64_t r = std::min<std::uint64_t>(reserveHint, 268435456ull);
        if (srcLen != 0 && srcLen < r / 1100 + 1)
            r = std::min<std::uint64_t>(r, srcLen * 1100);
        r = std::min(r, limit);
        if (out.capacity() < r)
            out.reserve(std::size_t(r));
    }
    OutBuf ob{out, 0, limit};
    BitReader br;
    br.data = src;
    br.size = src ? srcLen : 0;
    HuffTable lit;
    HuffTable dist;
    bool ok = false;
    for (;;) {
        if (!br.has(3))
            break;
        const std::uint32_t final = br.bits(1);
        const std::uint32_t type = br.bits(2);
        if (br.overrun)
            break;
        if (type == 0) {
            br.alignToByte();
            // Whole bytes still buffered go back to the input.
            const std::uint64_t buffered = std::uint64_t(br.bitCount / 8);
            br.pos -= buffered;
            br.bitBuf = 0;
            br.bitCount = 0;
            if (br.size - br.pos < 4)
                break;
            const std::uint32_t len = std::uint32_t(br.data[br.pos]) | (std::uint32_t(br.data[br.pos + 1]) << 8);
            br.pos += 4;
            if (br.size - br.pos < len || !ob.ensure(len))
                break;
            if (len)
                std::memcpy(ob.out.data() + ob.used, br.data + br.pos, len);
            ob.used += len;
            br.pos += len;
        } else if (type == 1) {
            if (!inflateBlock(br, fixedLitTable(), fixedDistTable(), ob))
                break;
        } else if (type == 2) {
            if (!buildDynamicTables(br, lit, dist) || !inflateBlock(br, lit, dist, ob))
                break;
        } else {
            break;
        }
        if (final) {
            ok = true;
            break;
        }
    }
    out.resize(std::size_t(ob.used));
    return ok;
}

// expectedSize 0 means unknown; otherwise it is also the most the stream may
// produce, so a stream that claims little and expands much fails.
inline bool inflateRaw(const std::uint8_t *src, std::uint64_t srcLen, std::uint64_t expectedSize,
                       std::vector<std::uint8_t> &out)
{
    const std::uint64_t limit = expectedSize != 0 ? std::min(expectedSize, kMaxInflatedSize) : kMaxInflatedSize;
    return inflateBounded(src, srcLen, expectedSize, limit, out);
}

} // namespace detail
} // namespace vro_zip
