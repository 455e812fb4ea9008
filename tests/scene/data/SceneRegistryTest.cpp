/*
 * Checks Scene as a register that lists layers, object types, departments, assets, actors and
 * connections without owning them. The fixture's document owns the layers, while other tests
 * register objects from the stack by address. Adding a layer also writes its list position into
 * its stack order, through the document's open transaction when there is one.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/organisation/ProceduralActor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

class SceneRegistryTest : public ::testing::Test
{
protected:
    // Builds a layer that the document owns and returns a plain pointer to it. The layer is not
    // registered with the scene: each test does that itself, so that it controls the order.
    DesignLayer *layer(const char *name, int stackOrder = 0)
    {
        auto owned = std::make_unique<DesignLayer>();
        owned->nameAttribute().fromVariant(QString::fromLatin1(name));
        owned->stackOrderAttribute().fromVariant(stackOrder);
        return static_cast<DesignLayer *>(doc.addObject(std::move(owned)));
    }

    // Declared before the scene and therefore destroyed after it, so the layers are still alive
    // while the scene that lists them goes away.
    Document doc;
    Scene scene;
};

} // namespace

TEST_F(SceneRegistryTest, IsAnUnaddedDocumentObjectWithNoAttributesOfItsOwn)
{
    EXPECT_EQ(scene.typeName(), QStringLiteral("Scene"));
    EXPECT_EQ(scene.parent(), nullptr);
    EXPECT_EQ(scene.document(), nullptr);
    EXPECT_EQ(scene.attributes().size(), 3u); // the document object's own
    EXPECT_TRUE(scene.designLayers().isEmpty());
    EXPECT_TRUE(scene.connections().isEmpty());
}

TEST_F(SceneRegistryTest, LayersTakeTheirRegistrationPosition)
{
    // The stored orders are chosen against the positions 0, 1 and 2: P's 5 is wrong, while Q's 1
    // and R's 2 are right already and must not be written again.
    DesignLayer *p = layer("P", 5), *q = layer("Q", 1), *r = layer("R", 2), *s = layer("S");
    int qChanges = 0;
    QObject::connect(q, &DocumentObject::objectChanged, [&] { ++qChanges; });

    // Opened so that the snapshots show which layers were really written to.
    doc.openTransaction(QStringLiteral("apply"));
    scene.addDesignLayer(p);
    scene.addDesignLayer(q);
    scene.addDesignLayer(r);
    // Only P's stored order differed: one recorded change.
    EXPECT_EQ(doc.activeTransaction()->snapshots().size(), 1u);
    doc.commitTransaction();
    EXPECT_EQ(p->stackOrder(), 0);
    EXPECT_EQ(q->stackOrder(), 1);
    EXPECT_EQ(r->stackOrder(), 2);
    EXPECT_EQ(qChanges, 0);

    scene.removeDesignLayer(q);
    scene.removeDesignLayer(q); // not listed: nothing
    EXPECT_EQ(scene.designLayers(), (QList<DesignLayer *>{p, r}));
    // Removing Q moves R to index 1 in the list, but R's stored order is left alone.
    EXPECT_EQ(r->stackOrder(), 2);
    scene.addDesignLayer(s);
    // S takes the list length at that moment, which is 2. R holds 2 as well, so stored orders can
    // repeat after a removal.
    EXPECT_EQ(s->stackOrder(), 2);
    EXPECT_EQ(scene.designLayers(), (QList<DesignLayer *>{p, r, s}));

    scene.addDesignLayer(nullptr);
    EXPECT_EQ(scene.designLayers().size(), 3);
}

TEST_F(SceneRegistryTest, LayerByNameIsExactAndFirstWins)
{
    DesignLayer *first = layer("Truss"), *second = layer("Truss"), *other = layer("Floor");
    for (DesignLayer *l : {first, second, other})
        scene.addDesignLayer(l);
    // Two layers may share a name, and the one registered earlier answers for it.
    EXPECT_EQ(scene.designLayerByName(QStringLiteral("Truss")), first);
    EXPECT_EQ(scene.designLayerByName(QStringLiteral("truss")), nullptr);
    EXPECT_EQ(scene.designLayerByName(QStringLiteral("Floor")), other);
    EXPECT_EQ(scene.designLayerByName(QString()), nullptr);
}

TEST_F(SceneRegistryTest, ListsKeepRegistrationOrderAndRemoveFirstOccurrence)
{
    ObjectType a, b;
    scene.registerObjectType(&a);
    scene.registerObjectType(&b);
    // The same object may be listed twice. The list is now a, b, a, and removing one a takes the
    // first, which leaves b, a.
    scene.registerObjectType(&a);
    scene.unregisterObjectType(&a);
    EXPECT_EQ(scene.objectTypes(), (QList<ObjectType *>{&b, &a}));
    ObjectType stranger;
    scene.unregisterObjectType(&stranger);
    EXPECT_EQ(scene.objectTypes().size(), 2);

    Department d;
    ProceduralActor pa;
    Connection c;
    scene.registerDepartment(&d);
    scene.registerProceduralActor(&pa);
    scene.registerConnection(&c);
    EXPECT_EQ(scene.departments(), QList<Department *>{&d});
    EXPECT_EQ(scene.proceduralActors(), QList<ProceduralActor *>{&pa});
    EXPECT_EQ(scene.connections(), QList<Connection *>{&c});
    scene.unregisterDepartment(&d);
    scene.unregisterProceduralActor(&pa);
    scene.unregisterConnection(&c);
    EXPECT_TRUE(scene.departments().isEmpty());
    EXPECT_TRUE(scene.proceduralActors().isEmpty());
    EXPECT_TRUE(scene.connections().isEmpty());
}

TEST_F(SceneRegistryTest, AssetChangesAreAlwaysAnnounced)
{
    int announced = 0;
    QObject::connect(&scene, &Scene::assetsChanged, [&] { ++announced; });
    Asset a, b;
    scene.registerAsset(&a);
    EXPECT_EQ(announced, 1);
    // Listeners cannot take the signal as proof that the list changed: it also comes when there
    // was nothing to remove.
    scene.unregisterAsset(&b); // not listed, still announced
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(scene.assets(), QList<Asset *>{&a});
    scene.unregisterAsset(&a);
    EXPECT_EQ(announced, 3);
    EXPECT_TRUE(scene.assets().isEmpty());
}

TEST_F(SceneRegistryTest, DestroyingTheSceneLeavesTheObjectsAlive)
{
    DesignLayer *l = layer("L");
    {
        // This scene ends while the layer is still listed in it. Had it owned its entries, the
        // document would be left with a pointer to a deleted layer.
        Scene temporary;
        temporary.addDesignLayer(l);
    }
    EXPECT_EQ(doc.objectById(l->id()), l);
}
