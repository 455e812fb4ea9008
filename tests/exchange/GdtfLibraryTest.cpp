#include "ExchangeTestSupport.h"

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/gdtf/GdtfThumbnailCard.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/BalsamConverter.h"
#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/ProjectedLineArtCache.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextStream>

using namespace vro_test;
using namespace VRO;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

bool haveConverter()
{
    return !BalsamConverter::executablePath().isEmpty();
}

const QString kHeadId = QStringLiteral("gdtf-00000000-0000-0000-0000-000000000001");

class GdtfLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(gdtfFixtures().isEmpty());
        ASSERT_TRUE(store.open(dbPath()));
        // The mesh converter comes with Qt's 3D tools (scripts/deps.sh).
        ASSERT_TRUE(haveConverter());
    }
    QString dbPath() const { return dir.path() + QStringLiteral("/lib/user_assets.db"); }

    struct Run
    {
        int code = 0;
        QString out;
        QString err;
    };
    Run batch(const QString &source, const QString &db, int jobs = 4)
    {
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.code = GdtfLibraryImporter::runBatch(source, db, jobs, &out, &err);
        return r;
    }
    Run refresh(const QString &db)
    {
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.code = GdtfLibraryImporter::refreshThumbnails(db, &out, &err);
        return r;
    }

    QTemporaryDir dir;
    UserLibraryStore store;
};

// count fixture files, each of its own type id, all carrying the same mesh
// bytes: file i is named <name>i, of type <idPrefix>i.
void writeOneMeshFixtures(const QString &folder, int count, const QByteArray &name, const QByteArray &idPrefix)
{
    const QByteArray glb = gdtfFixture("box.glb");
    for (int i = 0; i < count; ++i) {
        const QByteArray desc = "<GDTF><FixtureType Name=\"" + name + QByteArray::number(i) + "\" FixtureTypeID=\""
                                + idPrefix + QByteArray::number(i)
                                + "\"><Models><Model Name=\"B\" File=\"body\"/></Models>"
                                  "<Geometries><Geometry Name=\"B\" Model=\"B\"/></Geometries></FixtureType></GDTF>";
        writeFile(folder + QStringLiteral("/f%1.gdtf").arg(i, 2, 10, QLatin1Char('0')),
                  makeZip({{"description.xml", desc, true}, {"models/gltf/body.glb", glb, false}}));
    }
}

} // namespace

TEST_F(GdtfLibraryTest, ImportRefusals)
{
    EXPECT_EQ(GdtfLibraryImporter::importToLibrary(gdtfFixture("head.gdtf"), nullptr, nullptr).error, "No user library.");
    const auto junk = GdtfLibraryImporter::importToLibrary(QByteArray("junk"), &store, nullptr);
    EXPECT_FALSE(junk.ok);
    EXPECT_EQ(junk.error, "Not a valid GDTF (ZIP) archive.");
    const auto prim = GdtfLibraryImporter::importToLibrary(gdtfFixture("prim.gdtf"), &store, nullptr);
    EXPECT_FALSE(prim.ok);
    EXPECT_TRUE(prim.excluded);
    EXPECT_EQ(prim.error, QStringLiteral("GDTF has no renderable 3D mesh (glTF/glb) \u2014 excluded from the 3D "
                                         "fixture library."));
    EXPECT_TRUE(store.entries().isEmpty());

    // A store that refuses the row: the result names no row.
    UserLibraryStore closed;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept from an import" : "imported");
        const QByteArray head = gdtfFixture("head.gdtf");
        const auto refused = kept ? GdtfLibraryImporter::keepInLibrary(head, GdtfImporter::parse(head, nullptr, true),
                                                                       &closed)
                                  : GdtfLibraryImporter::importToLibrary(head, &closed, nullptr);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.error.isEmpty());
        EXPECT_TRUE(refused.assetId.isEmpty()) << refused.assetId.toStdString();
        EXPECT_TRUE(refused.name.isEmpty()) << refused.name.toStdString();
        EXPECT_TRUE(refused.folder.isEmpty()) << refused.folder.toStdString();
    }
}

// A type with nothing to project and no symbol still has the picture its
// file brings of itself: its tile shows that, fitted into the card.
TEST_F(GdtfLibraryTest, ATypeWithNothingToDrawShowsThePictureItsFileCarries)
{
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"G-7 Spot\" "
                           "LongName=\"G-7 Spot\" Manufacturer=\"Maker\" Thumbnail=\"G-7 Spot\" "
                           "FixtureTypeID=\"7a7a7a7a-0000-4000-8000-000000000007\"><DMXModes><DMXMode Name=\"M\"/>"
                           "</DMXModes></FixtureType></GDTF>";
    const QByteArray gdtf = makeZip({{"description.xml", xml, true}, {"G-7 Spot.png", png, true}});
    const GdtfLibraryImporter::Result kept =
        GdtfLibraryImporter::keepInLibrary(gdtf, GdtfImporter::parse(gdtf, nullptr, true), &store);
    ASSERT_TRUE(kept.ok) << kept.error.toStdString();
    const QImage tile = QImage::fromData(store.thumbnail(kept.assetId), "PNG");
    ASSERT_FALSE(tile.isNull()) << "the tile has no picture";
    EXPECT_EQ(tile.size(), QSize(256, 128));
    EXPECT_EQ(tile.pixelColor(128, 64), QColor(Qt::darkGreen));
}

TEST_F(GdtfLibraryTest, ImportWritesRowSourceAndJobs)
{
    const QByteArray head = gdtfFixture("head.gdtf");
    QList<GdtfLibraryImporter::PartJob> jobs;
    const auto r = GdtfLibraryImporter::importToLibrary(head, &store, &jobs);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.assetId, kHeadId);
    EXPECT_EQ(r.name, "Spot Long");
    EXPECT_EQ(r.folder, "Lighting/Maker");
    EXPECT_TRUE(r.hasSymbol);
    EXPECT_TRUE(r.has3D);
    EXPECT_EQ(store.modelBlob(kHeadId), head);
    EXPECT_EQ(store.modelFormat(kHeadId), "gdtf");
    const QJsonArray geometry = QJsonDocument::fromJson(store.geometryJson(kHeadId).toUtf8()).array();
    ASSERT_EQ(geometry.size(), 3);
    EXPECT_EQ(geometry.last().toObject().value("type").toString(), "EquipmentObject");
    EXPECT_EQ(geometry.last().toObject().value("data").toObject().value("manufacturer").toString(), "Maker");
    const auto record = store.sourceRecord(GdtfLibraryImporter::sourceSignature(head));
    EXPECT_TRUE(record.found);
    EXPECT_EQ(record.assetId, kHeadId);
    EXPECT_EQ(record.importVersion, 2);
    EXPECT_EQ(record.thumbnailVersion, 2);
    EXPECT_EQ(GdtfLibraryImporter::sourceSignature(head).size(), 64);
    // A card: the plan projection, or the symbol when nothing projects.
    EXPECT_FALSE(QImage::fromData(store.thumbnail(kHeadId), "PNG").isNull());
    {
        // Two parts share one model file: one job.
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].assetId, kHeadId);
        EXPECT_EQ(jobs[0].meshKey, "base");
        EXPECT_EQ(jobs[0].format, "glb");
        EXPECT_EQ(jobs[0].bytes, gdtfFixture("box.glb"));
    }

    // A later file that does not read leaves the row as it was.
    QByteArray broken = head;
    broken.truncate(head.size() / 2);
    EXPECT_FALSE(GdtfLibraryImporter::importToLibrary(broken, &store, &jobs).ok);
    EXPECT_EQ(store.modelBlob(kHeadId), head);

    // A blank type id: the id comes from manufacturer and name; the folder
    // from the trimmed manufacturer without slashes.
    const auto blank = GdtfLibraryImporter::importToLibrary(gdtfFixture("blankid.gdtf"), &store, &jobs);
    ASSERT_TRUE(blank.ok);
    EXPECT_EQ(blank.assetId, QStringLiteral("gdtf-")
                                 + QCryptographicHash::hash("  Acme/Lights  |Blank", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(blank.folder, "Lighting/Acme-Lights");
    EXPECT_FALSE(blank.hasSymbol);
}

TEST_F(GdtfLibraryTest, DerivedSourcesStayConvertedFilesGoOnReimport)
{
    const auto r = GdtfLibraryImporter::importToLibrary(gdtfFixture("head_3ds.gdtf"), &store, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto sources = store.balsamOutput(r.assetId, QStringLiteral("glbsrc:base"));
    ASSERT_EQ(sources.size(), 1);
    EXPECT_TRUE(sources.value(QStringLiteral("base")).startsWith("glTF"));
    {
        const auto files = store.balsamOutput(r.assetId, QStringLiteral("base"));
        ASSERT_FALSE(files.isEmpty());
        bool qml = false;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            EXPECT_FALSE(QDir::isAbsolutePath(it.key()));
            EXPECT_FALSE(it.key().contains(QLatin1String("..")));
            qml = qml || it.key().endsWith(QLatin1String(".qml"));
        }
        EXPECT_TRUE(qml);
    }
    store.storeBalsamOutput(r.assetId, QStringLiteral("stale"), {{QStringLiteral("x.mesh"), "old"}});
    QList<GdtfLibraryImporter::PartJob> jobs;
    ASSERT_TRUE(GdtfLibraryImporter::importToLibrary(gdtfFixture("head_3ds.gdtf"), &store, &jobs).ok);
    EXPECT_FALSE(store.hasBalsamOutput(r.assetId, QStringLiteral("stale")));
    EXPECT_FALSE(store.hasBalsamOutput(r.assetId, QStringLiteral("base")));
    EXPECT_TRUE(store.hasBalsamOutput(r.assetId, QStringLiteral("glbsrc:base")));
}

TEST_F(GdtfLibraryTest, BatchExitCodes)
{
    Run r = batch(QString(), QString());
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "Usage: Tarnwick --gdtf-to-library <file.gdtf | directory> [--out-db <user_assets.db>]\n");
    const QString empty = dir.path() + QStringLiteral("/empty");
    QDir().mkpath(empty + QStringLiteral("/sub"));
    writeFile(empty + QStringLiteral("/sub/readme.txt"), "x");
    r = batch(empty, dbPath());
    EXPECT_EQ(r.code, 66);
    EXPECT_EQ(r.err, QStringLiteral("No .gdtf files found at: ") + empty + "\n");
    const QString file = dir.path() + QStringLiteral("/one.gdtf");
    writeFile(file, gdtfFixture("head.gdtf"));
    // A database path below a plain file cannot be opened.
    r = batch(file, file + QStringLiteral("/x.db"));
    EXPECT_EQ(r.code, 74);
    EXPECT_TRUE(r.err.startsWith(QLatin1String("Failed to open output db: "))) << r.err.toStdString();
    // A single file of another extension is skipped, not failed.
    const QString other = dir.path() + QStringLiteral("/one.zip");
    writeFile(other, gdtfFixture("head.gdtf"));
    r = batch(other, dbPath());
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QLatin1String("  SKIP one.zip: not a .gdtf file\n")));
}

// Values from the command line and files from a share are bounded before
// anything is computed from them or read into memory.
TEST_F(GdtfLibraryTest, BatchBoundsJobsAndFileSizes)
{
    const QString folder = dir.path() + QStringLiteral("/in");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/head.gdtf"), gdtfFixture("head.gdtf"));
    struct Case
    {
        int jobs;
        const char *line;
    };
    const Case cases[] = {{1500000000, "up to 64 parallel job(s)"},
                          {std::numeric_limits<int>::max(), "up to 64 parallel job(s)"},
                          {3, "up to 3 parallel job(s)"}};
    for (const Case &c : cases) {
        QFile::remove(dbPath());
        const Run r = batch(folder, dbPath(), c.jobs);
        EXPECT_EQ(r.code, 0) << c.jobs << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.line))) << c.jobs << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("  OK   "))) << c.jobs;
    }
    // A sparse file over the limit costs no disk and is refused unread.
    QFile huge(folder + QStringLiteral("/huge.gdtf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize((512ll << 20) + 1));
    huge.close();
    const Run r = batch(huge.fileName(), dbPath());
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("  FAIL huge.gdtf: too large"))) << r.err.toStdString();
}

// A model the description names but the archive lacks, or one that is no
// model we read (here a node chain deep enough to overflow the model
// library's stack), is said for that fixture instead of "OK".
TEST_F(GdtfLibraryTest, MissingOrUnreadableModelsAreReportedPerFixture)
{
    QByteArray description = gdtfFixture("desc_head.xml");
    ASSERT_TRUE(description.contains(R"(Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="base")"));
    description.replace(R"(Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="base")",
                        R"(Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="yoke")");
    description.replace(R"(PrimitiveType="Cylinder"/>)", R"(PrimitiveType="Undefined" File="chain"/>)");
    QByteArray chain = R"({"asset":{"version":"2.0"},"nodes":[)";
    for (int i = 0; i < 20000; ++i)
        chain += (i ? "," : "") + (i + 1 < 20000 ? "{\"children\":[" + QByteArray::number(i + 1) + "]}" : QByteArray("{}"));
    chain += "]}";
    const QByteArray damaged = vro_test::makeZip({{"description.xml", description, true},
                                                  {"models/gltf/base.glb", gdtfFixture("box.glb"), false},
                                                  {"models/gltf/chain.glb", vro_test::glbOfJson(chain), true}});
    const QString folder = dir.path() + QStringLiteral("/in");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/damaged.gdtf"), damaged);
    writeFile(folder + QStringLiteral("/whole.gdtf"), gdtfFixture("head_other.gdtf"));

    const GdtfLibraryImporter::Result direct = GdtfLibraryImporter::importToLibrary(damaged, &store, nullptr);
    ASSERT_TRUE(direct.ok) << direct.error.toStdString();
    EXPECT_EQ(direct.modelProblems, QStringList({QStringLiteral("model \"yoke\" is missing from the archive"),
                                                 QStringLiteral("model \"chain\" is not a model that can be read")}));

    const Run r = batch(folder, dir.path() + QStringLiteral("/batch.db"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("  WARN Spot Long  [Lighting/Maker]: model \"yoke\" is missing from the archive; "
                                             "model \"chain\" is not a model that can be read\n")))
        << r.out.toStdString();
    EXPECT_EQ(r.out.count(QLatin1String("  OK   ")), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("--- Imported without some models ---"))) << r.out.toStdString();
}

// A model stored as a link, one of zeros in a glTF slot, or one too large to
// unpack is no model: the fixture says which failed and how instead of "OK",
// alone it is left out of the 3D library with the reason, and such a model
// is not sent to the converter.
TEST_F(GdtfLibraryTest, LinksBombsAndUnpackableModelsAreReportedNotImported)
{
    const QByteArray head = gdtfFixture("desc_head.xml");
    QByteArray withYoke = head;
    const QByteArray yokeModel =
        R"(Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="base")";
    ASSERT_TRUE(withYoke.contains(yokeModel));
    withYoke.replace(yokeModel, R"(Name="Yoke" Length="0.2" Width="0.3" Height="0.1" PrimitiveType="Undefined" File="yoke")");
    const QByteArray box = gdtfFixture("box.glb");
    // Entry n of the archive as a Unix symbolic link, or declaring a size
    // past what may be unpacked.
    const auto asLink = [](QByteArray zip, int n) {
        put16(zip, centralAt(zip, n) + 4, 0x031E);
        put32(zip, centralAt(zip, n) + 38, 0120777u << 16);
        return zip;
    };
    const auto oversized = [](QByteArray zip, int n) {
        put32(zip, centralAt(zip, n) + 24, 600u << 20);
        return zip;
    };
    const QByteArray zeros(16 << 20, '\0');
    const QString link = QStringLiteral("model \"%1\" is a link to another file, not a model");
    const QString notGltf = QStringLiteral("model \"%1\" is not a glTF model");
    const QString unpacked = QStringLiteral("model \"%1\" could not be unpacked: it is damaged or too large");
    struct Row
    {
        const char *what;
        QByteArray gdtf;
        QString problem;
        bool alone; // the fixture's only model
    };
    const Row rows[] = {
        {"the only model a link", asLink(makeZip({{"description.xml", head, true}, {"models/gltf/base.glb", "/etc/passwd"}}), 1),
         link.arg("base"), true},
        {"the only model zeros", makeZip({{"description.xml", head, true}, {"models/gltf/base.glb", zeros, true}}),
         notGltf.arg("base"), true},
        {"the only model too large",
         oversized(makeZip({{"description.xml", head, true}, {"models/gltf/base.glb", box, true}}), 1),
         unpacked.arg("base"), true},
        {"a link beside a model",
         asLink(makeZip({{"description.xml", withYoke, true}, {"models/gltf/base.glb", box}, {"models/gltf/yoke.glb", "../x"}}), 2),
         link.arg("yoke"), false},
        {"zeros beside a model",
         makeZip({{"description.xml", withYoke, true}, {"models/gltf/base.glb", box}, {"models/gltf/yoke.glb", zeros, true}}),
         notGltf.arg("yoke"), false},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const GdtfLibraryImporter::Result direct = GdtfLibraryImporter::importToLibrary(row.gdtf, &store, nullptr);
        if (row.alone) {
            EXPECT_FALSE(direct.ok);
            EXPECT_TRUE(direct.excluded);
            EXPECT_TRUE(direct.error.endsWith(QLatin1Char(' ') + row.problem + QLatin1Char('.')))
                << direct.error.toStdString();
        } else {
            ASSERT_TRUE(direct.ok) << direct.error.toStdString();
            EXPECT_EQ(direct.modelProblems, QStringList{row.problem});
            EXPECT_TRUE(direct.has3D);
        }

        const QString folder = dir.path() + QStringLiteral("/in%1").arg(++n);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/hostile.gdtf"), row.gdtf);
        const Run r = batch(folder, dir.path() + QStringLiteral("/batch%1.db").arg(n));
        EXPECT_FALSE(r.out.contains(QLatin1String("  OK   "))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("+3D  <- hostile.gdtf"))) << r.out.toStdString();
        if (row.alone) {
            EXPECT_TRUE(r.out.contains(QLatin1String("  SKIP hostile.gdtf: GDTF has no renderable 3D mesh")
                                       + QStringLiteral(" (glTF/glb) \u2014 excluded from the 3D fixture library. ")
                                       + row.problem + QLatin1String(".\n")))
                << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.contains(QLatin1String("  WARN Spot Long  [Lighting/Maker]: ") + row.problem + "\n"))
                << r.out.toStdString();
        }
    }

    // Only the model that can be read goes to the converter.
    QList<GdtfLibraryImporter::PartJob> jobs;
    ASSERT_TRUE(GdtfLibraryImporter::importToLibrary(rows[4].gdtf, &store, &jobs).ok);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].meshKey, QStringLiteral("base"));
}

TEST_F(GdtfLibraryTest, BatchRunsAndRerunsAFolder)
{
    const QString src = dir.path() + QStringLiteral("/src");
    writeFile(src + QStringLiteral("/a_head.gdtf"), gdtfFixture("head.gdtf"));
    writeFile(src + QStringLiteral("/B_other.GDTF"), gdtfFixture("head_other.gdtf"));
    writeFile(src + QStringLiteral("/deep/c_head_rev2.gdtf"), gdtfFixture("head_rev2.gdtf"));
    writeFile(src + QStringLiteral("/d_junk.gdtf"), QByteArray("not a zip"));
    writeFile(src + QStringLiteral("/e_prim.gdtf"), gdtfFixture("prim.gdtf"));
    store.open(QString()); // the batch opens its own connection

    Run r = batch(src, dbPath(), 16);
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // Case-insensitive order of full paths: a, B, deep/c, d, e.
    const qsizetype ok1 = r.out.indexOf(QLatin1String("  OK   Spot Long  [Lighting/Maker]  +2D  +3D\n"));
    const qsizetype ok2 = r.out.indexOf(QLatin1String("  OK   Other  [Lighting/Maker]  +3D\n"));
    const qsizetype dup = r.out.indexOf(QLatin1String("  DUP  c_head_rev2.gdtf  (same fixture id as a_head.gdtf)\n"));
    const qsizetype skip = r.out.indexOf(QLatin1String("  SKIP e_prim.gdtf: GDTF has no renderable"));
    EXPECT_TRUE(ok1 >= 0 && ok2 > ok1 && dup > ok2 && skip > dup) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("  FAIL d_junk.gdtf: Not a valid GDTF (ZIP) archive.\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("OK     : 2   (rows in catalog: 2)\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("FAILED : 1\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("SKIPPED: 2\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("-- progress 5/5  (ok 2, unchanged 0, failed 1, skipped 2;")));
    EXPECT_TRUE(r.out.contains(QLatin1String("duplicate fixture id ") + kHeadId));
    Q_UNUSED(lines);

    QDir libDir(QFileInfo(dbPath()).absolutePath());
    const QStringList reports = libDir.entryList({QStringLiteral("import-report-*.txt")});
    ASSERT_EQ(reports.size(), 1);
    const QString report = QString::fromUtf8(readFile(libDir.filePath(reports[0])));
    EXPECT_TRUE(report.contains(QLatin1String("--- Imported fixtures ---\nSpot Long  [Lighting/Maker]  +2D  +3D  <- a_head.gdtf\n")));

    ASSERT_TRUE(store.open(dbPath()));
    // The later revision wins the row.
    EXPECT_EQ(store.modelBlob(kHeadId), gdtfFixture("head_rev2.gdtf"));
    {
        EXPECT_TRUE(r.out.contains(QLatin1String("MESHES : converted 2, reused(dedup) 1, skipped(already-in-db) 0, failed 0\n")))
            << r.out.toStdString();
        // The row holds the meshes of the revision it now stores, not those
        // of the first file, whose conversion was still waiting or done.
        const auto rev2 = GdtfImporter::parse(gdtfFixture("head_rev2.gdtf"), nullptr, true);
        const auto expected = convertPartFiles(rev2.parts[0].meshBytes, QStringLiteral("glb"));
        const auto first = convertPartFiles(gdtfFixture("box.glb"), QStringLiteral("glb"));
        ASSERT_FALSE(expected.isEmpty());
        ASSERT_NE(expected, first);
        EXPECT_EQ(store.balsamOutput(kHeadId, QStringLiteral("base")), expected);
        EXPECT_EQ(store.balsamOutput(QStringLiteral("gdtf-00000000-0000-0000-0000-000000000002"),
                                     QStringLiteral("base")),
                  first);
    }
    // A user's rename shows whether the second run rewrites the row.
    ASSERT_TRUE(store.setName(kHeadId, QStringLiteral("Renamed")));
    store.open(QString());

    // Second run: both files behind the head row and the other row are
    // unchanged and print nothing; the failure and the skip come again.
    r = batch(src, dbPath(), 2);
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains(QLatin1String("  OK   ")));
    EXPECT_FALSE(r.out.contains(QLatin1String("  DUP  ")));
    EXPECT_TRUE(r.out.contains(QLatin1String("UNCHANGED: 3   (already imported at pipeline v2)\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("OK     : 0   (rows in catalog: 2)\n")));
    EXPECT_TRUE(r.err.contains(QLatin1String("  FAIL d_junk.gdtf")));
    ASSERT_TRUE(store.open(dbPath()));
    QStringList names;
    for (const UserLibraryEntry &e : store.entries())
        names << e.name;
    EXPECT_EQ(names, QStringList({"Other", "Renamed"}));
}

TEST_F(GdtfLibraryTest, RefreshThumbnails)
{
    writeFile(dir.path() + QStringLiteral("/plain-file"), "x");
    Run r = refresh(dir.path() + QStringLiteral("/plain-file/x.db"));
    EXPECT_EQ(r.code, 74);
    EXPECT_TRUE(r.err.startsWith(QLatin1String("Failed to open db: ")));

    // Rows that are not GDTF, or have no archive, are skipped.
    ASSERT_TRUE(store.exportAsset("sym", "A symbol", "[]", QByteArray("old"), "symbol", "", QByteArray(), ""));
    ASSERT_TRUE(store.exportAsset("g0", "Empty", "[]", QByteArray("old"), "Lighting Device", "", QByteArray(), "gdtf"));
    r = refresh(dbPath());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("-- progress")));
    EXPECT_TRUE(r.out.contains(QLatin1String("UPDATED: 0\nFAILED : 0  (image left unchanged)\nSKIPPED: 2\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("A symbol  [sym]\n    not a GDTF row\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("Empty  [g0]\n    no stored .gdtf archive\n")));
    QDir libDir(QFileInfo(dbPath()).absolutePath());
    EXPECT_EQ(libDir.entryList({QStringLiteral("thumbnail-report-*.txt")}).size(), 1);

    // A corrupt archive and a fixture with nothing to draw fail; their old
    // images stay.
    ASSERT_TRUE(store.exportAsset("bad", "Bad", "[]", QByteArray("old"), "Lighting Device", "", QByteArray("PK junk"),
                                  "GDTF"));
    const QByteArray bare = makeZip({{"description.xml", "<GDTF><FixtureType Name=\"Bare\"/></GDTF>", true}});
    ASSERT_TRUE(store.exportAsset("bare", "Bare", "[]", QByteArray("old"), "Lighting Device", "", bare, "gdtf"));
    r = refresh(dbPath());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("  FAIL Bad: Not a valid GDTF (ZIP) archive.\n")));
    EXPECT_TRUE(r.err.contains(QLatin1String("  FAIL Bare: nothing projected and no usable symbol\n")));
    // The last row is skipped, and only parsed rows report progress.
    EXPECT_FALSE(r.out.contains(QLatin1String("-- progress")));
    EXPECT_TRUE(r.out.contains(QLatin1String("UPDATED: 0\nFAILED : 2  (image left unchanged)\nSKIPPED: 2\n")));
    EXPECT_EQ(store.thumbnail("bad"), QByteArray("old"));

    // A fixture with a symbol gets a new card and the current version.
    ASSERT_TRUE(store.exportAsset("head", "Head", "[]", QByteArray("old"), "Lighting Device", "",
                                  gdtfFixture("head.gdtf"), "gdtf"));
    ASSERT_TRUE(store.recordSource("sig-head", "head", 2, 1));
    r = refresh(dbPath());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QLatin1String("UPDATED: 1\n")));
    const QImage card = QImage::fromData(store.thumbnail("head"), "PNG");
    EXPECT_EQ(card.size(), QSize(256, 256));
    EXPECT_EQ(store.sourceRecord("sig-head").thumbnailVersion, 2);
    ASSERT_TRUE(store.removeAsset("head"));

    // Sixty rows: progress after rows 25, 50 and 60.
    for (int i = 0; i < 56; ++i)
        ASSERT_TRUE(store.exportAsset(QStringLiteral("r%1").arg(i), QStringLiteral("Row%1").arg(i, 2, 10, QLatin1Char('0')),
                                      "[]", QByteArray(), "Lighting Device", "", bare, "gdtf"));
    r = refresh(dbPath());
    EXPECT_EQ(r.out.count(QLatin1String("-- progress ")), 3) << r.out.toStdString();
    for (const char *line : {"-- progress 25/60", "-- progress 50/60", "-- progress 60/60"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line;
}

TEST_F(GdtfLibraryTest, FiftyFilesShareOneConversion)
{
    const QString src = dir.path() + QStringLiteral("/fifty");
    writeOneMeshFixtures(src, 50, "F", "id-");
    const Run r = batch(src, dbPath(), 8);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1String("-- progress ")), 2);
    EXPECT_TRUE(r.out.contains(QLatin1String("-- progress 25/50  (ok 25,")));
    EXPECT_TRUE(r.out.contains(QLatin1String("-- progress 50/50  (ok 50,")));
    EXPECT_TRUE(r.out.contains(QLatin1String("MESHES : converted 1, reused(dedup) 49, skipped(already-in-db) 0, failed 0\n")))
        << r.out.toStdString();
    ASSERT_TRUE(store.open(dbPath()));
    const auto first = store.balsamOutput(QStringLiteral("gdtf-id-0"), QStringLiteral("body"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(store.balsamOutput(QStringLiteral("gdtf-id-49"), QStringLiteral("body")), first);
}

// Progress is told after files that went through an import; a file that
// stops early (not a .gdtf file, unchanged since an earlier run) tells
// none, even at a multiple of 25 or at the last file.
TEST_F(GdtfLibraryTest, OnlyImportedFilesReportProgress)
{
    const QString src = dir.path() + QStringLiteral("/twentyfive");
    writeOneMeshFixtures(src, 25, "P", "p-");
    const QString notGdtf = dir.path() + QStringLiteral("/head.zip");
    writeFile(notGdtf, gdtfFixture("head.gdtf"));

    struct Case
    {
        const char *what;
        QString source;
        const char *perFile;
        int progressLines;
    };
    const Case cases[] = {
        {"first run of 25 files", src, "  OK   P24  [Lighting]  +3D\n", 1},
        {"second run, every file unchanged", src, "UNCHANGED: 25   (", 0},
        {"a single file that is no .gdtf", notGdtf, "  SKIP head.zip: not a .gdtf file\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = batch(c.source, dbPath(), 4);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.perFile))) << r.out.toStdString();
        EXPECT_EQ(r.out.count(QLatin1String("-- progress ")), c.progressLines) << r.out.toStdString();
        if (c.progressLines) {
            EXPECT_TRUE(r.out.contains(QLatin1String("-- progress 25/25  (ok 25, unchanged 0,")));
        }
    }
}

// A file the library holds at this version already is known by its
// signature alone: a second run parses none of the files it wrote.
TEST_F(GdtfLibraryTest, UnchangedFilesAreNotParsedAgain)
{
    const QString src = dir.path() + QStringLiteral("/three");
    writeOneMeshFixtures(src, 3, "U", "u-");
    const quint64 atStart = GdtfImporter::parsedArchiveCount();
    const Run first = batch(src, dbPath(), 2);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    ASSERT_TRUE(first.out.contains(QLatin1String("OK     : 3")));
    const quint64 afterFirst = GdtfImporter::parsedArchiveCount();
    EXPECT_GE(afterFirst - atStart, 3u) << "every new file is parsed";
    const Run second = batch(src, dbPath(), 2);
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QLatin1String("UNCHANGED: 3   ("))) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QLatin1String("OK     : 0   (rows in catalog: 3)\n"))) << second.out.toStdString();
    EXPECT_EQ(GdtfImporter::parsedArchiveCount(), afterFirst) << "no unchanged file is parsed again";
}

namespace {

Renderable2D::ProjectedGeometry::Segment seg(float x0, float y0, float x1, float y1, float width = 0.5f,
                                             QColor colour = QColor())
{
    return {x0, y0, 0.0f, x1, y1, 0.0f, width, colour};
}

} // namespace

TEST(GdtfThumbnailCardTest, ProjectionFillsEightyPercentCentred)
{
    Renderable2D::ProjectedGeometry g;
    // A rectangle twice as wide as high.
    g.segments = {seg(0, 0, 200, 0), seg(200, 0, 200, 100), seg(200, 100, 0, 100), seg(0, 100, 0, 0)};
    const QByteArray png = paintProjectionCard(g, QPainterPath(), 256);
    const QImage img = QImage::fromData(png, "PNG");
    ASSERT_EQ(img.size(), QSize(256, 256));
    int minX = 256, maxX = -1, minY = 256, maxY = -1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_NEAR(maxX - minX, 204.8, 2.5);
    EXPECT_NEAR(maxY - minY, 102.4, 2.5);
    EXPECT_NEAR((maxX + minX) / 2.0, 128, 1.5);
    EXPECT_NEAR((maxY + minY) / 2.0, 128, 1.5);
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);

    // A point or a straight line has no area to frame.
    Renderable2D::ProjectedGeometry line;
    line.segments = {seg(0, 0, 100, 0)};
    EXPECT_TRUE(paintProjectionCard(line, QPainterPath(), 256).isEmpty());
    EXPECT_TRUE(paintProjectionCard(Renderable2D::ProjectedGeometry(), QPainterPath(), 256).isEmpty());
}

namespace {

// One body from a GLB box: 0.2 m along x and 0.3 m along y in plan, and a
// symbol of another shape, so that a card shows which of the two it came from.
QByteArray cardFixture()
{
    const QByteArray desc =
        "<GDTF><FixtureType Name=\"Card\" LongName=\"Card\" FixtureTypeID=\"card-1\" Thumbnail=\"thumbnail\">"
        "<Models><Model Name=\"Body\" Length=\"0.2\" Width=\"0.3\" Height=\"0.1\" File=\"body\"/></Models>"
        "<Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                           "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"black\" stroke-width=\"5\"/></svg>";
    return makeZip({{"description.xml", desc, true},
                    {"thumbnail.svg", svg, true},
                    {"models/gltf/body.glb", gdtfFixture("box.glb"), false}});
}

struct Extent
{
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

Extent opaqueExtent(const QImage &img)
{
    Extent e;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.minY = std::min(e.minY, y);
                e.maxY = std::max(e.maxY, y);
            }
    return e;
}

// The plan of the box: a white rectangle 2:3, its long side over 80 % of the
// card, outlined in the card's ink.
void expectProjectedBoxCard(const QByteArray &png, const char *where)
{
    const QImage img = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(256, 256)) << where;
    const Extent e = opaqueExtent(img);
    EXPECT_NEAR(e.maxX - e.minX, 204.8 * 2 / 3, 3.0) << where;
    EXPECT_NEAR(e.maxY - e.minY, 204.8, 3.0) << where;
    EXPECT_NEAR((e.maxX + e.minX) / 2.0, 127.5, 1.5) << where;
    EXPECT_NEAR((e.maxY + e.minY) / 2.0, 127.5, 1.5) << where;
    // Inside: the white fill; on each side: the outline; outside: nothing.
    const QRgb inside = img.pixel(128, 128);
    EXPECT_EQ(inside, qRgba(255, 255, 255, 255)) << where;
    for (const QPoint p : {QPoint(e.minX + 1, 128), QPoint(e.maxX - 1, 128), QPoint(128, e.minY + 1), QPoint(128, e.maxY - 1)}) {
        const QRgb ink = img.pixel(p);
        EXPECT_GT(qAlpha(ink), 200) << where << " " << p.x() << "," << p.y();
        EXPECT_LT(qGray(ink), 120) << where << " " << p.x() << "," << p.y();
    }
    EXPECT_EQ(qAlpha(img.pixel(e.minX - 4, 128)), 0) << where;
    EXPECT_EQ(qAlpha(img.pixel(128, e.minY - 4)), 0) << where;
}

} // namespace

TEST_F(GdtfLibraryTest, FixtureWithMeshesGetsItsProjectedCard)
{
    MeshSoupCache::instance()->clear();
    ProjectedLineArtCache::instance().clear();
    // Without a job list: the card is the projection; the renderer leaves no
    // soup behind, the line-art cache keeps its art for the caller.
    const auto single = GdtfLibraryImporter::importToLibrary(cardFixture(), &store, nullptr);
    ASSERT_TRUE(single.ok) << single.error.toStdString();
    if (qEnvironmentVariableIsSet("VRO_DUMP_CARD"))
        writeFile(qEnvironmentVariable("VRO_DUMP_CARD"), store.thumbnail(single.assetId));
    expectProjectedBoxCard(store.thumbnail(single.assetId), "single import");
    EXPECT_EQ(MeshSoupCache::instance()->size(), 0);
    EXPECT_GT(ProjectedLineArtCache::instance().size(), 0);

    // With a job list both caches are emptied after the card.
    QList<GdtfLibraryImporter::PartJob> jobs;
    ASSERT_TRUE(GdtfLibraryImporter::importToLibrary(cardFixture(), &store, &jobs).ok);
    EXPECT_EQ(MeshSoupCache::instance()->size(), 0);
    EXPECT_EQ(ProjectedLineArtCache::instance().size(), 0);
}

TEST_F(GdtfLibraryTest, RefreshKeepsNoMeshesBetweenRows)
{
    const QByteArray card = cardFixture();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store.exportAsset(QStringLiteral("c%1").arg(i), QStringLiteral("Card %1").arg(i), "[]", QByteArray("old"),
                                      "Lighting Device", "", card, "gdtf"));
    // Each row's meshes live in a throw-away document with fresh asset ids;
    // unless the caches are emptied after each row they pile up.
    const Run r = refresh(dbPath());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("UPDATED: 5\n"))) << r.out.toStdString();
    for (int i = 0; i < 5; ++i)
        expectProjectedBoxCard(store.thumbnail(QStringLiteral("c%1").arg(i)), "refresh");
    EXPECT_EQ(MeshSoupCache::instance()->size(), 0);
    EXPECT_EQ(ProjectedLineArtCache::instance().size(), 0);
}

// The card is drawn a run of equal pens at a time; overlapping strokes of
// different pens, in any order, must come out as drawn one by one.
TEST(GdtfThumbnailCardTest, BatchedStrokesMatchStrokesDrawnOneByOne)
{
    Renderable2D::ProjectedGeometry g;
    const QColor red(200, 30, 30);
    for (int i = 0; i < 40; ++i) {
        const float t = float(i) * 5.0f;
        // Default, coloured and wide pens interleaved, crossing each other.
        g.segments.append(seg(t, 0, 200 - t, 100, 0.5f, QColor()));
        g.segments.append(seg(0, t / 2, 200, 100 - t / 2, i % 3 ? 0.5f : 2.0f, i % 2 ? red : QColor()));
        g.segments.append(seg(t, 50, t, 50, 1.0f, red)); // a dot
    }
    QPainterPath fill;
    fill.addEllipse(QRectF(50, 20, 100, 60));

    const int size = 256;
    QPixmap expected(size, size);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(0, 0, 200, 100);
        const double s = std::min(size * 0.8 / bounds.width(), size * 0.8 / bounds.height());
        painter.translate(size / 2.0, size / 2.0);
        painter.scale(s, s);
        painter.translate(-bounds.center());
        painter.fillPath(fill, QBrush(kCardFill));
        for (const auto &one : g.segments) {
            QPen pen(one.color.isValid() ? one.color : kCardOutline);
            pen.setCosmetic(true);
            pen.setWidthF(std::max(2.0 * one.width, 0.5));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(QPointF(one.x0, one.y0), QPointF(one.x1, one.y1));
        }
    }
    const QImage got = QImage::fromData(paintProjectionCard(g, fill, size), "PNG")
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), QSize(size, size));
    const QImage want = expected.toImage().convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            differing += got.pixel(x, y) != want.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The batch converts meshes inside the process; the library must hold the
// very files the converter program writes for the same mesh.
TEST_F(GdtfLibraryTest, InProcessConversionStoresWhatTheConverterProgramWrites)
{
    const auto rev2 = GdtfImporter::parse(gdtfFixture("head_rev2.gdtf"), nullptr, true);
    ASSERT_FALSE(rev2.parts.isEmpty());
    for (const QByteArray &mesh : {gdtfFixture("box.glb"), rev2.parts[0].meshBytes}) {
        QTemporaryDir out;
        ASSERT_TRUE(BalsamConverter::convert(mesh, QStringLiteral("glb"), out.path()).ok);
        QHash<QString, QByteArray> program;
        const QDir base(out.path());
        QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = base.relativeFilePath(it.next());
            if (rel != QLatin1String("source.glb"))
                program.insert(rel, readFile(base.filePath(rel)));
        }
        ASSERT_FALSE(program.isEmpty());
        EXPECT_EQ(convertPartFiles(mesh, QStringLiteral("glb")), program);
    }
}

namespace {

// A folder of fixtures of several bodies, a duplicate id, one without a mesh
// and three damaged files among them, in the order the batch reads them.
QStringList writeMixedFolder(const QString &folder, int cards = 10)
{
    const char *const bodies[] = {"box.glb", "box_mm.glb", "box_cm.glb", "box_m.glb", "box_offset.glb"};
    QStringList names;
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        writeFile(folder + QLatin1Char('/') + name, bytes);
        names << name;
    };
    for (int i = 0; i < cards; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray desc = "<GDTF><FixtureType Name=\"Card" + n + "\" LongName=\"Card " + n + "\" Manufacturer=\"M"
                                + QByteArray::number(i % 3) + "\" FixtureTypeID=\"card-" + n + "\" Thumbnail=\"thumbnail\">"
                                "<Models><Model Name=\"Body\" Length=\"0.2\" Width=\"0.3\" Height=\"0.1\" File=\"body\"/>"
                                "</Models><Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
        put(QStringLiteral("c%1.gdtf").arg(i, 3, 10, QLatin1Char('0')),
            makeZip({{"description.xml", desc, true}, {"models/gltf/body.glb", gdtfFixture(bodies[i % 5]), i % 2 == 0}}));
    }
    const QByteArray head = gdtfFixture("head.gdtf");
    put(QStringLiteral("d_head.gdtf"), head);
    put(QStringLiteral("e_cut.gdtf"), head.left(head.size() / 2));
    put(QStringLiteral("f_junk.gdtf"), QByteArray("not a zip"));
    put(QStringLiteral("g_nodesc.gdtf"), makeZip({{"models/gltf/body.glb", gdtfFixture("box.glb"), false}}));
    put(QStringLiteral("h_other.gdtf"), gdtfFixture("head_other.gdtf"));
    put(QStringLiteral("i_prim.gdtf"), gdtfFixture("prim.gdtf"));
    put(QStringLiteral("j_head_rev2.gdtf"), gdtfFixture("head_rev2.gdtf"));
    return names;
}

// What a library holds, for comparing two of them: each row with its card's
// pixels, archive and converted meshes (unless left out), and the source
// records of `files`.
// Object ids and times differ from run to run; the rest of a stored JSON
// text must not: ids become their order of first appearance.
QString stableJson(QString json)
{
    static const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    static const QRegularExpression time(QStringLiteral("\"ModifiedAt\":\\d+"));
    json.replace(time, QStringLiteral("\"ModifiedAt\":0"));
    QStringList seen;
    QString out;
    qsizetype from = 0;
    for (auto it = uuid.globalMatch(json); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!seen.contains(m.captured()))
            seen << m.captured();
        out += json.mid(from, m.capturedStart() - from) + QStringLiteral("id%1").arg(seen.indexOf(m.captured()));
        from = m.capturedEnd();
    }
    return out + json.mid(from);
}

std::string libraryContents(const QString &db, const QString &folder, const QStringList &files, bool meshes = true)
{
    UserLibraryStore lib;
    if (!lib.open(db))
        return "unopenable";
    // Object ids and times differ from run to run; the rest must not.
    const auto stable = [](const QString &json) { return stableJson(json); };
    QStringList lines;
    for (const UserLibraryEntry &e : lib.entries()) {
        const QImage card = QImage::fromData(lib.thumbnail(e.id), "PNG").convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char *>(card.constBits()), card.sizeInBytes());
        QStringList converted;
        const auto outputs = meshes ? lib.allBalsamOutput(e.id) : QHash<QString, UserLibraryStore::BalsamFiles>();
        for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it)
            for (auto file = it->constBegin(); file != it->constEnd(); ++file)
                converted << it.key() + QLatin1Char('/') + file.key() + QLatin1Char('=')
                              + QString::fromLatin1(QCryptographicHash::hash(file.value(), QCryptographicHash::Md5).toHex());
        converted.sort();
        lines << QStringList{e.id, e.name, e.type, e.folderPath, stable(lib.geometryJson(e.id)),
                             QStringLiteral("%1x%2").arg(card.width()).arg(card.height()),
                             QString::fromLatin1(QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex()),
                             QString::fromLatin1(QCryptographicHash::hash(lib.modelBlob(e.id), QCryptographicHash::Md5).toHex()),
                             lib.modelFormat(e.id), converted.join(QLatin1Char(' '))}
                     .join(QLatin1String(" | "));
    }
    for (const QString &name : files) {
        const auto record =
            lib.sourceRecord(GdtfLibraryImporter::sourceSignature(readFile(folder + QLatin1Char('/') + name)));
        lines << name + QStringLiteral(" -> %1 %2 v%3/%4").arg(record.found).arg(record.assetId).arg(record.importVersion)
                                                         .arg(record.thumbnailVersion);
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Two dumps line by line, naming only the lines that differ.
void expectSameLines(const std::string &got, const std::string &want, const std::string &where)
{
    const QStringList a = QString::fromStdString(got).split(QLatin1Char('\n'));
    const QStringList b = QString::fromStdString(want).split(QLatin1Char('\n'));
    EXPECT_EQ(a.size(), b.size()) << where;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        qsizetype at = 0;
        while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 100);
        EXPECT_TRUE(a[i] == b[i]) << where << " line " << i << " from " << from << ":\n  "
                                  << a[i].mid(from, 300).toStdString() << "\n  " << b[i].mid(from, 300).toStdString();
    }
}

// The per-file lines of a run's output, without its timings.
std::string fileLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("OK ")) || line.startsWith(QLatin1String("FAILED"))
            || line.startsWith(QLatin1String("SKIPPED")) || line.startsWith(QLatin1String("MESHES")))
            lines << line;
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Files are parsed and cards painted on many threads and written in order:
// a batch on many jobs must leave the library a batch on one job leaves,
// and each damaged file fails alone.
TEST_F(GdtfLibraryTest, ManyJobsStoreWhatOneJobStores)
{
    const QString folder = dir.path() + QStringLiteral("/mixed");
    QDir().mkpath(folder);
    const QStringList files = writeMixedFolder(folder);
    const QString oneDb = dir.path() + QStringLiteral("/one/lib.db");
    const QString manyDb = dir.path() + QStringLiteral("/many/lib.db");
    const Run one = batch(folder, oneDb, 1);
    const Run many = batch(folder, manyDb, 16);
    EXPECT_EQ(one.code, 1);
    EXPECT_EQ(many.code, 1);
    EXPECT_EQ(fileLines(many.out), fileLines(one.out));
    EXPECT_EQ(fileLines(many.err), fileLines(one.err));
    const std::string expected = libraryContents(oneDb, folder, files);
    expectSameLines(libraryContents(manyDb, folder, files), expected, "many jobs");

    // The damaged files failed, and only they.
    for (const char *name : {"e_cut.gdtf", "f_junk.gdtf", "g_nodesc.gdtf"})
        EXPECT_TRUE(many.err.contains(QLatin1String("  FAIL ") + QLatin1String(name) + QLatin1String(": ")))
            << name << many.err.toStdString();
    EXPECT_EQ(many.err.count(QLatin1String("  FAIL ")), 3) << many.err.toStdString();
    EXPECT_TRUE(many.out.contains(QLatin1String("OK     : 12   (rows in catalog: 12)\n"))) << many.out.toStdString();
    UserLibraryStore lib;
    ASSERT_TRUE(lib.open(manyDb));
    EXPECT_EQ(lib.entries().size(), 12);
    for (const UserLibraryEntry &e : lib.entries())
        EXPECT_FALSE(QImage::fromData(lib.thumbnail(e.id), "PNG").isNull()) << e.id.toStdString();
    // The rows hold the cards the one-file import paints.
    UserLibraryStore single;
    ASSERT_TRUE(single.open(dir.path() + QStringLiteral("/single/lib.db")));
    const QByteArray card3 = readFile(folder + QStringLiteral("/c003.gdtf"));
    ASSERT_TRUE(GdtfLibraryImporter::importToLibrary(card3, &single, nullptr).ok);
    EXPECT_EQ(QImage::fromData(single.thumbnail(QStringLiteral("gdtf-card-3")), "PNG"),
              QImage::fromData(lib.thumbnail(QStringLiteral("gdtf-card-3")), "PNG"));
}

// Rows are made on the pool in a batch and on the GUI thread by the import
// of one file: each file of a batch must leave what importing the files one
// by one leaves, the card drawn from the symbol (a mesh nothing reads)
// included, whether it sits among good files or damaged ones.
TEST_F(GdtfLibraryTest, BatchStoresWhatOneFileAtATimeStores)
{
    const QString folder = dir.path() + QStringLiteral("/mixed");
    QDir().mkpath(folder);
    QStringList files = writeMixedFolder(folder, 6);
    const QByteArray desc =
        "<GDTF><FixtureType Name=\"Sym\" LongName=\"Sym\" FixtureTypeID=\"sym-1\" Thumbnail=\"thumbnail\">"
        "<Models><Model Name=\"Body\" Length=\"0.2\" Width=\"0.3\" Height=\"0.1\" File=\"body\"/></Models>"
        "<Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                           "<rect x=\"10\" y=\"20\" width=\"70\" height=\"40\" fill=\"none\" stroke=\"black\"/></svg>";
    const QByteArray symbolOnly = makeZip({{"description.xml", desc, true},
                                           {"thumbnail.svg", svg, true},
                                           {"models/gltf/body.glb", QByteArray("glTF but not really"), false}});
    writeFile(folder + QStringLiteral("/e_sym.gdtf"), symbolOnly);
    files << QStringLiteral("e_sym.gdtf");
    files.sort(Qt::CaseInsensitive);

    const QString batchDb = dir.path() + QStringLiteral("/batch/lib.db");
    const Run many = batch(folder, batchDb, 16);
    EXPECT_EQ(many.code, 1);
    UserLibraryStore single;
    const QString singleDb = dir.path() + QStringLiteral("/single/lib.db");
    ASSERT_TRUE(single.open(singleDb));
    int failed = 0;
    for (const QString &name : std::as_const(files)) {
        const GdtfLibraryImporter::Result r =
            GdtfLibraryImporter::importToLibrary(readFile(folder + QLatin1Char('/') + name), &single, nullptr);
        failed += !r.ok && !r.excluded;
    }
    EXPECT_EQ(failed, 3);
    expectSameLines(libraryContents(batchDb, folder, files), libraryContents(singleDb, folder, files),
                    "batch against one file at a time");

    // The projected cards are those a refresh draws, which builds each
    // fixture in a document of its own.
    const QString refreshedDb = dir.path() + QStringLiteral("/refreshed.db");
    ASSERT_TRUE(QFile::copy(batchDb, refreshedDb));
    EXPECT_EQ(refresh(refreshedDb).code, 0);
    UserLibraryStore refreshed;
    ASSERT_TRUE(refreshed.open(refreshedDb));
    UserLibraryStore lib;
    ASSERT_TRUE(lib.open(batchDb));
    int compared = 0;
    for (const UserLibraryEntry &e : lib.entries()) {
        if (e.id == QLatin1String("gdtf-sym-1"))
            continue;
        const QImage ours = QImage::fromData(lib.thumbnail(e.id), "PNG").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(ours, QImage::fromData(refreshed.thumbnail(e.id), "PNG").convertToFormat(QImage::Format_ARGB32))
            << e.id.toStdString();
        ++compared;
    }
    EXPECT_GE(compared, 8);

    // The symbol's card, not an empty one.
    const QImage card = QImage::fromData(lib.thumbnail(QStringLiteral("gdtf-sym-1")), "PNG");
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.size(), QSize(128, 128));
    EXPECT_GT(opaqueExtent(card.convertToFormat(QImage::Format_ARGB32)).maxX, 0);
}

// The meshes the 3D view and placement hold stay theirs while a batch runs:
// its files use caches of their own, on whatever thread.
TEST_F(GdtfLibraryTest, ABatchLeavesTheInteractiveMeshCachesAlone)
{
    MeshSoupCache *soups = MeshSoupCache::instance();
    ProjectedLineArtCache &art = ProjectedLineArtCache::instance();
    soups->clear();
    art.clear();
    const QByteArray glb = gdtfFixture("box.glb");
    bool synchronous = BalsamCache::instance().synchronous;
    BalsamCache::instance().synchronous = true;
    const MeshSoupCache::Soup soup =
        soups->soupFor(QStringLiteral("interactive"), QStringLiteral("glb"), QString(), [&] { return glb; });
    BalsamCache::instance().synchronous = synchronous;
    ASSERT_TRUE(soup);
    const ProjectedLineArtCache::Matrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const auto key = ProjectedLineArtCache::sharedMesh(soup.get());
    ASSERT_TRUE(art.artFor(key, identity, 1.0, *soup, false, 0.0, true).art);
    ASSERT_EQ(soups->size(), 1);
    ASSERT_EQ(art.size(), 1);

    const QString folder = dir.path() + QStringLiteral("/mixed");
    QDir().mkpath(folder);
    writeMixedFolder(folder, 4);
    EXPECT_EQ(batch(folder, dir.path() + QStringLiteral("/b/lib.db"), 16).code, 1);

    EXPECT_EQ(MeshSoupCache::instance(), soups);
    EXPECT_EQ(&ProjectedLineArtCache::instance(), &art);
    EXPECT_EQ(soups->size(), 1);
    EXPECT_EQ(art.size(), 1);
    // Still there, without its bytes asked for again.
    bool asked = false;
    EXPECT_EQ(soups->soupFor(QStringLiteral("interactive"), QStringLiteral("glb"), QString(),
                             [&] {
                                 asked = true;
                                 return glb;
                             })
                  .get(),
              soup.get());
    EXPECT_FALSE(asked);
    const std::uint64_t hits = art.hitCount();
    EXPECT_TRUE(art.artFor(key, identity, 1.0, *soup, false, 0.0, true).art);
    EXPECT_EQ(art.hitCount(), hits + 1);
    soups->clear();
    art.clear();
}

namespace {

// An output stream that copies the library, as a crash would leave it on
// disk, each time the batch flushes a progress line.
class CrashSnapshots : public QIODevice
{
public:
    CrashSnapshots(QString db, QString folder) : m_db(std::move(db)), m_folder(std::move(folder))
    {
        open(QIODevice::WriteOnly);
    }
    QStringList snapshots;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (QByteArray::fromRawData(data, qsizetype(size)).contains("-- progress ")) {
            const QString to = m_folder + QStringLiteral("/snap%1").arg(snapshots.size());
            QDir().mkpath(to);
            for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
                if (QFile::exists(m_db + suffix))
                    QFile::copy(m_db + suffix, to + QStringLiteral("/lib.db") + suffix);
            snapshots << to + QStringLiteral("/lib.db");
        }
        return size;
    }

private:
    QString m_db;
    QString m_folder;
};

} // namespace

namespace {

// An output stream that, while the batch runs, holds a read of the library
// open from the first progress line to the third, so that commits between
// them (at least one of a full group) fail as they do when another program
// keeps the library busy.
class ReaderBetweenProgressLines : public QIODevice
{
public:
    explicit ReaderBetweenProgressLines(QString db) : m_db(std::move(db)) { open(QIODevice::WriteOnly); }
    int lines = 0;
    bool held() const { return m_holding; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!QByteArray::fromRawData(data, qsizetype(size)).contains("-- progress "))
            return size;
        if (++lines == 1) {
            m_reader.open(m_db, Sqlite::OpenMode::ReadOnly);
            // A read transaction holds its lock until it ends.
            m_reader.exec(QStringLiteral("BEGIN"));
            Stmt read(m_reader, QStringLiteral("SELECT count(*) FROM assets"));
            m_holding = read.step() == Stmt::Row && m_reader.inTransaction();
        } else if (lines == 3) {
            m_reader.rollback();
        }
        return size;
    }

private:
    QString m_db;
    Sqlite m_reader;
    bool m_holding = false;
};

} // namespace

// A commit that fails loses the files of its group, early commits before a
// wait for a converter included: each of them, and only they, must be
// reported failed, and every file reported imported must be in the library.
TEST_F(GdtfLibraryTest, FilesOfAFailedCommitAreReportedFailed)
{
    const QString folder = dir.path() + QStringLiteral("/mixed");
    QDir().mkpath(folder);
    const QStringList files = writeMixedFolder(folder, 70);
    const QString db = dir.path() + QStringLiteral("/busy/lib.db");
    // Two jobs: conversions wait for each other, and some waits commit (each
    // failing commit waits out the busy timeout, so one run is enough).
    for (const int jobs : {2}) {
        QFile::remove(db);
        ReaderBetweenProgressLines device(db);
        QString err;
        QTextStream out(&device);
        QTextStream errStream(&err);
        EXPECT_EQ(GdtfLibraryImporter::runBatch(folder, db, jobs, &out, &errStream), 1);
        out.flush();
        ASSERT_GE(device.lines, 3);
        ASSERT_TRUE(device.held());
        EXPECT_TRUE(err.contains(QLatin1String(": library writes not kept\n"))) << jobs << err.toStdString();
        UserLibraryStore lib;
        ASSERT_TRUE(lib.open(db));
        for (const QString &name : std::as_const(files)) {
            if (!name.startsWith(QLatin1Char('c')))
                continue;
            const bool kept = lib.sourceRecord(GdtfLibraryImporter::sourceSignature(readFile(folder + QLatin1Char('/') + name)))
                                  .found;
            const bool reported = err.contains(QLatin1String("  FAIL ") + name + QLatin1String(": library writes not kept\n"));
            EXPECT_NE(kept, reported) << jobs << " " << name.toStdString();
        }
    }
}

// The batch commits groups of files: a crash between commits must leave a
// library of whole files, each as the finished batch stores it, and a rerun
// must finish it.
TEST_F(GdtfLibraryTest, ACrashMidBatchLeavesWholeFiles)
{
    const QString folder = dir.path() + QStringLiteral("/mixed");
    QDir().mkpath(folder);
    // Past the first progress line, with files left after it.
    const QStringList files = writeMixedFolder(folder, 30);
    const QString db = dir.path() + QStringLiteral("/crash/lib.db");
    CrashSnapshots device(db, dir.path() + QStringLiteral("/snaps"));
    QString err;
    QTextStream out(&device);
    QTextStream errStream(&err);
    EXPECT_EQ(GdtfLibraryImporter::runBatch(folder, db, 8, &out, &errStream), 1);
    out.flush();
    ASSERT_GE(device.snapshots.size(), 2);
    // Converted meshes are made ahead of placement, which converts what is
    // missing: a crash may lose some, and a rerun leaves them to placement.
    const std::string finished = libraryContents(db, folder, files, false);

    for (const QString &snap : device.snapshots) {
        UserLibraryStore lib;
        ASSERT_TRUE(lib.open(snap)) << snap.toStdString();
        QSet<QString> recorded;
        for (const QString &name : files) {
            const auto record =
                lib.sourceRecord(GdtfLibraryImporter::sourceSignature(readFile(folder + QLatin1Char('/') + name)));
            if (record.found) {
                // A file's record never outlives its row.
                EXPECT_TRUE(lib.hasAsset(record.assetId)) << snap.toStdString() << " " << name.toStdString();
                recorded.insert(record.assetId);
            }
        }
        for (const UserLibraryEntry &e : lib.entries()) {
            // And a row never comes without its record or its card.
            EXPECT_TRUE(recorded.contains(e.id)) << snap.toStdString() << " " << e.id.toStdString();
            EXPECT_FALSE(lib.thumbnail(e.id).isEmpty()) << e.id.toStdString();
            EXPECT_FALSE(lib.modelBlob(e.id).isEmpty()) << e.id.toStdString();
        }
        lib.open(QString());
        // A rerun over what the crash left ends where the whole batch did.
        QString rerunOut, rerunErr;
        QTextStream o(&rerunOut), e(&rerunErr);
        EXPECT_EQ(GdtfLibraryImporter::runBatch(folder, snap, 8, &o, &e), 1);
        expectSameLines(libraryContents(snap, folder, files, false), finished, snap.toStdString());
    }
}

namespace {

// A GLB of a sphere of 4 * rings * rings triangles, 0.2 m across.
QByteArray sphereGlb(int rings)
{
    QByteArray positions;
    QByteArray indices;
    const auto putFloat = [&](float v) {
        char b[4];
        qToLittleEndian(v, b);
        positions.append(b, 4);
    };
    const auto putIndex = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        indices.append(b, 4);
    };
    const int columns = 2 * rings + 1;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < columns; ++j) {
            const double theta = M_PI * i / rings, phi = M_PI * j / rings;
            putFloat(float(0.1 * std::sin(theta) * std::cos(phi)));
            putFloat(float(0.1 * std::sin(theta) * std::sin(phi)));
            putFloat(float(0.1 * std::cos(theta)));
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < 2 * rings; ++j) {
            const quint32 a = quint32(i * columns + j), b = a + quint32(columns), c = b + 1, d = a + 1;
            for (quint32 v : {a, b, c, a, c, d})
                putIndex(v);
        }
    const qsizetype vertices = positions.size() / 12;
    const QByteArray json = QStringLiteral(
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"buffers":[{"byteLength":%1}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":%2},{"buffer":0,"byteOffset":%2,"byteLength":%3}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":%4,"type":"VEC3","min":[-0.1,-0.1,-0.1],)"
        R"("max":[0.1,0.1,0.1]},{"bufferView":1,"componentType":5125,"count":%5,"type":"SCALAR"}]})")
                               .arg(positions.size() + indices.size())
                               .arg(positions.size())
                               .arg(indices.size())
                               .arg(vertices)
                               .arg(indices.size() / 4)
                               .toUtf8();
    QByteArray glb = glbOfJson(json);
    const QByteArray bin = positions + indices;
    const auto put = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        glb.append(b, 4);
    };
    put(quint32(bin.size()));
    glb.append("BIN\0", 4);
    glb.append(bin);
    qToLittleEndian(quint32(glb.size()), glb.data() + 8);
    return glb;
}

QByteArray fixtureFile(const QByteArray &name, const QByteArray &id, const QByteArray &glb)
{
    const QByteArray desc = "<GDTF><FixtureType Name=\"" + name + "\" LongName=\"" + name + "\" Manufacturer=\"M\" "
                            "FixtureTypeID=\"" + id + "\" Thumbnail=\"thumbnail\"><Models><Model Name=\"Body\" "
                            "Length=\"0.2\" Width=\"0.2\" Height=\"0.2\" File=\"body\"/></Models><Geometries>"
                            "<Geometry Name=\"Body\" Model=\"Body\"/></Geometries></FixtureType></GDTF>";
    return makeZip({{"description.xml", desc, true}, {"models/gltf/body.glb", glb, true}});
}

} // namespace

// Files ready early are written before a slow one ahead of them, except a
// later file of the slow one's row: it must still come second and win the
// row, and the run prints and stores what a run of one job does.
TEST_F(GdtfLibraryTest, ALaterFileOfARowWaitsForTheSlowerFileAheadOfIt)
{
    const QString folder = dir.path() + QStringLiteral("/rows");
    QStringList files;
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        writeFile(folder + QLatin1Char('/') + name, bytes);
        files << name;
    };
    put(QStringLiteral("a_slow.gdtf"), fixtureFile("Slow", "slow-1", sphereGlb(90)));
    for (int i = 0; i < 6; ++i)
        put(QStringLiteral("b_card%1.gdtf").arg(i),
            fixtureFile("Card " + QByteArray::number(i), "card-" + QByteArray::number(i), gdtfFixture("box.glb")));
    const QByteArray revision = fixtureFile("Slow revised", "slow-1", gdtfFixture("box.glb"));
    put(QStringLiteral("c_slow_rev.gdtf"), revision);

    const QString oneDb = dir.path() + QStringLiteral("/one/lib.db");
    const QString manyDb = dir.path() + QStringLiteral("/many/lib.db");
    const Run one = batch(folder, oneDb, 1);
    const Run many = batch(folder, manyDb, 16);
    ASSERT_EQ(many.code, 0) << many.err.toStdString();
    EXPECT_EQ(fileLines(many.out), fileLines(one.out));
    EXPECT_EQ(fileLines(many.err), fileLines(one.err));
    expectSameLines(libraryContents(manyDb, folder, files), libraryContents(oneDb, folder, files), "many jobs");
    EXPECT_TRUE(many.out.contains(QLatin1String("  DUP  c_slow_rev.gdtf  (same fixture id as a_slow.gdtf)\n")))
        << many.out.toStdString();
    EXPECT_TRUE(many.out.contains(QLatin1String("OK     : 7   (rows in catalog: 7)\n"))) << many.out.toStdString();
    UserLibraryStore lib;
    ASSERT_TRUE(lib.open(manyDb));
    EXPECT_EQ(lib.modelBlob(QStringLiteral("gdtf-slow-1")), revision);
}

TEST_F(GdtfLibraryTest, ManyPlacementsOfOneModelGiveABoundedCardWithANote)
{
    // One model of 5000 triangles placed 120 times, by references and by
    // geometries of their own: more than one card draws.
    struct Row
    {
        const char *file;
        bool coarser;
    };
    const Row rows[] = {{"sharedrefs.gdtf", true}, {"sharedparts.gdtf", true}, {"head.gdtf", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QByteArray bytes = gdtfFixture(row.file);
        const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(bytes, nullptr, true);
        ASSERT_TRUE(fixture.ok) << fixture.error.toStdString();
        Renderable2D::ProjectedGeometry geometry;
        QPainterPath fill;
        bool coarser = !row.coarser;
        ASSERT_TRUE(gdtf_detail::projectFixtureForCard(fixture, geometry, fill, nullptr, nullptr, &coarser));
        EXPECT_LE(geometry.faceIndices.size() / 3, kCardMaxInk);
        EXPECT_GT(geometry.faceIndices.size(), 0);
        EXPECT_EQ(coarser, row.coarser);

        const GdtfLibraryImporter::Result result = GdtfLibraryImporter::importToLibrary(bytes, &store, nullptr);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.notes,
                  row.coarser ? QStringList{GdtfLibraryImporter::coarserCardNote()} : QStringList{});
        EXPECT_FALSE(store.thumbnail(result.assetId).isEmpty());
        MeshSoupCache::instance()->clear();
        ProjectedLineArtCache::instance().clear();
    }
}

namespace {

// Where the parts of a many-parts fixture sit: a wall of cells, all on one
// spot, a cluster with one part far off (the card's grids grow coarse), a
// wall standing upright (seen edge on), cells that overlap at several
// heights and turns, and one spot with each part turned and raised a little
// from the one before.
enum class Layout { Grid, Stacked, ClusterAndOneFar, Upright, Overlapping, Fanned };

// One fixture type of `parts` geometries under one frame, every one placing
// the same model, as LED walls and pixel arrays describe themselves.
QByteArray manyPartsFile(const QByteArray &id, Layout layout, int parts)
{
    const int side = int(std::ceil(std::sqrt(double(parts))));
    const auto number = [](double v) { return QByteArray::number(v, 'f', 4); };
    QByteArray geometries = "<Geometry Name=\"Frame\">";
    for (int k = 0; k < parts; ++k) {
        const int i = k % side, j = k / side;
        double x = 0, y = 0, z = 0, turn = 0;
        switch (layout) {
        case Layout::Grid:
            x = 0.05 * i;
            y = 0.05 * j;
            break;
        case Layout::Stacked:
            break;
        case Layout::ClusterAndOneFar:
            x = k == parts - 1 ? 3.0 : 0.001 * (k % 7);
            y = k == parts - 1 ? 2.0 : 0.001 * (k % 5);
            break;
        case Layout::Upright:
            x = 0.05 * i;
            z = 0.05 * j;
            break;
        case Layout::Overlapping:
            x = 0.03 * i;
            y = 0.03 * j;
            z = 0.01 * ((i + 2 * j) % 5);
            turn = 0.3 * k;
            break;
        case Layout::Fanned:
            z = 0.00001 * k;
            turn = 0.001 * k;
            break;
        }
        const double c = std::cos(turn), s = std::sin(turn);
        geometries += "<Geometry Name=\"Cell " + QByteArray::number(k + 1) + "\" Model=\"Cell\" Position=\"{"
                      + number(c) + "," + number(s) + ",0," + number(x) + "}{" + number(-s) + "," + number(c)
                      + ",0," + number(y) + "}{0,0,1," + number(z) + "}{0,0,0,1}\"/>";
    }
    geometries += "</Geometry>";
    const QByteArray desc = "<GDTF><FixtureType Name=\"" + id + "\" LongName=\"" + id + "\" Manufacturer=\"M\" "
                            "FixtureTypeID=\"" + id + "\"><Models><Model Name=\"Cell\" File=\"body\" "
                            "Length=\"0.04\" Width=\"0.04\" Height=\"0.02\"/></Models><Geometries>" + geometries
                            + "</Geometries></FixtureType></GDTF>";
    return makeZip({{"description.xml", desc, true}, {"models/gltf/body.glb", gdtfFixture("box.glb"), false}});
}

} // namespace

// Hundreds of parts sharing one model, laid out as walls, stacks and
// clusters: the cards the library stores are pinned pixel for pixel, as the
// import drew them before its hidden-line pass was made faster.
TEST_F(GdtfLibraryTest, ManyPartsOfOneModelKeepTheirCards)
{
    struct Case
    {
        const char *id;
        Layout layout;
        int parts;
        const char *pixels;
    };
    // The fan is large enough that the card's fill and its hidden-line pass
    // both stop at their budgets.
    const Case cases[] = {
        {"grid", Layout::Grid, 300, "c5d50a0289628c6bd46b78b005ff190a"},
        {"stacked", Layout::Stacked, 300, "6283f84c8e02cd5668ba569eab1169fb"},
        {"cluster", Layout::ClusterAndOneFar, 300, "258c72b7e85423ff45d3bca5bc062972"},
        {"upright", Layout::Upright, 300, "f03ffc068df826c545954fefe9fd1d94"},
        {"overlapping", Layout::Overlapping, 300, "aae0c402937355ae025c9d511ffb0e6f"},
        {"fanned", Layout::Fanned, 6000, "a524a79d056ffd5b361266298b7da37e"},
    };
    const QString folder = dir.path() + QStringLiteral("/walls");
    QDir().mkpath(folder);
    for (const Case &c : cases)
        writeFile(folder + QStringLiteral("/%1.gdtf").arg(QLatin1String(c.id)), manyPartsFile(c.id, c.layout, c.parts));
    const QString db = dir.path() + QStringLiteral("/walls/lib.db");
    const Run run = batch(folder, db, 4);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(QLatin1String("  NOTE ")), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("  NOTE fanned: ") + GdtfLibraryImporter::coarserCardNote()))
        << run.out.toStdString();
    UserLibraryStore lib;
    ASSERT_TRUE(lib.open(db));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QImage card = QImage::fromData(lib.thumbnail(QStringLiteral("gdtf-") + QLatin1String(c.id)), "PNG")
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(card.size(), QSize(256, 256));
        EXPECT_GT(opaqueExtent(card).maxX, 0);
        const QByteArray pixels(reinterpret_cast<const char *>(card.constBits()), card.sizeInBytes());
        EXPECT_EQ(QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex().toStdString(), c.pixels);
    }
}

namespace {

// Every row, record and converted file a library holds, one line each in
// key order: values as stored, blobs as MD5, object ids and times of the
// geometry numbered as met, and source records and archives by the file of
// `folder` they stand for (those differ from run to run; the rest must not).
QStringList storedRows(const QString &db, const QString &folder)
{
    Sqlite sql;
    if (!sql.open(db, Sqlite::OpenMode::ReadOnly))
        return {QStringLiteral("unopenable")};
    const auto md5 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    };
    const auto stable = [](const QString &json) { return stableJson(json); };
    QHash<QString, QString> fileOf;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        fileOf.insert(GdtfLibraryImporter::sourceSignature(readFile(folder + QLatin1Char('/') + name)), name);
    const auto archive = [&](const QByteArray &bytes) {
        const QString name = fileOf.value(GdtfLibraryImporter::sourceSignature(bytes));
        return name.isEmpty() ? md5(bytes) : QLatin1Char('=') + name;
    };
    QStringList lines;
    Stmt assets(sql, QStringLiteral("SELECT id, name, thumbnail, geometry_json, type, folder_path, colour, tags, "
                                    "model_blob, model_format FROM assets ORDER BY id"));
    while (assets.step() == Stmt::Row)
        lines << QStringList{QStringLiteral("A"), assets.columnText(0), assets.columnText(1), md5(assets.columnBlob(2)),
                             md5(stable(assets.columnText(3)).toUtf8()), assets.columnText(4), assets.columnText(5),
                             QString::number(assets.columnInt64(6)), assets.columnText(7), archive(assets.columnBlob(8)),
                             assets.columnText(9)}
                     .join(QLatin1Char('|'));
    Stmt folders(sql, QStringLiteral("SELECT path, colour FROM folders ORDER BY path"));
    while (folders.step() == Stmt::Row)
        lines << QStringLiteral("F|%1|%2").arg(folders.columnText(0)).arg(folders.columnInt64(1));
    QStringList records;
    Stmt sources(sql, QStringLiteral("SELECT source_sig, asset_id, import_ver, thumb_ver FROM source_index"));
    while (sources.step() == Stmt::Row)
        records << QStringLiteral("S|%1|%2|%3|%4")
                       .arg(fileOf.value(sources.columnText(0), QStringLiteral("?") + sources.columnText(0)),
                            sources.columnText(1))
                       .arg(sources.columnInt64(2))
                       .arg(sources.columnInt64(3));
    records.sort();
    lines << records;
    Stmt meshes(sql, QStringLiteral("SELECT asset_id, mesh_key, file_path, file_data FROM balsam_cache "
                                    "ORDER BY asset_id, mesh_key, file_path"));
    while (meshes.step() == Stmt::Row) {
        const QByteArray data = meshes.columnBlob(3);
        lines << QStringLiteral("B|%1|%2|%3|%4|%5")
                     .arg(meshes.columnText(0), meshes.columnText(1), meshes.columnText(2), md5(data))
                     .arg(data.size());
    }
    return lines;
}

} // namespace

// The library a batch leaves is the one recorded before conversions ran as
// many at once as the machine's memory allows and its threads' allocations
// were padded: the same rows, cards, sources and converted meshes, byte for
// byte, of fixtures with glTF and 3DS models, a duplicate, a skip and a
// failure, whatever the jobs.
TEST_F(GdtfLibraryTest, ABatchStoresTheRecordedLibrary)
{
    const QString folder = dir.path() + QStringLiteral("/recorded");
    QDir().mkpath(folder);
    for (const char *name : {"blankid", "fanout", "head", "head_3ds", "head_other", "infolder", "many_3ds", "sharedparts"})
        writeFile(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".gdtf"),
                  gdtfFixture((QByteArray(name) + ".gdtf").constData()));
    QStringList recorded =
        QString::fromUtf8(readFile(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/gdtf_batch/library_rows.txt")))
            .split(QLatin1Char('\n'));
    while (!recorded.isEmpty() && recorded.last().isEmpty())
        recorded.removeLast();
    ASSERT_GT(recorded.size(), 20);
    for (const int jobs : {1, 16}) {
        const QString db = dir.path() + QStringLiteral("/recorded%1/lib.db").arg(jobs);
        const Run r = batch(folder, db, jobs);
        EXPECT_EQ(r.code, 1) << jobs << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("MESHES : converted 8, reused(dedup) 2, skipped(already-in-db) 0, "
                                                 "failed 1\n")))
            << jobs << r.out.toStdString();
        expectSameLines(storedRows(db, folder).join(QLatin1Char('\n')).toStdString(),
                        recorded.join(QLatin1Char('\n')).toStdString(), "recorded library, jobs " + std::to_string(jobs));
    }
}
