/*
 * Checks the two printers of pass and fail lines, and runs the patch self-test that reports in the
 * same style. Each table feeds a list of verdicts to a fresh reporter and compares the complete
 * text and the exit code from finish, which has to come after the last check. CheckReport writes
 * to a file handed to it, so a temporary file is enough. The other two print to standard output,
 * which is captured from before they start until they have ended.
 */
#include "devtools/CheckReport.h"
#include "devtools/DmxPatchSelfTest.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <utility>
#include <vector>

using VRO::devtools::CheckReport;

TEST(CheckReport, GoesOnAfterAFailureAndEndsWithTheVerdict)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<bool, const char *>> checks;
        const char *expected;
        int code;
    };
    const std::vector<Case> cases = {
        {"all pass", {{true, "one"}, {true, "two"}}, "ok   one\nok   two\nPASS\n", 0},
        {"first fails, later still printed", {{false, "one"}, {true, "two"}, {true, "three"}},
         "FAIL one\nok   two\nok   three\nFAIL\n", 1},
        {"last fails", {{true, "one"}, {false, "two"}}, "ok   one\nFAIL two\nFAIL\n", 1},
        {"no checks", {}, "PASS\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE *file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        CheckReport report(file);
        // The verdict is handed back unchanged, so a caller can print a check and branch on it in
        // one step.
        for (const auto &[passed, label] : c.checks)
            EXPECT_EQ(report.check(passed, QString::fromUtf8(label)), passed);
        EXPECT_EQ(report.finish(), c.code);
        // A stream that was just written has to be repositioned before it may be read, and this
        // also takes the reading back to the start.
        std::rewind(file);
        QByteArray text(4096, '\0');
        // Cut to the number of bytes read, otherwise the zero padding would make the comparison
        // fail. The buffer of 4096 bytes is far more than these reports need.
        text.resize(qsizetype(std::fread(text.data(), 1, size_t(text.size()), file)));
        std::fclose(file);
        EXPECT_EQ(text, QByteArray(c.expected));
    }
}

TEST(DmxPatchSelfTest, EveryCheckPasses)
{
    VRO::registerDocumentTypes();
    StdStreamCapture out(stdout);
    const int code = VRO::devtools::runDmxPatchTest();
    const QByteArray text = out.take();
    EXPECT_EQ(code, 0) << text.toStdString();
    const QList<QByteArray> lines = text.split('\n');
    QList<QByteArray> checks;
    // The closing PASS line matches neither prefix, so it is not counted as a check.
    for (const QByteArray &line : lines)
        if (line.startsWith("ok   ") || line.startsWith("FAIL"))
            checks << line;
    // 22 checks on A, B and C, six on the grid, one on the circle.
    EXPECT_EQ(checks.size(), 29) << text.toStdString();
    EXPECT_TRUE(text.contains("from centroid\nPASS\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("FAIL")) << text.toStdString();
}

TEST(CheckLines, TheSummaryCountsExactlyTheFailedChecks)
{
    struct Case
    {
        const char *name;
        std::vector<bool> verdicts;
        const char *summary;
        int code;
    };
    const std::vector<Case> cases = {
        {"all pass", {true, true, true}, "group-3d-test: OK", 0},
        {"two fail", {false, true, false}, "group-3d-test: 2 FAILURE(S)", 1},
        {"one fails", {true, false}, "group-3d-test: 1 FAILURE(S)", 1},
        {"no checks", {}, "group-3d-test: OK", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StdStreamCapture capture(stdout);
        VRO::devtools::CheckLines checks(QStringLiteral("group-3d-test"));
        int n = 0;
        for (bool verdict : c.verdicts)
            EXPECT_EQ(checks.check(verdict, QStringLiteral("check %1").arg(++n)), verdict);
        const int code = checks.finish();
        QByteArray expected;
        // The numbering starts again so that the expected labels match those passed to the checks
        // above.
        n = 0;
        for (bool verdict : c.verdicts)
            expected += QByteArray("  [") + (verdict ? "PASS" : "FAIL") + "] check " + QByteArray::number(++n) + "\n";
        expected += QByteArray(c.summary) + "\n";
        QByteArray out;
        // Standard output is shared with the rest of the process, so lines tagged [lifecycle] and
        // empty ones are dropped before the comparison.
        for (const QByteArray &line : capture.take().split('\n'))
            if (!line.isEmpty() && !line.startsWith("[lifecycle]"))
                out += line + '\n';
        EXPECT_EQ(out, expected);
        EXPECT_EQ(code, c.code);
    }
}
