#include "mesh/soup/GlbTestData.h"
#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/ModelCaches.h"
#include "render2d/providers/ProjectedLineArtCache.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// Asks for the soup of `id` until its build in the background has ended.
MeshSoupCache::Soup settledSoup(const QString &id, const QByteArray &bytes)
{
    MeshSoupCache *cache = MeshSoupCache::instance();
    MeshSoupCache::Soup soup;
    VRO::test::waitUntil([&] {
        soup = cache->soupFor(id, QStringLiteral("glb"), QString(), [bytes] { return bytes; });
        return soup != nullptr || !cache->isPending(id, QString());
    });
    return soup;
}

} // namespace

// Once no open drawing holds a model, its soup goes, and so does the plan
// line art cached under the soup's address, which a later soup may take;
// while every model is still held, both stay.
TEST(ModelCaches, AModelNoOpenDrawingHoldsIsLetGoWithItsLineArt)
{
    MeshSoupCache::instance()->clear();
    ProjectedLineArtCache &art = ProjectedLineArtCache::instance();
    art.clear();
    MeshSoupCache::Soup soup = settledSoup(QStringLiteral("closed-model"), VRO::test::triangleGlb(2.0f));
    ASSERT_NE(soup, nullptr);
    const std::weak_ptr<const std::vector<glm::dvec3>> watch = soup;
    const std::vector<glm::dvec3> box =
        ExtrusionMesh::build({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0.0, 50.0, true);
    art.artFor(ProjectedLineArtCache::sharedMesh(soup.get()), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.48, box, false, -1,
               false);
    ASSERT_EQ(art.size(), 1);
    soup.reset();

    EXPECT_EQ(ModelCaches::releaseAllBut({QStringLiteral("closed-model")}), 0);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(art.size(), 1);

    EXPECT_EQ(ModelCaches::releaseAllBut({QStringLiteral("another-drawing's-model")}), 1);
    EXPECT_TRUE(watch.expired()) << "the closed drawing's soup is still held";
    EXPECT_EQ(art.size(), 0);
    EXPECT_EQ(MeshSoupCache::instance()->size(), 0);
}
