#include "canvas/SharedSelectionLink.h"

#include "canvas/SelectionModel.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// No canvas: two links on one model stand for two design canvases.
struct TwoCanvases
{
    TwoCanvases()
    {
        first.setModel(&model);
        second.setModel(&model);
    }

    SelectionModel model;
    SharedSelectionLink first;
    SharedSelectionLink second;
    QSignalSpy firstSyncs{&first, &SharedSelectionLink::syncWanted};
    QSignalSpy secondSyncs{&second, &SharedSelectionLink::syncWanted};
    QSignalSpy changes{&model, &SelectionModel::changed};
};

const UniqueId a = UniqueId::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const UniqueId b = UniqueId::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

} // namespace

// What one canvas writes reaches the other once, on a later turn, however
// many writes came before it; the writer is never asked to read its own.
TEST(SharedSelectionLink, AWriteReachesTheOtherCanvasOnceAndNotTheWriter)
{
    TwoCanvases t;
    t.first.publish({a});
    t.first.publish({a, b});
    t.first.remove(a);
    EXPECT_EQ(t.model.selectedIds, QSet<UniqueId>({b}));
    EXPECT_EQ(t.changes.count(), 3);
    EXPECT_EQ(t.secondSyncs.count(), 0) << "not before the next turn";

    ASSERT_TRUE(test::waitUntil([&] { return t.secondSyncs.count() >= 1; }));
    ASSERT_TRUE(test::waitPast(0));
    EXPECT_EQ(t.secondSyncs.count(), 1) << "three writes, one read";
    EXPECT_EQ(t.firstSyncs.count(), 0) << "the writer's own writes do not come back";

    t.second.clear();
    EXPECT_TRUE(t.model.selectedIds.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return t.firstSyncs.count() == 1; }));
    ASSERT_TRUE(test::waitPast(0));
    EXPECT_EQ(t.secondSyncs.count(), 1);
}

// A write that changes nothing is not announced; a link without a model
// writes nothing; a link that let go of the model hears no more of it.
TEST(SharedSelectionLink, OnlyChangesAreAnnouncedAndOnlyToFollowers)
{
    TwoCanvases t;
    t.first.publish({a});
    const int changes = t.changes.count();
    t.first.publish({a});
    t.first.remove(b);
    t.second.clear();
    t.second.clear();
    EXPECT_EQ(t.changes.count(), changes + 1) << "only the first clear changed the model";

    EXPECT_FALSE(t.first.setModel(&t.model)) << "followed already";
    ASSERT_TRUE(t.second.setModel(nullptr));
    EXPECT_EQ(t.second.model(), nullptr);
    ASSERT_TRUE(test::waitPast(0));
    const int heard = t.secondSyncs.count();
    t.second.publish({b});
    t.second.remove(a);
    EXPECT_TRUE(t.model.selectedIds.isEmpty()) << "a link without a model writes nothing";
    t.model.selectedIds = {a, b};
    Q_EMIT t.model.changed();
    ASSERT_TRUE(test::waitUntil([&] { return t.firstSyncs.count() >= 1; }));
    ASSERT_TRUE(test::waitPast(0));
    EXPECT_EQ(t.secondSyncs.count(), heard) << "a link that let go hears nothing";
}

// A model that goes leaves no link pointing at it.
TEST(SharedSelectionLink, AModelThatGoesIsLetGo)
{
    SharedSelectionLink link;
    QSignalSpy syncs(&link, &SharedSelectionLink::syncWanted);
    {
        SelectionModel model;
        link.setModel(&model);
        Q_EMIT model.changed();
    }
    EXPECT_EQ(link.model(), nullptr);
    link.publish({a});
    link.clear();
    ASSERT_TRUE(test::waitPast(0));
    EXPECT_EQ(syncs.count(), 0) << "a sync queued for a model gone is dropped";
}
