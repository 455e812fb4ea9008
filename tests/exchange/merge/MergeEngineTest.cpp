// Differences between two documents and applying the chosen ones.
#include "exchange/merge/MergeEngine.h"
#include "exchange/merge/MergeReviewDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace VRO;

namespace {

struct Pair
{
    Document active;
    Document other;
    Actor *shared = nullptr;
    Actor *sharedCopy = nullptr;

    Pair()
    {
        registerDocumentTypes();
        shared = active.addObject<Actor>();
        shared->setLabel(QStringLiteral("Left truss"));
        auto copy = std::make_unique<Actor>();
        copy->setId(shared->id());
        copy->setLabel(QStringLiteral("Left truss"));
        sharedCopy = static_cast<Actor *>(other.addObject(std::move(copy)));
    }
};

} // namespace

TEST(MergeEngine, MatchingDocumentsHaveNoDifferences)
{
    Pair pair;
    EXPECT_TRUE(MergeEngine::diff(&pair.active, &pair.other).isEmpty());
    EXPECT_TRUE(MergeEngine::diff(nullptr, &pair.other).isEmpty());
    EXPECT_EQ(MergeEngine::apply(&pair.active, &pair.other, MergeResult{}), 0);
    EXPECT_FALSE(pair.active.hasActiveTransaction());
}

TEST(MergeEngine, AddedChangedAndRemovedObjectsAreFoundAndAppliedInOneStep)
{
    Pair pair;
    pair.sharedCopy->setLabel(QStringLiteral("Right truss"));
    auto *added = pair.other.addObject<Asset>();
    added->setLabel(QStringLiteral("Spot"));
    auto *onlyMine = pair.active.addObject<Actor>();

    const MergeResult result = MergeEngine::diff(&pair.active, &pair.other);
    ASSERT_EQ(result.changes.size(), 3);
    int kinds[3] = {0, 0, 0};
    for (const MergeChange &change : result.changes) {
        ++kinds[change.kind];
        if (change.kind == MergeChange::Modified) {
            EXPECT_EQ(change.id, pair.shared->id());
            EXPECT_TRUE(change.attributes.contains(QStringLiteral("Label")));
        }
        if (change.kind == MergeChange::Removed) {
            EXPECT_EQ(change.id, onlyMine->id());
            EXPECT_FALSE(change.selected);
        }
    }
    EXPECT_EQ(kinds[MergeChange::Added], 1);
    EXPECT_EQ(kinds[MergeChange::Modified], 1);
    EXPECT_EQ(kinds[MergeChange::Removed], 1);

    const QStringList undoBefore = pair.active.undoStackNames();
    EXPECT_EQ(MergeEngine::apply(&pair.active, &pair.other, result), 2);
    EXPECT_EQ(pair.shared->label(), QStringLiteral("Right truss"));
    auto *copy = dynamic_cast<Asset *>(pair.active.objectById(added->id()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->label(), QStringLiteral("Spot"));
    EXPECT_TRUE(pair.active.objectById(onlyMine->id()));
    EXPECT_EQ(pair.active.undoStackNames().size(), undoBefore.size() + 1);
    EXPECT_EQ(pair.active.undoText(), QStringLiteral("Merge from file"));

    pair.active.undo();
    EXPECT_EQ(pair.shared->label(), QStringLiteral("Left truss"));
    EXPECT_FALSE(pair.active.objectById(added->id()));
}

TEST(MergeEngine, ReviewChoicesDecideWhatIsApplied)
{
    Pair pair;
    pair.sharedCopy->setLabel(QStringLiteral("Changed"));
    MergeReviewDialog dialog(&pair.active, &pair.other, MergeEngine::diff(&pair.active, &pair.other), nullptr);
    auto *list = dialog.findChild<QListWidget *>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(MergeEngine::apply(&pair.active, &pair.other, dialog.result()), 0);
    EXPECT_EQ(pair.shared->label(), QStringLiteral("Left truss"));
}
