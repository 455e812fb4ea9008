/*
 * Drives a live schedule table's view provider through document edits and checks how often it
 * evaluates and which objects it holds as candidates. The fixture builds a schedule, one matching
 * rectangle and a table linked to that schedule. The tests then change the document, mostly inside
 * a transaction, let the event loop run, and read evaluationCount() and candidates(). The events
 * must run before the count is read, since evaluation is not expected at the moment of the edit.
 * The last test checks the incrementally kept set against a fresh query.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/ScheduleTableViewProvider.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QThread>

#include <random>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// A live table listing the labels of the objects on the "Stage" layer.
class ScheduleTableProviderTest : public ::testing::Test
{
protected:
    // The order matters: deck() falls back to stage, so the layers come first, and "A" must exist
    // before evaluateTable() for the first result to list it. The closing processEvents() settles
    // the setup, so a test starts from a count that no longer moves.
    void SetUp() override
    {
        stage = h.doc.addDesignLayer(QStringLiteral("Stage"));
        other = h.doc.addDesignLayer(QStringLiteral("Other"));
        schedule = h.add<ScheduleObject>();
        schedule->setSourceKind(1);
        schedule->setSourceValue(QStringLiteral("Stage"));
        ScheduleTableColumn label;
        label.key = QStringLiteral("Label");
        schedule->setTableColumnList({label});
        deck(QStringLiteral("A"));
        table = h.add<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
        table->setLiveResult(ScheduleQuery::evaluateTable(schedule, &h.doc));
        table->buildChildren(&h.doc);
        h.adoptMembers(table);
        ProviderHarness::processEvents();
    }

    // Adds a rectangle on the given layer, or on "Stage" when layer is null. It opens no
    // transaction itself; a caller that wants an undoable step wraps the call.
    RectangleObject *deck(const QString &name, DocumentObject *layer = nullptr)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner2({100, 100, 0});
        o->designLayerLink().setLink(layer ? layer : stage);
        o->setLabel(name);
        return o;
    }
    // Null when the provider is of another type; evaluations() dereferences the result, so it
    // needs a table with the right provider.
    ScheduleTableViewProvider *provider() { return qobject_cast<ScheduleTableViewProvider *>(h.provider(table)); }
    int evaluations() { return provider()->evaluationCount(); }

    ProviderHarness h;
    DocumentObject *stage = nullptr;
    DocumentObject *other = nullptr;
    ScheduleObject *schedule = nullptr;
    ScheduleTableObject *table = nullptr;
};

TEST_F(ScheduleTableProviderTest, CommittedUndoneAndRedoneStepsReEvaluateOnlyWhenTheyTouchCandidates)
{
    ASSERT_NE(provider(), nullptr);
    EXPECT_EQ(evaluations(), 1);
    EXPECT_EQ(provider()->candidates().order.size(), 1);

    h.doc.openTransaction(QStringLiteral("Add Deck"));
    // The id is kept rather than the pointer, because the object leaves the document on undo while
    // its id can still be looked up in the candidates.
    const UniqueId b = deck(QStringLiteral("B"))->id();
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_EQ(evaluations(), 2);
    EXPECT_TRUE(provider()->candidates().ids.contains(b));

    h.doc.undo();
    ProviderHarness::processEvents();
    EXPECT_EQ(evaluations(), 3);
    EXPECT_FALSE(provider()->candidates().ids.contains(b));

    h.doc.redo();
    ProviderHarness::processEvents();
    EXPECT_EQ(evaluations(), 4);
    EXPECT_TRUE(provider()->candidates().ids.contains(b));

    // A step on another layer's object is no business of the table.
    h.doc.openTransaction(QStringLiteral("Add Other"));
    deck(QStringLiteral("X"), other);
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_EQ(evaluations(), 4);
}

TEST_F(ScheduleTableProviderTest, NothingEvaluatesInsideAnOpenStep)
{
    const int before = evaluations();
    h.doc.openTransaction(QStringLiteral("Rename"));
    RectangleObject *a = qobject_cast<RectangleObject *>(h.doc.objectById(provider()->candidates().order.first()));
    ASSERT_NE(a, nullptr);
    a->setLabel(QStringLiteral("Renamed"));
    QElapsedTimer clock;
    clock.start();
    // Spins for 120 ms instead of making one pass, so that an evaluation started by a short timer
    // would also show up here.
    while (clock.elapsed() < 120)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(evaluations(), before);
    h.doc.commitTransaction();
    clock.restart();
    // Stops at the first new evaluation or after 2 s. With a count of 1 before the step, both 2
    // and 3 pass below.
    while (evaluations() == before && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(evaluations(), before + 1);
    EXPECT_LE(evaluations(), before + 2); // the change and the commit may land in one turn or two
}

TEST_F(ScheduleTableProviderTest, ASourceKeyChangeRebuildsTheCandidateSet)
{
    RectangleObject *x = deck(QStringLiteral("X"), other);
    ProviderHarness::processEvents();
    EXPECT_FALSE(provider()->candidates().ids.contains(x->id()));
    h.doc.openTransaction(QStringLiteral("Source"));
    schedule->setSourceValue(QStringLiteral("Other"));
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_TRUE(provider()->candidates().ids.contains(x->id()));
    // "X" has come in, so a size of 1 also proves that "A" on "Stage" has gone out.
    EXPECT_EQ(provider()->candidates().order.size(), 1);
}

TEST_F(ScheduleTableProviderTest, ANewScheduleLinkRebuildsTheCandidateSetAndADeletedCandidateLeavesIt)
{
    RectangleObject *x = deck(QStringLiteral("X"), other);
    auto *elsewhere = h.add<ScheduleObject>();
    elsewhere->setSourceKind(1);
    elsewhere->setSourceValue(QStringLiteral("Other"));
    ProviderHarness::processEvents();
    ASSERT_FALSE(provider()->candidates().ids.contains(x->id()));

    table->scheduleLink().setLink(elsewhere);
    ProviderHarness::processEvents();
    // Comparing the whole list shows that "A" was dropped as well as "X" added.
    EXPECT_EQ(provider()->candidates().order, QList<UniqueId>{x->id()});

    // Taking it out of the document drops it before the step records it.
    const UniqueId xId = x->id();
    // Read after the relink has settled, so that only the deletion counts towards the one
    // evaluation expected below.
    const int before = evaluations();
    h.doc.openTransaction(QStringLiteral("Delete"));
    h.doc.removeObjects({xId});
    // No events have run and the step is still open, so the removal itself must update the set.
    EXPECT_FALSE(provider()->candidates().ids.contains(xId));
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_TRUE(provider()->candidates().order.isEmpty());
    EXPECT_EQ(evaluations(), before + 1);
}

TEST_F(ScheduleTableProviderTest, ASnapshotTableNeverEvaluates)
{
    auto *snapshot = h.add<ScheduleTableObject>();
    snapshot->setScheduleTableGrid(QStringLiteral(R"({"headers":["A"],"rows":[["1"]]})"));
    auto *p = qobject_cast<ScheduleTableViewProvider *>(h.provider(snapshot));
    ProviderHarness::processEvents();
    h.doc.openTransaction(QStringLiteral("Add Deck"));
    // This lands on "Stage", where it matches the fixture's schedule; the snapshot has a stored
    // grid and no schedule link, so its count must stay 0.
    deck(QStringLiteral("C"));
    h.doc.commitTransaction();
    ProviderHarness::processEvents();
    EXPECT_EQ(p->evaluationCount(), 0);
    EXPECT_TRUE(p->candidates().order.isEmpty());
}

TEST_F(ScheduleTableProviderTest, TheIncrementalSetFollowsRandomStepsLikeAFreshSelection)
{
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(58);
    // Ids stay in this list after their objects are removed, since undo can bring them back; each
    // editing step filters out those now absent.
    QList<UniqueId> decks{provider()->candidates().order};
    for (int step = 0; step < 150; ++step) {
        const int action = int(random() % 5);
        // With nothing to undo or redo, 3 and 4 fall through to an ordinary edit and, like 2,
        // delete an object if one is present.
        if (action == 3 && !h.doc.undoStackNames().isEmpty()) {
            h.doc.undo();
        } else if (action == 4 && !h.doc.redoStackNames().isEmpty()) {
            h.doc.redo();
        } else {
            h.doc.openTransaction(QStringLiteral("Step"));
            QList<UniqueId> present;
            for (const UniqueId &id : std::as_const(decks))
                if (h.doc.objectById(id))
                    present.append(id);
            // An empty list forces an addition, which also keeps the modulo by present.size()
            // below from dividing by zero.
            if (action == 0 || present.isEmpty()) {
                decks.append(deck(QStringLiteral("N%1").arg(step), random() % 2 ? stage : other)->id());
            } else if (action == 1) {
                auto *moved = qobject_cast<SceneObject *>(h.doc.objectById(present[int(random() % present.size())]));
                moved->designLayerLink().setLink(moved->designLayerLink().linkedObject() == stage ? other : stage);
            } else {
                h.doc.removeObjects({present[int(random() % present.size())]});
            }
            h.doc.commitTransaction();
        }
        ProviderHarness::processEvents();
        const QList<DocumentObject *> fresh = ScheduleQuery::matchingObjects(schedule, &h.doc);
        const QList<DocumentObject *> resolved = provider()->candidates().resolve(&h.doc);
        // Sets are compared because order is not at issue. They hide duplicates: {A, A} against
        // {A} would pass here and fail the size check, 2 against 1.
        ASSERT_EQ(QSet<DocumentObject *>(resolved.begin(), resolved.end()),
                  QSet<DocumentObject *>(fresh.begin(), fresh.end()))
            << "step " << step;
        ASSERT_EQ(resolved.size(), fresh.size()) << "no object twice";
        // The rows may lag behind the candidates, so this waits up to 2 s for the row count to
        // match or for the table to report itself out of date.
        ASSERT_TRUE(test::waitUntil([&] { return table->liveRows().size() == fresh.size() || table->isOutOfDate(); },
                                    2000))
            << "step " << step;
    }
}

} // namespace
