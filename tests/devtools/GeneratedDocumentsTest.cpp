// The documents the generators and build diagnostics write: each replaces
// what stood at its path only once it is whole, leaves nothing of its own
// behind when it fails, and fails its run when it cannot be written.
#include "devtools/BuildDiagnostics.h"
#include "devtools/fixtures/PerfFixtureGen.h"
#include "devtools/fixtures/RigFixtureGen.h"
#include "devtools/selftest/HlrFixture.h"
#include "exchange/ExchangeTestSupport.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"
#include "storage/Sqlite.h"
#include "support/FileSizeLimit.h"
#include "support/StdStreamCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace VRO;

namespace {

struct Outcome
{
    int code = -1;
    QString text; // standard output and error, or the report stream
};

// Runs `run` with both standard streams captured.
Outcome captured(const std::function<int()> &run)
{
    StdStreamCapture out(stdout);
    StdStreamCapture err(stderr);
    Outcome o;
    o.code = run();
    o.text = QString::fromUtf8(out.take() + err.take());
    return o;
}

QString fixture(const char *name)
{
    return vro_test::gdtfFixtures() + QLatin1Char('/') + QLatin1String(name);
}

struct Writer
{
    const char *name;
    std::function<Outcome(const QString &output, const QDir &inputs)> run;
    // Leaves a file that holds something other than a document alone.
    bool documentsOnly;
    // Writes its document when all goes well; a run that never saves ends
    // with `unsavedCode` and leaves the path as it found it.
    bool saves;
    int unsavedCode;
    // The line a saved document is reported with.
    const char *savedLine;
};

std::ostream &operator<<(std::ostream &out, const Writer &writer)
{
    return out << writer.name;
}

const Writer kWriters[] = {
    {"perf_gen",
     [](const QString &output, const QDir &) {
         Document document(nullptr);
         PerfGenOptions options;
         options.outPath = output;
         options.count = 200;
         return captured([&] { return runPerfFixtureGen(&document, options); });
     },
     false, true, 0, "perf-gen: wrote 200 objects to "},
    {"perf_gen_rig",
     [](const QString &output, const QDir &) {
         Document document(nullptr);
         return captured([&] { return runPerfRigFixtureGen(&document, output, 20, 1, fixture("head.gdtf")); });
     },
     false, true, 0, "perf-gen-rig: wrote truss + 1 fixtures"},
    {"hlr_fixture",
     [](const QString &output, const QDir &) {
         QString text;
         QTextStream stream(&text);
         Outcome o;
         o.code = runHlrFixtureBuild(output, {}, QStringLiteral("grid"), stream, MeshLineArt::build);
         stream.flush();
         o.text = text;
         return o;
     },
     true, true, 0, "OK: wrote 8 subjects"},
    {"svg_build_vro",
     [](const QString &output, const QDir &inputs) {
         return captured([&] { return runSvgBuildVro(inputs.filePath(QStringLiteral("shapes.svg")), output); });
     },
     true, true, 0, "OK: saved "},
    {"gdtf_build_vro",
     [](const QString &output, const QDir &) {
         return captured([&] { return runGdtfBuildVro(fixture("head.gdtf"), output, {}); });
     },
     true, true, 0, "OK build-vro: "},
    // Builds that end before the save.
    {"svg_build_vro_with_nothing_to_draw",
     [](const QString &output, const QDir &inputs) {
         return captured([&] { return runSvgBuildVro(inputs.filePath(QStringLiteral("empty.svg")), output); });
     },
     true, false, 1, "OK: saved "},
    {"gdtf_build_vro_mesh_delete_test",
     [](const QString &output, const QDir &) {
         GdtfBuildOptions options;
         options.meshDeleteTest = true;
         return captured([&] { return runGdtfBuildVro(fixture("head.gdtf"), output, options); });
     },
     true, false, 0, "OK build-vro: "},
};

enum class After
{
    Kept,     // byte for byte what stood there before
    Replaced, // a document, other than what stood there
    Nothing,  // no file at all
};

struct Situation
{
    const char *name;
    // What stands at the output path before the run: nothing, an earlier
    // document, an empty file, or one that holds no document (another
    // program's database, a text, the first half of a document).
    enum Earlier { None, OldDocument, Empty, Database, Text, Torn } earlier;
    bool fullDisk = false;
    bool readOnlyFolder = false;
};

const Situation kSituations[] = {
    {"a new name", Situation::None},
    {"an earlier document", Situation::OldDocument},
    {"an empty file", Situation::Empty},
    {"another program's database", Situation::Database},
    {"a text", Situation::Text},
    {"a torn document", Situation::Torn},
    {"a full disk at a new name", Situation::None, true},
    {"a full disk over an earlier document", Situation::OldDocument, true},
    {"a read-only folder", Situation::None, false, true},
};

// What a run of `w` leaves in situation `s`, and its exit code.
std::pair<int, After> expected(const Writer &w, const Situation &s)
{
    const After untouched = s.earlier == Situation::None ? After::Nothing : After::Kept;
    if (s.readOnlyFolder)
        return {1, After::Nothing};
    const bool noDocument = s.earlier == Situation::Database || s.earlier == Situation::Text ||
                            s.earlier == Situation::Torn;
    if (noDocument && w.documentsOnly)
        return {1, After::Kept};
    if (!w.saves)
        return {w.unsavedCode, untouched};
    if (s.fullDisk)
        return {1, untouched};
    return {0, After::Replaced};
}

void makeEarlier(const QString &path, Situation::Earlier earlier)
{
    switch (earlier) {
    case Situation::None:
        return;
    case Situation::OldDocument: {
        VRO::Document document(nullptr);
        QString error;
        ASSERT_TRUE(DocumentStore::saveWholeFile(document, path, &error)) << error.toStdString();
        break;
    }
    case Situation::Empty:
        ASSERT_TRUE(vro_test::writeFile(path, QByteArray()));
        break;
    case Situation::Database: {
        Sqlite db;
        ASSERT_TRUE(db.open(path, Sqlite::OpenMode::ReadWriteCreate));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE assets (id TEXT PRIMARY KEY, data BLOB)")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO assets VALUES ('kept', x'00ff')")));
        db.close();
        break;
    }
    case Situation::Text:
        ASSERT_TRUE(vro_test::writeFile(path, "a designer's notes, not a document\n"));
        break;
    case Situation::Torn: {
        makeEarlier(path, Situation::OldDocument);
        const QByteArray whole = vro_test::readFile(path);
        ASSERT_TRUE(vro_test::writeFile(path, whole.left(whole.size() / 2)));
        break;
    }
    }
    // A replaced file keeps its permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool opensAsDocument(const QString &path)
{
    registerDocumentTypes();
    VRO::Document document(nullptr);
    DocumentStore store;
    return store.open(path) && store.load(&document, false, true);
}

class GeneratedDocuments : public testing::TestWithParam<Writer>
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("inputs"))));
        ASSERT_TRUE(vro_test::writeFile(work.filePath(QStringLiteral("inputs/shapes.svg")),
                                        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
                                        R"(<rect x="0" y="0" width="40" height="20" fill="red"/></svg>)"));
        ASSERT_TRUE(vro_test::writeFile(work.filePath(QStringLiteral("inputs/empty.svg")),
                                        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)"));
    }

    QTemporaryDir work;
};

TEST_P(GeneratedDocuments, ReplaceWhatStoodThereOnlyOnceWhole)
{
    const Writer &w = GetParam();
    const QDir inputs(work.filePath(QStringLiteral("inputs")));
    int index = 0;
    for (const Situation &s : kSituations) {
        SCOPED_TRACE(s.name);
        QString folder = work.filePath(QStringLiteral("case%1").arg(index++));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (s.readOnlyFolder) {
            // Root writes into any folder it owns; the kernel's own folder
            // refuses new files even to root.
            if (::geteuid() == 0)
                folder = QStringLiteral("/sys");
            else
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }
        const QString output = QDir(folder).filePath(QStringLiteral("out.VRO"));
        makeEarlier(output, s.earlier);
        const QByteArray before = vro_test::readFile(output);
        const QStringList entriesBefore = entries(folder);

        Outcome run;
        {
            // A file of four pages at most: every document outgrows it.
            std::optional<test::FileSizeLimit> limit;
            if (s.fullDisk)
                ASSERT_TRUE(limit.emplace(16384).active());
            run = w.run(output, inputs);
        }
        const auto [code, after] = expected(w, s);
        EXPECT_EQ(run.code, code) << run.text.toStdString();
        switch (after) {
        case After::Kept:
            EXPECT_EQ(vro_test::readFile(output), before);
            EXPECT_EQ(entries(folder), entriesBefore) << "nothing of the run's is left beside it";
            break;
        case After::Replaced: {
            EXPECT_NE(vro_test::readFile(output), before);
            EXPECT_TRUE(opensAsDocument(output));
            EXPECT_EQ(entries(folder), QStringList{QStringLiteral("out.VRO")});
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &info), 0);
            if (s.earlier != Situation::None)
                EXPECT_EQ(info.st_mode & 0777, 0640u);
            break;
        }
        case After::Nothing:
            EXPECT_FALSE(QFileInfo::exists(output));
            if (!s.readOnlyFolder)
                EXPECT_EQ(entries(folder), QStringList());
            break;
        }
        // Only a document written whole is reported as saved.
        EXPECT_EQ(run.text.contains(QLatin1String(w.savedLine)), after == After::Replaced) << run.text.toStdString();
        if (s.fullDisk && w.saves)
            EXPECT_TRUE(run.text.contains(QStringLiteral("save"))) << run.text.toStdString();
        if (s.readOnlyFolder)
            EXPECT_TRUE(run.text.contains(QStringLiteral("open ") + output + QStringLiteral(": ")))
                << run.text.toStdString();
        if (s.readOnlyFolder && ::geteuid() != 0)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, GeneratedDocuments, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });

// A generator stopped while it builds leaves the earlier document as it was:
// nothing is written onto its path before the new document is whole.
TEST(GeneratedDocumentsRun, AGeneratorKilledWhileItBuildsLeavesTheEarlierDocument)
{
    registerDocumentTypes();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString output = work.filePath(QStringLiteral("stage.VRO"));
    makeEarlier(output, Situation::OldDocument);
    const QByteArray before = vro_test::readFile(output);
    ASSERT_FALSE(before.isEmpty());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VRO_TARNWICK),
              {QStringLiteral("--perf-gen"), output, QStringLiteral("--count"), QStringLiteral("5000000")});
    ASSERT_TRUE(run.waitForStarted(10000));
    // The run is past claiming its output once its file beside the path
    // exists (or, written in place, once the path changed).
    const auto begun = [&] {
        return entries(work.path()).size() > 1 || vro_test::readFile(output) != before ||
               run.state() == QProcess::NotRunning;
    };
    EXPECT_TRUE(test::waitUntil(begun, 240000));
    EXPECT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().toStdString();
    run.kill();
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(vro_test::readFile(output), before);
    EXPECT_TRUE(opensAsDocument(output));
}

} // namespace
