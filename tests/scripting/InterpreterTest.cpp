// The embedded interpreter: isolation from the user's Python, its search
// path, the host module and a fresh start after shutdown.
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/ScriptRunner.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace py = pybind11;
using namespace VRO::Scripting;

namespace {

// Collects the search path the probe printed, one "path=" line per entry, in printed order because
// a later comparison depends on it. Other lines, such as the flags line, are skipped. A bare
// "path=" is kept as an empty string: "path=/a\nflags.isolated=1\npath=\n" gives {"/a", ""}, and
// that second entry is what the working folder check looks for.
QStringList probePaths(const QByteArray &out)
{
    QStringList paths;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("path="))
            paths << QString::fromUtf8(line.mid(5));
    return paths;
}

// The user's Python environment as hostile as it gets: every variable points
// at junk, and a user site folder with a .pth file exists.
QMap<QString, QString> junkEnvironment(const QTemporaryDir &dir)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString userSite = home + QStringLiteral("/.local/lib/python3.11/site-packages");
    // The folder has to exist on disk: Python's site module adds a user site folder only if it is
    // there, so without it the later check for ".local" would prove nothing.
    QDir().mkpath(userSite);
    QFile pth(userSite + QStringLiteral("/evil.pth"));
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(pth.open(QIODevice::WriteOnly));
    pth.write("/junk/from-pth\n");
    pth.close();
    QFile startup(dir.filePath(QStringLiteral("startup.py")));
    EXPECT_TRUE(startup.open(QIODevice::WriteOnly));
    // Printed in the probe's own line format, so if the startup file ran it would turn up in
    // probePaths() as an entry containing "junk".
    startup.write("print('path=/junk/startup-ran')\n");
    startup.close();
    return {
        {QStringLiteral("HOME"), home},
        {QStringLiteral("PYTHONPATH"), QStringLiteral("/junk/pythonpath")},
        {QStringLiteral("PYTHONHOME"), QStringLiteral("/junk/pythonhome")},
        {QStringLiteral("PYTHONSTARTUP"), dir.filePath(QStringLiteral("startup.py"))},
        {QStringLiteral("PYTHONUSERBASE"), home + QStringLiteral("/.local")},
        {QStringLiteral("PYTHONNOUSERSITE"), QString()},
    };
}

// Starts the probe in a child process for each layout, because Python reads its environment
// variables and works out its search path while starting. Both layouts get the same hostile
// environment.
TEST(Interpreter, IgnoresThePythonEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A python folder beside the program with the zipped standard library:
    // the search path is exactly the zip and the folder.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString pythonHome = bin + QStringLiteral("/python");
    ASSERT_TRUE(QDir().mkpath(pythonHome));
    const QString probeCopy = bin + QStringLiteral("/probe");
    // A copy, because the python folder is looked for beside the program, so the probe has to
    // stand next to the one built here.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_PATH_PROBE), probeCopy));
    // The standard library itself stands beside the zip, an empty archive.
    for (const QFileInfo &entry : QDir(QStringLiteral(VRO_PYTHON_STDLIB)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFile::link(entry.absoluteFilePath(), pythonHome + QLatin1Char('/') + entry.fileName());
    // The version comes from the Python headers this test is compiled with; 3 and 11 would give
    // python311.zip.
    const QString zip = pythonHome + QStringLiteral("/python%1%2.zip").arg(PY_MAJOR_VERSION).arg(PY_MINOR_VERSION);
    QFile zipFile(zip);
    ASSERT_TRUE(zipFile.open(QIODevice::WriteOnly));
    // A zip without entries is just its 22-byte end record: the 4-byte signature and 18 zero
    // bytes.
    zipFile.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // Closing flushes the buffered bytes, so the child finds the complete archive.
    zipFile.close();

    struct Case
    {
        const char *what;
        QString program;
        QStringList expectedHead; // empty: Python's own computation from the home
    };
    const std::vector<Case> cases = {
        {"development Python", QStringLiteral(VRO_PATH_PROBE), {}},
        {"python folder with the zip", probeCopy, {zip, pythonHome}},
    };
    for (const Case &c : cases) {
        const ChildResult child = runChild(c.program, {}, junkEnvironment(dir));
        ASSERT_TRUE(child.finished) << c.what;
        EXPECT_EQ(child.exitCode, 0) << c.what << child.out.toStdString() << child.err.toStdString();
        const QStringList paths = probePaths(child.out);
        // With no entries the loop below would check nothing and pass.
        ASSERT_FALSE(paths.isEmpty()) << c.what << child.out.toStdString();
        EXPECT_FALSE(paths.contains(QString())) << c.what << ": the working folder is on the path";
        for (const QString &path : paths) {
            EXPECT_FALSE(path.contains(QStringLiteral("junk"))) << c.what << ": " << path.toStdString();
            EXPECT_FALSE(path.contains(QStringLiteral(".local"))) << c.what << ": " << path.toStdString();
        }
        EXPECT_TRUE(child.out.contains("flags.isolated=1")) << c.what;
        if (c.expectedHead.isEmpty()) {
            // Python computes the remaining entries itself here, so only the presence of the
            // standard library is required.
            EXPECT_TRUE(paths.contains(QStringLiteral(VRO_PYTHON_STDLIB))) << c.what;
        } else {
            // Compares the whole list, not just its start: an additional entry or a swapped order
            // fails too.
            EXPECT_EQ(paths, c.expectedHead) << c.what;
        }
    }
}

// Breaks the python folder in three ways and expects an orderly failure each time: exit code 1, a
// stated reason, no state left, and the same kind of failure on a second start.
TEST(Interpreter, AFailedStartLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        QStringList leftOut; // standard-library entries the python folder lacks; "*" for all
        bool hostModule; // the interpreter started, the host module failed
    };
    const std::vector<Case> cases = {
        {"no traceback module for the host", {"traceback.py"}, true},
        {"no threading module", {"threading.py"}, true},
        {"no standard library at all", {"*"}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own folder, bin1 to bin3, so no links carry over from the case
        // before; QFile::copy would also refuse to overwrite an existing probe.
        const QString bin = dir.filePath(QStringLiteral("bin%1").arg(++n));
        const QString pythonHome = bin + QStringLiteral("/python");
        ASSERT_TRUE(QDir().mkpath(pythonHome));
        const QString probeCopy = bin + QStringLiteral("/probe");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_PATH_PROBE), probeCopy));
        // For "*" the python folder stays empty, without even the zip, so the interpreter itself
        // cannot start.
        if (!c.leftOut.contains(QStringLiteral("*"))) {
            for (const QFileInfo &entry : QDir(QStringLiteral(VRO_PYTHON_STDLIB)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
                if (!c.leftOut.contains(entry.fileName()))
                    QFile::link(entry.absoluteFilePath(), pythonHome + QLatin1Char('/') + entry.fileName());
            // With the (empty) zip the folder itself is the search path.
            QFile zip(pythonHome + QStringLiteral("/python%1%2.zip").arg(PY_MAJOR_VERSION).arg(PY_MINOR_VERSION));
            ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
            zip.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        }
        const ChildResult child = runChild(probeCopy, {}, {});
        ASSERT_TRUE(child.finished) << c.what;
        // Exactly 1, so that a crash with some other code does not pass as a reported failure.
        EXPECT_EQ(child.exitCode, 1) << c.what << child.out.toStdString() << child.err.toStdString();
        const QString out = QString::fromUtf8(child.out);
        const QRegularExpressionMatch failed =
            QRegularExpression(QStringLiteral("start failed: ([^\n]+)\n")).match(out);
        ASSERT_TRUE(failed.hasMatch()) << c.what << ": the start reported no reason\n"
                                       << child.out.toStdString() << child.err.toStdString();
        const QString error = failed.captured(1);
        // The prefix tells the two stages apart, and the comparison works both ways: the first two
        // cases must have it, the last must not.
        EXPECT_EQ(error.startsWith(QStringLiteral("Python host module failed: ")), c.hostModule)
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("left: interpreter=0 host=0 namespaces=0\n")))
            << c.what << ": " << out.toStdString();
        // A later start tries again and fails again, without a crash.
        const QRegularExpressionMatch again = QRegularExpression(QStringLiteral("again: 0 ([^\n]*)")).match(out);
        ASSERT_TRUE(again.hasMatch()) << c.what << ": the second start did not fail\n" << out.toStdString();
        EXPECT_EQ(again.captured(1).startsWith(QStringLiteral("Python host module failed: ")), c.hostModule) << c.what;
    }
}

// Leaves one mark on the host module and one in the console namespace, then checks that a repeated
// start keeps the state while a shutdown followed by a start clears both.
TEST(Interpreter, ShutdownThenInitializeStartsFresh)
{
    ASSERT_TRUE(initialize());
    RunOptions console;
    console.namespaceKey = QStringLiteral("console");
    ASSERT_TRUE(runScript(nullptr, QStringLiteral("import _vro_host\n_vro_host.mark = 1\nkept = 2"), console).ok);
    const py::object firstHost = detail::host();
    EXPECT_TRUE(initialize()) << "a second start while running";
    EXPECT_TRUE(detail::host().is(firstHost));
    EXPECT_EQ(detail::namespaces()->size(), 1);

    shutdown();
    EXPECT_FALSE(isInitialized());
    // After shutdown the two accessors differ: namespaces() returns null, while host() throws.
    EXPECT_EQ(detail::namespaces(), nullptr);
    EXPECT_THROW(detail::host(), std::runtime_error);
    shutdown(); // twice is harmless

    QString error;
    ASSERT_TRUE(initialize(&error)) << error.toStdString();
    // Checked before the next script, since running one under a key adds a namespace.
    EXPECT_TRUE(detail::namespaces()->isEmpty());
    const ScriptResult fresh = runScript(
        nullptr, QStringLiteral("import _vro_host\nprint(hasattr(_vro_host, 'mark'), 'kept' in globals())"), console);
    EXPECT_TRUE(fresh.ok) << fresh.error.toStdString();
    EXPECT_EQ(fresh.output, QStringLiteral("False False\n"));
}

// The cases share one namespace and their order matters: "_" keeps the last value that was not
// None. The second case sets it to 6, the assignment and None leave it at 6, and the last one
// makes it 'ab'.
TEST(Interpreter, HostRunEchoesTheTrailingExpression)
{
    struct Case
    {
        const char *what;
        QString source;
        bool returnRepr;
        QString output;
        QString valueRepr;
        QString underscore; // repr of _ afterwards
    };
    const std::vector<Case> cases = {
        {"assignment then expression", QStringLiteral("x = 2\nx * 3"), false, QStringLiteral("6\n"), {}, QStringLiteral("6")},
        {"returned instead of printed", QStringLiteral("x = 2\nx * 3"), true, {}, QStringLiteral("6"), QStringLiteral("6")},
        {"last statement no expression", QStringLiteral("y = 5"), false, {}, {}, QStringLiteral("6")},
        {"value None", QStringLiteral("None"), true, {}, {}, QStringLiteral("6")},
        {"text repr", QStringLiteral("'a' + 'b'"), false, QStringLiteral("'ab'\n"), {}, QStringLiteral("'ab'")},
    };
    RunOptions options;
    options.namespaceKey = QStringLiteral("echo-test");
    options.echo = true;
    for (const Case &c : cases) {
        options.returnRepr = c.returnRepr;
        const ScriptResult result = runScript(nullptr, c.source, options);
        ASSERT_TRUE(result.ok) << c.what << result.error.toStdString();
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(result.valueRepr, c.valueRepr) << c.what;
        // Needed to get "_" back in valueRepr; the loop sets the flag anew for each case.
        // Evaluating "_" yields its own value, so reading it does not disturb the next case.
        options.returnRepr = true;
        EXPECT_EQ(runScript(nullptr, QStringLiteral("_"), options).valueRepr, c.underscore) << c.what;
    }
}

// Puts a fake csv.py in the working folder and starts Python there; the import must still find the
// real module.
TEST(Interpreter, WorkingFolderModulesDoNotShadowTheStandardLibrary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile fake(dir.filePath(QStringLiteral("csv.py")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("SHADOWED = True\n");
    fake.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Forces runScript() to start a new interpreter from this folder. One already running would
    // keep its earlier search path and perhaps a cached csv module.
    shutdown();
    const ScriptResult result =
        runScript(nullptr, QStringLiteral("import csv, sys\nprint(hasattr(csv, 'SHADOWED'), '' in sys.path)"), QString());
    // Restored before the checks and before the temporary folder is removed, so later tests do not
    // run in a deleted folder.
    QDir::setCurrent(previous);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.output, QStringLiteral("False False\n"));
}

} // namespace
