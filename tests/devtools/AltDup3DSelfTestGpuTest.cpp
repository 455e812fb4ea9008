// The Alt-duplicate self-test on the real Move tool, in the built Tarnwick,
// and in this process with a duplicate that is never made and with an Escape
// that never reaches the 3D viewport.
#include "HeadlessRun.h"

#include "devtools/AltDup3DSelfTest.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/StdStreamCapture.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

using namespace headlesstest;
using namespace VRO;

// Runs the self-test in a child process through its command-line switch and judges it by exit code
// and printed report together, so a run that exits with 0 but skips checks still fails here.
TEST(AltDup3DSelfTest, TheMoveToolPassesEveryScenario)
{
    const RunResult run = tarnwick({QStringLiteral("--alt-dup-3d-test")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // Dropping empty parts matters for the last check: output ending in a newline would otherwise
    // leave an empty string as the final entry instead of the summary.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Scenario [A-E]: "))).size(), 5);
    // An exact count, so adding or removing a check in the self-test means changing this number
    // too.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 32) << run.out.toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("alt-dup-3d-test: OK"));
}

TEST(AltDup3DSelfTest, ADuplicateThatIsNotMadeFails)
{
    // The self-test runs in this process here, so the document types are registered before it
    // starts.
    registerDocumentTypes();
    // Every committed copy disappears again: the newest pair other than the
    // first, with its children.
    const auto undoTheCopy = [](Document &doc) {
        ComputedGeometryObject *first = nullptr, *copy = nullptr;
        for (const auto &object : doc.objects())
            if (auto *pair = qobject_cast<ComputedGeometryObject *>(object.get()))
                (first ? copy : first) = pair;
        if (!copy)
            return;
        // The ids are gathered before anything is removed. A group with its 2D and 3D child gives
        // three ids, which brings the number of added objects back to 0.
        QList<UniqueId> ids{copy->id()};
        for (DocumentObject *child : copy->childrenLink().linkedObjects())
            ids.append(child->id());
        doc.removeObjects(ids);
    };
    StdStreamCapture capture(stdout);
    const int code = runAltDup3DTest(undoTheCopy);
    const QStringList lines = outputLines(capture.take());
    EXPECT_EQ(code, 1);
    const QStringList fails = lines.filter(QRegularExpression(QStringLiteral("^  \\[FAIL\\] ")));
    for (const char *text : {"clone adds exactly 3 objects (group + 2D + 3D child), got 0",
                             "clone ComputedGeometryObject exists", "clone group located"})
        EXPECT_EQ(fails.filter(QStringLiteral("[FAIL] ") + QLatin1String(text)).size(), 1)
            << text << "\n" << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    // The summary must agree with the FAIL lines actually printed, whatever their number; the loop
    // above only pins three of them.
    EXPECT_EQ(lines.last(), QStringLiteral("alt-dup-3d-test: %1 FAILURE(S)").arg(fails.size()));
}

namespace {

// Eats every Escape before the viewport's drag filter sees it; installed
// last, it runs first.
class EscapeEater : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt offers a key as ShortcutOverride before the KeyPress, so both are swallowed. The test
        // also guards the cast below, since both types arrive as QKeyEvent.
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        return key && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    }
};

} // namespace

TEST(AltDup3DSelfTest, AnEscapeTheViewportNeverSeesLeavesTheCloneAndFails)
{
    registerDocumentTypes();
    EscapeEater eater;
    // The filter goes on the application, not on the viewport passed in, so it sees the events of
    // every object in the main thread.
    const auto eatEscape = [&eater](Viewport3D &) { qApp->installEventFilter(&eater); };
    StdStreamCapture capture(stdout);
    const int code = runAltDup3DTest({}, eatEscape);
    qApp->removeEventFilter(&eater);
    const QStringList lines = outputLines(capture.take());
    EXPECT_EQ(code, 1);
    const QStringList fails = lines.filter(QRegularExpression(QStringLiteral("^  \\[FAIL\\] ")));
    // The numbers follow from the clone's three objects: 5 + 3 = 8 while it stays in the document.
    for (const char *text : {"Escape removed the clone via the real route (count now 8, expected 5)",
                             "gizmo drag ended (no dangling active gizmo)"})
        EXPECT_EQ(fails.filter(QStringLiteral("[FAIL] ") + QLatin1String(text)).size(), 1)
            << text << "\n" << lines.join('\n').toStdString();
    // These passes show that the drag began and the clone was made, so the failures above come
    // from the lost Escape. The second text stops before the number and matches any count.
    for (const char *text : {"real gizmo drag latched (Alt held)", "Alt-held press spawned the clone (count "})
        EXPECT_EQ(lines.filter(QStringLiteral("  [PASS] ") + QLatin1String(text)).size(), 1) << text;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("alt-dup-3d-test: %1 FAILURE(S)").arg(fails.size()));
}
