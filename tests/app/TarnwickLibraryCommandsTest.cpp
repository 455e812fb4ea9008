// The library and template jobs of the command line on private catalogues
// and folders: their result lines, exit codes and what they leave behind.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "storage/DocumentStore.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"
#include "support/ChildProcess.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace VRO;

namespace {

// The build passes in the program's path, so each test starts the real program as a child and
// judges it from outside, by its output, its exit code and the files it leaves.
const QString kTarnwick = QStringLiteral(VRO_TARNWICK);

ChildResult run(const QStringList &args)
{
    return runChild(kTarnwick, args, {}, 120000);
}

// Opens the catalogue afresh on each call, so the map shows what the child left on disk. QMap
// sorts by id, so callers can compare keys or whole maps whatever order entries() gives. A failed
// open is recorded with EXPECT because ASSERT only works in functions that return void.
QMap<QString, QString> folders(const QString &db)
{
    UserLibraryStore store;
    EXPECT_TRUE(store.open(db));
    QMap<QString, QString> out;
    for (const UserLibraryEntry &entry : store.entries())
        out[entry.id] = entry.folderPath;
    return out;
}

// Hidden entries are listed so that a scratch file with a leading dot is caught, and folders
// because a test may put one where a template belongs. Sorting by name puts Imperial.VRO before
// Metric.VRO in the expected lists.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(TarnwickLibraryCommands, CatalogueRows)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The folder "new" does not exist yet, so the first case also requires the command to create
    // the folders above the database.
    const QString db = work.filePath(QStringLiteral("new/cat.db"));
    // The expected count comes from the starter itself, so the result line still matches when a
    // style is added or removed.
    const QByteArray styles = QByteArray::number(DataTagStarter::styleNames().size());
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        QByteArray out;
    };
    // The rows share one database and must run in this order: the second needs the styles the
    // first wrote, and the last needs db to be a file already, since a path below a file cannot be
    // opened. Its expected text stops after the path, which leaves the wording of the reason open.
    const Case cases[] = {
        {"styles into a new database", {"--export-starter-styles", db}, 0,
         "OK: wrote " + styles + " data-tag styles to " + db.toUtf8() + "\n"},
        {"styles again, the same count", {"--export-starter-styles", db}, 0,
         "OK: wrote " + styles + " data-tag styles to " + db.toUtf8() + "\n"},
        {"generic truss with thumbnails", {"--export-generic-truss", db}, 0,
         "OK: wrote 80 generic truss rows (80 thumbnails) to " + db.toUtf8() + "\n"},
        {"catalogue below a file", {"--export-generic-truss", db + "/x.db"}, 1, "FAIL: open " + db.toUtf8() + "/x.db: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = run(c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
    }
    UserLibraryStore store;
    ASSERT_TRUE(store.open(db));
    int styleRows = 0;
    for (const UserLibraryEntry &entry : store.entries()) {
        if (entry.type != QLatin1String("data-tag-style"))
            continue;
        ++styleRows;
        // Each starter's tile shows the tag it makes, not a blank square.
        SCOPED_TRACE(entry.name.toStdString());
        // The thumbnail is stored as encoded image bytes. Missing or undecodable bytes give a null
        // image, and the assertion stops before its pixels are read.
        const QImage tile = QImage::fromData(store.thumbnail(entry.id));
        ASSERT_FALSE(tile.isNull());
        int inked = 0;
        // A fully transparent tile decodes without error, so the null check alone would let it
        // pass. Counting only pixels with alpha above 128, on a scale up to 255, keeps faint edge
        // pixels from adding up to a drawing.
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                inked += qAlpha(tile.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 20);
    }
    // The second run wrote the same rows again rather than a second set.
    EXPECT_EQ(styleRows, styles.toInt());
}

// A catalogue that refuses every new row: the truss job says so and the rows
// that were there stay.
TEST(TarnwickLibraryCommands, RefusedWrite)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString db = work.filePath(QStringLiteral("cat.db"));
    {
        // The row has to go in before the trigger exists, as the trigger would refuse it too. The
        // inner scope ends this store before the next connection changes the schema.
        UserLibraryStore store;
        ASSERT_TRUE(store.open(db));
        ASSERT_TRUE(store.exportAsset(QStringLiteral("kept"), QStringLiteral("Kept"), QStringLiteral("{}"), {},
                                      QStringLiteral("Symbol"), {}, {}, {}));
    }
    {
        Sqlite sql;
        ASSERT_TRUE(sql.open(db));
        // RAISE(ABORT) undoes the failing INSERT and returns its message as the error. The
        // catalogue can still be opened and read, so the job gets past its open step and must fail
        // at the write, hence "FAIL: write: " below.
        ASSERT_TRUE(sql.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON assets BEGIN SELECT RAISE(ABORT, 'catalogue is frozen'); END")));
    }
    const ChildResult r = run({QStringLiteral("--export-generic-truss"), db});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("FAIL: write: ")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("OK: ")) << r.out.toStdString();
    // Comparing the whole key list proves both halves: no truss row slipped in, and the row stored
    // beforehand is still there.
    EXPECT_EQ(folders(db).keys(), QStringList{QStringLiteral("kept")});
}

TEST(TarnwickLibraryCommands, NestLightingFolders)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString db = work.filePath(QStringLiteral("cat.db"));
    struct Row
    {
        const char *id;
        const char *type;
        const char *folder;
        // A non-empty format also gives the row some model bytes when it is stored; the others get
        // none.
        const char *format;
        // The folder expected after the run, equal to the starting folder for rows that must not
        // move.
        const char *after;
    };
    // The first two rows are the two root fixtures: one counts by its type, the other, a Symbol,
    // by its gdtf format. The plain root Symbol stays. "Lighting Fixtures" is the one nested
    // folder, counted once although two rows lie in its tree, and the plain Symbol inside moves
    // along with it. A row already below "Lighting" is not nested a second time.
    const Row rows[] = {
        {"root-fixture", "Lighting Device", "", "", "Lighting"},
        {"root-gdtf", "Symbol", "", "gdtf", "Lighting"},
        {"root-symbol", "Symbol", "", "", ""},
        {"nested-gdtf", "Symbol", "Lighting Fixtures/Spots", "gdtf", "Lighting/Lighting Fixtures/Spots"},
        {"rides-along", "Symbol", "Lighting Fixtures", "", "Lighting/Lighting Fixtures"},
        {"in-place", "Lighting Device", "Lighting/Old", "", "Lighting/Old"},
        {"other-folder", "Truss", "Rigging", "", "Rigging"},
    };
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(db));
        for (const Row &row : rows)
            ASSERT_TRUE(store.exportAsset(QLatin1String(row.id), QLatin1String(row.id), QStringLiteral("{}"), {},
                                          QLatin1String(row.type), QLatin1String(row.folder),
                                          *row.format ? QByteArray("model") : QByteArray(), QLatin1String(row.format)));
    }
    const ChildResult r = run({QStringLiteral("--nest-lighting-folders"), db});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("OK: nested 1 folder(s) and 2 root fixture(s) under \"Lighting\" in " + db.toUtf8() + "\n"))
        << r.out.toStdString();
    const QMap<QString, QString> after = folders(db);
    for (const Row &row : rows)
        EXPECT_EQ(after.value(QLatin1String(row.id)), QLatin1String(row.after)) << row.id;

    // Everything under "Lighting" already: nothing more to do.
    const ChildResult again = run({QStringLiteral("--nest-lighting-folders"), db});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("OK: nested 0 folder(s) and 0 root fixture(s)")) << again.out.toStdString();
    // The whole map is compared, so the second run may not move, add or drop a row even though it
    // reports zero changes.
    EXPECT_EQ(folders(db), after);
}

TEST(TarnwickLibraryCommands, GenerateTemplates)
{
    // The child registers the document types for itself only. This process loads the written files
    // too, so it needs its own registration before the first load.
    registerDocumentTypes();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString out = work.filePath(QStringLiteral("templates"));
    struct Expected
    {
        const char *file;
        int unit;
        int paper;
    };
    const Expected expected[] = {{"Metric.VRO", 0, PaperProperties::A3}, {"Imperial.VRO", 5, PaperProperties::Tabloid}};
    // Both passes use the same folder: the first has to create it, the second finds the templates
    // of the first and has to replace them with equally valid ones.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "new folder" : "older templates replaced");
        const ChildResult r = run({QStringLiteral("--generate-templates"), out});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const Expected &e : expected) {
            const QString path = QDir(out).filePath(QLatin1String(e.file));
            EXPECT_TRUE(r.out.contains("OK: wrote " + path.toUtf8() + "\n")) << r.out.toStdString();
            DocumentStore store;
            ASSERT_TRUE(store.open(path)) << store.lastError().toStdString();
            Document document;
            ASSERT_TRUE(store.load(&document, false, true));
            ASSERT_NE(ProjectInfo::find(&document), nullptr);
            EXPECT_EQ(ProjectInfo::find(&document)->displayUnit(), e.unit) << e.file;
            // Stays null if the document holds no paper object, which the assertion after the loop
            // catches. The document owns the object, so the pointer is good only while the
            // document lives.
            const PaperProperties *paper = nullptr;
            for (const auto &object : document.objects())
                if (auto *p = qobject_cast<PaperProperties *>(object.get()))
                    paper = p;
            ASSERT_NE(paper, nullptr);
            EXPECT_EQ(paper->paperSize(), e.paper) << e.file;
            EXPECT_EQ(paper->orientation(), int(PaperProperties::Landscape));
            EXPECT_EQ(paper->label(), QStringLiteral("Sheet 1"));
            EXPECT_FALSE(paper->titleBlockLayout().linkedId().isNull());
        }
        // An exact listing after each pass shows that replacing a template leaves neither a
        // scratch file nor a backup.
        EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("Imperial.VRO"), QStringLiteral("Metric.VRO")}));
    }
}

TEST(TarnwickLibraryCommands, TemplateFailures)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile blocker(work.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The blocker is a plain file, so no folder can be made below it. An output folder that cannot
    // be made is answered with the usage line and code 64, unlike a failed write into an existing
    // folder, which gives 1.
    const ChildResult refused = run({QStringLiteral("--generate-templates"), work.filePath(QStringLiteral("blocker/t"))});
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_TRUE(refused.out.contains("Usage: Tarnwick --generate-templates <out-dir>\n")) << refused.out.toStdString();

    // The imperial target cannot be replaced: the metric template written
    // before it stays, the old imperial entry too, and no scratch file is left.
    const QString out = work.filePath(QStringLiteral("out"));
    // A folder with something in it occupies the template's name, so a finished file cannot be
    // moved over it.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/Imperial.VRO/inside")));
    const ChildResult r = run({QStringLiteral("--generate-templates"), out});
    EXPECT_EQ(r.exitCode, 1);
    const QString imperial = QDir(out).filePath(QStringLiteral("Imperial.VRO"));
    EXPECT_TRUE(r.out.contains("OK: wrote " + QDir(out).filePath(QStringLiteral("Metric.VRO")).toUtf8() + "\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("FAIL: " + imperial.toUtf8() + ": ")) << r.out.toStdString();
    EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("Imperial.VRO"), QStringLiteral("Metric.VRO")}));
    EXPECT_TRUE(QFileInfo(imperial + QStringLiteral("/inside")).isDir());
}

// A save cut short (files capped at 50 KB, the template is larger) keeps the
// older template whole and leaves no scratch file.
TEST(TarnwickLibraryCommands, FailedSaveKeepsTheOlderTemplate)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    ASSERT_EQ(run({QStringLiteral("--generate-templates"), out}).exitCode, 0);
    const QString metric = QDir(out).filePath(QStringLiteral("Metric.VRO"));
    QFile file(metric);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray older = file.readAll();
    file.close();
    // The shell's file limit counts blocks of 512 bytes, so a limit of 100 means 51200 bytes. If
    // the template were no larger, the capped save would succeed and the test would prove nothing.
    ASSERT_GT(older.size(), 100 * 512);

    // Going over the limit raises XFSZ, which would kill the program. An ignored signal stays
    // ignored across exec, so the write returns an error instead and the program can report it.
    // After -c and the script, the next two arguments become $0 and $1, here the program and the
    // folder.
    const ChildResult r = runChild(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("trap '' XFSZ; ulimit -f 100; exec \"$0\" --generate-templates \"$1\""),
                                    kTarnwick, out},
                                   {}, 120000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("FAIL: " + metric.toUtf8() + ": ")) << r.out.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), older);
    EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("Imperial.VRO"), QStringLiteral("Metric.VRO")}));
}

// A database named on the command line is a plain file or a new name: a
// folder or a FIFO there is refused before SQLite opens it, and no journal
// is left beside it.
TEST(TarnwickLibraryCommands, DatabasesThatAreNoPlainFileAreRefused)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString folder = work.filePath(QStringLiteral("folder.db"));
    const QString pipe = work.filePath(QStringLiteral("pipe.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString gdtf = work.filePath(QStringLiteral("a.gdtf"));
    // The source file exists, though empty, so the importer cannot stop at a missing source before
    // it gets to the database.
    ASSERT_TRUE(QFile(gdtf).open(QIODevice::WriteOnly));
    // The database is the last argument in every row, and the loop relies on that to choose the
    // expected wording. The importer answers with 74, the other jobs with 1.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{"--gdtf-to-library", gdtf, "--out-db", folder}, 74},
        {{"--gdtf-to-library", gdtf, "--out-db", pipe}, 74},
        {{"--gdtf-place-test", "row", "--out-db", folder}, 1},
        {{"--gdtf-place-transform-test", "row", "--out-db", pipe}, 1},
        {{"--export-generic-truss", folder}, 1},
        {{"--nest-lighting-folders", pipe}, 1},
        {{"--export-starter-styles", folder}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ChildResult r = run(c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.code) << r.out.toStdString() << r.err.toStdString();
        const QByteArray kind = c.args.last() == pipe ? "is a FIFO, not a plain file" : "is a folder, not a plain file";
        // Either stream will do, since the jobs need not all report on the same one.
        EXPECT_TRUE(r.out.contains(kind) || r.err.contains(kind)) << r.out.toStdString() << r.err.toStdString();
        // The line a success starts with; the temporary folder's name may hold "OK" itself.
        EXPECT_FALSE(r.out.startsWith("OK:") || r.out.contains("\nOK:")) << r.out.toStdString();
    }
    // QDir::System is needed to list the FIFO; without it pipe.db would be missing from the
    // result. A journal beside a database would show up as an extra name.
    const QStringList left =
        QDir(work.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{"a.gdtf", "folder.db", "pipe.db"}));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}
