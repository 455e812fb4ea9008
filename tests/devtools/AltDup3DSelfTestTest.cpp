// The Alt-duplicate self-test on the real Move tool, in the built Tarnwick,
// and in this process with a duplicate that is never made.
#include "HeadlessRun.h"

#include "devtools/AltDup3DSelfTest.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace headlesstest;
using namespace VRO;

TEST(AltDup3DSelfTest, TheMoveToolPassesEveryScenario)
{
    const RunResult run = tarnwick({QStringLiteral("--alt-dup-3d-test")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Scenario D is not in the pattern, so a heading for it would not be counted; the four others
    // must add up to exactly four lines.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Scenario [ABCE]: "))).size(), 4);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 26) << run.out.toStdString();
    // Ends the test on empty output, because last() may not be called on an empty list.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("alt-dup-3d-test: OK"));
}

TEST(AltDup3DSelfTest, ADuplicateThatIsNotMadeFails)
{
    registerDocumentTypes();
    // Every committed copy disappears again: the newest pair other than the
    // first, with its children.
    const auto undoTheCopy = [](Document &doc) {
        ComputedGeometryObject *first = nullptr, *copy = nullptr;
        for (const auto &object : doc.objects())
            if (auto *pair = qobject_cast<ComputedGeometryObject *>(object.get()))
                (first ? copy : first) = pair;
        // With a single pair there is no copy yet, and the document is left as it is.
        if (!copy)
            return;
        QList<UniqueId> ids{copy->id()};
        for (DocumentObject *child : copy->childrenLink().linkedObjects())
            ids.append(child->id());
        doc.removeObjects(ids);
    };
    // Capturing starts before the run so that the whole report lands in lines and can be searched
    // below.
    StdStreamCapture capture(stdout);
    const int code = runAltDup3DTest(undoTheCopy);
    const QStringList lines = outputLines(capture.take());
    EXPECT_EQ(code, 1);
    const QStringList fails = lines.filter(QRegularExpression(QStringLiteral("^  \\[FAIL\\] ")));
    // The filter takes plain text, not a pattern, so the parentheses and plus signs match
    // literally. Each text must occur in exactly one FAIL line.
    for (const char *text : {"clone adds exactly 3 objects (group + 2D + 3D child), got 0",
                             "clone ComputedGeometryObject exists", "clone group located"})
        EXPECT_EQ(fails.filter(QStringLiteral("[FAIL] ") + QLatin1String(text)).size(), 1)
            << text << "\n" << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    // The expected number is taken from the report itself: with four FAIL lines the summary has to
    // read 4 FAILURE(S).
    EXPECT_EQ(lines.last(), QStringLiteral("alt-dup-3d-test: %1 FAILURE(S)").arg(fails.size()));
}
