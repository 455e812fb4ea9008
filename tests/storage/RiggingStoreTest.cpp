/*
 * Saves documents with trusses, pipes, joints and hung objects to a file, loads them into a new
 * document and compares the two. The fixture gives each test its own path, and save() and reopen()
 * each use a store of their own, so nothing passes between the documents except through the file.
 * Objects are matched by id, because the loaded ones are different instances. Beyond plain values
 * the tests cover meshes that are generated again on load, an undo history that still works after
 * reopening, and a type stored under another name.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/Sqlite.h"

#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

class RiggingStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading creates objects by their stored type name, so the types must be registered
        // first.
        registerDocumentTypes();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("rig.VRO"));
    }

    void save(const Document &doc)
    {
        DocumentStore store;
        // The path may already hold a document, since one test saves twice to it.
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }

    // Uses EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one. After a failure the caller still gets a document, possibly an empty one.
    // create() is called on the existing file here, and load() then finds the saved objects, so
    // create() must keep what is there.
    std::unique_ptr<Document> reopen()
    {
        auto back = std::make_unique<Document>();
        DocumentStore store;
        EXPECT_TRUE(store.create(path)) << store.lastError().toStdString();
        EXPECT_TRUE(store.load(back.get(), true, true)) << store.lastError().toStdString();
        return back;
    }

    // Objects of classes derived from T are counted too, as qobject_cast accepts them.
    template <typename T>
    static std::size_t countOf(const Document &doc)
    {
        std::size_t count = 0;
        for (const auto &object : doc.objects())
            count += qobject_cast<T *>(object.get()) ? 1 : 0;
        return count;
    }

    // Deletes the directory and the file in it when the fixture is destroyed, after each test.
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(RiggingStoreTest, GeneratedMeshesAreRebuiltNotStored)
{
    Document doc;
    std::vector<RigMemberObject *> members;
    double x = 0;
    for (const char *shape : {"Square", "Triangular", "Flat", "Circular", "Ladder"}) {
        members.push_back(makeTruss(&doc, QString::fromLatin1(shape), 7500, {x, 0, 4000}, 0.3));
        // The trusses are 7500 long and start 20000 apart, which keeps them clear of each other.
        x += 20000;
    }
    members.push_back(makePipe(&doc, 6000, 483, {0, 30000, 5000}));
    auto *rect = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
    rect->setCorner1({-100, -100, 0});
    rect->setCorner2({100, 100, 0});
    // The height turns the flat rectangle into a solid, which gives the pair a 3D mesh to
    // generate.
    rect->setExtrudeHeight(400);
    ComputedGeometryObject *pair = ComputedGeometryObject::wrap(rect, &doc);
    ASSERT_NE(pair, nullptr);
    // This mesh belongs to no member or pair that could generate it again, so its vertices have to
    // be stored.
    auto *freeMesh = static_cast<SceneObject3D *>(doc.addObject(std::make_unique<SceneObject3D>()));
    freeMesh->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}});

    // Seven meshes in all: one from the pair, five from the trusses and one from the pipe.
    std::vector<SceneObject3D *> generated{pair->threeD()};
    for (RigMemberObject *member : members)
        generated.push_back(member->threeD());
    for (SceneObject3D *mesh : generated) {
        ASSERT_FALSE(mesh->meshVertices().empty());
        // Checked before saving, because equal meshes after reopening would not tell whether they
        // were rebuilt or simply stored.
        const QMap<QString, QVariant> stored = mesh->attributesToPersistentMap();
        EXPECT_FALSE(stored.contains(QStringLiteral("MeshVertices")));
        EXPECT_FALSE(stored.contains(QStringLiteral("MeshEdges")));
    }
    EXPECT_TRUE(freeMesh->attributesToPersistentMap().contains(QStringLiteral("MeshVertices")));

    save(doc);
    std::unique_ptr<Document> back = reopen();
    // Rebuilding must fill the mesh objects that were loaded and not add new ones.
    ASSERT_EQ(back->objects().size(), doc.objects().size());
    for (SceneObject3D *mesh : generated) {
        auto *copy = qobject_cast<SceneObject3D *>(back->objectById(mesh->id()));
        ASSERT_NE(copy, nullptr);
        // Compared without a tolerance: generating from the stored values has to give exactly the
        // same numbers.
        EXPECT_EQ(copy->meshVertices(), mesh->meshVertices());
        EXPECT_EQ(copy->meshEdges(), mesh->meshEdges());
        EXPECT_EQ(copy->meshContentHash(), mesh->meshContentHash());
    }
    auto *freeBack = qobject_cast<SceneObject3D *>(back->objectById(freeMesh->id()));
    ASSERT_NE(freeBack, nullptr);
    EXPECT_EQ(freeBack->meshVertices(), freeMesh->meshVertices());
    for (RigMemberObject *member : members) {
        auto *copy = qobject_cast<RigMemberObject *>(back->objectById(member->id()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind(), member->kind());
        EXPECT_EQ(copy->crossSectionShape(), member->crossSectionShape());
        EXPECT_EQ(copy->centreLineWorld(), member->centreLineWorld());
    }
}

TEST_F(RiggingStoreTest, JointsAndHangingSurviveUndoRedoAndReopen)
{
    Document doc;
    RigMemberObject *a = makeTruss(&doc, QStringLiteral("Square"), 10000, {-5000, 0, 6000});
    RigMemberObject *b = makeTruss(&doc, QStringLiteral("Square"), 10000, {12000, 3000, 6000});
    auto *fixture = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
    fixture->setLocation({-2000, 200, 0});

    // Drag b's start onto a's free end, then hang the fixture on a.
    doc.openTransaction(QStringLiteral("join"));
    RigDropTarget target;
    // The target names a's second end, face 1, and the matching end of its centre line; b is then
    // moved by its connection point 0.
    target.targetId = a->id();
    target.point = a->centreLineWorld()[1];
    target.face = 1;
    b->moveRigConnectionPoint(0, target, true);
    doc.commitTransaction();
    doc.openTransaction(QStringLiteral("hang"));
    // The result is empty when no chord fits, so it is checked before it is dereferenced.
    const std::optional<ChordSnap> snap = chordSnapAt(a, 0.3, RigMemberObject::Top, -1);
    ASSERT_TRUE(snap);
    attachToChord(fixture, *snap, &doc, true);
    doc.commitTransaction();

    // Takes ids and not pointers, so that the same checks run on the first document, after redo
    // and on each reopened copy. A failed ASSERT leaves only this lambda, and the test goes on.
    const auto expectRig = [](Document &d, const UniqueId &aId, const UniqueId &bId, const UniqueId &fixtureId) {
        auto *aa = qobject_cast<RigMemberObject *>(d.objectById(aId));
        auto *bb = qobject_cast<RigMemberObject *>(d.objectById(bId));
        auto *ff = qobject_cast<SceneObject *>(d.objectById(fixtureId));
        ASSERT_TRUE(aa && bb && ff);
        // The joint is known to both members, a's face 1 to b's face 0, while their outer ends
        // stay free.
        EXPECT_EQ(aa->connectedMember(1), bb);
        EXPECT_EQ(bb->connectedMember(0), aa);
        EXPECT_TRUE(aa->isFaceFree(0));
        EXPECT_TRUE(bb->isFaceFree(1));
        {
            // The joined ends must also meet in space; the distances along the three axes may add
            // up to less than 1e-6.
            const glm::dvec3 gap = bb->centreLineWorld()[0] - aa->centreLineWorld()[1];
            EXPECT_LT(std::abs(gap.x) + std::abs(gap.y) + std::abs(gap.z), 1e-6);
        }
        const std::vector<Connection *> hanging = hangingConnectionsOf(&d, ff);
        ASSERT_EQ(hanging.size(), 1u);
        EXPECT_EQ(hanging.front()->toObject().linkedObject(), aa);
        // The joint between the trusses is not a Connection object, so the hanging is the only
        // one.
        EXPECT_EQ(countOf<Connection>(d), 1u);
    };
    expectRig(doc, a->id(), b->id(), fixture->id());
    // A copy of the vertices, taken while joined, because undo is about to change b's mesh.
    const std::vector<glm::dvec3> joinedMesh = b->threeD()->meshVertices();

    // Joint and hanging were committed as two transactions: the first undo takes back the hanging,
    // the second the joint.
    doc.undo();
    doc.undo();
    EXPECT_TRUE(a->isFaceFree(1));
    EXPECT_TRUE(b->isFaceFree(0));
    EXPECT_EQ(countOf<Connection>(doc), 0u);
    doc.redo();
    doc.redo();
    expectRig(doc, a->id(), b->id(), fixture->id());
    EXPECT_EQ(b->threeD()->meshVertices(), joinedMesh);

    save(doc);
    std::unique_ptr<Document> back = reopen();
    expectRig(*back, a->id(), b->id(), fixture->id());
    auto *bBack = qobject_cast<RigMemberObject *>(back->objectById(b->id()));
    // Saving happened in the joined state, so the rebuilt mesh must be the joined one as well.
    EXPECT_EQ(bBack->threeD()->meshVertices(), joinedMesh);

    // The reopened history still undoes and redoes the joint and the hanging.
    back->undo();
    back->undo();
    // The pointer found before the undo is still used, as undoing the joint changes b and does not
    // replace it.
    EXPECT_TRUE(bBack->isFaceFree(0));
    EXPECT_EQ(countOf<Connection>(*back), 0u);
    back->redo();
    back->redo();
    expectRig(*back, a->id(), b->id(), fixture->id());

    // Saving the reopened document again adds nothing.
    save(*back);
    std::unique_ptr<Document> again = reopen();
    // Compared with the first document, so duplicates from either round of saving would show.
    EXPECT_EQ(again->objects().size(), doc.objects().size());
    expectRig(*again, a->id(), b->id(), fixture->id());
}

TEST_F(RiggingStoreTest, OlderPairTypeNameLoadsAsAPair)
{
    Document doc;
    auto *rect = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
    rect->setCorner1({-100, -100, 0});
    rect->setCorner2({100, 100, 0});
    rect->setExtrudeHeight(250);
    ComputedGeometryObject *pair = ComputedGeometryObject::wrap(rect, &doc);
    ASSERT_NE(pair, nullptr);
    save(doc);
    {
        // The database is closed at the end of this block, before the document is opened again.
        Sqlite db;
        ASSERT_TRUE(db.open(path));
        // Gives the saved row the other type name, so that loading has to map it to
        // ComputedGeometryObject.
        ASSERT_TRUE(db.exec(QStringLiteral(
            "UPDATE objects SET type_name = 'SceneObject2D3D' WHERE type_name = 'ComputedGeometryObject'")));
    }
    std::unique_ptr<Document> back = reopen();
    auto *pairBack = qobject_cast<ComputedGeometryObject *>(back->objectById(pair->id()));
    ASSERT_NE(pairBack, nullptr);
    // Once loaded, the pair goes by its present name, whatever name the row carried.
    EXPECT_EQ(pairBack->typeName(), QStringLiteral("ComputedGeometryObject"));
    ASSERT_NE(pairBack->threeD(), nullptr);
    // The mesh is not stored, so equal vertices show that a pair loaded under the other name
    // generates its 3D part too.
    EXPECT_EQ(pairBack->threeD()->meshVertices(), pair->threeD()->meshVertices());
}
