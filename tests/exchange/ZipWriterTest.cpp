/*
 * Archives are built with the ZIP writer and compared byte by byte, read back through the
 * project's reader and tested with the external unzip tool. Entries are added one at a time, each
 * append growing the writer's buffer, and finish then hands over the whole archive and closes the
 * writer for good. A refused add sets error and failure but leaves buffer and entries as they
 * were, so adding can go on. The CRC-32 that callers compute for add is itself compared with
 * zlib's.
 */
#include "ExchangeTestSupport.h"

#include "exchange/zip/ZipReader.h"
#include "exchange/zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace vro_test;

namespace {

// Gives a view without copying, valid only while the byte array lives and is not changed.
const std::uint8_t *u8(const QByteArray &b)
{
    return reinterpret_cast<const std::uint8_t *>(b.constData());
}

} // namespace

TEST(ZipWriterTest, EmptyArchiveIsTheEndRecordAlone)
{
    vro_zip::Writer w;
    // Starts with content to show that finish replaces the vector instead of appending to it.
    std::vector<std::uint8_t> out{1, 2, 3};
    ASSERT_TRUE(w.finish(out));
    // Only the four signature bytes are set; counts, directory size, directory offset and comment
    // length are all zero in an empty archive.
    std::vector<std::uint8_t> expected(22, 0);
    expected[0] = 0x50;
    expected[1] = 0x4b;
    expected[2] = 0x05;
    expected[3] = 0x06;
    EXPECT_EQ(out, expected);
}

TEST(ZipWriterTest, RoundTripIsReproducibleAndPassesUnzip)
{
    QByteArray big;
    for (int i = 0; i < 5000; ++i)
        big += QByteArray::number(i % 97) + ',';
    const std::vector<ZipItem> items = {{"description.xml", big, true},
                                        {"models/gltf/Body.glb", QByteArray(1000, '\x01'), false},
                                        {"thumbnail.svg", QByteArray("<svg/>"), true},
                                        {"ümlaut.txt", QByteArray("x"), false}};
    const QByteArray a = makeZip(items);
    const QByteArray b = makeZip(items);
    // Holds only if nothing in the output depends on the clock or on the run; the fixed time and
    // date checked below are part of that.
    EXPECT_EQ(a, b);

    vro_zip::Reader r;
    ASSERT_TRUE(r.open(u8(a), std::uint64_t(a.size())));
    ASSERT_EQ(r.entries.size(), items.size());
    std::uint32_t expectedOffset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const vro_zip::Entry &e = r.entries[i];
        EXPECT_EQ(e.name, items[i].name);
        EXPECT_EQ(e.method, items[i].deflate ? 8 : 0);
        // Bit 11 marks names as UTF-8 and is expected for plain ASCII names too, not just for the
        // one with an umlaut.
        EXPECT_EQ(e.flags, 0x0800);
        EXPECT_EQ(e.crc32, vro_zip::crc32(items[i].data.constData(), std::uint64_t(items[i].data.size())));
        EXPECT_EQ(e.uncompressedSize, std::uint32_t(items[i].data.size()));
        EXPECT_EQ(e.localHeaderOffset, expectedOffset);
        // Entries lie back to back, with no extra field or data descriptor. Body.glb takes 30 + 20
        // + 1000 = 1050 bytes, so thumbnail.svg starts 1050 bytes after it.
        expectedOffset += 30 + std::uint32_t(e.name.size()) + e.compressedSize;
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(r.extract(e, out));
        EXPECT_EQ(toBytes(out), items[i].data);
        // Fixed header fields of the local header: version, flags, time, date.
        const qsizetype lh = qsizetype(e.localHeaderOffset);
        EXPECT_EQ(std::uint8_t(a[lh + 4]), 20);
        // High byte of the little-endian flags: 0x0800 puts 0x08 here.
        EXPECT_EQ(std::uint8_t(a[lh + 7]), 0x08);
        // The OR is zero only if both time bytes are.
        EXPECT_EQ(std::uint8_t(a[lh + 10]) | std::uint8_t(a[lh + 11]), 0);
        EXPECT_EQ(std::uint8_t(a[lh + 12]), 0x21);
        EXPECT_EQ(std::uint8_t(a[lh + 13]), 0x50);
    }

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.zip");
    ASSERT_TRUE(writeFile(path, a));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    // Also fails when unzip is not installed, so the tool is a requirement of this test.
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
}

TEST(ZipWriterTest, RefusalsLeaveTheWriterUsable)
{
    struct Case
    {
        const char *what;
        std::string name;
        std::uint16_t method;
        // Number of bytes to store, as opposed to the uncompressed size stated next to it.
        std::uint64_t count;
        std::uint32_t uncompressed;
        const char *error;
        vro_zip::Writer::Failure failure = vro_zip::Writer::Failure::Refused;
    };
    const QByteArray data(64, 'd');
    const std::vector<Case> cases = {
        {"method 1", "a", 1, 10, 10, "unsupported compression method"},
        {"method 9", "a", 9, 10, 10, "unsupported compression method"},
        {"method 12", "a", 12, 10, 10, "unsupported compression method"},
        {"empty name", "", 0, 10, 10, "invalid entry name"},
        {"name of 65536 bytes", std::string(65536, 'n'), 0, 10, 10, "invalid entry name"},
        {"stored size mismatch", "a", 0, 10, 11, "stored entry size mismatch"},
        // Refused on the count alone, before a byte is read.
        {"entry of 4 GiB", "a", 8, std::uint64_t(1) << 32, 10, "entry too large (ZIP64 not supported)",
         vro_zip::Writer::Failure::TooLarge},
    };
    vro_zip::Writer w;
    ASSERT_TRUE(w.add("first", 0, u8(data), 5, vro_zip::crc32(data.constData(), 5), 5));
    // One entry is in the buffer: 30 header bytes, 5 of name and 5 of data, so 40.
    const std::size_t before = w.buffer.size();
    for (const Case &c : cases) {
        EXPECT_FALSE(w.add(c.name, c.method, u8(data), c.count, 0, c.uncompressed)) << c.what;
        EXPECT_EQ(w.error, c.error) << c.what;
        EXPECT_EQ(w.failure, c.failure) << c.what;
        EXPECT_EQ(w.buffer.size(), before) << c.what;
        EXPECT_EQ(w.entries.size(), 1u) << c.what;
    }
    // Method 8 takes any pair of sizes; a 65535-byte name is accepted.
    EXPECT_TRUE(w.add("deflated", 8, u8(data), 10, 0, 99));
    // The next entry starts right where the first one ended, so the refused calls left no bytes
    // behind.
    EXPECT_EQ(w.entries.back().localHeaderOffset, before);
    EXPECT_TRUE(w.add(std::string(65535, 'n'), 0, u8(data), 1, vro_zip::crc32(data.constData(), 1), 1));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(w.finish(out));
    // finish empties the buffer but keeps the entry list; from then on both add and finish are
    // refused.
    EXPECT_TRUE(w.buffer.empty());
    EXPECT_EQ(w.entries.size(), 3u);
    EXPECT_FALSE(w.add("late", 0, u8(data), 1, 0, 1));
    EXPECT_EQ(w.error, "writer already finished");
    EXPECT_FALSE(w.finish(out));
    EXPECT_EQ(w.error, "writer already finished");
}

// 65535 entries would be written as the count the reader takes for a ZIP64
// marker, so the writer stops one short; what it writes, its reader opens.
TEST(ZipWriterTest, EntryCountStopsBelowTheZip64Marker)
{
    vro_zip::Writer w;
    const std::uint8_t byte = 'x';
    const std::uint32_t crc = vro_zip::crc32(&byte, 1);
    // Indexes 0 to 65533 give 65534 entries, one below 0xFFFF.
    for (int i = 0; i < 65534; ++i)
        ASSERT_TRUE(w.add("e" + std::to_string(i), 0, &byte, 1, crc, 1)) << i;
    EXPECT_FALSE(w.add("one more", 0, &byte, 1, crc, 1));
    EXPECT_EQ(w.error, "too many entries (ZIP64 not supported)");
    std::vector<std::uint8_t> out;
    // The refused entry does not spoil the archive: the ones already added can still be finished.
    ASSERT_TRUE(w.finish(out));
    vro_zip::Reader r;
    ASSERT_TRUE(r.open(out.data(), out.size()));
    ASSERT_EQ(r.entries.size(), 65534u);
    std::vector<std::uint8_t> one;
    // The last entry lies behind all the others, so its offset is right only if every earlier size
    // was counted correctly.
    EXPECT_TRUE(r.extract(r.entries.back(), one));
    EXPECT_EQ(one, std::vector<std::uint8_t>{'x'});
}

TEST(ZipWriterTest, Crc32MatchesZlib)
{
    QByteArray data;
    // The cast keeps the low byte; the i >> 3 term stops the pattern from repeating every 256
    // bytes.
    for (int i = 0; i < 100000; ++i)
        data += char((i * 131) ^ (i >> 3));
    EXPECT_EQ(vro_zip::crc32(nullptr, 0), 0u);
    for (int len : {0, 1, 7, 8, 9, 63, 64, 1000, 99999, 100000}) {
        const std::uint32_t ours = vro_zip::crc32(data.constData(), std::uint64_t(len));
        // The leading :: selects zlib's function rather than the project's own of the same name.
        const std::uint32_t theirs = std::uint32_t(::crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(len)));
        EXPECT_EQ(ours, theirs) << len;
        // Continuing a running checksum gives the checksum of the whole.
        const std::uint32_t split = vro_zip::crc32(data.constData() + len / 2, std::uint64_t(len - len / 2),
                                                   vro_zip::crc32(data.constData(), std::uint64_t(len / 2)));
        // For length 9 the parts are 4 and 5 bytes. For length 1 the first part is empty and
        // yields 0, which is also the starting value.
        EXPECT_EQ(split, theirs) << len;
    }
}
