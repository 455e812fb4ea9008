// Organisation objects keep their links and tree through save and reopen.
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObjectTypes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;

namespace {

// Returns the first object of type T with that name, or null if there is none. The document keeps
// ownership, so the pointer is good only while the object stays in it.
template <typename T>
T *find(const Document &doc, const QString &name)
{
    for (const auto &object : doc.objects())
        if (auto *typed = qobject_cast<T *>(object.get()); typed && typed->name() == name)
            return typed;
    return nullptr;
}

} // namespace

TEST(OrganisationStoreTest, TreesLinksAndStackingSurviveReopen)
{
    // The object types have to be known before load() can create objects from their stored type
    // names.
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("organisation.VRO"));

    {
        // Document and store live only in this block, so what is checked further down can come
        // from the file alone.
        Document doc;
        auto *layer = static_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Rig")));
        layer->setVisibility(0.5);
        ObjectType *device = ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device"));
        ObjectType *spot = ensureChildObjectType(&doc, device, QStringLiteral("Spot"));
        // Parent and child get different values so that the effective one shows which of them
        // counts.
        spot->setVisibility(0.75);
        device->setVisibility(0.25);
        auto *a = doc.addObject<LineObject>();
        auto *b = doc.addObject<LineObject>();
        // Puts b behind a although b was added later, so the order after reopening cannot be mere
        // insertion order.
        layer->sendToBack({a, b}, {b});
        auto *hang = static_cast<Connection *>(doc.addObject(std::make_unique<Connection>()));
        hang->fromObject().setLink(a);
        hang->toObject().setLink(b);
        hang->setConnectionType(QStringLiteral("hanging"));
        hang->setToPoint({0, 0, 250});
        auto *asset = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
        asset->setName(QStringLiteral("Symbol"));
        asset->childObjects().addLink(a);

        DocumentStore store;
        ASSERT_TRUE(store.create(path));
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path));
    Document back;
    ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();

    auto *device = find<ObjectType>(back, QStringLiteral("Lighting Device"));
    auto *spot = find<ObjectType>(back, QStringLiteral("Spot"));
    ASSERT_TRUE(device && spot);
    // The tree is checked from both ends, the child's parent link and the parent's list of
    // children.
    EXPECT_EQ(spot->parentType(), device);
    EXPECT_EQ(device->childTypes(), std::vector<ObjectType *>({spot}));
    EXPECT_EQ(spot->displayPath(), "Lighting Device-Spot");
    // The lower value of the chain applies: 0.25 from the parent, not the child's 0.75 nor their
    // product 0.1875.
    EXPECT_DOUBLE_EQ(spot->effectiveVisibility(), 0.25);
    EXPECT_EQ(std::uint32_t(spot->fillColour()), 0xFFE7A8B8u);
    EXPECT_EQ(spot->attributeSchema(), device->attributeSchema());
    EXPECT_FALSE(device->attributeDefinitions().empty());
    // The reopened document's index finds the stored types.
    EXPECT_EQ(ensureEquipmentObjectType(&back, QStringLiteral("Lighting Device")), device);
    // Getting the same pointers back shows that the loaded types were found and no second ones
    // were added.
    EXPECT_EQ(ensureChildObjectType(&back, device, QStringLiteral("Spot")), spot);

    auto *layer = find<DesignLayer>(back, QStringLiteral("Rig"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->visibility(), 0.5);
    const auto sorted = layer->sortedChildren();
    ASSERT_EQ(sorted.size(), 2u);
    // The keys sort as text, where "4" comes before "a1": b is sorted[0] at the back and a is
    // sorted[1].
    EXPECT_EQ(sorted[0]->sortKey(), "4");
    EXPECT_EQ(sorted[1]->sortKey(), "a1");
    // A reopened layer rescans: the next key is above every stored one.
    EXPECT_EQ(layer->mintSortKey(&back), "a2");

    // The connection was given no name, so both objects are picked by type; the document holds one
    // of each.
    Connection *hang = nullptr;
    Asset *asset = nullptr;
    for (const auto &object : back.objects()) {
        if (!hang)
            hang = qobject_cast<Connection *>(object.get());
        if (!asset)
            asset = qobject_cast<Asset *>(object.get());
    }
    ASSERT_TRUE(hang && asset);
    EXPECT_EQ(hang->connectionType(), "hanging");
    // The object pointers differ from those that were saved, so the ends are recognised by their
    // place in the stacking: from a, to b.
    EXPECT_EQ(hang->fromObject().linkedObject(), sorted[1]);
    EXPECT_EQ(hang->toObject().linkedObject(), sorted[0]);
    EXPECT_EQ(hang->toPoint(), glm::dvec3(0, 0, 250));

    // Links read from the file are known to the graph: removing ends clears them.
    const UniqueId first = sorted[1]->id();
    back.removeObject(first);
    back.removeObjectType(device);
    EXPECT_TRUE(hang->fromObject().linkedId().isNull());
    // The other end still exists and must keep its link.
    EXPECT_EQ(hang->toObject().linkedObject(), sorted[0]);
    EXPECT_EQ(asset->childObjects().size(), 0);
    // Removing the parent type leaves the child in place as a root, with the object pointer and
    // the stored id both cleared.
    EXPECT_EQ(spot->parentType(), nullptr);
    EXPECT_TRUE(spot->parentLink().linkedId().isNull());
}
