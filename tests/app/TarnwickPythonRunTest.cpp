// "--python-run" as a shell runs it: argument vector, exit codes, output
// streams, and a document that is never saved.
#include "support/ChildProcess.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kTarnwick = QStringLiteral(VRO_TARNWICK);

// Returns sorted paths that start with the root. Two lists taken before and after a run show files
// that were added or removed, but not changed contents.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The working folder belongs to the whole test process, so it is put back before returning;
// otherwise later tests would resolve relative paths inside a temporary folder that is gone.
ChildResult runIn(const QString &folder, const QStringList &args)
{
    // A relative script path is read from the working folder.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    ChildResult r = runChild(kTarnwick, args, {}, 120000);
    QDir::setCurrent(saved);
    return r;
}

} // namespace

TEST(TarnwickPythonRun, ArgumentsCodesAndStreams)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("sub")));
    writeFile(work.filePath("sub/argv.py"), "import sys, json\nprint(json.dumps(sys.argv))\n");
    writeFile(work.filePath("quiet.py"), "x = 1\n");
    // Prints before it raises, so the test can see that earlier output still arrives when the run
    // ends with code 1.
    writeFile(work.filePath("raises.py"), "print('half way')\nraise RuntimeError('stopped here')\n");
    // Drawing works on the run's own document; the result stays unsaved.
    writeFile(work.filePath("draws.py"),
              "import vro\nvro.add_line(0, 0, 100, 100)\nprint(vro.count('LineObject'))\n");

    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        QByteArray out; // exact standard output
        // Text that must occur somewhere on standard error; errNot must not occur there. Either
        // may be left empty.
        QByteArray errHas;
        QByteArray errNot;
    };
    // The script is typed as a relative name, but the message gives its absolute path.
    const QByteArray absent = QDir(work.path()).absoluteFilePath(QStringLiteral("absent.py")).toUtf8();
    // Code 2 means that no script was run, 1 that the script raised, 0 that it finished. The first
    // "--python-run" ends the program's own options: what follows the script goes to it unread,
    // even a second "--python-run".
    const std::vector<Case> cases = {
        {"no script", {"--python-run"}, 2, "", "usage: --python-run <file.py> [args...]\n", ""},
        {"missing script", {"--python-run", "absent.py"}, 2, "", "cannot read " + absent + "\n", ""},
        {"relative path as typed, options kept",
         {"--python-run", "sub/argv.py", "--export-png", "-x", "--python-run", "tail"}, 0,
         "[\"sub/argv.py\", \"--export-png\", \"-x\", \"--python-run\", \"tail\"]\n", "", "Traceback"},
        {"options before the script are not the script's", {"--verbose", "--python-run", "sub/argv.py", "a b"}, 0,
         "[\"sub/argv.py\", \"a b\"]\n", "", ""},
        {"silent success", {"--python-run", "quiet.py"}, 0, "", "", "Traceback"},
        {"raising script", {"--python-run", "raises.py"}, 1, "half way\n", "RuntimeError: stopped here", ""},
        {"draws on an empty document", {"--python-run", "draws.py"}, 0, "1\n", "", "Traceback"},
    };
    // Taken once for the whole table, while the work folder is listed anew for each case, so a
    // stray file there is blamed on the case that left it.
    const QStringList homeBefore = filesBelow(QDir::homePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList workBefore = filesBelow(work.path());
        const ChildResult r = runIn(work.path(), c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        // Standard output is the script's alone: no start-up log.
        EXPECT_EQ(r.out, c.out) << r.err.toStdString();
        if (!c.errHas.isEmpty()) {
            EXPECT_TRUE(r.err.contains(c.errHas)) << r.err.toStdString();
        }
        // An empty byte array is contained in any other, so without this guard a case with no
        // forbidden text would fail.
        if (!c.errNot.isEmpty()) {
            EXPECT_FALSE(r.err.contains(c.errNot)) << r.err.toStdString();
        }
        // Nothing is saved, next to the script or anywhere else.
        EXPECT_EQ(filesBelow(work.path()), workBefore);
    }
    EXPECT_EQ(filesBelow(QDir::homePath()), homeBefore);
}

// Unlike a missing script, a path that exists but is no plain file adds the reason to the message.
// Standard error is compared whole, so no other line may appear beside it.
TEST(TarnwickPythonRun, UnreadableScriptNamesItsAbsolutePath)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // A folder under the script's name: no user, root included, reads it.
    const QString path = work.filePath(QStringLiteral("locked.py"));
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("locked.py")));
    const ChildResult r = runIn(work.path(), {QStringLiteral("--python-run"), QStringLiteral("locked.py")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, "cannot read " + path.toUtf8() + ": it is not a plain file (a folder, pipe or device)\n");
}
