// The stage deck self-test on the real model, in the built Tarnwick, and in
// this process with planted faults it has to report.
#include "HeadlessRun.h"

#include "devtools/StageDeckSelfTest.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/StageObject.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using namespace headlesstest;
using namespace VRO;

namespace {

// The code starts at -1, which is neither of the results the tests expect (0 for a pass, 1 for
// failed checks), so an outcome that was never filled in cannot pass for a real one.
struct Outcome
{
    int code = -1;
    QStringList lines;
};

// Runs the self-test in this process, handing it the fault as a callback that receives the deck,
// so a test can spoil the model from inside the run. The result holds the exit code and the
// printed lines, which the tests check against each other.
Outcome runInProcess(const std::function<void(StageObject &)> &fault)
{
    // Types are registered before the run because the self-test builds its document from them.
    // This happens again for each planted case, so registering twice has to be harmless.
    registerDocumentTypes();
    // The capture must exist before the self-test prints and be taken after it returns; a capture
    // started later would lose the first lines.
    StdStreamCapture capture(stdout);
    Outcome outcome;
    outcome.code = runStageDeckTest(fault);
    outcome.lines = outputLines(capture.take());
    return outcome;
}

// Adds a field to the plan's own schema with only a key and a type set. The checks that a field
// was removed look for its presence, so no value is needed to make them fail.
void addSchemaField(EquipmentObject &plan, const char *key, AttributeType type)
{
    AttributeDefinition definition;
    definition.key = QString::fromLatin1(key);
    definition.type = type;
    plan.addDynamicAttribute(definition);
}

// A committed edit of the deck's plan, as the attributes dock makes it.
void editSchema(StageObject &deck, const char *key, double value)
{
    // The edit runs inside a transaction of the deck's owning document and is committed before the
    // callback returns, so the self-test goes on with a finished change and no open transaction.
    Document *document = deck.ownerDocument();
    document->openTransaction(QStringLiteral("Edit"));
    deck.plan()->setSchemaFloat(QString::fromLatin1(key), value);
    document->commitTransaction();
}

} // namespace

// Runs the built program instead of calling the function, so the command line switch and the
// process exit code are covered too.
TEST(StageDeckSelfTest, TheRealModelPassesEveryCheck)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The child gets an empty folder of its own as TMPDIR. Without it, the search for leftover
    // files at the end could pick up those of another run.
    const RunResult run = tarnwick({QStringLiteral("--stage-deck-test")}, {{QStringLiteral("TMPDIR"), tmp.path()}});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Stage Deck: "))).size(), 6);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 30) << run.out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("[FAIL]")), QStringList());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("stage-deck-test: OK"));
    // 6 headings, 30 passes and the closing line make 37, so this total also rules out any line of
    // another kind.
    EXPECT_EQ(lines.size(), 37);
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("vro-stagedeck-*")}, QDir::Files), QStringList());
}

// Each case plants one fault and names the checks that have to notice it. A check that stays green
// under its fault would be worthless in the run on the real model.
TEST(StageDeckSelfTest, PlantedFaultsFailTheirChecks)
{
    struct Case
    {
        const char *name;
        std::function<void(StageObject &)> fault;
        QStringList failed; // the starts of the FAIL lines that must appear
    };
    const std::vector<Case> cases = {
        {"a schema still holding loadRating",
         [](StageObject &deck) { addSchemaField(*deck.plan(), "loadRating", AttributeType::Float); },
         {QStringLiteral("Load Rating removed from the Stage Deck schema")}},
        {"a schema still holding legType",
         [](StageObject &deck) { addSchemaField(*deck.plan(), "legType", AttributeType::Text); },
         {QStringLiteral("Leg / Support Type removed from the Stage Deck schema")}},
        {"a schema still holding surfaceFinish",
         [](StageObject &deck) { addSchemaField(*deck.plan(), "surfaceFinish", AttributeType::Text); },
         {QStringLiteral("Finish section removed from the Stage Deck schema")}},
        {"a schema still holding the finish section",
         [](StageObject &deck) { addSchemaField(*deck.plan(), "finishColour", AttributeType::Text); },
         {QStringLiteral("Finish section removed from the Stage Deck schema")}},
        // Any height above 0.1 mm once passed the reload check.
        {"a height other than the one placed",
         [](StageObject &deck) { editSchema(deck, "height", 3000); },
         {QStringLiteral("height auto-filled + persisted"), QStringLiteral("height persisted through reload")}},
        {"a width other than the one placed",
         [](StageObject &deck) { editSchema(deck, "width", 1000); },
         {QStringLiteral("width auto-filled + persisted")}},
    };
    // The self-test runs afresh for each case, so one fault cannot leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runInProcess(c.fault);
        EXPECT_EQ(outcome.code, 1);
        const QStringList fails = outcome.lines.filter(QRegularExpression(QStringLiteral("^  \\[FAIL\\] ")));
        // Each expected text must start exactly one FAIL line. Further failures caused by the same
        // fault are tolerated here, but the closing line has to count them as well.
        for (const QString &text : c.failed)
            EXPECT_EQ(fails.filter(QStringLiteral("[FAIL] ") + text).size(), 1)
                << text.toStdString() << "\n" << outcome.lines.join('\n').toStdString();
        ASSERT_FALSE(outcome.lines.isEmpty());
        EXPECT_EQ(outcome.lines.last(), QStringLiteral("stage-deck-test: %1 FAILURE(S)").arg(fails.size()));
    }
}

TEST(StageDeckSelfTest, MeasuresPrintInTheirShortestExactForm)
{
    // 2^-10 above the floor: six significant digits would round it away.
    bool first = true;
    // Only the first call moves the deck; exchange returns true once and false from then on. The
    // deck's top then lies at 6000 + 0.0009765625, and both terms are exact in binary, so the
    // printed sum has to be exact too.
    const Outcome outcome = runInProcess([&first](StageObject &deck) {
        if (std::exchange(first, false))
            deck.setLocation({0, 0, 0.0009765625});
    });
    // Lifting the deck is no fault: the top is measured against the deck's own position, so the
    // run still has to pass.
    EXPECT_EQ(outcome.code, 0) << outcome.lines.join('\n').toStdString();
    EXPECT_EQ(outcome.lines.filter(QStringLiteral("  [PASS] deck top sits at Height above the floor (maxZ "
                                                  "6000.0009765625)"))
                  .size(),
              1)
        << outcome.lines.join('\n').toStdString();
}
