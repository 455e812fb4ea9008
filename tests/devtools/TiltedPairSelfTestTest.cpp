// The tilted work-plane self-test on the real model, in the built Tarnwick,
// and in this process with planted faults it has to report.
#include "HeadlessRun.h"

#include "devtools/SelfTestScene.h"
#include "devtools/TiltedPairSelfTest.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>

using namespace headlesstest;
using namespace VRO;

namespace {

// Empty parts are dropped, so the newline at the end of the output does not become a last, empty
// line and last() gives the closing message.
QStringList linesOf(const QString &out)
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The pattern is anchored with its two leading spaces, so a closing line that mentions failures is
// not counted as a failed check.
QStringList failLines(const QStringList &lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^  \\[FAIL\\] ")));
}

} // namespace

// Covers the run without a fixture path, with a usable one and with two that have to be refused.
// The checks on the model are the same in all four; only the saving differs.
TEST(TiltedPairSelfTest, TheRealModelPassesAndSavesItsFixture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fixture = dir.filePath(QStringLiteral("tilted.VRO"));
    // The folders in this path do not exist, and the last assertion of the test makes sure that no
    // file turns up there.
    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/tilted.VRO"));
    const QString fifo = dir.filePath(QStringLiteral("pipe.VRO"));
    // Opening a FIFO for writing normally blocks until a reader appears, and nobody reads this
    // one. The program has to notice the kind of file first, or the run would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char *name;
        QStringList args;
        QString saveLine; // empty: no save line
        QString failLine; // empty: every check passes
    };
    // A fixture that cannot be written is a failed run.
    const std::vector<Case> cases = {
        {"without a path", {QStringLiteral("--tilted-pair-test")}, {}, {}},
        {"with a path", {QStringLiteral("--tilted-pair-test"), fixture},
         QStringLiteral("tilted-pair-test: fixture saved to %1").arg(fixture), {}},
        {"with a path that cannot be written", {QStringLiteral("--tilted-pair-test"), unwritable}, {},
         QStringLiteral("  [FAIL] fixture saved to %1 (").arg(unwritable)},
        {"with a FIFO for a path", {QStringLiteral("--tilted-pair-test"), fifo}, {},
         QStringLiteral("  [FAIL] fixture saved to %1 (%1 is a FIFO, not a plain file)").arg(fifo)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = tarnwick(c.args);
        // The exit code follows from the case: 0 when no failure is expected, otherwise 1.
        EXPECT_EQ(run.code, c.failLine.isEmpty() ? 0 : 1) << run.out.toStdString() << run.err.toStdString();
        const QStringList lines = linesOf(run.out);
        // All 28 checks pass in every case, even when the save fails. A refused save adds a FAIL
        // line of its own and a successful one prints its own message, so neither changes this
        // number.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 28) << run.out.toStdString();
        ASSERT_GE(lines.size(), 2);
        // Matches a message about saving in either wording, so a run without a path, or with a
        // refused one, cannot claim a save unnoticed.
        const QStringList saved = lines.filter(QRegularExpression(QStringLiteral("^tilted-pair-test: (fixture|save)")));
        if (c.saveLine.isEmpty()) {
            EXPECT_EQ(saved, QStringList());
        } else {
            ASSERT_EQ(saved.size(), 1);
            EXPECT_TRUE(saved[0].startsWith(c.saveLine)) << saved[0].toStdString();
        }
        if (c.failLine.isEmpty()) {
            EXPECT_EQ(failLines(lines), QStringList());
            EXPECT_EQ(lines.last(), QStringLiteral("tilted-pair-test: OK"));
        } else {
            ASSERT_EQ(failLines(lines).size(), 1) << run.out.toStdString();
            // Only the start is compared, because the reason after the bracket may come from the
            // system.
            EXPECT_TRUE(failLines(lines)[0].startsWith(c.failLine)) << failLines(lines)[0].toStdString();
            EXPECT_EQ(lines.last(), QStringLiteral("tilted-pair-test: 1 FAILURE(S)"));
        }
    }
    // The FIFO must not have been replaced by a plain file.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    // The saved fixture opens again with its pairs.
    registerDocumentTypes();
    DocumentStore store;
    Document back;
    // The second call runs only if the first succeeded, and lastError then speaks for whichever of
    // the two failed.
    ASSERT_TRUE(store.open(fixture) && store.load(&back, true, true)) << store.lastError().toStdString();
    int pairs = 0;
    // The cast gives null for objects of other types, so the comparison adds 1 for a pair and 0
    // for the rest.
    for (const auto &object : back.objects())
        pairs += qobject_cast<ComputedGeometryObject *>(object.get()) != nullptr;
    EXPECT_EQ(pairs, 8);
    EXPECT_FALSE(QFile::exists(unwritable));
}

// Each case spoils one or more pairs as they are pushed and names the checks that must fail. The
// fixture path is passed every time, so the rule that a failed run saves nothing is tested along
// with them.
TEST(TiltedPairSelfTest, PlantedFaultsFailTheirChecksAndSkipTheSave)
{
    using Fault = std::function<void(SelfTestScene &, ComputedGeometryObject &)>;
    // Only the n-th pushed pair gets the fault: 1 the tilted rectangle,
    // 2 the text panel, 3 the flat one, 4 the first footprint.
    const auto onPair = [](int n, Fault fault) {
        // The counter lives inside the returned callback, which is why it is mutable, and each
        // case starts at zero. With n = 3 the first two calls do nothing, the third plants the
        // fault and later calls leave their pairs alone.
        return [n, fault, seen = 0](SelfTestScene &scene, ComputedGeometryObject &pair) mutable {
            if (++seen == n)
                fault(scene, pair);
        };
    };
    const auto onFirst = [onPair](Fault fault) { return onPair(1, std::move(fault)); };
    struct Case
    {
        const char *name;
        Fault fault;
        QStringList failed;
    };
    const std::vector<Case> cases = {
        {"a tilted child whose ink is not suppressed", onFirst([](SelfTestScene &scene, ComputedGeometryObject &pair) {
             // The fault changes the finished drawing record and not the objects, so it is the
             // check on the drawn result that has to notice. A missing record ends only this
             // callback and fails the test.
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             record->fillKind = Renderable2D::FillSolid;
         }),
         {QStringLiteral("tilted child's unfolded ink is suppressed")}},
        {"a tilted child drawn with its unfolded outline", onFirst([](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             // The rectangle is centred on the origin and 3000 high, from -1500 to 1500. That is
             // the height the expected message reports in place of a collapsed outline.
             record->worldBounds = QRectF(-2000, -1500, 4000, 3000);
         }),
         {QStringLiteral("plan bounds collapsed to the panel edge (h 3000)")}},
        {"a tilted child that keeps its stroke", onFirst([](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             // Goes with the solid fill above: ink means fill or stroke, and either one alone has
             // to fail the same check.
             record->hasStroke = true;
         }),
         {QStringLiteral("tilted child's unfolded ink is suppressed")}},
        {"a tilted child without the mesh's projection", onFirst([](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             record->projected.reset();
         }),
         {QStringLiteral("tilted child carries the mesh's projected payload")}},
        {"a text child without the panel's projection", onPair(2, [](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             record->projected.reset();
         }),
         {QStringLiteral("text child carries the projected panel outline")}},
        {"a flat child drawn without its fill", onPair(3, [](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             record->fillKind = Renderable2D::FillNone;
         }),
         {QStringLiteral("flat child keeps its normal fill ink")}},
        {"a flat child carrying a projection", onPair(3, [](SelfTestScene &scene, ComputedGeometryObject &pair) {
             Renderable2D *record = scene.record(pair.twoD());
             ASSERT_NE(record, nullptr);
             auto projected = std::make_shared<Renderable2D::ProjectedGeometry>();
             // One default segment makes the payload present and not empty, so the check cannot
             // pass by looking at either condition alone.
             projected->segments.append(Renderable2D::ProjectedGeometry::Segment{});
             record->projected = std::move(projected);
         }),
         {QStringLiteral("flat child has NO projected payload")}},
        {"a footprint mesh pressed flat", onPair(4, [](SelfTestScene &, ComputedGeometryObject &pair) {
             SceneObject3D *mesh = pair.threeD();
             ASSERT_NE(mesh, nullptr);
             // The three points all have z = 0, so the mesh is not empty but has no height. The
             // measured 0 appears in the expected message.
             mesh->setMesh({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, {});
         }),
         {QStringLiteral("arc (chord fill): extrudes its full height (0)")}},
        {"meshes that lose their vertices", [](SelfTestScene &, ComputedGeometryObject &pair) {
             // This fault is not limited to one pair, so it meets every pair that is pushed. A
             // pair without a mesh is passed over instead of failing the test.
             if (SceneObject3D *mesh = pair.threeD())
                 mesh->setMesh({}, {});
         },
         {QStringLiteral("mesh generated (non-empty)"), QStringLiteral("flat mesh generated"),
          QStringLiteral("arc (chord fill): mesh generated (non-empty)")}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fixture = dir.filePath(QStringLiteral("never.VRO"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        registerDocumentTypes();
        // The capture is made anew in each round, so the lines of one case never mix with those of
        // the next.
        StdStreamCapture capture(stdout);
        const int code = runTiltedPairTest(fixture, c.fault);
        const QStringList lines = outputLines(capture.take());
        EXPECT_EQ(code, 1);
        const QStringList fails = failLines(lines);
        for (const QString &text : c.failed)
            EXPECT_EQ(fails.filter(QStringLiteral("[FAIL] ") + text).size(), 1)
                << text.toStdString() << "\n" << lines.join('\n').toStdString();
        ASSERT_FALSE(lines.isEmpty());
        // The count in the closing line has to equal the FAIL lines actually printed, including
        // those beyond the expected ones.
        EXPECT_EQ(lines.last(), QStringLiteral("tilted-pair-test: %1 FAILURE(S)").arg(fails.size()));
        EXPECT_FALSE(QFile::exists(fixture)) << "a failed run saves nothing";
    }
}
