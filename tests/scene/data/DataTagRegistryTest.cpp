/*
 * Checks the list of data tags that a document keeps for quick access. forDocument makes the
 * registry on first use from the objects already there, and from then on it follows what is added
 * and removed. The tests count its changed signal to see that it speaks up for tags and stays
 * silent for other objects.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

class DataTagRegistryTest : public testing::Test
{
protected:
    void SetUp() override { registerDocumentTypes(); }

    // Without a target the tag is left detached, which is what the last test looks for.
    DataTagInstance *tag(DocumentObject *target = nullptr)
    {
        auto *t = static_cast<DataTagInstance *>(doc.addObject(std::make_unique<DataTagInstance>()));
        if (target)
            t->targetLink().setLink(target);
        return t;
    }

    // Turns a list into a set of ids, so the comparisons do not depend on the order of the tags.
    QSet<UniqueId> ids(const QList<DataTagInstance *> &tags)
    {
        QSet<UniqueId> set;
        for (const DataTagInstance *t : tags)
            set.insert(t->id());
        return set;
    }

    Document doc;
};

} // namespace

TEST_F(DataTagRegistryTest, OneRegistryPerDocumentFilledOnFirstUse)
{
    EXPECT_EQ(DataTagRegistry::forDocument(nullptr), nullptr);
    // The tag and the rectangle are there before the registry, so the first fill has to find the
    // one and pass over the other.
    DataTagInstance *a = tag();
    doc.addObject(std::make_unique<RectangleObject>());
    DataTagRegistry *registry = DataTagRegistry::forDocument(&doc);
    ASSERT_TRUE(registry);
    // As a QObject child of the document, the registry is deleted with it and needs no owner here.
    EXPECT_EQ(registry->parent(), &doc);
    EXPECT_EQ(registry->tagIds, QSet<UniqueId>{a->id()});
    int changed = 0;
    // Connected after the first fill. A second forDocument that filled the registry again would be
    // counted, as seeding signals even when nothing is found.
    QObject::connect(registry, &DataTagRegistry::changed, [&] { ++changed; });
    EXPECT_EQ(DataTagRegistry::forDocument(&doc), registry);
    EXPECT_EQ(changed, 0);
}

TEST_F(DataTagRegistryTest, SeedingAnnouncesEvenWithoutTags)
{
    DataTagRegistry *registry = DataTagRegistry::forDocument(&doc);
    ASSERT_TRUE(registry);
    EXPECT_TRUE(registry->tagIds.isEmpty());
    int changed = 0;
    QObject::connect(registry, &DataTagRegistry::changed, [&] { ++changed; });
    // The document is still empty, so the set of ids is the same before and after; the signal
    // tells that the fill is done, not that a tag was found.
    registry->seed();
    EXPECT_EQ(changed, 1);
}

TEST_F(DataTagRegistryTest, FollowsTheDocumentAndAnnouncesOnlyChanges)
{
    DataTagRegistry *registry = DataTagRegistry::forDocument(&doc);
    int changed = 0;
    QObject::connect(registry, &DataTagRegistry::changed, [&] { ++changed; });
    struct Step
    {
        const char *name;
        std::function<void()> act;
        int emitted;
        int tags;
    };
    // Filled by the second step and read by the last, both through a reference, so the steps
    // depend on their order.
    UniqueId first;
    const Step steps[] = {
        {"a rectangle", [&] { doc.addObject(std::make_unique<RectangleObject>()); }, 0, 0},
        {"a tag", [&] { first = tag()->id(); }, 1, 1},
        {"three tags in bulk",
         [&] {
             // Three tags in one bulk add give one signal, not three, and a listener has to redo
             // its work just once.
             doc.beginBulkAdd();
             tag();
             tag();
             tag();
             doc.endBulkAdd();
         },
         1, 4},
        {"a bulk add without tags",
         [&] {
             doc.beginBulkAdd();
             doc.addObject(std::make_unique<RectangleObject>());
             doc.endBulkAdd();
         },
         0, 4},
        {"an id it never held", [&] { registry->onRemoved(UniqueId()); }, 0, 4},
        {"a tag removed", [&] { doc.removeObject(first); }, 1, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Set back before each step, so the signals are counted per step. The number of tags runs
        // on instead: 0, 1, 4, 4, 4 and 3.
        changed = 0;
        s.act();
        EXPECT_EQ(changed, s.emitted);
        EXPECT_EQ(registry->tags().size(), s.tags);
    }
}

TEST_F(DataTagRegistryTest, DetachedTagsAreThoseWithoutATarget)
{
    auto *target = doc.addObject(std::make_unique<RectangleObject>());
    DataTagInstance *attached = tag(target);
    DataTagInstance *lost = tag();
    DataTagInstance *alsoLost = tag();
    DataTagRegistry *registry = DataTagRegistry::forDocument(&doc);
    EXPECT_EQ(ids(registry->tags()), (QSet<UniqueId>{attached->id(), lost->id(), alsoLost->id()}));
    EXPECT_EQ(ids(registry->detachedTags()), (QSet<UniqueId>{lost->id(), alsoLost->id()}));
    // The links are set after the registry was filled, and no tag is added or removed. The next
    // answer must still see them, so a list of detached tags kept from the first fill would be
    // wrong.
    lost->targetLink().setLink(target);
    alsoLost->targetLink().setLink(target);
    EXPECT_TRUE(registry->detachedTags().isEmpty());
}
