// A closed drawing let go of a piece per turn.
#include "app/DocumentRetirement.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "storage/DocumentStore.h"

#include "RegisteredTypes.h"
#include "support/SystemHeap.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <cstddef>

using VRO::Document;
using VRO::DocumentRetirement;

// A large closed drawing goes over several turns, and every object of it is
// gone in the end. Each piece files away what it freed before it gives way:
// left queued, the window's next paint would sort all of them at once.
TEST(DocumentRetirement, EachPieceLeavesNothingQueuedForTheNextAllocation)
{
    DocumentRetirement::Remains remains;
    remains.document = std::make_unique<Document>();
    remains.store = std::make_unique<VRO::DocumentStore>();
    QList<QPointer<VRO::DocumentObject>> watched;
    for (int i = 0; i < 40000; ++i) {
        const QString type = i % 2 ? QStringLiteral("RectangleObject") : QStringLiteral("LineObject");
        VRO::DocumentObject *object = remains.document->addObject(
            std::unique_ptr<VRO::DocumentObject>(VRO::DocumentObjectFactory::create(type)));
        object->setLabel(QStringLiteral("Object %1").arg(i));
        watched << QPointer<VRO::DocumentObject>(object);
    }
    remains.document->clearUndos();

    int allGone = 0;
    DocumentRetirement retirement([&] { ++allGone; });
    retirement.retire(std::move(remains));
    int pieces = 0;
    std::size_t mostQueued = 0;
    while (retirement.busy() && pieces < 100000) {
        ASSERT_TRUE(VRO::turns::runOne());
        ++pieces;
        mostQueued = std::max(mostQueued, VRO::test::queuedSmallFrees().value_or(0));
    }
    EXPECT_FALSE(retirement.busy());
    EXPECT_GT(pieces, 1) << "the drawing went in one piece";
    EXPECT_EQ(allGone, 1);
    EXPECT_TRUE(std::all_of(watched.cbegin(), watched.cend(), [](const auto &p) { return p.isNull(); }));
    EXPECT_EQ(mostQueued, 0u) << "a piece left its small frees queued";
}
