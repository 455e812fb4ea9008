#include "ExchangeTestSupport.h"

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/zip/Inflate.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;
using vro_zip::detail::inflateRaw;

namespace {

// Writes DEFLATE bit fields: plain fields least significant bit first,
// Huffman codes most significant bit first.
class BitWriter
{
public:
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    void code(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    void bit(std::uint32_t b)
    {
        if (m_used == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= std::uint8_t(1u << m_used);
        m_used = (m_used + 1) & 7;
    }
    std::vector<std::uint8_t> bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

// Fixed-code symbols.
void fixedLiteral(BitWriter &w, int sym)
{
    if (sym < 144)
        w.code(0x30 + sym, 8);
    else if (sym < 256)
        w.code(0x190 + sym - 144, 9);
    else if (sym < 280)
        w.code(sym - 256, 7);
    else
        w.code(0xC0 + sym - 280, 8);
}

bool inflate(const std::vector<std::uint8_t> &in, std::vector<std::uint8_t> &out, std::uint64_t expected = 0)
{
    return inflateRaw(in.data(), in.size(), expected, out);
}

// A dynamic block whose code length code has symbol 0 and 9 (and `extra`)
// of length 1 or 2, every literal/length and distance length 9, and then
// only an end-of-block symbol.
std::vector<std::uint8_t> dynamicHeader(int hlit, int hdist)
{
    BitWriter w;
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(std::uint32_t(hlit), 5);
    w.bits(std::uint32_t(hdist), 5);
    w.bits(15, 4);
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int sym : order)
        w.bits((sym == 0 || sym == 9) ? 1 : 0, 3);
    // Canonical: symbol 0 is "0", symbol 9 is "1".
    for (int i = 0; i < hlit + 257 + hdist + 1; ++i)
        w.code(1, 1);
    // Symbol 256 among 9-bit codes of all symbols: its own value.
    w.code(256, 9);
    return w.bytes();
}

} // namespace

TEST(InflateTest, StreamsMadeByZlibDecodeToTheirSource)
{
    const QString dir = pythonFixtures(QStringLiteral("make_zip_fixtures.py"));
    ASSERT_FALSE(dir.isEmpty());
    int checked = 0;
    for (const char *kind : {"stored", "fixed", "dynamic"}) {
        for (const char *payload : {"text", "noise", "runs", "empty", "one"}) {
            SCOPED_TRACE(std::string(kind) + " " + payload);
            const QByteArray raw = readFile(dir + QStringLiteral("/raw_%1_%2.deflate").arg(kind, payload));
            const QByteArray expected = readFile(dir + QStringLiteral("/raw_%1.out").arg(payload));
            ASSERT_FALSE(raw.isEmpty());
            std::vector<std::uint8_t> out;
            EXPECT_TRUE(inflate(toVec(raw), out));
            EXPECT_EQ(toBytes(out), expected);
            // With the exact size declared the stream still decodes.
            EXPECT_TRUE(inflate(toVec(raw), out, std::uint64_t(expected.size())));
            EXPECT_EQ(toBytes(out), expected);
            ++checked;
        }
    }
    const QByteArray multi = readFile(dir + QStringLiteral("/raw_multi.deflate"));
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(inflate(toVec(multi), out));
    EXPECT_EQ(toBytes(out), readFile(dir + QStringLiteral("/raw_multi.out")));
    EXPECT_EQ(checked, 15);
}

// Our decoder and zlib agree on streams of every level and strategy, over
// data whose skewed symbol counts give codes up to 15 bits long.
TEST(InflateTest, AgreesWithZlibOnEveryStrategy)
{
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<QByteArray> inputs;
    for (int kind = 0; kind < 4; ++kind) {
        QByteArray d;
        for (int i = 0; i < 200000; ++i) {
            const std::uint32_t r = next();
            switch (kind) {
            case 0: d += char(__builtin_ctz(r | 0x80000000u)); break; // geometric: long codes for rare bytes
            case 1: d += char(r & 0xFF); break;                         // incompressible
            case 2: d += (r % 97 == 0) ? char(r >> 8) : char('a' + r % 3); break;
            default: d += char((i / 700) & 0xFF); break;                // long runs
            }
        }
        inputs.push_back(d);
    }
    for (const QByteArray &input : inputs) {
        for (int level : {1, 6, 9}) {
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
                z_stream zs{};
                deflateInit2(&zs, level, Z_DEFLATED, -15, 9, strategy);
                QByteArray raw(int(deflateBound(&zs, uLong(input.size()))), '\0');
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
                zs.avail_in = uInt(input.size());
                zs.next_out = reinterpret_cast<Bytef *>(raw.data());
                zs.avail_out = uInt(raw.size());
                ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
                raw.resize(qsizetype(zs.total_out));
                deflateEnd(&zs);
                std::vector<std::uint8_t> out;
                EXPECT_TRUE(inflate(toVec(raw), out, std::uint64_t(input.size())))
                    << "level " << level << " strategy " << strategy;
                EXPECT_TRUE(toBytes(out) == input) << "level " << level << " strategy " << strategy;
            }
        }
    }
}

// Every cut of a stream loses at least the end-of-block code of its final
// block, so no cut may decode as success (a cut stream once returned most of
// its bytes as a success).
TEST(InflateTest, EveryCutStreamFails)
{
    const QString dir = pythonFixtures(QStringLiteral("make_zip_fixtures.py"));
    ASSERT_FALSE(dir.isEmpty());
    for (const char *name : {"raw_dynamic_text", "raw_fixed_text", "raw_dynamic_runs", "raw_stored_text",
                             "raw_fixed_one", "raw_multi"}) {
        const std::vector<std::uint8_t> full = toVec(readFile(dir + QLatin1Char('/') + QLatin1String(name)
                                                              + QStringLiteral(".deflate")));
        ASSERT_GT(full.size(), 1u);
        for (std::size_t cut = 1; cut < full.size(); cut += (cut < 64 ? 1 : 97)) {
            const std::vector<std::uint8_t> part(full.begin(), full.end() - std::ptrdiff_t(cut));
            std::vector<std::uint8_t> out;
            EXPECT_FALSE(inflate(part, out)) << name << " cut by " << cut;
        }
    }
}

TEST(InflateTest, HandMadeStreams)
{
    struct Case
    {
        const char *what;
        std::vector<std::uint8_t> stream;
        bool ok;
        std::vector<std::uint8_t> output;
        std::uint64_t declared = 0;
    };
    std::vector<Case> cases;

    {   // One literal, then length 258 at distance 1: 259 copies.
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        fixedLiteral(w, 'a');
        fixedLiteral(w, 285);
        w.code(0, 5);
        fixedLiteral(w, 256);
        cases.push_back({"overlapping copy", w.bytes(), true, std::vector<std::uint8_t>(259, 'a')});
        cases.push_back({"overlap over the declared size", w.bytes(), false, {}, 258});
    }
    {   // "ab" then length 4 at distance 2 gives "ababab".
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        fixedLiteral(w, 'a');
        fixedLiteral(w, 'b');
        fixedLiteral(w, 258);
        w.code(1, 5);
        fixedLiteral(w, 256);
        cases.push_back({"short overlap", w.bytes(), true, {'a', 'b', 'a', 'b', 'a', 'b'}});
    }
    {   // Distance 2 after one byte reaches before the start.
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        fixedLiteral(w, 'a');
        fixedLiteral(w, 257);
        w.code(1, 5);
        fixedLiteral(w, 256);
        cases.push_back({"distance past the start", w.bytes(), false, {}});
    }
    {   // Length symbols 286, 287 and distance symbols 30, 31 do not exist.
        for (int sym : {286, 287}) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            fixedLiteral(w, 'a');
            fixedLiteral(w, sym);
            w.code(0, 5);
            fixedLiteral(w, 256);
            cases.push_back({"length symbol past 285", w.bytes(), false, {}});
        }
        for (int d : {30, 31}) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(1, 2);
            fixedLiteral(w, 'a');
            fixedLiteral(w, 257);
            w.code(std::uint32_t(d), 5);
            fixedLiteral(w, 256);
            cases.push_back({"distance symbol past 29", w.bytes(), false, {}});
        }
    }
    {   // Block type 3.
        BitWriter w;
        w.bits(1, 1);
        w.bits(3, 2);
        w.bits(0, 16);
        cases.push_back({"block type 3", w.bytes(), false, {}});
    }
    {   // Stored block whose NLEN is no complement: accepted. Trailing bytes ignored.
        cases.push_back({"stored, NLEN ignored, trailing bytes", {0x01, 0x03, 0x00, 0x00, 0x00, 'x', 'y', 'z', 0xEE, 0xFF},
                         true, {'x', 'y', 'z'}});
        cases.push_back({"stored, data cut", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'x', 'y'}, false, {}});
        cases.push_back({"stored, length cut", {0x01, 0x03, 0x00}, false, {}});
        cases.push_back({"stored, longer than declared", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'x', 'y', 'z'}, false, {}, 2});
        cases.push_back({"non-final block then nothing", {0x00, 0x00, 0x00, 0xFF, 0xFF}, false, {}});
        cases.push_back({"empty input", {}, false, {}});
    }
    {   // Literals cut in the middle of a fixed block.
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        for (int i = 0; i < 40; ++i)
            fixedLiteral(w, 'a' + i % 20);
        std::vector<std::uint8_t> cut = w.bytes();
        cut.resize(cut.size() / 2);
        cases.push_back({"literals cut", cut, false, {}});
    }
    // Dynamic headers: 286 literal and 30 distance lengths at most.
    cases.push_back({"dynamic, HLIT 29", dynamicHeader(29, 0), true, {}});
    cases.push_back({"dynamic, HLIT 30", dynamicHeader(30, 0), false, {}});
    cases.push_back({"dynamic, HLIT 31", dynamicHeader(31, 0), false, {}});
    cases.push_back({"dynamic, HDIST 29", dynamicHeader(0, 29), true, {}});
    cases.push_back({"dynamic, HDIST 30", dynamicHeader(0, 30), false, {}});
    cases.push_back({"dynamic, HDIST 31", dynamicHeader(0, 31), false, {}});
    {   // Code 18 with 138 zeros where one length is left stops there; code
        // 16 with nothing before it fails.
        for (int mode = 0; mode < 2; ++mode) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(2, 2);
            w.bits(0, 5);
            w.bits(0, 5);
            w.bits(15, 4);
            const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            const int other = mode == 0 ? 18 : 16;
            for (int sym : order)
                w.bits((sym == 9 || sym == other) ? 1 : 0, 3);
            // Canonical: 9 is "0", the other (16 or 18) is "1".
            if (mode == 0) {
                for (int i = 0; i < 257; ++i)
                    w.code(0, 1);
                w.code(1, 1);
                w.bits(127, 7);
                w.code(256, 9);
                cases.push_back({"code 18 past the last length", w.bytes(), true, {}});
            } else {
                w.code(1, 1);
                w.bits(0, 2);
                w.bits(0, 16);
                cases.push_back({"code 16 first", w.bytes(), false, {}});
            }
        }
    }
    {   // An end-of-block code whose last bit lies past the input: the
        // fixed end-of-block code is seven 0 bits; drop the byte holding it.
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        fixedLiteral(w, 'a');
        std::vector<std::uint8_t> b = w.bytes(); // 11 bits: 2 bytes, 5 spare bits.
        cases.push_back({"end-of-block one bit short", b, false, {}});
    }

    for (const Case &c : cases) {
        std::vector<std::uint8_t> out;
        EXPECT_EQ(inflate(c.stream, out, c.declared), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.output) << c.what;
        }
    }
}

// A small stream that expands far beyond the size it declares, or beyond the
// ceiling, stops instead of filling memory.
TEST(InflateTest, ExpansionIsBounded)
{
    const QByteArray big(8 * 1024 * 1024, 'z');
    const QByteArray raw = rawDeflate(big, 9);
    ASSERT_LT(raw.size(), 20000);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(inflate(toVec(raw), out, 1000));
    EXPECT_LE(out.size(), 1000u);
    EXPECT_TRUE(inflate(toVec(raw), out, std::uint64_t(big.size())));
    EXPECT_EQ(out.size(), std::size_t(big.size()));
    EXPECT_FALSE(vro_zip::detail::inflateBounded(reinterpret_cast<const std::uint8_t *>(raw.constData()),
                                                 std::uint64_t(raw.size()), 0, 4096, out));
    EXPECT_LE(out.size(), 4096u);
}

// Every input of the fuzz corpus goes through the same paths as the fuzz
// target, under this build's sanitizers.
#include "fuzz/ZipFuzzBody.h"

TEST(InflateTest, FuzzCorpusReplays)
{
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/zip_corpus"), QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QByteArray b = readFile(it.next());
        vro_fuzz::zipFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
        // The same archives through GDTF reading: a clear error, never a crash.
        const VRO::GdtfImporter::GdtfFixture f = VRO::GdtfImporter::parse(b, nullptr, false);
        EXPECT_TRUE(f.ok || !f.error.isEmpty());
        ++files;
    }
    EXPECT_GE(files, 5);
}
