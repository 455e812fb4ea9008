// "--mvr-import-test" and "--export-mvr" as a script runs them: the built
// Tarnwick on MVR files and documents, its lines on standard error, its exit
// code and the files it wrote.
#include "HeadlessRun.h"

#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace headlesstest;

namespace {

// The directory comes from the build as a string literal that joins with the rest. Tests below
// count on this archive holding exactly seven MVR objects.
const QString kSeed = QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mvr_corpus/seed_archive.mvr");
// Compared as exact text with the program's output, so a change to the command's options has to be
// made here too.
const char *kImportUsage = "Usage: Tarnwick --mvr-import-test <in.mvr> [--out-db <out.VRO>] [--manifest <out.json>] "
                           "[--mode update|copies]\n";
const char *kExportUsage = "Usage: Tarnwick --export-mvr <in.VRO|in.mvr> <out.mvr>\n";

// Each test gets a temporary folder of its own, which is removed with the fixture. Files of one
// test are therefore never seen by another, and a test may check the folder's whole content.
class MvrCommands : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns the full path, ready to be passed as an argument. The file is closed when the
    // function returns, so its bytes are on disk before Tarnwick is started on it.
    QString write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Saves a document without any objects and returns its path. The store is closed before that,
    // so this process no longer has the file open when Tarnwick reads it.
    QString emptyDocument() const
    {
        VRO::Document document;
        VRO::DocumentStore store;
        const QString file = path("empty.VRO");
        EXPECT_TRUE(store.create(file) && store.save(&document)) << store.lastError().toStdString();
        store.close();
        return file;
    }

    QTemporaryDir dir;
};

} // namespace

// The input named here is never created. An exit code of 64 instead of 1 therefore also shows that
// the arguments are judged before the file is looked for.
TEST_F(MvrCommands, RefusedValuesExitWithTheUsage)
{
    struct Case
    {
        QStringList args;
        const char *err;
    };
    const QString gone = path("gone.mvr");
    // An option name is not accepted where a value belongs: "--manifest" cannot be the input,
    // "--mode" cannot be the file for "--out-db", and "--out" cannot be the export target. The
    // mode is compared with case, so "Update" is refused with a line of its own instead of the
    // usage.
    const std::vector<Case> cases = {
        {{"--mvr-import-test"}, kImportUsage},
        {{"--mvr-import-test", "--manifest", "m.json"}, kImportUsage},
        {{"--mvr-import-test", gone, "--mode"}, kImportUsage},
        {{"--mvr-import-test", gone, "--out-db", "--mode", "update"}, kImportUsage},
        // Checked before the input is looked at.
        {{"--mvr-import-test", gone, "--mode", "Update"}, "--mode must be update or copies\n"},
        {{"--export-mvr", gone}, kExportUsage},
        {{"--export-mvr", gone, "--out"}, kExportUsage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult run = tarnwick(c.args);
        // 64 is the customary exit code for wrong usage. The tests below expect 1 for input that
        // cannot be used, 3 for a failed write after an import and 4 for a failed export.
        EXPECT_EQ(run.code, 64);
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// The expected lines that end in a colon and a space are followed by the reason, which is left
// open here. Only the command's own prefix is fixed.
TEST_F(MvrCommands, DamagedFilesFailWithTheImportersLine)
{
    const QByteArray seed = contents(kSeed);
    ASSERT_FALSE(seed.isEmpty());
    struct Case
    {
        const char *name;
        QStringList args;
        QString line;
    };
    const QString gone = path("gone.mvr");
    // A ZIP archive keeps its central directory at the end, so the first half has entries but no
    // directory to find them by.
    const QString truncated = write("truncated.mvr", seed.left(seed.size() / 2));
    const QString notZip = write("text.mvr", "GeneralSceneDescription, but not a ZIP archive\n");
    // The extension sends this file to the document loader, hence "cannot load" where the same
    // kind of content named .mvr gives "FAILED".
    const QString notDocument = write("text.VRO", "not a document\n");
    const std::vector<Case> cases = {
        {"no such file", {"--mvr-import-test", gone}, "mvr-import-test: no such file " + gone + "\n"},
        {"no such file, export", {"--export-mvr", gone, path("o.mvr")}, "export-mvr: no such file " + gone + "\n"},
        {"truncated archive", {"--mvr-import-test", truncated}, "mvr-import-test: FAILED: "},
        {"not a ZIP archive", {"--mvr-import-test", notZip}, "mvr-import-test: FAILED: "},
        {"not a ZIP archive, export", {"--export-mvr", notZip, path("o.mvr")}, "export-mvr: FAILED: "},
        {"not a document", {"--export-mvr", notDocument, path("o.mvr")}, "export-mvr: cannot load " + notDocument + ": "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = tarnwick(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.line)) << run.err.toStdString();
        // This matters for the export rows, where no partial archive may be left. The import rows
        // do not pass this path at all.
        EXPECT_FALSE(QFileInfo::exists(path("o.mvr")));
    }
}

TEST_F(MvrCommands, ImportWritesItsManifestAndDocument)
{
    const QString manifest = path("scene.json");
    // The target already holds 300000 bytes that are no document. The export further down can only
    // succeed if the import replaced them.
    const QString document = write("scene.VRO", QByteArray(300000, 'x'));
    const RunResult run = tarnwick({"--mvr-import-test", kSeed, "--manifest", manifest, "--out-db", document});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << "the MVR commands print on standard error only";
    EXPECT_TRUE(run.err.contains("mvr-import-test: format MVR"));
    // Counts that depend on the importer's details are left open, but the seven MVR objects are
    // fixed. Both lines stand in one pattern, so they must follow each other directly.
    EXPECT_TRUE(QRegularExpression("mvr-import-test: \\d+ top-level object\\(s\\) created, \\d+ asset blob\\(s\\) "
                                   "stored\nmvr-import-test: seed_archive\\.mvr -> \\d+ document object\\(s\\), 7 MVR "
                                   "object\\(s\\)\n")
                    .match(run.err)
                    .hasMatch())
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("mvr-import-test: manifest -> " + manifest + "\n"));
    EXPECT_TRUE(run.err.contains("mvr-import-test: saved " + document + "\n"));

    const QJsonObject root = QJsonDocument::fromJson(contents(manifest)).object();
    EXPECT_EQ(root.value("source").toString(), "seed_archive.mvr");
    EXPECT_EQ(root.value("space").toString(), "MVR mm, Z-up, +Y upstage");
    const QJsonArray objects = root.value("objects").toArray();
    EXPECT_EQ(root.value("objectCount").toInt(), 7);
    ASSERT_EQ(objects.size(), 7);
    // Collected in the order of the manifest and compared with a sorted copy below, so the entries
    // must be ordered by identifier.
    QStringList uuids;
    for (const QJsonValue &value : objects) {
        const QJsonObject entry = value.toObject();
        uuids << entry.value("uuid").toString();
        // The number of keys is the same for all object types. Adding a field to the manifest
        // means changing this number.
        EXPECT_EQ(entry.keys().size(), 15) << entry.value("uuid").toString().toStdString();
        // A 4x3 matrix written flat: three axes and the origin, three numbers each.
        EXPECT_EQ(entry.value("worldMvr").toArray().size(), 12);
        if (entry.value("type") != "LightingDevice") {
            // A missing key would read as undefined, for which isNull() is false. The keys must
            // therefore be present with an explicit null, also on objects that are not lighting
            // devices.
            EXPECT_TRUE(entry.value("mode").isNull());
            EXPECT_TRUE(entry.value("address").isNull());
        }
    }
    QStringList sorted = uuids;
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(uuids, sorted);

    // The saved document replaced the earlier file and exports again.
    const QString mvr = path("again.mvr");
    const RunResult exported = tarnwick({"--export-mvr", document, mvr});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    // The line break at the start means that other output comes before the summary. The path is
    // escaped because its dots, and on some platforms its backslashes, would otherwise act as
    // pattern characters.
    EXPECT_TRUE(QRegularExpression("\nexport-mvr: scene\\.VRO -> " + QRegularExpression::escape(mvr)
                                   + ": 7 object\\(s\\) \\(0 skipped\\): \\d+ fixtures, 1 trusses, 1 hoists, 1 focus "
                                     "points, 1 video screens, 1 projectors, 1 scene objects, 1 groups, \\d+ fixture "
                                     "types, \\d+ without GDTF, 0 2D-only left out\n")
                    .match(exported.err)
                    .hasMatch())
        << exported.err.toStdString();
    // One line per phase, not per progress call.
    QStringList progress = exported.err.split('\n').filter(QRegularExpression("^export-mvr: .* \\(\\d+%\\)$"));
    EXPECT_FALSE(progress.isEmpty());
    // removeDuplicates() returns how many entries it took out, so 0 means that no progress line
    // was printed twice.
    EXPECT_EQ(progress.removeDuplicates(), 0);
    // ZIP files begin with the letters "PK".
    EXPECT_EQ(contents(mvr).left(2), QByteArray("PK"));

    // And the MVR input straight to MVR, the extension read without case.
    const QString upper = path("SEED.MVR");
    ASSERT_TRUE(QFile::copy(kSeed, upper));
    const RunResult direct = tarnwick({"--export-mvr", upper, path("direct.mvr")});
    EXPECT_EQ(direct.code, 0) << direct.err.toStdString();
    EXPECT_TRUE(direct.err.contains("export-mvr: format MVR"));
}

TEST_F(MvrCommands, FailedWritesKeepEarlierFiles)
{
    // The manifest cannot be written: exit 3 before any document is saved.
    const QString document = path("never.VRO");
    // The folder "no" is never created, so the file in it cannot be opened for writing.
    const QString manifest = path("no/scene.json");
    const RunResult refused = tarnwick({"--mvr-import-test", kSeed, "--manifest", manifest, "--out-db", document});
    EXPECT_EQ(refused.code, 3);
    EXPECT_TRUE(refused.err.contains("mvr-import-test: cannot write manifest " + manifest + "\n"));
    EXPECT_FALSE(QFileInfo::exists(document));

    // The document cannot take the target's place (a folder stands there):
    // the folder stays, and no temporary file is left beside it.
    const QString folder = path("taken.VRO");
    // The subfolder makes the target a folder that is not empty, so it cannot simply be swapped
    // for a file, and its loss would show below.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    const RunResult blocked = tarnwick({"--mvr-import-test", kSeed, "--out-db", folder});
    EXPECT_EQ(blocked.code, 3);
    EXPECT_TRUE(blocked.err.contains("mvr-import-test: cannot save " + folder + ": ")) << blocked.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    // Hidden entries and folders are listed too, so that a leftover temporary file would be seen.
    // The exact match also proves that the refused run above left neither its document nor the
    // folder "no". Any file this test creates in its folder has to be added to the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"taken.VRO"});
}

// Having nothing to export is a success with a warning, and importing the resulting archive
// succeeds as well. Only the direct way from that archive to another MVR fails, since there the
// import is just a step towards an output.
TEST_F(MvrCommands, AnEmptySceneExportsAndImportsAsNothing)
{
    const QString empty = path("empty.mvr");
    const RunResult exported = tarnwick({"--export-mvr", emptyDocument(), empty});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains("export-mvr: warning: ")) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains("export-mvr: empty.VRO -> " + empty + ": 0 object(s) (0 skipped)"));

    const QString manifest = path("empty.json");
    const RunResult imported = tarnwick({"--mvr-import-test", empty, "--manifest", manifest});
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.contains("mvr-import-test: nothing imported: ")) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.contains("mvr-import-test: empty.mvr -> 0 document object(s), 0 MVR object(s)\n"));
    const QJsonObject root = QJsonDocument::fromJson(contents(manifest)).object();
    // The default of -1 tells a missing count from a real 0.
    EXPECT_EQ(root.value("objectCount").toInt(-1), 0);
    EXPECT_TRUE(root.value("objects").toArray().isEmpty());

    const RunResult again = tarnwick({"--export-mvr", empty, path("again.mvr")});
    // The same archive gave exit code 0 on import. Here nothing imported counts as a failure, and
    // no output file may appear.
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("export-mvr: nothing imported: ")) << again.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("again.mvr")));
}

TEST_F(MvrCommands, TheSavedDocumentHoldsTheImportedModels)
{
    const QString document = path("assets.VRO");
    // This archive is used instead of the common seed because the test needs one that brings a
    // model file.
    const QString withModel = QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mvr_scan_corpus/seed_geometry.mvr");
    const RunResult run = tarnwick({"--mvr-import-test", withModel, "--out-db", document});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The number of blobs is captured from the program's own line, so the test compares what was
    // announced with what was saved and does not fix a number.
    const QRegularExpressionMatch stored =
        QRegularExpression("mvr-import-test: \\d+ top-level object\\(s\\) created, (\\d+) asset blob\\(s\\) stored\n")
            .match(run.err);
    ASSERT_TRUE(stored.hasMatch()) << run.err.toStdString();
    const int blobs = stored.captured(1).toInt();
    ASSERT_GT(blobs, 0) << "the archive brings a model";

    // Opened in this process after Tarnwick has exited, so the check sees just what reached the
    // file.
    VRO::DocumentStore store;
    ASSERT_TRUE(store.open(document)) << store.lastError().toStdString();
    VRO::Document back;
    ASSERT_TRUE(store.load(&back, true, true)) << store.lastError().toStdString();
    EXPECT_EQ(int(store.assetStore().allAssets().size()), blobs);
    // The import's undo step is saved with the document and is there again after loading.
    EXPECT_TRUE(back.undoStackNames().contains("Import MVR")) << back.undoStackNames().join(", ").toStdString();
}

TEST_F(MvrCommands, AnMvrInputInCapitalsIsImportedAndExported)
{
    const QString input = write("SEED.MVR", contents(kSeed));
    const QString output = path("out.mvr");
    const RunResult run = tarnwick({"--export-mvr", input, output});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(output).size() > 0);
    // Empty parts are dropped because the output ends in a line break. Otherwise last() would be
    // an empty string and not the summary.
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    const QRegularExpression progress(QStringLiteral("^export-mvr: (.+) \\((\\d+)%\\)$"));
    // The object count must start with a digit from 1 to 9, so an export of nothing does not
    // match. The other counts may be zero.
    const QRegularExpression summary(
        "^export-mvr: SEED\\.MVR -> " + QRegularExpression::escape(output)
        + ": [1-9]\\d* object\\(s\\) \\(\\d+ skipped\\): \\d+ fixtures, \\d+ trusses, \\d+ hoists, \\d+ focus points, "
          "\\d+ video screens, \\d+ projectors, \\d+ scene objects, \\d+ groups, \\d+ fixture types, \\d+ without GDTF, "
          "\\d+ 2D-only left out$");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(summary.match(lines.last()).hasMatch()) << run.err.toStdString();
    // One line per phase, however often the exporter reports within it.
    QStringList phases;
    // Each phase is compared with the one before it. A phase printed at 10% and again at 60% would
    // fail here, although the two lines differ as text. The same phase may still return after
    // another one.
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = progress.match(line);
        if (!m.hasMatch())
            continue;
        EXPECT_LE(m.captured(2).toInt(), 100) << line.toStdString();
        if (!phases.isEmpty()) {
            EXPECT_NE(phases.last(), m.captured(1)) << run.err.toStdString();
        }
        phases << m.captured(1);
    }
    EXPECT_FALSE(phases.isEmpty()) << run.err.toStdString();
}

// The input is a valid, empty document, so the blocked target is the only thing that can fail.
TEST_F(MvrCommands, AFailedExportExitsWithItsOwnCode)
{
    // A folder stands where the archive would go.
    const QString blocked = path("taken.mvr");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    const RunResult run = tarnwick({"--export-mvr", emptyDocument(), blocked});
    EXPECT_EQ(run.code, 4) << run.err.toStdString();
    // Exactly one failure line is expected, and it has to name the target path.
    const QStringList failed = run.err.split('\n').filter(QRegularExpression("^export-mvr: FAILED: .+"));
    ASSERT_EQ(failed.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(failed.first().contains(blocked)) << run.err.toStdString();
    // This text belongs to the summary line, which must not follow a failed export.
    EXPECT_FALSE(run.err.contains(" object(s) (")) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
}
