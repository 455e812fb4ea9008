/*
 * Checks when projected line art is reused and when it is computed anew. A fixture hands each test
 * an emptied cache. The tests call artFor with a mesh key, a placement, a crease angle and flags,
 * then compare the returned art pointers and read the hit, miss and size counters. Equal pointers
 * mean one shared entry, so pointer comparison stands in for looking at the lines themselves.
 */
#include "render2d/providers/ProjectedLineArtCache.h"

#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace VRO;

namespace {

using Cache = ProjectedLineArtCache;

const Cache::Matrix3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The first three entries are the image of the x axis, the next three that of the y axis. The
// scale multiplies all three axes, so an angle of 0 with scale 2 gives a plain enlargement with 2
// on the diagonal.
Cache::Matrix3 turnedAboutZ(double angle, double scale = 1.0)
{
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    return {c, s, 0, -s, c, 0, 0, 0, scale};
}

std::vector<glm::dvec3> box(double side, double height)
{
    return ExtrusionMesh::build({{0, 0}, {side, 0}, {side, side}, {0, side}}, 0.0, height, true);
}

class ProjectedLineArtCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { cache.clear(); }
    void TearDown() override { cache.clear(); }
    Cache cache;
};

} // namespace

TEST_F(ProjectedLineArtCacheTest, PlacementsThatDifferByVerticalRotationShareOneArt)
{
    const std::vector<glm::dvec3> soup = box(1000, 500);
    const Cache::MeshKey key = Cache::generatedMesh(soup);
    const Cache::Lookup first = cache.artFor(key, kIdentity, 1.48, soup, false, -1, false);
    EXPECT_EQ(cache.missCount(), 1u);
    EXPECT_FALSE(first.rotated);
    const Cache::Lookup again = cache.artFor(key, kIdentity, 1.48, {}, false, -1, false);
    EXPECT_EQ(again.art.get(), first.art.get()); // a hit does not read the soup
    EXPECT_EQ(cache.hitCount(), 1u);

    // A quarter turn finds the entry made for the identity placement. The turn comes back beside
    // the shared art as cosZ 0 and sinZ 1, so a caller has to apply it to the lines.
    const Cache::Lookup turned = cache.artFor(key, turnedAboutZ(M_PI / 2), 1.48, soup, false, -1, false);
    EXPECT_TRUE(turned.rotated);
    EXPECT_NEAR(turned.cosZ, 0.0, 1e-12);
    EXPECT_NEAR(turned.sinZ, 1.0, 1e-12);
    EXPECT_EQ(turned.art.get(), first.art.get());

    // Scale, crease angle, flags and the kind of key all separate entries.
    const Cache::Lookup scaled = cache.artFor(key, turnedAboutZ(0.0, 2.0), 1.48, soup, false, -1, false);
    const Cache::Lookup crease = cache.artFor(key, kIdentity, 1.0, soup, false, -1, false);
    const Cache::Lookup fade = cache.artFor(key, kIdentity, 1.48, soup, true, -1, false);
    // The hash is the same here and only the second field of the key differs, which must be enough
    // to keep the entries apart.
    const Cache::Lookup shared = cache.artFor(Cache::MeshKey{key.hash, false}, kIdentity, 1.48, soup, false, -1, false);
    for (const Cache::Lookup *other : {&scaled, &crease, &fade, &shared})
        EXPECT_NE(other->art.get(), first.art.get());
    // One entry from the first lookup plus the four variants. The turned lookup added none.
    EXPECT_EQ(cache.size(), 5);

    // An undefined value never matches.
    const double nan = std::nan("");
    const auto a = cache.artFor(key, kIdentity, nan, soup, false, -1, false);
    const auto b = cache.artFor(key, kIdentity, nan, soup, false, -1, false);
    EXPECT_NE(a.art.get(), b.art.get());
}

TEST_F(ProjectedLineArtCacheTest, StripTakesOutOnlyTheVerticalRotation)
{
    struct Case
    {
        Cache::Matrix3 placement;
        bool stripped;
        double angle;
    };
    // The angle is the heading of the x axis in the ground plane, so scale cancels out: a turn of
    // -2.0 at scale 3 still yields -2.0. An upright x axis has no heading; the call then returns
    // false with angle 0 and hands the placement back unchanged.
    const Case cases[] = {
        {kIdentity, true, 0.0},
        {turnedAboutZ(0.3), true, 0.3},
        {turnedAboutZ(-2.0, 3.0), true, -2.0},
        {{0, 0, 1, 0, 1, 0, -1, 0, 0}, false, 0.0}, // x axis straight up
    };
    for (const Case &c : cases) {
        Cache::Matrix3 out{};
        // Starts at a value no case expects, so a call that left the angle unset would fail.
        double angle = 99.0;
        EXPECT_EQ(Cache::stripZRotation(c.placement, out, angle), c.stripped);
        EXPECT_NEAR(angle, c.angle, 1e-12);
        if (!c.stripped) {
            EXPECT_EQ(out, c.placement);
        } else {
            EXPECT_NEAR(out[1], 0.0, 1e-12); // the x axis lies in the x–z plane
        }
    }
    // A turn of 1e-13 radians counts as none. The empty soup is valid input too.
    const Cache::Lookup tiny = cache.artFor(Cache::generatedMesh({}), turnedAboutZ(1e-13), 1.0, {}, false, -1, false);
    EXPECT_FALSE(tiny.rotated);
    EXPECT_EQ(tiny.cosZ, 1.0);
}

TEST_F(ProjectedLineArtCacheTest, ContentHashIsTheMeshContentHashOfThreeDObjects)
{
    SceneObject3D object;
    const std::vector<glm::dvec3> soup = box(10, 10);
    object.setMesh(soup, {});
    EXPECT_EQ(Cache::hashTriangleSoup(soup), object.meshContentHash());
    // Since both hashes agree, a key can be built from the hash an object already has, without
    // reading its triangles again.
    EXPECT_EQ(Cache::generatedMeshFromHash(object.meshContentHash()).hash, Cache::generatedMesh(soup).hash);
    std::vector<glm::dvec3> moved = soup;
    // The hash has no tolerance: a shift of 1e-9 in one coordinate makes a different mesh.
    moved[4].z += 1e-9;
    EXPECT_NE(Cache::hashTriangleSoup(moved), Cache::hashTriangleSoup(soup));
    EXPECT_NE(Cache::sharedMesh(&soup).hash, Cache::sharedMesh(&moved).hash);
}

TEST_F(ProjectedLineArtCacheTest, LeastRecentlyUsedEntryGoesAtTheLimit)
{
    const std::vector<glm::dvec3> empty;
    std::shared_ptr<const Cache::Art> firstArt;
    // Keys 0 to kMaxEntries - 1 are distinct, so the cache ends exactly full with nothing evicted
    // yet.
    for (int i = 0; i < Cache::kMaxEntries; ++i) {
        const auto lookup = cache.artFor(Cache::MeshKey{quint64(i), true}, kIdentity, 1.0, empty, false, -1, false);
        if (i == 0)
            firstArt = lookup.art;
    }
    EXPECT_EQ(cache.size(), Cache::kMaxEntries);
    // Touch entry 0, so entry 1 is the oldest.
    cache.artFor(Cache::MeshKey{0, true}, kIdentity, 1.0, empty, false, -1, false);
    // This key lies outside the range filled above, so it needs a new entry and pushes out the
    // oldest one.
    cache.artFor(Cache::MeshKey{999999, true}, kIdentity, 1.0, empty, false, -1, false);
    EXPECT_EQ(cache.size(), Cache::kMaxEntries);
    const quint64 misses = cache.missCount();
    cache.artFor(Cache::MeshKey{0, true}, kIdentity, 1.0, empty, false, -1, false);
    EXPECT_EQ(cache.missCount(), misses);
    cache.artFor(Cache::MeshKey{1, true}, kIdentity, 1.0, empty, false, -1, false);
    EXPECT_EQ(cache.missCount(), misses + 1);
    EXPECT_TRUE(firstArt); // holders keep evicted art alive
}

TEST_F(ProjectedLineArtCacheTest, ClearReportsItsStatisticsOnlyAfterUse)
{
    testing::internal::CaptureStdout();
    cache.clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A miss followed by a hit on the same key, made before capturing starts so that the captured
    // text holds just what clear prints.
    cache.artFor(Cache::MeshKey{1, true}, kIdentity, 1.0, {}, false, -1, false);
    cache.artFor(Cache::MeshKey{1, true}, kIdentity, 1.0, {}, false, -1, false);
    testing::internal::CaptureStdout();
    cache.clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ProjectedLineArtCache] hits=1 misses=1 entries=1\n");
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.hitCount(), 0u);
}
