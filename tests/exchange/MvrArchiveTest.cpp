// The .mvr archive: tolerant lookups, checked extraction, refused archives,
// entry names, and the atomic writer checked by unzip and Python's zipfile.
#include "ExchangeTestSupport.h"
#include "MvrTestSupport.h"

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "support/OddOutputs.h"

#include <QProcess>

#include <csignal>

#include <sys/resource.h>

using namespace VRO;
using namespace vro_test;

namespace {

// Builds small ZIP archives in memory, damages them by overwriting single header fields, and
// checks what MvrArchiveReader answers to open, resolve and read. The writer tests queue files
// with add, save them with writeTo and look at the result. A finished archive has to satisfy
// vro_zip::Reader, MvrArchiveReader and two outside programs started through run(). Tests of
// failed writes compare the target, and sometimes its folder, with what stood there before.
const QByteArray kScene = "<GeneralSceneDescription><Scene><Layers/></Scene></GeneralSceneDescription>";

// Uses EXPECT because a gtest ASSERT returns without a value and can't stand in a function that
// returns one. A failed open is recorded, and the test goes on with the reader as it is.
MvrArchiveReader opened(const QByteArray &zip)
{
    MvrArchiveReader r;
    QString error;
    EXPECT_TRUE(r.open(zip, &error, nullptr)) << error.toStdString();
    return r;
}

// Sets the general-purpose flags of entry n in both its headers.
void setFlags(QByteArray &zip, int n, std::uint16_t flags)
{
    // A central directory record holds the flags at offset 8 and, at offset 42, the position of
    // the entry's local header, where the flags are at offset 6.
    const qsizetype c = centralAt(zip, n);
    put16(zip, c + 8, flags);
    put16(zip, qsizetype(get32(zip, c + 42)) + 6, flags);
}

// Changes the compression method that entry n claims, at offset 10 of the central record and
// offset 8 of the local header. The data bytes stay as they were.
void setMethod(QByteArray &zip, int n, std::uint16_t method)
{
    const qsizetype c = centralAt(zip, n);
    put16(zip, c + 10, method);
    put16(zip, qsizetype(get32(zip, c + 42)) + 8, method);
}

struct RunResult
{
    // Starts as false, so the early return in run() already counts as a failure.
    bool ok = false;
    QString output;
};

RunResult run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Whatever the program prints to its error stream then shows up in the failure message of the
    // calling test.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    RunResult r;
    // A program that isn't installed ends here, so the calling test fails with this text instead
    // of being passed over.
    if (!p.waitForStarted(10000)) {
        r.output = program + QStringLiteral(" could not be started");
        return r;
    }
    p.waitForFinished(120000);
    r.output = QString::fromLocal8Bit(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

} // namespace

TEST(MvrArchiveReaderTest, SceneDescriptionIsFoundWithoutRegardToCase)
{
    // The scene entry is second in the archive, deflated, and spelled differently in both stem and
    // extension, so one check covers lookup and decompression.
    const MvrArchiveReader r =
        opened(makeZip({{"models/a.glb", "x", false}, {"generalscenedescription.XML", kScene, true}}));
    EXPECT_TRUE(r.hasSceneXml());
    EXPECT_EQ(r.sceneXml(), kScene);

    // The right content under another name doesn't count: the entry's name alone decides what the
    // scene description is.
    const MvrArchiveReader none = opened(makeZip({{"Scene.xml", kScene, false}}));
    EXPECT_FALSE(none.hasSceneXml());
    EXPECT_TRUE(none.sceneXml().isEmpty());
    // An archive with no entries opens without an error. Zero bytes are another matter and are
    // refused in RefusedAndDamagedArchives.
    const MvrArchiveReader empty = opened(makeZip({}));
    EXPECT_FALSE(empty.hasSceneXml());
    EXPECT_TRUE(empty.entryNames().isEmpty());
}

// resolve returns the name as the archive spells it, or an empty string. An exact match wins, then
// the first match that ignores case, and an extension is added to a bare name. So "spot.GDTF"
// finds itself, while "SPOT.GDTF" has no exact match and gives "Spot.gdtf", the earlier entry.
// Blanks around the query are ignored, and a file inside a folder isn't found by its bare file
// name.
TEST(MvrArchiveReaderTest, ResolveTable)
{
    // The entries clash on purpose: two names differ only in case, two only in the kind of slash,
    // and the last repeats the first with other data.
    const MvrArchiveReader both = opened(makeZip({{"Spot.gdtf", "1", false},
                                                  {"spot.GDTF", "2", false},
                                                  {"Truss.3ds", "3", false},
                                                  {"models\\Hoist.3ds", "4", false},
                                                  {"models/Hoist.3ds", "5", false},
                                                  {"Spot.gdtf", "duplicate", false}}));
    // Holds no second spelling of either name, so a query in another case has only the match that
    // ignores case to fall back on.
    const MvrArchiveReader only = opened(makeZip({{"spot.GDTF", "2", false}, {"Base.3DS", "6", false}}));
    struct Case
    {
        const MvrArchiveReader *archive;
        const char *query;
        // Decides which extension a bare name gets: "Spot" finds spot.GDTF only when this is true,
        // and "Truss" finds Truss.3ds only when it is false.
        bool fixtureType;
        const char *expected;
    };
    const Case cases[] = {
        {&both, "Spot.gdtf", true, "Spot.gdtf"},
        {&both, "spot.GDTF", true, "spot.GDTF"},
        {&both, "SPOT.GDTF", true, "Spot.gdtf"},
        {&both, "SPOT", true, "Spot.gdtf"},
        {&both, "  Spot.gdtf\t", true, "Spot.gdtf"},
        {&both, "Truss", true, ""},
        {&both, "Truss", false, "Truss.3ds"},
        {&both, " truss ", false, "Truss.3ds"},
        {&both, "Truss.3ds", false, "Truss.3ds"},
        {&both, "Hoist.3ds", false, ""},
        {&both, "models/Hoist.3ds", false, "models/Hoist.3ds"},
        {&both, "models\\Hoist.3ds", false, "models\\Hoist.3ds"},
        {&both, "models/Hoist", false, "models/Hoist.3ds"},
        {&both, "", true, ""},
        {&both, "   ", false, ""},
        {&only, "Spot", true, "spot.GDTF"},
        {&only, "Spot.gdtf", true, "spot.GDTF"},
        {&only, "Spot.gdtf.gdtf", true, ""},
        {&only, "Spot", false, ""},
        {&only, "base", false, "Base.3DS"},
        {&only, "Base.3ds", false, "Base.3DS"},
        {&only, "Base.3ds.3ds", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.archive->resolve(QString::fromUtf8(c.query), c.fixtureType), QString::fromUtf8(c.expected))
            << c.query << (c.fixtureType ? " (fixture type)" : "");

    // The first of two equal names is the one read.
    QByteArray out;
    ASSERT_TRUE(both.read(QStringLiteral("Spot.gdtf"), out));
    EXPECT_EQ(out, QByteArray("1"));
    // read wants the stored name exactly, so a loose name has to go through resolve first. The
    // failed read must also clear out, which still holds "1" from the read before.
    EXPECT_FALSE(both.read(QStringLiteral("SPOT.GDTF"), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(both.read(QStringLiteral("missing"), out));
}

TEST(MvrArchiveReaderTest, EntryNamesAndDirectories)
{
    QByteArray zip = makeZip({{"caf\xc3\xa9.gdtf", "a", false},
                              {"caf\xe9.glb", "b", false},
                              {"utf8\xc3\xa9.glb", "c", false},
                              {"folder/", "", false},
                              {"locked\\", "", false}});
    // Zero flags switch off 0x0800, the bit that marks a name as UTF-8. Entry 1 has the lone byte
    // e9, which isn't valid UTF-8 and must be read as in Latin-1. Entry 2 has c3 a9, which is
    // valid UTF-8 and must be read as such although nothing marks it.
    setFlags(zip, 1, 0);
    setFlags(zip, 2, 0);
    setFlags(zip, 4, 1); // a directory entry is skipped whatever its flags
    const MvrArchiveReader r = opened(zip);
    // A trailing slash of either kind makes an entry a directory, which isn't listed. Were the
    // directory's flags looked at, bit 0 would count as encryption and the whole archive would be
    // refused.
    EXPECT_EQ(r.entryNames(), (QList<QString>{QStringLiteral("caf\u00e9.gdtf"), QStringLiteral("caf\u00e9.glb"),
                                              QStringLiteral("utf8\u00e9.glb")}));
    QByteArray out;
    EXPECT_TRUE(r.read(QStringLiteral("caf\u00e9.glb"), out));
    EXPECT_EQ(out, QByteArray("b"));
    // Ignoring case has to work beyond ASCII too. The fixture type flag adds .gdtf, so the .glb
    // entry with the same stem isn't taken.
    EXPECT_EQ(r.resolve(QStringLiteral("CAF\u00c9"), true), QStringLiteral("caf\u00e9.gdtf"));
}

TEST(MvrArchiveReaderTest, RefusedAndDamagedArchives)
{
    const QByteArray good = makeZip({{"GeneralSceneDescription.xml", kScene, true}, {"a.glb", "abc", false}});
    QByteArray encrypted = good;
    // Bit 0 of the flags marks an encrypted entry. Only the second entry has it, and that is
    // enough for the whole archive to be refused.
    setFlags(encrypted, 1, 1);
    QByteArray implode = good;
    // Both headers now claim method 6, the number that the expected error message quotes.
    setMethod(implode, 1, 6);
    QByteArray zip64 = good;
    // In the ZIP format 0xFFFF in the entry counts of the end record means that the real number
    // stands in a ZIP64 record.
    put16(zip64, eocdAt(zip64) + 10, 0xFFFF);
    put16(zip64, eocdAt(zip64) + 8, 0xFFFF);
    QByteArray zip64Entry = good;
    // The same kind of marker for a single entry: all bits set in the 32-bit compressed size at
    // offset 20 of its central record.
    put32(zip64Entry, centralAt(zip64Entry, 1) + 20, 0xFFFFFFFFu);
    QByteArray badDirectory = good;
    // Offset 16 of the end record says where the central directory begins. The archive's own
    // length points just past its last byte.
    put32(badDirectory, eocdAt(badDirectory) + 16, std::uint32_t(good.size()));

    struct Case
    {
        const char *label;
        QByteArray bytes;
        const char *error;
        // Tells an archive that uses a feature the reader doesn't handle from bytes that are no
        // usable ZIP at all.
        bool unsupported;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "The file is not a ZIP archive.", false},
        {"text", "GeneralSceneDescription.xml", "The file is not a ZIP archive.", false},
        {"scene description alone", kScene, "The file is not a ZIP archive.", false},
        {"truncated", good.left(good.size() - 5), "The file is not a ZIP archive.", false},
        {"directory outside the file", badDirectory, "The file is not a ZIP archive.", false},
        {"encrypted entry", encrypted, "The archive is encrypted.", true},
        {"imploded entry", implode, "The archive uses an unsupported compression method (6).", true},
        {"zip64 end record", zip64, "The file uses the ZIP64 archive format, which is not supported yet.", true},
        {"zip64 entry", zip64Entry, "The file uses the ZIP64 archive format, which is not supported yet.", true},
    };
    for (const Case &c : cases) {
        // The reader already holds an archive, so the checks below also show that a refused open
        // drops the earlier entries: left.glb must no longer resolve.
        MvrArchiveReader r = opened(makeZip({{"left.glb", "x", false}}));
        QString error;
        // Starts as the opposite of the expected value, so an open that forgets to set it fails
        // the row.
        bool unsupported = !c.unsupported;
        EXPECT_FALSE(r.open(c.bytes, &error, &unsupported)) << c.label;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.label;
        EXPECT_EQ(unsupported, c.unsupported) << c.label;
        EXPECT_TRUE(r.entryNames().isEmpty()) << c.label;
        EXPECT_TRUE(r.resolve(QStringLiteral("left.glb"), false).isEmpty()) << c.label;
        EXPECT_FALSE(r.hasSceneXml()) << c.label;
        // Null out-parameters are allowed.
        EXPECT_FALSE(r.open(c.bytes, nullptr, nullptr)) << c.label;
    }
}

// All of these archives open without an error; the damage has to come out in read, which then
// returns false and empties its output. The sizes and the CRC are changed in the central directory
// only, so the values there must be the ones read compares with.
TEST(MvrArchiveReaderTest, ExtractionIsChecked)
{
    const QByteArray body = QByteArray(5000, 'x') + "tail";
    const QByteArray good = makeZip({{"a.glb", body, true}, {"b.bin", "stored data", false}});
    QByteArray badCrc = good;
    // Flipping one bit of the good checksum gives a value that is certain to differ from it.
    put32(badCrc, centralAt(badCrc, 0) + 16, get32(good, centralAt(good, 0) + 16) ^ 1u);
    QByteArray shortDeclared = good;
    put32(shortDeclared, centralAt(shortDeclared, 0) + 24, 100);
    QByteArray longDeclared = good;
    // The body has 5004 bytes, so this declares 5005 where the case above declares 100. A size
    // that is off in either direction is refused.
    put32(longDeclared, centralAt(longDeclared, 0) + 24, std::uint32_t(body.size() + 1));
    QByteArray storedMismatch = good;
    // "stored data" has 11 bytes. A stored entry takes up as many bytes as it unpacks to, so a
    // declared size of 5 contradicts the compressed size.
    put32(storedMismatch, centralAt(storedMismatch, 1) + 24, 5);
    QByteArray brokenStream = good;
    // The first entry's data begins after the 30 bytes of the local header and the 5 letters of
    // "a.glb", at byte 35. That holds as long as makeZip writes no extra field there.
    const qsizetype dataAt = 30 + 5;
    // With all bits set, the first byte names the block type that deflate reserves, so the stream
    // is invalid from its start.
    brokenStream[dataAt] = char(0xFF);
    brokenStream[dataAt + 1] = char(0xFF);
    // A small stream that would inflate past its declared size.
    QByteArray bomb = makeZip({{"bomb.glb", QByteArray(20 * 1024 * 1024, '\0'), true}});
    // The entry unpacks to 20 MiB of zeros but declares 1024 bytes.
    put32(bomb, centralAt(bomb, 0) + 24, 1024);

    struct Case
    {
        const char *label;
        QByteArray zip;
        const char *name;
        bool ok;
    };
    const Case cases[] = {
        {"good deflated", good, "a.glb", true},
        {"good stored", good, "b.bin", true},
        {"CRC mismatch", badCrc, "a.glb", false},
        {"declared size too small", shortDeclared, "a.glb", false},
        {"declared size too large", longDeclared, "a.glb", false},
        {"stored sizes differ", storedMismatch, "b.bin", false},
        {"damaged stream", brokenStream, "a.glb", false},
        {"inflates past its declared size", bomb, "bomb.glb", false},
    };
    for (const Case &c : cases) {
        MvrArchiveReader r;
        QString error;
        ASSERT_TRUE(r.open(c.zip, &error, nullptr)) << c.label << error.toStdString();
        // Filled beforehand so that a failed read which leaves the output alone is noticed.
        QByteArray out = "stale";
        EXPECT_EQ(r.read(QString::fromUtf8(c.name), out), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(out, QByteArray(c.name) == "a.glb" ? body : QByteArray("stored data")) << c.label;
        } else {
            EXPECT_TRUE(out.isEmpty()) << c.label;
        }
    }
}

// Each entry is bounded on its own; together they are bounded by the budget,
// as the fixture files inside are.
TEST(MvrArchiveReaderTest, ReadsShareOneUnpackBudget)
{
    const QByteArray mb(1 << 20, 'z');
    const QByteArray zip = makeZip({{"a.glb", mb, true}, {"b.glb", mb, true}, {"c.glb", mb, true}});
    // The budget is 2.5 MiB, or 2,621,440 bytes: room for two reads of 1 MiB but not for a third.
    MvrArchiveReader r((5ull << 20) / 2);
    QString error;
    ASSERT_TRUE(r.open(zip, &error, nullptr)) << error.toStdString();
    QByteArray out;
    EXPECT_TRUE(r.read("a.glb", out));
    EXPECT_TRUE(r.read("a.glb", out)) << "a read again costs again, and still fits";
    EXPECT_FALSE(r.read("b.glb", out)) << "past the budget";
    EXPECT_TRUE(out.isEmpty());
    // The refused read cost nothing: 2,621,440 less two reads of 1,048,576 leaves 524,288.
    EXPECT_EQ(r.budgetLeft(), (5ull << 20) / 2 - (2ull << 20));
    // A new archive starts with the whole budget.
    ASSERT_TRUE(r.open(zip, &error, nullptr));
    EXPECT_TRUE(r.read("c.glb", out));
    EXPECT_EQ(out, mb);
    EXPECT_EQ(MvrArchiveReader().budgetLeft(), MvrArchiveReader::kDefaultBudget);
}

// sanitize keeps what follows the last slash of either kind and splits off the extension at the
// last dot. Blanks, further dots and non-ASCII letters turn into underscores, and a name with
// nothing left becomes "file". So "a..b" splits into "a." and "b" and gives "a_.b". The dot of
// ".hidden" starts the name instead of an extension and is replaced, while the last dot of "name."
// has nothing after it and is dropped.
TEST(MvrArchiveWriterTest, SanitizeTable)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // Replacement goes by UTF-16 unit: the four-byte UTF-8 character takes two units and gives two
    // underscores, while the u with an umlaut takes one and gives one.
    const Case cases[] = {
        {"models/Stage Left.glb", "Stage_Left.glb"},
        {"a.b.c", "a_b.c"},
        {".hidden", "_hidden"},
        {"", "file"},
        {"   ", "file"},
        {"C:\\Users\\x\\Truss 40.3DS", "Truss_40.3DS"},
        {"../../etc/passwd", "passwd"},
        {"dir/sub\\", "file"},
        {"\xc3\xbc" "ber.glb", "_ber.glb"},
        {"\xf0\x9f\x92\xa1.glb", "__.glb"},
        {"name.", "name"},
        {"a..b", "a_.b"},
        {"x.g\xc3\xa4tf", "x.g_tf"},
        {"Spot-1_b.gdtf", "Spot-1_b.gdtf"},
        {"..", "_"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MvrArchiveWriter::sanitize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// add returns the entry name the file really got, which callers have to use from then on. The name
// is sanitized, then numbered until it is free, where names that differ only in case count as
// equal. The same data under the same name gives back the earlier entry.
TEST(MvrArchiveWriterTest, AddKeepsNamesUniqueAndStoresIdenticalFilesOnce)
{
    // One writer goes through all the steps, so the outcome of each depends on those above it and
    // their order matters.
    MvrArchiveWriter w;
    struct Step
    {
        const char *name;
        QByteArray data;
        const char *entry;
    };
    // The name of the scene description is taken before anything is queued, so a file of that name
    // becomes _2, and its lower-case twin _3. "a.glb" with data "a" matches the data of A.glb but
    // is spelled differently, so it is stored again, as a_3.glb.
    const Step steps[] = {
        {"models/Stage Left.glb", "m1", "Stage_Left.glb"},
        {"GeneralSceneDescription.xml", "fake", "GeneralSceneDescription_2.xml"},
        {"generalscenedescription.XML", "fake2", "generalscenedescription_3.XML"},
        {"Truss.3ds", "t1", "Truss.3ds"},
        {"other/Truss.3ds", "t2", "Truss_2.3ds"},
        {"Truss.3ds", "t3", "Truss_3.3ds"},
        {"Truss.3ds", "t1", "Truss.3ds"},
        {"x/Truss.3ds", "t2", "Truss_2.3ds"},
        {"A.glb", "a", "A.glb"},
        {"a.glb", "different", "a_2.glb"},
        {"a.glb", "a", "a_3.glb"},
        {"", "", "file"},
    };
    for (const Step &s : steps)
        EXPECT_EQ(w.add(QString::fromUtf8(s.name), s.data, true), QString::fromUtf8(s.entry)) << s.name;
    QStringList names;
    for (const MvrArchiveWriter::Item &item : w.queued())
        names << item.name;
    // Twelve steps leave ten entries, because the repeated t1 and t2 queue nothing. The order is
    // that of the first add.
    EXPECT_EQ(names, (QStringList{"Stage_Left.glb", "GeneralSceneDescription_2.xml", "generalscenedescription_3.XML",
                                  "Truss.3ds", "Truss_2.3ds", "Truss_3.3ds", "A.glb", "a_2.glb", "a_3.glb", "file"}));
}

TEST(MvrArchiveWriterTest, WritesSceneFirstAndOtherToolsAcceptTheArchive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.mvr"));
    QByteArray compressible;
    for (int i = 0; i < 2000; ++i)
        compressible += "vertex " + QByteArray::number(i % 17) + "\n";
    QByteArray noise(4096, '\0');
    // A fixed start value gives the same noise on each run. The top byte is taken because the low
    // bits of such a generator repeat after a few steps.
    quint32 seed = 12345;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    MvrArchiveWriter w;
    w.sceneXml = kScene + QByteArray(3000, ' ');
    // Asks for storing although this text would shrink well. The same bytes are added again below
    // with compression asked for.
    const QString gdtf = w.add(QStringLiteral("Spot.gdtf"), compressible, false);
    const QString model = w.add(QStringLiteral("models/Set Piece.glb"), compressible, true);
    const QString random = w.add(QStringLiteral("noise.glb"), noise, true);
    const QString empty = w.add(QStringLiteral("empty.3ds"), QByteArray(), true);
    QString error;
    ASSERT_TRUE(w.writeTo(path, &error)) << error.toStdString();

    const QByteArray bytes = readFile(path);
    vro_zip::Reader zip;
    ASSERT_TRUE(zip.open(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::uint64_t(bytes.size())));
    ASSERT_EQ(zip.entries.size(), 5u);
    struct Expect
    {
        QString name;
        std::uint16_t method;
        QByteArray data;
    };
    // Method 8 is deflate and 0 is stored. Compression is only a request: the noise and the empty
    // file were added with true and still have to end up stored. The scene description comes first
    // although it was set apart from the queue.
    const Expect expected[] = {{QStringLiteral("GeneralSceneDescription.xml"), 8, w.sceneXml},
                               {gdtf, 0, compressible},
                               {model, 8, compressible},
                               {random, 0, noise},
                               {empty, 0, QByteArray()}};
    for (std::size_t i = 0; i < 5; ++i) {
        const vro_zip::Entry &e = zip.entries[i];
        EXPECT_EQ(QString::fromStdString(e.name), expected[i].name);
        EXPECT_EQ(e.method, expected[i].method) << e.name;
        // Bit 0x0800 declares the name to be UTF-8 and is expected on plain ASCII names as well.
        EXPECT_EQ(e.flags & 0x0800u, 0x0800u) << e.name;
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(zip.extract(e, out)) << e.name;
        EXPECT_EQ(toBytes(out), expected[i].data) << e.name;
    }
    // The CRC-32 of no data is 0.
    EXPECT_EQ(zip.entries[4].crc32, 0u);

    MvrArchiveReader r = opened(bytes);
    EXPECT_EQ(r.sceneXml(), w.sceneXml);

    // With -t, unzip unpacks each entry in memory, compares the checksums and writes no files.
    const RunResult unzip = run(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    EXPECT_TRUE(unzip.ok) << unzip.output.toStdString();
    // Gives the Python script the original noise to compare with what it unpacks.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("noise.bin")), noise));
    // testzip returns None when it finds no damaged entry. A failed assert ends Python with a
    // nonzero exit code, which run() turns into ok == false, and the names it prints land in the
    // output.
    const RunResult python = run(
        QStringLiteral(VRO_PYTHON),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "assert z.testzip() is None\n"
                        "names = z.namelist()\n"
                        "assert names[0] == 'GeneralSceneDescription.xml', names\n"
                        "assert len(names) == 5, names\n"
                        "assert z.read('noise.glb') == open(sys.argv[2], 'rb').read()\n"),
         path, dir.filePath(QStringLiteral("noise.bin"))});
    EXPECT_TRUE(python.ok) << python.output.toStdString();
}

TEST(MvrArchiveWriterTest, TargetsThatAreNoPlainFileAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const VRO::test::OddOutputs odd(dir.path());
    // Makes sure that the loop below has something to test.
    ASSERT_GE(odd.all().size(), 5u);
    for (const auto &output : odd.all()) {
        SCOPED_TRACE(output.name);
        // Described before and after the attempt, so a target that was replaced or changed shows
        // up as a difference.
        const std::string before = VRO::test::OddOutputs::entry(output.path);
        MvrArchiveWriter w;
        w.sceneXml = "<x/>";
        QString error;
        MvrArchiveWriter::WriteError code = MvrArchiveWriter::WriteError::None;
        EXPECT_FALSE(w.writeTo(output.path, &error, &code));
        EXPECT_EQ(code, MvrArchiveWriter::WriteError::File);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open %1 for writing: ").arg(output.path)))
            << error.toStdString();
        // The message has to say what kind of thing stands at the path, not just that opening
        // failed.
        EXPECT_TRUE(error.contains(QLatin1String(output.kind))) << error.toStdString();
        EXPECT_EQ(VRO::test::OddOutputs::entry(output.path), before);
    }
}

// A disk that fills up under the write: the message says the write failed,
// the old file stays and nothing is left beside it.
TEST(MvrArchiveWriterTest, AWriteCutShortIsReportedAsAFailedWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.mvr"));
    const QByteArray original = "previous contents";
    ASSERT_TRUE(writeFile(path, original));
    MvrArchiveWriter w;
    w.sceneXml = kScene;
    // Stored uncompressed on purpose: deflated, 64 KiB of one letter would shrink below the limit
    // of 4096 bytes and the write would succeed.
    w.add(QStringLiteral("noise.glb"), QByteArray(64 * 1024, 'n'), false);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write call fails with an error instead, and that is the case under test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers only the soft limit. The hard limit stays, because a process without privileges
    // couldn't raise it again afterwards.
    const rlimit small{4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    MvrArchiveWriter::WriteError code = MvrArchiveWriter::WriteError::None;
    const bool ok = w.writeTo(path, &error, &code);
    // Both settings apply to the whole process, so they are put back before any check can leave
    // the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(code, MvrArchiveWriter::WriteError::File);
    const QString start = QStringLiteral("Could not write %1: ").arg(path);
    EXPECT_TRUE(error.startsWith(start)) << error.toStdString();
    EXPECT_GT(error.size(), start.size()) << "the system's reason follows";
    EXPECT_EQ(readFile(path), original);
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.mvr")});
}

TEST(MvrArchiveWriterTest, FailuresLeaveTheTargetUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.mvr"));
    const QByteArray original = "previous contents";
    ASSERT_TRUE(writeFile(path, original));

    struct Case
    {
        const char *label;
        // Fills a new writer for its row before writeTo is called.
        std::function<void(MvrArchiveWriter &)> prepare;
        QString target;
        QString error;
        MvrArchiveWriter::WriteError code;
    };
    using E = MvrArchiveWriter::WriteError;
    const QString missingDir = dir.filePath(QStringLiteral("no/such/dir/x.mvr"));
    const Case cases[] = {
        {"no scene description", [](MvrArchiveWriter &) {}, path, QStringLiteral("No scene description to write."),
         E::NoScene},
        {"too many entries",
         [](MvrArchiveWriter &w) {
             w.sceneXml = "<x/>";
             // The files f0 to f65533 are 65,534 entries, and the scene description makes 65,535.
             // That number, 0xFFFF, is the ZIP64 marker, so the last file is the one refused.
             for (int i = 0; i < 65534; ++i)
                 w.add(QStringLiteral("f%1").arg(i), QByteArray(), false);
         },
         path, QStringLiteral("Could not add f65533: too many entries (ZIP64 not supported)"), E::Archive},
        {"folder missing",
         [](MvrArchiveWriter &w) { w.sceneXml = "<x/>"; },
         missingDir, QStringLiteral("Could not open %1 for writing: ").arg(missingDir), E::File},
        {"target is a folder",
         [](MvrArchiveWriter &w) { w.sceneXml = "<x/>"; },
         dir.path(), QStringLiteral("Could not open %1 for writing: ").arg(dir.path()), E::File},
    };
    for (const Case &c : cases) {
        MvrArchiveWriter w;
        c.prepare(w);
        QString error;
        E code = E::None;
        EXPECT_FALSE(w.writeTo(c.target, &error, &code)) << c.label;
        EXPECT_TRUE(error.startsWith(c.error)) << c.label << ": " << error.toStdString();
        EXPECT_EQ(code, c.code) << c.label;
        // Checked after each row, also after those that aim at another path.
        EXPECT_EQ(readFile(path), original) << c.label;
        // A null error pointer and an omitted code must be accepted on failure too.
        EXPECT_FALSE(w.writeTo(c.target, nullptr)) << c.label;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.mvr")});

    MvrArchiveWriter w;
    w.sceneXml = kScene;
    // Starts as an error, so success has to set it to None.
    E code = E::File;
    // The path that the refused writes left alone can be written, which shows that they didn't
    // fail because of the path itself.
    ASSERT_TRUE(w.writeTo(path, nullptr, &code));
    EXPECT_EQ(code, E::None);
    EXPECT_EQ(opened(readFile(path)).sceneXml(), kScene);
}
