/*
 * Pins down the attribute layout and defaults of a new asset and of a procedural actor, and checks
 * that an asset's child list follows its content out of the document and back. The layout tests
 * use bare objects on the stack, without a document. The removal test needs the fixture's
 * document, because removal, undo and redo are what drive the list there.
 */
#include "scene/data/organisation/Asset.h"

#include "SceneObjectFixtures.h"

#include "scene/data/organisation/ProceduralActor.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::testing::TestBox;

namespace {

class AssetTest : public VRO::testing::SceneFixture
{
};

} // namespace

TEST_F(AssetTest, NewAssetHasTheLeaderGroupFirstAndItsDefaults)
{
    Asset asset;
    EXPECT_EQ(asset.typeName(), "Asset");
    const char *own[] = {"TagLeaderShape", "TagLeaderObjectEnd", "TagLeaderTagEnd", "TagLeaderTagAttach",
                         "TagLeaderShoulder", "TagLeaderBend", "TagLeaderMarkerSize", "TagLeaderAutoHide",
                         "TagLeaderStrokeColor", "TagLeaderStrokeWidth", "TagLeaderStrokeStyle",
                         "Name", "ChildObjects", "GeometryRevision", "OriginRef", "EquipmentType",
                         "GdtfArchiveId", "GdtfMeshMap", "GdtfDeletedMeshes", "IsTitleBlockPart",
                         "StretchEnabled", "StretchAxis", "StretchLinePosition", "MinimumWidth", "MinimumHeight",
                         "StretchLinePositionV", "IsDataTagStyle", "DataTagStyleFormat", "TagAppliesTo",
                         "TagPlacement", "TagDefaultOffset", "TagTextUpright", "TagStyleRevision"};
    // Catches a name added to or dropped from the table by mistake; the index arithmetic below
    // depends on this length.
    static_assert(std::size(own) == 33);
    const auto &attributes = asset.attributes();
    // Fatal, because the subtraction below is unsigned and would wrap to a huge index if there
    // were too few attributes.
    ASSERT_GE(attributes.size(), std::size(own));
    // Counting from the end keeps the test independent of how many attributes the base classes
    // add. The check on ModifiedAt then proves that nothing else stands between the inherited
    // attributes and the leader group.
    const size_t first = attributes.size() - std::size(own);
    EXPECT_EQ(attributes[first - 1]->name(), "ModifiedAt");
    for (size_t i = 0; i < std::size(own); ++i)
        EXPECT_EQ(attributes[first + i]->name(), QString::fromLatin1(own[i]));

    // The cast also checks the attribute's kind, and the null check has to be fatal because the
    // value is read next.
    const auto *offset = dynamic_cast<const AttributeVector *>(asset.attributeByName("TagDefaultOffset"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->value(), glm::dvec3(0, -60, 0));
    EXPECT_TRUE(asset.attributeByName("TagTextUpright")->toVariant().toBool());
    for (const char *flag : {"IsTitleBlockPart", "StretchEnabled", "IsDataTagStyle"})
        EXPECT_FALSE(asset.attributeByName(QString::fromLatin1(flag))->toVariant().toBool()) << flag;
    for (const char *number : {"GeometryRevision", "StretchAxis", "StretchLinePosition", "MinimumWidth",
                               "MinimumHeight", "StretchLinePositionV", "DataTagStyleFormat", "TagPlacement",
                               "TagStyleRevision"})
        EXPECT_EQ(asset.attributeByName(QString::fromLatin1(number))->toVariant().toDouble(), 0.0) << number;
    for (const char *text : {"Name", "OriginRef", "EquipmentType", "GdtfArchiveId", "GdtfMeshMap",
                             "GdtfDeletedMeshes", "TagAppliesTo"})
        EXPECT_TRUE(asset.attributeByName(QString::fromLatin1(text))->toVariant().toString().isEmpty()) << text;
    EXPECT_EQ(asset.childObjects().size(), 0);
}

TEST_F(AssetTest, ProceduralActorHoldsThreeTexts)
{
    ProceduralActor actor;
    EXPECT_EQ(actor.typeName(), "ProceduralActor");
    const auto &attributes = actor.attributes();
    ASSERT_GE(attributes.size(), 3u);
    // As with the asset, the actor's own attributes are the last ones, after the inherited ones.
    const size_t first = attributes.size() - 3;
    EXPECT_EQ(attributes[first]->name(), "DefName");
    EXPECT_EQ(attributes[first + 1]->name(), "GeometryType");
    EXPECT_EQ(attributes[first + 2]->name(), "GeometryParams");
    EXPECT_TRUE(actor.defName().isEmpty() && actor.geometryType().isEmpty() && actor.geometryParams().isEmpty());
}

// Content objects that leave the document must not stay in "ChildObjects";
// undo puts them back in their places and redo takes them out again.
TEST_F(AssetTest, RemovedContentLeavesChildObjectsAndUndoRestoresIt)
{
    auto *a = add<TestBox>();
    auto *b = add<TestBox>();
    auto *c = add<TestBox>();
    auto *asset = add<Asset>();
    inTransaction([&] {
        asset->childObjects().addLink(a);
        asset->childObjects().addLink(b);
        asset->childObjects().addLink(c);
    });
    // The ids are copied before anything is removed, since b must not be used once its object has
    // left the document.
    const std::vector<UniqueId> all = {a->id(), b->id(), c->id()};

    // A notice about null, or about an object that is not in the list, must leave the list alone.
    asset->onReferencedObjectRemoved(nullptr);
    asset->onReferencedObjectRemoved(asset);
    EXPECT_EQ(asset->childObjects().ids(), all);

    inTransaction([&] { doc->removeObject(b->id()); });
    EXPECT_EQ(asset->childObjects().ids(), std::vector<UniqueId>({a->id(), c->id()}));
    // The link has to be gone altogether, not left as an empty slot that readers would have to
    // skip.
    for (DocumentObject *linked : asset->childObjects().linkedObjects())
        EXPECT_NE(linked, nullptr);

    doc->undo();
    EXPECT_EQ(asset->childObjects().ids(), all);
    // The object is looked up by id because undo need not bring it back at its old address. Two
    // nulls would compare equal too, which the next check rules out.
    EXPECT_EQ(asset->childObjects().linkedObjects()[1], doc->objectById(all[1]));
    EXPECT_NE(asset->childObjects().linkedObjects()[1], nullptr);

    doc->redo();
    EXPECT_EQ(asset->childObjects().ids(), std::vector<UniqueId>({a->id(), c->id()}));

    // The asset itself answers the notice, also for repeated entries.
    asset->childObjects().addLink(a);
    // The list is now a, c, a, and one notice has to take out both entries for a, leaving c. The
    // call is made directly, so a itself stays in the document.
    asset->onReferencedObjectRemoved(a);
    EXPECT_EQ(asset->childObjects().ids(), std::vector<UniqueId>({c->id()}));
}
