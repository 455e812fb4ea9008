#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/MeshHash.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

const std::vector<glm::dvec3> kTriangle = {{0, 0, 0}, {10, 0, 5}, {0, 20, 0}};
const std::vector<glm::dvec3> kEdges = {{0, 0, 0}, {10, 0, 5}};

class SceneObject3DTest : public ::testing::Test
{
protected:
    void SetUp() override { registerDocumentTypes(); }

    template <typename T>
    T *add()
    {
        return static_cast<T *>(doc.addObject(std::make_unique<T>()));
    }

    Document doc;
};

quint64 splitMix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

TEST_F(SceneObject3DTest, GeneratedMeshesAreLeftOutOfTheStoredMap)
{
    auto stored = [](SceneObject3D &mesh) {
        const QVariantMap map = mesh.attributesToPersistentMap();
        return map.contains("MeshVertices") && map.contains("MeshEdges");
    };
    ComputedGeometryObject pair;
    StageObject stage;
    SceneGroup group;
    SceneObject3D inPair, inStage, inGroup, free;
    for (SceneObject3D *mesh : {&inPair, &inStage, &inGroup, &free})
        mesh->setMesh(kTriangle, kEdges);
    pair.addChild(&inPair);
    stage.addChild(&inStage);
    inGroup.parentGroupLink().setLink(&group);

    EXPECT_FALSE(stored(inPair));
    EXPECT_FALSE(stored(inStage));
    EXPECT_TRUE(stored(inGroup));
    EXPECT_TRUE(stored(free));
    // Everything else is kept.
    EXPECT_EQ(inPair.attributesToPersistentMap().size(), inPair.attributesToVariantMap().size() - 2);

    // A mesh that comes from an asset is always written.
    inPair.setMeshAssetId("mesh-asset");
    inStage.setMeshAssetId("mesh-asset");
    EXPECT_TRUE(stored(inPair));
    EXPECT_TRUE(stored(inStage));
    EXPECT_EQ(inPair.attributesToPersistentMap(), inPair.attributesToVariantMap());
}

TEST_F(SceneObject3DTest, ContentHashCoversTheVerticesBitForBit)
{
    SceneObject3D empty;
    EXPECT_EQ(empty.meshContentHash(), splitMix(0x5EED0002ull));

    SceneObject3D a, b;
    a.setMesh(kTriangle, kEdges);
    b.setMesh(kTriangle, {});
    EXPECT_EQ(a.meshContentHash(), b.meshContentHash()); // edges do not count
    EXPECT_NE(a.meshContentHash(), empty.meshContentHash());

    std::vector<glm::dvec3> negativeZero = kTriangle;
    negativeZero[0].z = -0.0;
    SceneObject3D c; // a setter would see -0.0 as equal to 0.0
    c.setMesh(negativeZero, {});
    EXPECT_NE(a.meshContentHash(), c.meshContentHash());

    // A direct write (as undo does) is picked up after the recompute.
    const quint64 before = a.meshContentHash();
    a.attributeByName("MeshVertices")->fromVariant(QVariantList{QVariantList{1.0, 2.0, 3.0}});
    EXPECT_EQ(a.meshContentHash(), before);
    a.recompute();
    EXPECT_NE(a.meshContentHash(), before);
}

// The hash is kept for each held list, not each part: parts that hold one
// list share its hash, and lists that come and go as the parts change are
// each hashed for what they hold, never for a list gone before them.
TEST_F(SceneObject3DTest, ContentHashOfASharedListFollowsWhatEachListHolds)
{
    const auto points = [](int k) {
        std::vector<glm::dvec3> v;
        for (int i = 0; i < 12; ++i)
            v.emplace_back(i, k, 0.5 * k);
        return v;
    };
    SceneObject3D kept;
    kept.setMesh(points(0), {});
    for (int k = 1; k <= 64; ++k) {
        SCOPED_TRACE(k);
        auto first = std::make_unique<SceneObject3D>();
        first->setMesh(points(k), {});
        SceneObject3D second;
        second.setMesh(points(k), {});
        ASSERT_EQ(first->meshVertices().data(), second.meshVertices().data()) << "one held list";
        EXPECT_EQ(first->meshContentHash(), hashTriangleSoupContent(points(k)));
        EXPECT_EQ(second.meshContentHash(), first->meshContentHash());
        // The list goes with its last holder.
        first.reset();
        second.setMesh(points(k + 1000), {});
        EXPECT_EQ(second.meshContentHash(), hashTriangleSoupContent(points(k + 1000)));
    }
    EXPECT_EQ(kept.meshContentHash(), hashTriangleSoupContent(points(0)));
}

TEST_F(SceneObject3DTest, BoundsArePlanBoundsOfThePlacedMesh)
{
    SceneObject3D mesh;
    EXPECT_EQ(mesh.worldBounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(mesh.keyVertices().isEmpty());

    mesh.setMesh(kTriangle, kEdges);
    mesh.setPivotOffset({5, 5, 0});
    mesh.setLocation({100, 200, 7});
    const QRectF bounds = mesh.worldBounds();
    EXPECT_DOUBLE_EQ(bounds.left(), 95.0);
    EXPECT_DOUBLE_EQ(bounds.top(), 195.0);
    EXPECT_DOUBLE_EQ(bounds.width(), 10.0);
    EXPECT_DOUBLE_EQ(bounds.height(), 20.0);
    EXPECT_TRUE(mesh.keyVertices().isEmpty());
}

// An imported model keeps its triangles in its asset and its box on the
// object: the box, placed, is its extent in the plan from the start (View All
// frames it), and a model whose box is unknown has none.
TEST_F(SceneObject3DTest, AModelWithoutOwnTrianglesIsBoundedByItsKeptBox)
{
    struct Case
    {
        const char *name;
        glm::dvec3 min, max, rotation;
        QRectF bounds;
    };
    const double quarter = 1.5707963267948966;
    const Case cases[] = {
        {"placed", {-10, -20, 0}, {10, 20, 30}, {0, 0, 0}, QRectF(90, 180, 20, 40)},
        {"turned a quarter", {-10, -20, 0}, {10, 20, 30}, {0, 0, quarter}, QRectF(80, 190, 40, 20)},
        {"box unknown", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, QRectF(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject3D model;
        model.setMeshAssetId(QStringLiteral("stored-model"));
        static_cast<AttributeVector *>(model.attributeByName(QStringLiteral("MeshLocalMin")))->setValue(c.min);
        static_cast<AttributeVector *>(model.attributeByName(QStringLiteral("MeshLocalMax")))->setValue(c.max);
        model.setLocation({100, 200, 0});
        model.setRotation(c.rotation);
        const QRectF bounds = model.worldBounds();
        EXPECT_NEAR(bounds.left(), c.bounds.left(), 1e-9);
        EXPECT_NEAR(bounds.top(), c.bounds.top(), 1e-9);
        EXPECT_NEAR(bounds.width(), c.bounds.width(), 1e-9);
        EXPECT_NEAR(bounds.height(), c.bounds.height(), 1e-9);
    }
}

TEST_F(SceneObject3DTest, PairHalvesResolveOnlyToTheirClasses)
{
    ComputedGeometryObject pair;
    EXPECT_EQ(pair.twoD(), nullptr);
    EXPECT_EQ(pair.threeD(), nullptr);

    LineObject line;
    SceneObject3D mesh;
    pair.object3DLink().setLink(&line); // wrong class
    pair.object2DLink().setLink(&mesh);
    EXPECT_EQ(pair.threeD(), nullptr);
    EXPECT_EQ(pair.twoD(), nullptr);

    pair.setPair(&line, &mesh);
    EXPECT_EQ(pair.twoD(), &line);
    EXPECT_EQ(pair.threeD(), &mesh);
    EXPECT_EQ(pair.childrenLink().linkedObjects(), (std::vector<DocumentObject *>{&line, &mesh}));
    EXPECT_EQ(line.parentGroupLink().linkedObject(), &pair);
    EXPECT_EQ(mesh.parentGroupLink().linkedObject(), &pair);

    // A null half leaves that half as it was.
    pair.setPair(nullptr, nullptr);
    EXPECT_EQ(pair.twoD(), &line);
    EXPECT_EQ(pair.childrenLink().size(), 2);
}

TEST_F(SceneObject3DTest, PairWithoutFootprintOrHeightCarriesAnEmptyMesh)
{
    ComputedGeometryObject pair;
    pair.regenerateMesh(); // no halves: nothing to do

    LineObject line; // no footprint
    line.setExtrudeHeight(100.0);
    SceneObject3D mesh;
    mesh.setMesh(kTriangle, kEdges);
    pair.setPair(&line, &mesh);
    pair.regenerateMesh();
    EXPECT_TRUE(mesh.meshVertices().empty());
    EXPECT_TRUE(mesh.meshEdges().empty());
}

TEST_F(SceneObject3DTest, DuplicatedPairNamesItsOwnHalves)
{
    auto *pair = add<ComputedGeometryObject>();
    auto *plan = add<RectangleObject>();
    auto *body = add<SceneObject3D>();
    pair->setPair(plan, body);

    auto *copy = qobject_cast<ComputedGeometryObject *>(pair->duplicate(&doc));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, pair);
    ASSERT_NE(copy->twoD(), nullptr);
    ASSERT_NE(copy->threeD(), nullptr);
    EXPECT_NE(copy->twoD(), plan);
    EXPECT_NE(copy->threeD(), body);
    EXPECT_EQ(copy->twoD()->parentGroupLink().linkedObject(), copy);
    EXPECT_EQ(copy->threeD()->parentGroupLink().linkedObject(), copy);
    EXPECT_EQ(pair->twoD(), plan);
    EXPECT_EQ(pair->threeD(), body);
}

TEST_F(SceneObject3DTest, AssetInstanceChoosesItsTwoDSource)
{
    AssetInstance lone;
    EXPECT_EQ(lone.resolved2DSource(), 1);
    EXPECT_FALSE(lone.hasAnyRepresentation());
    EXPECT_FALSE(lone.hasProjected2D());

    EquipmentObject equipment;
    EXPECT_EQ(equipment.resolved2DSource(), 3);
    EXPECT_TRUE(equipment.hasAnyRepresentation());

    // A chain of groups whose top-most one holds a mesh with vertices.
    SceneGroup top, inner;
    SceneObject3D body;
    body.setMesh(kTriangle, {});
    top.childrenLink().addLink(&inner);
    top.childrenLink().addLink(&body);
    inner.parentGroupLink().setLink(&top);
    AssetInstance instance;
    instance.parentGroupLink().setLink(&inner);
    EXPECT_TRUE(instance.hasProjected2D());

    Asset symbol;
    instance.symbolAsset().setLink(&symbol);
    struct Case
    {
        int requested, expected;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}};
    for (const Case &c : cases) {
        instance.setRepresentation2D(c.requested);
        EXPECT_EQ(instance.resolved2DSource(), c.expected) << c.requested;
    }
    instance.symbolAsset().clearLink();
    instance.setRepresentation2D(1);
    EXPECT_EQ(instance.resolved2DSource(), 2);

    // The direct parent must be a group.
    AssetInstance underMesh;
    underMesh.parentGroupLink().setLink(&body);
    EXPECT_FALSE(underMesh.hasProjected2D());

    // A corrupt cycle of groups ends the walk.
    SceneGroup loopA, loopB;
    loopA.parentGroupLink().setLink(&loopB);
    loopB.parentGroupLink().setLink(&loopA);
    AssetInstance inLoop;
    inLoop.parentGroupLink().setLink(&loopA);
    EXPECT_FALSE(inLoop.hasProjected2D());
}

TEST_F(SceneObject3DTest, MeshesAreSearchedEightLevelsDeep)
{
    for (int levels : {8, 9}) {
        SCOPED_TRACE(levels);
        std::vector<std::unique_ptr<SceneGroup>> chain(levels);
        for (auto &g : chain)
            g = std::make_unique<SceneGroup>();
        for (int i = 1; i < levels; ++i)
            chain[i - 1]->childrenLink().addLink(chain[i].get());
        SceneObject3D body;
        body.setMesh(kTriangle, {});
        // The mesh sits `levels` below the top group.
        chain[levels - 1]->childrenLink().addLink(&body);
        AssetInstance instance;
        instance.parentGroupLink().setLink(chain[0].get());
        EXPECT_EQ(instance.hasProjected2D(), levels == 8);
    }
}

TEST_F(SceneObject3DTest, MeshSearchTakesEachGroupOnce)
{
    // Groups listing themselves or the next one many times (a damaged file):
    // the search ends at once, with or without a mesh at the bottom.
    for (bool withMesh : {false, true}) {
        SCOPED_TRACE(withMesh);
        std::vector<std::unique_ptr<SceneGroup>> chain(8);
        for (auto &g : chain)
            g = std::make_unique<SceneGroup>();
        for (size_t i = 0; i < chain.size(); ++i)
            for (int k = 0; k < 40; ++k) {
                chain[i]->childrenLink().addLink(chain[i].get());
                if (i + 1 < chain.size())
                    chain[i]->childrenLink().addLink(chain[i + 1].get());
            }
        SceneObject3D body;
        body.setMesh(kTriangle, {});
        if (withMesh)
            chain.back()->childrenLink().addLink(&body);
        AssetInstance instance;
        instance.parentGroupLink().setLink(chain[0].get());
        EXPECT_EQ(instance.hasProjected2D(), withMesh);
    }
}

TEST_F(SceneObject3DTest, AGroupMetDeepFirstIsStillSearchedWhereItSitsHigher)
{
    // The top group lists a chain of seven groups ending in `holder`, then
    // `holder` itself (a group listed twice, as a damaged file may have it).
    // Reached at the end of the chain its mesh lies too deep; listed right
    // under the top it is two levels down and counts.
    SceneGroup top, holder;
    std::vector<std::unique_ptr<SceneGroup>> chain(7);
    for (auto &g : chain)
        g = std::make_unique<SceneGroup>();
    top.childrenLink().addLink(chain.front().get());
    for (size_t i = 1; i < chain.size(); ++i)
        chain[i - 1]->childrenLink().addLink(chain[i].get());
    chain.back()->childrenLink().addLink(&holder);
    SceneObject3D body;
    body.setMesh(kTriangle, {});
    holder.childrenLink().addLink(&body);
    AssetInstance instance;
    instance.parentGroupLink().setLink(&top);
    EXPECT_FALSE(instance.hasProjected2D());

    top.childrenLink().addLink(&holder);
    EXPECT_TRUE(instance.hasProjected2D());
}
