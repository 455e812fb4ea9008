/*
 * Exercises the shared mesh soup cache together with the glb reader that turns file bytes into
 * triangle corners. A first request hands over a byte provider, gets null and starts a build; the
 * finished soup is announced by soupReady and found by a later request under the same id. The
 * tests go through that good path, requests refused on the spot, files that yield no triangles,
 * and a clear while a build is still under way. Since they share one cache instance, state left by
 * one test would change the first answer in the next.
 */
#include "GlbTestData.h"

#include "exchange/meshsoup/GlbTriangles.h"
#include "exchange/meshsoup/MeshSoupCache.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::glbFile;
using VRO::test::triangleGlb;

namespace {

class MeshSoupCacheTest : public ::testing::Test
{
protected:
    // The instance outlives the test, so a soup left under "model" would make the first request in
    // settle return non-null and fail.
    void SetUp() override { cache->clear(); }
    void TearDown() override { cache->clear(); }

    // Requests the soup, waits for its build, requests again.
    MeshSoupCache::Soup settle(const QString &id, const QByteArray &bytes, int *readyCount = nullptr)
    {
        // The spy exists before the request, so a signal sent early is still counted.
        QSignalSpy ready(cache, &MeshSoupCache::soupReady);
        EXPECT_EQ(cache->soupFor(id, QString(), QString(), [bytes] { return bytes; }), nullptr);
        // A failed build ends without a signal, so the loop asks isPending again after each wait.
        // The waits also run the event loop; 200 of 25 ms give up after about five seconds.
        for (int i = 0; i < 200 && cache->isPending(id, QString()); ++i)
            ready.wait(25);
        if (readyCount)
            *readyCount = int(ready.count());
        // This provider yields no bytes, so a soup returned here comes from the finished build and
        // not from a new one.
        return cache->soupFor(id, QString(), QString(), [] { return QByteArray(); });
    }

    MeshSoupCache *cache = MeshSoupCache::instance();
};

} // namespace

TEST_F(MeshSoupCacheTest, GlbSoupsAreBuiltInTheBackgroundAndAnnounced)
{
    // The bar closes the id even when the part is empty: "model" gives "model|", which does not
    // begin with "mod|".
    EXPECT_EQ(MeshSoupCache::cacheKey(QStringLiteral("a"), QString()), QStringLiteral("a|"));
    int ready = 0;
    const MeshSoupCache::Soup soup = settle(QStringLiteral("model"), triangleGlb(2.0f), &ready);
    ASSERT_TRUE(soup);
    EXPECT_EQ(ready, 1);
    // The argument 2.0 is the x of the first corner; the other two lie one unit from it along x
    // and z. Corner order counts, and whole numbers allow an exact comparison.
    EXPECT_EQ(*soup, (std::vector<glm::dvec3>{{2, 0, 0}, {3, 0, 0}, {2, 0, 1}}));
    int calls = 0;
    // The soup was built with an empty format, yet asking with "GLB" must give the very same
    // object, so pointers are compared and not contents.
    EXPECT_EQ(cache->soupFor(QStringLiteral("model"), QStringLiteral("GLB"), QString(),
                             [&calls] {
                                 ++calls;
                                 return QByteArray();
                             })
                  .get(),
              soup.get());
    EXPECT_EQ(calls, 0); // a ready soup needs no bytes

    cache->removeAsset(QStringLiteral("mod")); // a prefix of another id removes nothing
    EXPECT_TRUE(cache->soupFor(QStringLiteral("model"), QString(), QString(), {}));
    cache->removeAsset(QStringLiteral("model"));
    EXPECT_FALSE(cache->soupFor(QStringLiteral("model"), QString(), QString(), {}));
    EXPECT_TRUE(soup); // holders keep their soup
}

TEST_F(MeshSoupCacheTest, RequestsThatCannotBeAnsweredLeaveNoEntry)
{
    struct Case
    {
        const char *name;
        QString id;
        QString format;
        QString part;
        // False leaves the std::function empty, which is a different case from a provider that
        // returns no bytes.
        bool provider;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty id", QString(), QString(), QString(), true, triangleGlb()},
        {"no provider", QStringLiteral("a"), QString(), QString(), false, QByteArray()},
        {"no bytes", QStringLiteral("a"), QString(), QString(), true, QByteArray()},
        {"a part key", QStringLiteral("a"), QString(), QStringLiteral("part"), true, triangleGlb()},
        {"another format", QStringLiteral("a"), QStringLiteral("fbx"), QString(), true, triangleGlb()},
    };
    for (const Case &c : cases) {
        std::function<QByteArray()> provider;
        if (c.provider)
            provider = [bytes = c.bytes] { return bytes; };
        // There is no wait before isPending is asked, so the refusal has to happen inside the call
        // itself.
        EXPECT_FALSE(cache->soupFor(c.id, c.format, c.part, provider)) << c.name;
        EXPECT_FALSE(cache->isPending(c.id, c.part)) << c.name;
    }
}

TEST_F(MeshSoupCacheTest, DamagedAndHostileFilesGiveNoSoupAndNoSignal)
{
    const QByteArray good = triangleGlb();
    QByteArray wrongVersion = good;
    // Byte 4 is the low byte of the little-endian version that follows the four magic bytes.
    wrongVersion[4] = 1;
    QByteArray random(4096, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    // The 12-byte glb header stays intact, so the noise starts where the first chunk header
    // belongs.
    QByteArray randomBody = good.left(12) + random;
    // Three corners of three floats take 36 bytes, so 44 are enough and the fault of a case lies
    // in its JSON.
    const QByteArray bin(44, '\0');
    auto withJson = [&bin](const QByteArray &json) { return glbFile(json, bin); };
    const QByteArray base = R"("asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)";
    const QByteArray mesh = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)";
    const QList<QPair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"magic only", QByteArray("glTF")},
        {"truncated header", good.left(16)},
        {"truncated body", good.left(good.size() / 2)},
        {"version 1", wrongVersion},
        {"random body", randomBody},
        {"not json", glbFile("{{{{", bin)},
        {"count beyond the buffer",
         withJson("{" + base + R"("nodes":[{"mesh":0}],)" + mesh +
                  R"("accessors":[{"bufferView":0,"componentType":5126,"count":1000000000,"type":"VEC3"}],)"
                  R"("bufferViews":[{"buffer":0,"byteLength":44}],"buffers":[{"byteLength":44}]})")},
        {"view beyond the buffer",
         withJson("{" + base + R"("nodes":[{"mesh":0}],)" + mesh +
                  R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                  R"("bufferViews":[{"buffer":0,"byteOffset":4000000000,"byteLength":36}],"buffers":[{"byteLength":44}]})")},
        // Without a binary chunk the only source would be a file outside the bytes.
        {"outside file",
         glbFile("{" + base + R"("nodes":[{"mesh":0}],)" + mesh +
                     R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                     R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,"uri":"/etc/passwd"}]})",
                 QByteArray())},
        {"node cycle",
         withJson("{" + base + R"("nodes":[{"mesh":0,"children":[1]},{"children":[0]}],)" + mesh +
                  R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                  R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":44}]})")},
        {"missing mesh",
         withJson("{" + base + R"("nodes":[{"mesh":7}],"meshes":[],"accessors":[],"bufferViews":[],"buffers":[]})")},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(glbTriangleSoup(c.second).empty()) << c.first;
        // Starting from -1 shows that the zero below was written by settle.
        int ready = -1;
        EXPECT_FALSE(settle(QString::fromLatin1(c.first), c.second, &ready)) << c.first;
        EXPECT_EQ(ready, 0) << c.first;
        EXPECT_FALSE(cache->isPending(QString::fromLatin1(c.first), QString())) << c.first;
    }
}

TEST_F(MeshSoupCacheTest, ClearDropsResultsOfBuildsStillRunning)
{
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const QByteArray bytes = triangleGlb();
    EXPECT_FALSE(cache->soupFor(QStringLiteral("late"), QString(), QString(), [&bytes] { return bytes; }));
    // No event loop has run since the request, so the build must still count as pending here.
    EXPECT_TRUE(cache->isPending(QStringLiteral("late"), QString()));
    cache->clear();
    EXPECT_FALSE(cache->isPending(QStringLiteral("late"), QString()));
    // On success this waits the full 300 ms, which gives the dropped build time to finish and
    // report.
    ready.wait(300);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(cache->soupFor(QStringLiteral("late"), QString(), QString(), {}));
}
