/*
 * Good and damaged archives are opened and extracted in memory, and both the result and the
 * reader's status are checked. Archives pass through Opened, which opens on construction and then
 * finds entries by name. Good input comes from a Python script and from makeZip; damaged input is
 * a makeZip archive with header fields overwritten at known offsets. In these tests status is 1
 * for damage, 2 for ZIP64 markers and 0 both after success and before any open, so 0 alone does
 * not prove that an archive is open.
 */
#include "ExchangeTestSupport.h"

#include "exchange/zip/ZipReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vro_test;

namespace {

struct Opened
{
    // Lives as long as the reader, because Reader::extract is given only an entry and an output
    // vector, not the archive bytes again.
    QByteArray bytes;
    vro_zip::Reader reader;
    bool ok = false;

    explicit Opened(QByteArray b) : bytes(std::move(b))
    {
        // Opens on the member, not on b, which has been moved from by now.
        ok = reader.open(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::uint64_t(bytes.size()));
    }

    // Returns the first entry with this name. A missing name and a failed extraction both set
    // success to false, so callers that expect empty data must check the flag as well.
    QByteArray extract(const std::string &name, bool *success = nullptr) const
    {
        for (const vro_zip::Entry &e : reader.entries) {
            if (e.name == name) {
                std::vector<std::uint8_t> out;
                const bool r = reader.extract(e, out);
                if (success)
                    *success = r;
                return toBytes(out);
            }
        }
        if (success)
            *success = false;
        return {};
    }
};

// The order matters: DamagedArchives addresses the central headers by index, 0 for the deflated
// description.xml and 1 for the stored thumb.png, and expects the second to survive damage to the
// first.
std::vector<ZipItem> sampleItems()
{
    // The numbers repeat every 13 lines (0, 7, 1, 8, ...), which gives deflate something to
    // compress.
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += QByteArray("line ") + QByteArray::number(i * 7 % 13) + '\n';
    return {{"description.xml", text, true}, {"thumb.png", QByteArray(300, '\x07'), false}, {"empty", QByteArray(), false}};
}

} // namespace

TEST(ZipReaderTest, ArchivesWrittenByPythonExtract)
{
    const QString dir = pythonFixtures(QStringLiteral("make_zip_fixtures.py"));
    ASSERT_FALSE(dir.isEmpty());
    const QByteArray text = readFile(dir + QStringLiteral("/raw_text.out"));
    const QByteArray noise = readFile(dir + QStringLiteral("/raw_noise.out"));
    const QByteArray runs = readFile(dir + QStringLiteral("/raw_runs.out"));
    // The same four entries are expected from each archive, however their data and sizes are
    // stored.
    for (const char *name : {"stored.zip", "deflated.zip", "descriptor.zip"}) {
        SCOPED_TRACE(name);
        Opened z(readFile(dir + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_TRUE(z.ok);
        EXPECT_EQ(z.reader.status, 0);
        ASSERT_EQ(z.reader.entries.size(), 4u);
        EXPECT_EQ(z.reader.entries[0].name, "description.xml");
        bool ok = false;
        EXPECT_EQ(z.extract("description.xml", &ok), text.left(4000));
        EXPECT_TRUE(ok);
        EXPECT_EQ(z.extract("models/gltf/a.glb", &ok), noise);
        EXPECT_TRUE(ok);
        EXPECT_EQ(z.extract("runs.bin", &ok), runs);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(z.extract("empty.txt", &ok).isEmpty());
        EXPECT_TRUE(ok);
    }
    // The data-descriptor archive has zero sizes in its local headers.
    const QByteArray desc = readFile(dir + QStringLiteral("/descriptor.zip"));
    // Byte 6 is the low byte of the first local header's flags, and bit 3 announces a data
    // descriptor. Without this check the loop above could pass on a fixture that has none.
    EXPECT_EQ(std::uint8_t(desc[6]) & 0x08, 0x08);

    Opened comment(readFile(dir + QStringLiteral("/comment65535.zip")));
    EXPECT_TRUE(comment.ok);
    EXPECT_EQ(comment.extract("description.xml"), text.left(4000));

    Opened zip64(readFile(dir + QStringLiteral("/zip64.zip")));
    EXPECT_FALSE(zip64.ok);
    // Status 2 separates an archive that needs ZIP64 from a damaged one, which gives 1.
    EXPECT_EQ(zip64.reader.status, 2);
    EXPECT_TRUE(zip64.reader.entries.empty());
}

TEST(ZipReaderTest, EndRecordSearch)
{
    const QByteArray zip = makeZip(sampleItems());
    {   // An end record 65558 bytes from the end lies outside the search.
        // The end record is 22 bytes long, so it starts 22 + 65536 = 65558 bytes before the end,
        // one byte too far.
        QByteArray far = zip + QByteArray(65536, 'q');
        Opened z(far);
        EXPECT_FALSE(z.ok);
        EXPECT_EQ(z.reader.status, 1);
    }
    {   // 65535 bytes after it are still searched.
        // Here the record starts at 22 + 65535 = 65557 bytes from the end, the farthest place
        // still found. The appended bytes are not entered in its comment length, and the archive
        // opens all the same.
        QByteArray near = zip + QByteArray(65535, 'q');
        EXPECT_TRUE(Opened(near).ok);
    }
    {   // Of two end records the one nearer the end counts: it lists nothing.
        QByteArray two = zip;
        QByteArray second = zip.right(22);
        // Both entry counts (offsets 8 and 10) and the directory size (12) become zero, while the
        // directory offset still points at the first directory. An empty list therefore shows that
        // the second record was used.
        put16(second, 8, 0);
        put16(second, 10, 0);
        put32(second, 12, 0);
        two += second;
        Opened z(two);
        EXPECT_TRUE(z.ok);
        EXPECT_TRUE(z.reader.entries.empty());
    }
    {   // No entries.
        vro_zip::Writer w;
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(w.finish(out));
        Opened z(toBytes(out));
        EXPECT_TRUE(z.ok);
        EXPECT_TRUE(z.reader.entries.empty());
    }
    vro_zip::Reader never;
    EXPECT_EQ(never.status, 0);
    EXPECT_FALSE(never.open(nullptr, 100));
    // One byte less than the 22 of the smallest possible archive, a bare end record.
    EXPECT_FALSE(never.open(reinterpret_cast<const std::uint8_t *>(zip.constData()), 21));
}

// Damaged and hostile archives: each fails cleanly at open or at extract.
TEST(ZipReaderTest, DamagedArchives)
{
    const QByteArray good = makeZip(sampleItems());
    const qsizetype eocd = eocdAt(good);
    const qsizetype cd0 = centralAt(good, 0);
    const qsizetype cd1 = centralAt(good, 1);
    // Start of the second local entry. Used below as the first entry's extra length, it puts the
    // start of the data at 30 + 15 + off1, which is 45 bytes inside the next entry.
    const std::uint32_t off1 = get32(good, cd1 + 42);
    // Shows that the undamaged archive opens, so a failure below comes from the damage alone.
    ASSERT_TRUE(Opened(good).ok);

    enum Stage { Open, Extract };
    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
        Stage failsAt;
        // Compared only for cases that fail at open; the 0xFFFF and 0xFFFFFFFF markers expect 2
        // instead.
        int status = 1;
    };
    // Offsets from eocd: 10 entry count, 12 directory size, 16 directory offset. From a central
    // header: 8 flags, 10 method, 16 CRC-32, 20 and 24 the sizes, 28 name length, 32 comment
    // length, 42 local offset. Bare 26 and 28 are the name and extra lengths of the local header
    // at byte 0. The first entry's data starts at 45, after 30 header bytes and the 15 of
    // "description.xml".
    const std::vector<Case> cases = {
        {"count above the headers present", [&](QByteArray &b) { put16(b, eocd + 10, 4); }, Open},
        {"count 0xFFFF", [&](QByteArray &b) { put16(b, eocd + 10, 0xFFFF); }, Open, 2},
        {"directory size 0xFFFFFFFF", [&](QByteArray &b) { put32(b, eocd + 12, 0xFFFFFFFFu); }, Open, 2},
        {"directory offset 0xFFFFFFFF", [&](QByteArray &b) { put32(b, eocd + 16, 0xFFFFFFFFu); }, Open, 2},
        {"directory past the end", [&](QByteArray &b) { put32(b, eocd + 12, get32(b, eocd + 12) + 100); }, Open},
        {"directory offset that wraps", [&](QByteArray &b) { put32(b, eocd + 16, 0xFFFFFFF0u); }, Open},
        {"central signature", [&](QByteArray &b) { b[cd1] = 'X'; }, Open},
        {"name past the directory", [&](QByteArray &b) { put16(b, cd0 + 28, 0xFFF0); }, Open},
        {"comment past the directory", [&](QByteArray &b) { put16(b, centralAt(b, 2) + 32, 300); }, Open},
        {"compressed size 0xFFFFFFFF", [&](QByteArray &b) { put32(b, cd0 + 20, 0xFFFFFFFFu); }, Open, 2},
        {"uncompressed size 0xFFFFFFFF", [&](QByteArray &b) { put32(b, cd0 + 24, 0xFFFFFFFFu); }, Open, 2},
        {"local offset 0xFFFFFFFF", [&](QByteArray &b) { put32(b, cd0 + 42, 0xFFFFFFFFu); }, Open, 2},
        {"entries overlap", [&](QByteArray &b) { put32(b, cd1 + 42, 10); }, Open},
        {"two entries at one offset", [&](QByteArray &b) { put32(b, cd1 + 42, 0); }, Open},
        {"compressed size reaching into the directory", [&](QByteArray &b) { put32(b, cd1 + 20, 0x7FFFFFF0u); }, Open},
        {"local offset past the directory", [&](QByteArray &b) { put32(b, cd1 + 42, 0x7FFFFFF0u); }, Open},
        {"CRC-32 differs", [&](QByteArray &b) { put32(b, cd0 + 16, get32(b, cd0 + 16) ^ 1u); }, Extract},
        {"inflated size differs", [&](QByteArray &b) { put32(b, cd0 + 24, get32(b, cd0 + 24) + 1); }, Extract},
        {"inflated size smaller", [&](QByteArray &b) { put32(b, cd0 + 24, 10); }, Extract},
        {"encrypted", [&](QByteArray &b) { b[cd0 + 8] = char(b[cd0 + 8] | 1); }, Extract},
        {"method 12", [&](QByteArray &b) { put16(b, cd0 + 10, 12); }, Extract},
        {"method 14", [&](QByteArray &b) { put16(b, cd0 + 10, 14); }, Extract},
        {"local signature", [&](QByteArray &b) { b[0] = 'Q'; }, Extract},
        {"local name reaching the next entry", [&](QByteArray &b) { put16(b, 26, 0xFFFF); }, Extract},
        {"local extra reaching the next entry", [&](QByteArray &b) { put16(b, 28, std::uint16_t(off1)); }, Extract},
        {"deflated data damaged", [&](QByteArray &b) { b[30 + 15 + 3] = char(b[30 + 15 + 3] ^ 0x55); }, Extract},
    };
    for (const Case &c : cases) {
        // Each case damages its own copy, so changes do not add up.
        QByteArray b = good;
        c.damage(b);
        Opened z(b);
        if (c.failsAt == Open) {
            EXPECT_FALSE(z.ok) << c.what;
            EXPECT_EQ(z.reader.status, c.status) << c.what;
            // With status 2 no entries may remain, even when the marker sits in a single central
            // header; for status 1 the list is left unchecked.
            if (c.status == 2) {
                EXPECT_TRUE(z.reader.entries.empty()) << c.what;
            }
        } else {
            ASSERT_TRUE(z.ok) << c.what;
            // Starts as true, so the check below passes only if extract really reports the
            // failure.
            bool ok = true;
            const QByteArray out = z.extract("description.xml", &ok);
            EXPECT_FALSE(ok) << c.what;
            EXPECT_TRUE(out.isEmpty()) << c.what;
            // The other entries stay readable.
            EXPECT_EQ(z.extract("thumb.png", &ok), QByteArray(300, '\x07')) << c.what;
            EXPECT_TRUE(ok) << c.what;
        }
    }
}

TEST(ZipReaderTest, StoredAndDeflatedEdgeEntries)
{
    // A stored entry whose sizes disagree; a deflated entry of no bytes.
    QByteArray zip = makeZip({{"a", QByteArray("hello"), false}, {"b", QByteArray(), false}});
    const qsizetype cd0 = centralAt(zip, 0);
    const qsizetype cd1 = centralAt(zip, 1);
    {
        QByteArray b = zip;
        // The directory now states 6 bytes for the 5 stored ones. The archive still opens, and the
        // mismatch shows up only in extract.
        put32(b, cd0 + 24, 6);
        Opened z(b);
        ASSERT_TRUE(z.ok);
        bool ok = true;
        z.extract("a", &ok);
        EXPECT_FALSE(ok);
    }
    {
        QByteArray b = zip;
        // Method 8 over zero bytes: even empty data needs at least one deflate block, so this
        // cannot be inflated, whereas the untouched stored entry below extracts as empty.
        put16(b, cd1 + 10, 8);
        Opened z(b);
        ASSERT_TRUE(z.ok);
        bool ok = true;
        z.extract("b", &ok);
        EXPECT_FALSE(ok);
    }
    Opened z(zip);
    bool ok = false;
    EXPECT_TRUE(z.extract("b", &ok).isEmpty());
    EXPECT_TRUE(ok);
    // extract leaves the reader as it was and may repeat.
    EXPECT_EQ(z.extract("a"), QByteArray("hello"));
    EXPECT_EQ(z.extract("a"), QByteArray("hello"));
}
