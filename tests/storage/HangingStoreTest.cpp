/*
 * Builds a small rig, saves it, loads it into a new document and checks that connections, hosts
 * and meshes come back the same. Meshes are not stored, so equal meshes after the load show that
 * they were regenerated from the attributes. The reopened rig is then edited to prove its links
 * are live, saved and loaded once more. RigScene carries the pointers for each document, and
 * find() must run after a load before they are used.
 */
#include "storage/DocumentStore.h"

#include "scene/data/rig/StageObject.h"
#include "tests/scene/data/HoistTestFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

// A hoist hung from a truss, a drape between the hoist's hook and a second
// truss, and a skirted stage deck.
struct RigScene
{
    // Non-owning pointers into one Document, so a RigScene must not be used after that document is
    // gone. They stay null until build() or find() sets them.
    HoistObject *hoist = nullptr;
    SoftGoodsObject *run = nullptr;
    StageObject *stage = nullptr;
    EquipmentObject *truss = nullptr;
    EquipmentObject *otherTruss = nullptr;

    void build(Document &doc)
    {
        truss = addHost(doc, {0, 0, 75000});
        otherTruss = addHost(doc, {10000, 0, 60000});
        hoist = addHoist(doc, {0, 0, 80000}, 3000);
        run = addRun(doc, {0, 0}, {10000, 0});
        // The hoist is hung before the drape, because the drape's first end is placed on the
        // hoist's hook. followHosts() comes last, once both ends have a host.
        inTransaction(doc, [&] {
            hoist->moveRigConnectionPoint(0, targetOn(truss), true);
            run->setEndHost(0, targetOn(hoist, hoist->chainEndLocal()));
            run->setEndHost(1, targetOn(otherTruss));
            run->followHosts();
        });
        ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Stage Deck"));
        auto *plan = doc.addObject<EquipmentObject>(nullptr, type);
        plan->applySchemaFromType(type);
        plan->setSchemaBool(QStringLiteral("skirted"), true);
        inTransaction(doc, [&] { stage = StageObject::build(&doc, plan, {0, 20000, 0}); });
    }

    // What the main window does after opening a document.
    void find(Document &doc, const RigScene &original)
    {
        // Ids survive the round trip, so the original scene's ids find the matching objects in the
        // loaded document. The original document must still be alive.
        hoist = qobject_cast<HoistObject *>(doc.objectById(original.hoist->id()));
        run = qobject_cast<SoftGoodsObject *>(doc.objectById(original.run->id()));
        stage = qobject_cast<StageObject *>(doc.objectById(original.stage->id()));
        truss = qobject_cast<EquipmentObject *>(doc.objectById(original.truss->id()));
        otherTruss = qobject_cast<EquipmentObject *>(doc.objectById(original.otherTruss->id()));
        // A failed ASSERT returns only from this method, so callers have to check
        // HasFatalFailure() before using the pointers.
        ASSERT_TRUE(hoist && run && stage && truss && otherTruss);
        hoist->syncHostConnection();
        run->syncHostConnections();
    }

    // The order matters, as the test uses fixed indexes: 0 is the hoist, 1 the drape, and from 2
    // on the stage's mesh children in link order. Children of other classes are skipped.
    std::vector<SceneObject3D *> meshes() const
    {
        std::vector<SceneObject3D *> out{hoist->threeD(), run->threeD()};
        for (DocumentObject *child : stage->childrenLink().linkedObjects()) {
            if (auto *mesh = qobject_cast<SceneObject3D *>(child))
                out.push_back(mesh);
        }
        return out;
    }
};

// Records the store's error as a test failure and also returns false, so the caller can stop with
// ASSERT_TRUE.
bool saveTo(const Document &doc, const QString &path)
{
    DocumentStore store;
    if (!store.create(path) || !store.save(&doc)) {
        ADD_FAILURE() << store.lastError().toStdString();
        return false;
    }
    return true;
}

bool loadFrom(Document &doc, const QString &path)
{
    DocumentStore store;
    // The path already holds a saved rig here, and the load relies on create() leaving its
    // contents in place.
    if (!store.create(path) || !store.load(&doc, false, true)) {
        ADD_FAILURE() << store.lastError().toStdString();
        return false;
    }
    return true;
}

} // namespace

TEST(HangingStoreTest, ReopenedRigHangsOnceAndRegeneratesIdenticalMeshes)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("rig.VRO"));
    const QString second = dir.filePath(QStringLiteral("rig-again.VRO"));

    Document doc;
    RigScene scene;
    scene.build(doc);
    // Hoist to truss, drape to hoist, and drape to the other truss.
    ASSERT_EQ(connectionCount(doc), 3u);
    const std::vector<SceneObject3D *> meshes = scene.meshes();
    // One for the hoist, one for the drape and four for the stage.
    ASSERT_EQ(meshes.size(), 6u);
    for (const SceneObject3D *mesh : meshes) {
        // Generated meshes stay out of the file.
        const QMap<QString, QVariant> stored = mesh->attributesToPersistentMap();
        EXPECT_FALSE(stored.contains(QStringLiteral("MeshVertices")));
        EXPECT_FALSE(stored.contains(QStringLiteral("MeshEdges")));
    }
    ASSERT_TRUE(saveTo(doc, first));

    Document back;
    ASSERT_TRUE(loadFrom(back, first));
    RigScene loaded;
    loaded.find(back, scene);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(connectionCount(back), 3u);
    // The drape's hold on the hook counts for the drape, not the hoist, hence 1 here and 2 below,
    // 3 in total.
    EXPECT_EQ(hangingConnectionsOf(&back, loaded.hoist).size(), 1u);
    EXPECT_EQ(hangingConnectionsOf(&back, loaded.run).size(), 2u);
    EXPECT_EQ(loaded.run->endHost(0), loaded.hoist);
    EXPECT_EQ(loaded.run->endHost(1), loaded.otherTruss);

    const std::vector<SceneObject3D *> reloaded = loaded.meshes();
    ASSERT_EQ(reloaded.size(), meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reloaded[i]->id(), meshes[i]->id());
        // Only the railing mesh (no side switched on) is empty.
        EXPECT_EQ(reloaded[i]->meshVertices().empty(), i == 4);
        EXPECT_EQ(reloaded[i]->meshVertices(), meshes[i]->meshVertices());
        EXPECT_EQ(reloaded[i]->meshEdges(), meshes[i]->meshEdges());
        EXPECT_EQ(reloaded[i]->meshContentHash(), meshes[i]->meshContentHash());
    }

    // The reopened rig follows its hosts again: the hoist its truss, the
    // drape the hoist's hook.
    inTransaction(back, [&] { loaded.truss->setLocation({1000, 0, 75000}); });
    // The truss moved 1000 in x, and the hoist keeps its height of 80000, 5000 above the truss.
    expectNear(loaded.hoist->location(), {1000, 0, 80000});
    expectNear(loaded.run->planEndpointsWorld()[0], {1000, 0});
    // This end hangs from the other truss, which did not move.
    expectNear(loaded.run->planEndpointsWorld()[1], {10000, 0});
    // And the stage deck its plan symbol.
    inTransaction(back, [&] { loaded.stage->plan()->setSchemaFloat(QStringLiteral("width"), 30000); });
    // Index 2 is the stage's first mesh. The original document was not edited, so its hash still
    // stands for the old width.
    EXPECT_NE(loaded.meshes()[2]->meshContentHash(), meshes[2]->meshContentHash());

    // A second round trip neither duplicates nor drops connections.
    ASSERT_TRUE(saveTo(back, second));
    Document again;
    ASSERT_TRUE(loadFrom(again, second));
    RigScene third;
    // Ids are unchanged after two saves, so the first scene still serves for the lookup.
    third.find(again, scene);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(connectionCount(again), 3u);
    EXPECT_EQ(hangingConnectionsOf(&again, third.hoist).size(), 1u);
    EXPECT_EQ(hangingConnectionsOf(&again, third.run).size(), 2u);
    // The move made after the first reload was saved too, so x is 1000 rather than the original 0.
    expectNear(third.hoist->location(), {1000, 0, 80000});
}
