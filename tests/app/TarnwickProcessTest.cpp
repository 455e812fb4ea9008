/*
 * Starts the built programs as child processes and judges them by exit code, output and the files
 * they leave. Command-line jobs run to their end, while graphical starts are watched until a line
 * of output says the window is shown. The probe program takes the place of the real one where a
 * test has to see what a routine is given. Children and tests share the private home and settings,
 * so the graphical tests write configuration before the start and read the settings back
 * afterwards. Tests of jobs that must leave the user's data alone compare listings of those
 * folders from before and after.
 */
#include "app/ApplicationIdentity.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "support/ChildProcess.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSettings>

namespace {

const QString kTarnwick = QStringLiteral(VRO_TARNWICK);
const QString kProbe = QStringLiteral(VRO_TARNWICK_PROBE);

// Every file below the private home and XDG folders.
QStringList userFiles()
{
    QStringList out;
    for (const QString &root : {QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CACHE_HOME")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
    }
    // Directory iteration has no fixed order, so the list is sorted to make two snapshots
    // comparable.
    out.sort();
    return out;
}

// Opens the same native per-user store the program uses, so a test can plant flags before a start
// and read them afterwards. QSettings cannot be copied; the returned object is built directly in
// the caller.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"),
                     QStringLiteral("Tarnwick"));
}

} // namespace

TEST(Tarnwick, CommandLineRuns)
{
    struct Case
    {
        const char *name;
        QString program;
        QStringList args;
        int code;
        const char *out;
        const char *err;
        // Null means the text is not checked, as for out and err, and the default lets rows leave
        // it out.
        const char *notOut = nullptr;
    };
    // In the refused-values row --perf-bench comes first on the command line, yet the usage shown
    // is that of --export-png: the order of the arguments does not decide which job is chosen.
    // That job then has one value, only.VRO, where it needs two. In the last row the probe prints
    // "generated g.VRO" without a newline and has a static object that prints "torn down" when
    // destroyed, so the row proves that output is flushed while static destructors are skipped.
    std::vector<Case> cases = {
        {"DMX self-test", kTarnwick, {"--dmx-patch-test"}, 0, "ok   Circle sort: N, E, S, W in CCW angular order "
                                                              "from centroid\nPASS\n", nullptr, "FAIL"},
        {"usage self-test", kTarnwick, {"--usage-selftest"}, 0, "PASS\n", nullptr},
        {"not in this build", kProbe, {"--export-starter-styles", "cat.db"}, 1, nullptr,
         "--export-starter-styles: not available in this build\n"},
        {"script arguments stay the script's", kTarnwick, {"--python-run", "s.py", "--gdtf-to-library", "dir"}, 2,
         nullptr, "cannot read "},
        {"earlier row, refused values", kTarnwick, {"--perf-bench", "o.csv", "--export-png", "only.VRO"}, 64, nullptr,
         "Usage: Tarnwick --export-png <dwg> <png> [--size WxH] [--scale N] [--quick]\n"},
        {"size pattern", kTarnwick, {"--export-png", "a.VRO", "b.png", "--size", "12X5"}, 64, nullptr,
         "--size must be WxH (e.g. 1920x1080)\n"},
        {"types registered before dispatch", kProbe, {"--python-selftest"}, 0, "created: ComputedGeometryObject\n",
         nullptr},
        {"no crash session on the command line", kProbe, {"--tilted-pair-test"}, 0, "crash-session=0\n", nullptr},
        {"generator ends the process at once", kProbe, {"--perf-gen", "g.VRO"}, 7, "generated g.VRO", nullptr,
         "torn down"},
    };
    const QString doc = QDir::home().filePath(QStringLiteral("bench.VRO"));
    // Creates an empty file, so that the bench is given a document path that exists. This has to
    // happen before the first snapshot, or the file would count as one the children made.
    QFile(doc).open(QIODevice::WriteOnly);
    const std::vector<Case> graphics = {
        {"basic render loop for the 3D export", kProbe, {"--export-png-3d", "a.VRO", "b.png"}, 73,
         "render-loop=basic swap=1 raise3d=\n", nullptr},
        {"no vertical sync for the frame bench", kProbe, {"--perf-bench", "o.csv", "--doc", doc, "--view3d"}, 73,
         "render-loop= swap=0 raise3d=1\n", nullptr},
    };
    cases.insert(cases.end(), graphics.begin(), graphics.end());
    const QStringList before = userFiles();
    // QSG_RENDER_LOOP is taken out of the child's environment, because a value set for the test
    // run itself would show up in the probe's render-loop line and hide what the program chose.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A configured crash-reporting address: a session would come up.
        const ChildResult r = runChild(c.program, c.args,
                                       {{QStringLiteral("VRO_SENTRY_DSN"), QStringLiteral("http://k@127.0.0.1:9/1")}},
                                       60000, {QStringLiteral("QSG_RENDER_LOOP")});
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        if (c.out) {
            EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        }
        if (c.notOut) {
            EXPECT_FALSE(r.out.contains(c.notOut)) << r.out.toStdString();
        }
        if (c.err) {
            EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        }
    }
    // No configuration, crash database or telemetry log was made. The bench
    // window builds the tools, and the key bindings file is written with its
    // defaults whenever tools first find it missing: that one may appear. So
    // may the shader caches the bench window's warm-up of the canvas's
    // shaders fills: the OpenGL driver's own, and Qt's cache of linked program
    // binaries (filled only on runs that link a program before they end).
    QStringList after = userFiles();
    // Only these paths are dropped from the later listing. Any other new file makes the comparison
    // fail, and so does a file that has disappeared.
    after.removeIf([](const QString &path) {
        return path.endsWith(QStringLiteral("/keybindings.json")) || path.contains(QStringLiteral("/mesa_shader_cache/"))
            || path.contains(QStringLiteral("/qtshadercache-"));
    });
    EXPECT_EQ(after, before) << after.join(QLatin1Char('\n')).toStdString();
}

TEST(Tarnwick, GraphicalStartSkipsAutoloadAfterACrashedOpen)
{
    // The identity is applied before AppConfig is used, so that the configuration saved here lies
    // where the started program looks for it.
    VRO::applyApplicationIdentity(*qApp);
    VRO::AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.lastFilePath = QDir::home().filePath(QStringLiteral("last.VRO"));
    config.save();
    // The last file really exists, so a missing file cannot be the reason why nothing is opened;
    // only the crash flag is left to explain it.
    QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), config.lastFilePath);
    {
        // The first flag keeps the example from being opened in place of the last file. The second
        // is the state left by a run that died during an open. The inner scope destroys the
        // settings object, which writes the values out before the child starts.
        QSettings settings = userSettings();
        settings.setValue(QStringLiteral("Beta/exampleShown"), true);
        settings.setValue(QStringLiteral("FileOpen/loading"), true);
    }
    // The run has no end of its own: it is stopped once it is up.
    const ChildResult r = runChildUntilOutput(kTarnwick, {}, "startup: window shown",
                                              {{QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vro.*=true")},
                                               {QStringLiteral("VRO_SCRIPTS_DIR"),
                                                QDir::home().filePath(QStringLiteral("scripts"))}});
    // The escaped bytes are the UTF-8 form of a dash in the message. The logging rule passed to
    // the child turns its vro categories on, so that the line can appear.
    EXPECT_TRUE(r.err.contains("[startup] Skipping autoload \xe2\x80\x94 previous open crashed"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("startup: window shown")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("file-open")) << r.out.toStdString();
    // The start that skips the file also clears the flag, so one crash holds back autoload once
    // and not on every later start.
    EXPECT_FALSE(userSettings().value(QStringLiteral("FileOpen/loading")).toBool());
}

TEST(Tarnwick, FirstGraphicalStartOpensACopyOfTheExample)
{
    VRO::applyApplicationIdentity(*qApp);
    // Neither a last file nor the exampleShown flag is set here, in contrast to the test above,
    // which is what makes this count as a first start.
    VRO::AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.save();
    const QString scripts = QDir::home().filePath(QStringLiteral("first-start-scripts"));
    const ChildResult r = runChildUntilOutput(kTarnwick, {}, "startup: window shown",
                                              {{QStringLiteral("VRO_SCRIPTS_DIR"), scripts}});
    EXPECT_TRUE(r.out.contains("startup: window shown")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("file-open")) << r.out.toStdString();
    // Scripting starts with the window: its folders exist once the window shows.
    EXPECT_TRUE(QFileInfo(scripts + QStringLiteral("/modules")).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir::home().filePath(QStringLiteral("Documents/VRO Quillet/Example.VRO"))));
    // The program records that the example was shown, the same flag that the crash test sets
    // beforehand to keep the example away.
    EXPECT_TRUE(userSettings().value(QStringLiteral("Beta/exampleShown")).toBool());
    // The open finished: the guard flag is down again.
    EXPECT_FALSE(userSettings().value(QStringLiteral("FileOpen/loading")).toBool());
}

TEST(Tarnwick, ExportKeepsTheUsersRenderLoop)
{
    // The same probe routine reports "basic" when the variable is absent, so "threaded" here shows
    // that a value set by the user wins over the program's choice. The exit code 73 is the probe's
    // own and proves that its routine was reached.
    const ChildResult r = runChild(kProbe, {QStringLiteral("--export-png-3d"), QStringLiteral("a.VRO"), QStringLiteral("b.png")},
                                   {{QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("threaded")}}, 60000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 73);
    EXPECT_TRUE(r.out.contains("render-loop=threaded swap=1")) << r.out.toStdString();
}

// A job that shows no window runs where there is no display at all; one that
// shows a window still needs one.
TEST(Tarnwick, WindowlessJobsRunWithoutADisplay)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const struct
    {
        const char *name;
        QStringList args;
        int code;
        // A row that leaves out or err as {} puts no demand on that stream, because every byte
        // array contains the empty one.
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {"self-test", {"--usage-selftest"}, 0, "PASS\n", {}},
        {"library import of a missing folder", {"--gdtf-to-library", work.filePath("absent"), "--out-db",
         work.filePath("lib.db")}, 66, {}, "No .gdtf files found at: "},
    };
    // The platform choice is removed along with both display addresses. If the test run selected
    // an offscreen platform, a child that inherited it could open windows without a display and
    // the test would show nothing.
    const QStringList noDisplay = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                   QStringLiteral("WAYLAND_DISPLAY")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = runChild(kTarnwick, c.args, {}, 60000, noDisplay);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    // Qt aborts the process when it can start no platform plugin, so a crash is as good an answer
    // here as an error code. What may not happen is success or a hang.
    const ChildResult windowed =
        runChild(kTarnwick, {QStringLiteral("--perf-bench"), work.filePath("o.csv"), QStringLiteral("--doc"),
                             work.filePath("absent.VRO")}, {}, 60000, noDisplay);
    ASSERT_TRUE(windowed.finished);
    EXPECT_TRUE(windowed.crashed || windowed.exitCode != 0);
}

// The GDTF library rows run the importer with the values dispatch read.
TEST(Tarnwick, GdtfLibraryRows)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcess python;
    python.start(QStringLiteral(VRO_PYTHON), {QStringLiteral(VRO_GDTF_FIXTURE_SCRIPT), work.filePath("made")});
    // The exit code means nothing until the script has ended, so the wait is asserted first.
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    ASSERT_TRUE(QDir().mkpath(work.filePath("fixtures")));
    // The one fixture is copied to a folder of its own, so the import counts exactly one file
    // whatever else the script produced.
    ASSERT_TRUE(QFile::copy(work.filePath("made/head.gdtf"), work.filePath("fixtures/head.gdtf")));
    const QString db = work.filePath("lib/user_assets.db");
    const QString blocked = work.filePath("made/head.gdtf/lib.db"); // below a file: cannot be opened

    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        QStringList out;
        QStringList err;
    };
    // The rows build on each other through the same database. The first import creates it with one
    // row, the second finds that row unchanged, and the refresh later still counts one, which
    // shows that the refused runs in between added nothing. The codes tell the causes apart: 66
    // for a source that is not found, 64 for bad arguments, 74 for a database that does not open.
    // A source led by a hyphen is not accepted as a value, so it ends in the usage text.
    const Case cases[] = {
        {"folder imported", {"--gdtf-to-library", work.filePath("fixtures"), "--out-db", db, "--jobs", "1"}, 0,
         {"Importing 1 GDTF file(s) into " + db + "\n", "  OK   Spot Long  [Lighting/Maker]  +2D  +3D\n",
          "OK     : 1   (rows in catalog: 1)\n"}, {}},
        {"same folder again", {"--gdtf-to-library", work.filePath("fixtures"), "--out-db", db}, 0,
         {"UNCHANGED: 1   (already imported at pipeline v2)\n"}, {}},
        {"missing folder", {"--gdtf-to-library", work.filePath("absent"), "--out-db", db}, 66, {},
         {"No .gdtf files found at: " + work.filePath("absent") + "\n"}},
        {"source led by a hyphen", {"--gdtf-to-library", "-fixtures", "--out-db", db}, 64, {},
         {"Usage: Tarnwick --gdtf-to-library <file.gdtf | directory> [--out-db <user_assets.db>]\n"}},
        {"database cannot be opened", {"--gdtf-to-library", work.filePath("fixtures"), "--out-db", blocked}, 74, {},
         {"Failed to open output db: "}},
        {"thumbnails refreshed", {"--refresh-thumbnails", db}, 0,
         {"Re-rendering thumbnails for 1 row(s) in " + db + "\n", "UPDATED: 1\n"}, {}},
        {"thumbnails of a database that cannot be opened", {"--refresh-thumbnails", blocked}, 74, {},
         {"Failed to open db: "}},
    };
    const QStringList before = userFiles();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = runChild(kTarnwick, c.args, {}, 120000);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.code) << r.out.toStdString() << r.err.toStdString();
        // Each fragment is looked up separately, so other output may stand between them and their
        // order is not checked.
        for (const QString &line : c.out)
            EXPECT_TRUE(r.out.contains(line.toUtf8())) << line.toStdString() << " in:\n" << r.out.toStdString();
        for (const QString &line : c.err)
            EXPECT_TRUE(r.err.contains(line.toUtf8())) << line.toStdString() << " in:\n" << r.err.toStdString();
    }
    // The "lib" folder was never made by the test, so the import had to create it together with
    // the database.
    EXPECT_TRUE(QFileInfo::exists(db));
    // The named database was used, never the user's own library.
    EXPECT_EQ(userFiles(), before);
}
