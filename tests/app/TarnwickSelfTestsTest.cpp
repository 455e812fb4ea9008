// The command-line self-tests as a shell sees them: check lines, the summary
// line and the exit code, and the one line of an interpreter that cannot
// start.
#include "support/ChildProcess.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tests here run the built program as a child process and judge it from outside, by exit code and
// by the lines reportLines() keeps of its output. Two tests expect a full run of check lines
// ending in PASS; the third runs a copy of the program whose Python cannot start. The path comes
// in as a string literal macro, so it is fixed when the tests are compiled.
const QString kTarnwick = QStringLiteral(VRO_TARNWICK);

// Check lines and the summary, without the start-up timing log.
QList<QByteArray> reportLines(const QByteArray &out)
{
    // Splitting at '\n' leaves an empty piece after the final newline: "ok   a\nPASS\n" gives
    // three pieces, the third empty. Dropping empty pieces is what lets the callers take last() as
    // the summary line.
    QList<QByteArray> lines;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty() && !line.startsWith("[lifecycle] "))
            lines << line;
    return lines;
}

} // namespace

TEST(TarnwickSelfTests, ScriptingSelfTestPasses)
{
    const ChildResult r = runChild(kTarnwick, {QStringLiteral("--python-selftest")}, {}, 180000);
    // Stops the test here, because the exit code and output of a child that did not finish would
    // say nothing about its checks.
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QList<QByteArray> lines = reportLines(r.out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "PASS");
    int checks = 0;
    for (const QByteArray &line : lines) {
        EXPECT_FALSE(line.startsWith("FAIL ")) << line.toStdString();
        // Counts a line by its five-character prefix. Indented detail lines such as "  lighting
        // output: ..." match neither this prefix nor "FAIL ", so they do not change the count.
        checks += line.startsWith("ok   ") ? 1 : 0;
    }
    // Every row of the API scripts reports, none left out.
    EXPECT_EQ(checks, 67) << r.out.toStdString();
    // contains() compares whole lines byte for byte, so the spaces that end some labels, as after
    // "(got 45)" and "render:", are part of the match.
    for (const char *label : {"ok   exactly one undo step, named", "ok   timed-out script rolled back",
                              "ok   Viewport CameraYaw/CameraPitch round-trip in degrees (got 45) ",
                              "ok   data tag field resolves case-insensitively (Channel->channel)",
                              "ok   data tag field resolves the exact key too",
                              "  lighting output: lighting/staging ok [1, 9, 17]",
                              "ok   every public vro symbol has a docstring: undocumented: none",
                              "ok   T11 wait_idle / render: ",
                              "ok   a plugin needing a newer vro API is refused",
                              "ok   doc.transaction() makes its own named undo step; a raising block leaves none: "
                              "Python: api, Named step, Python: api",
                              "ok   public mm / Y-up converted to su / Y-down at the binding",
                              "ok   T2 temp layer removed on rollback"})
        EXPECT_TRUE(lines.contains(QByteArray(label))) << label << "\n" << r.out.toStdString();
}

TEST(TarnwickSelfTests, TitleBlockSelfTestsPrintEveryCheck)
{
    const struct
    {
        const char *option;
        // Check lines without the summary: 22 checks make 23 report lines.
        int checks;
    } cases[] = {{"--title-block-layout-test", 22}, {"--title-block-sheet-test", 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        const ChildResult r = runChild(kTarnwick, {QString::fromLatin1(c.option)}, {}, 60000);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        const QList<QByteArray> lines = reportLines(r.out);
        // Must stop the test on a mismatch, since the loop below indexes lines up to checks - 1
        // and a shorter list would be read past its end.
        ASSERT_EQ(lines.size(), c.checks + 1) << r.out.toStdString();
        for (qsizetype i = 0; i < c.checks; ++i)
            EXPECT_TRUE(lines[i].startsWith("ok   ")) << lines[i].toStdString();
        EXPECT_EQ(lines.last(), "PASS");
    }
}

// A "python" folder beside the program replaces the development Python; a
// broken one keeps the interpreter from starting.
TEST(TarnwickSelfTests, AnInterpreterThatCannotStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The program is copied into a temporary folder so that the broken "python" folder can lie
    // beside it without touching the built program's own folder.
    const QString program = folder.filePath(QStringLiteral("Tarnwick"));
    ASSERT_TRUE(QFile::copy(kTarnwick, program));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("python")));
    // Opening for writing and closing again leaves a file of zero bytes, so the folder looks like
    // a Python installation but holds no modules.
    QFile zip(folder.filePath(QStringLiteral("python/python311.zip")));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.close();
    QFile script(folder.filePath(QStringLiteral("s.py")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script would print a word if it ran, so the check for empty output below also shows that
    // it was never executed.
    script.write("print('never')\n");
    script.close();

    const ChildResult selfTest = runChild(program, {QStringLiteral("--python-selftest")}, {}, 60000);
    ASSERT_TRUE(selfTest.finished);
    EXPECT_EQ(selfTest.exitCode, 1);
    const QList<QByteArray> lines = reportLines(selfTest.out);
    // One line and no more: the self-test gives up at the interpreter check and prints neither
    // further checks nor a summary.
    ASSERT_EQ(lines.size(), 1) << selfTest.out.toStdString();
    EXPECT_TRUE(lines.first().startsWith("FAIL interpreter starts ")) << lines.first().toStdString();

    const ChildResult run = runChild(program, {QStringLiteral("--python-run"), script.fileName()}, {}, 60000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    // With --python-run the failure goes to the error stream and standard output stays empty,
    // while the self-test above reports the same failure as a check line on standard output.
    EXPECT_TRUE(reportLines(run.out).isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Python could not start: ")) << run.err.toStdString();
}
