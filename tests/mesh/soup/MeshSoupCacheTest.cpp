#include "FakeConverter.h"
#include "GlbTestData.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/soup/MeshSoupCache.h"
#include "platform/turns/TurnQueue.h"
#include "tests/support/WaitUntil.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <thread>

using namespace VRO;
using VRO::test::glbFile;
using VRO::test::triangleGlb;

namespace {

class MeshSoupCacheTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VRO::test::fakeConverterFolder(); }
    void SetUp() override
    {
        cache->clear();
        BalsamCache::instance().clear();
    }
    BalsamCache &globalConverted = BalsamCache::instance();
    void TearDown() override
    {
        cache->clear();
        BalsamCache::instance().clear();
        BalsamCache::instance().synchronous = false;
    }

    // Runs the event loop until no GLB build and no conversion is left.
    void drain()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        for (int i = 0; i < 400; ++i) {
            pool->waitForDone(25);
            QCoreApplication::processEvents();
            if (pool->activeThreadCount() == 0 && !BalsamCache::instance().hasPending()) {
                QCoreApplication::processEvents();
                if (pool->activeThreadCount() == 0 && !BalsamCache::instance().hasPending())
                    return;
            }
            QTest::qWait(10);
        }
        ADD_FAILURE() << "builds did not end";
    }

    // Requests the soup, waits for its build, requests again.
    MeshSoupCache::Soup settle(const QString &id, const QByteArray &bytes, int *readyCount = nullptr)
    {
        QSignalSpy ready(cache, &MeshSoupCache::soupReady);
        EXPECT_EQ(cache->soupFor(id, QString(), QString(), [bytes] { return bytes; }), nullptr);
        for (int i = 0; i < 200 && cache->isPending(id, QString()); ++i)
            ready.wait(25);
        if (readyCount)
            *readyCount = int(ready.count());
        return cache->soupFor(id, QString(), QString(), [] { return QByteArray(); });
    }

    MeshSoupCache *cache = MeshSoupCache::instance();
};

} // namespace

TEST_F(MeshSoupCacheTest, GlbSoupsAreBuiltInTheBackgroundAndAnnounced)
{
    EXPECT_EQ(MeshSoupCache::cacheKey(QStringLiteral("a"), QString()), QStringLiteral("a|"));
    int ready = 0;
    const MeshSoupCache::Soup soup = settle(QStringLiteral("model"), triangleGlb(2.0f), &ready);
    ASSERT_TRUE(soup);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(*soup, (std::vector<glm::dvec3>{{2, 0, 0}, {3, 0, 0}, {2, 0, 1}}));
    int calls = 0;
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

// Every provider of a large rig hears each soup: builds that end together
// are told a turn of the event loop each, not all in one step.
TEST_F(MeshSoupCacheTest, BuildsThatEndTogetherAreToldATurnEach)
{
    turns::drain();
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const QStringList ids = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    for (const QString &id : ids)
        EXPECT_EQ(cache->soupFor(id, QString(), QString(), [] { return triangleGlb(1.0f); }), nullptr);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    // The builds' ends as the event loop hands them over.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ready.count(), 0) << "told in the step that handed the ends over";
    EXPECT_GE(turns::pending(), 3);
    for (int told = 1; told <= 3; ++told) {
        ASSERT_TRUE(turns::runOne());
        EXPECT_EQ(ready.count(), told);
    }
    for (const QString &id : ids)
        EXPECT_TRUE(cache->soupFor(id, QString(), QString(), {})) << id.toStdString();
}

TEST_F(MeshSoupCacheTest, RequestsThatCannotBeAnsweredLeaveNoEntry)
{
    struct Case
    {
        const char *name;
        QString id;
        QString format;
        QString part;
        bool provider;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty id", QString(), QString(), QString(), true, triangleGlb()},
        {"no provider", QStringLiteral("a"), QString(), QString(), false, QByteArray()},
        {"no bytes", QStringLiteral("a"), QString(), QString(), true, QByteArray()},
        {"a part key, no bytes", QStringLiteral("a"), QString(), QStringLiteral("part"), true, QByteArray()},
        {"another format, no bytes", QStringLiteral("a"), QStringLiteral("fbx"), QString(), true, QByteArray()},
        {"another format, no provider", QStringLiteral("a"), QStringLiteral("obj"), QString(), false, QByteArray()},
    };
    for (const Case &c : cases) {
        std::function<QByteArray()> provider;
        if (c.provider)
            provider = [bytes = c.bytes] { return bytes; };
        EXPECT_FALSE(cache->soupFor(c.id, c.format, c.part, provider)) << c.name;
        EXPECT_FALSE(cache->isPending(c.id, c.part)) << c.name;
    }
}

TEST_F(MeshSoupCacheTest, DamagedAndHostileFilesGiveNoSoupAndNoSignal)
{
    const QByteArray good = triangleGlb();
    QByteArray wrongVersion = good;
    wrongVersion[4] = 1;
    QByteArray random(4096, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    QByteArray randomBody = good.left(12) + random;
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
        {"missing mesh",
         withJson("{" + base + R"("nodes":[{"mesh":7}],"meshes":[],"accessors":[],"bufferViews":[],"buffers":[]})")},
    };
    for (const auto &c : cases) {
        const QString id = QString::fromLatin1(c.first);
        EXPECT_FALSE(GlbMesh::parse(c.second).ok) << c.first;
        // In the background the GLB gives nothing, the converter is asked
        // and fails: no soup, no signal; the part waits until it is removed.
        QSignalSpy ready(cache, &MeshSoupCache::soupReady);
        const auto provider = [bytes = c.second] { return bytes; };
        EXPECT_FALSE(cache->soupFor(id, QString(), QString(), provider)) << c.first;
        drain();
        EXPECT_FALSE(cache->soupFor(id, QString(), QString(), provider)) << c.first;
        EXPECT_EQ(ready.count(), 0) << c.first;
        EXPECT_EQ(cache->isPending(id, QString()), !c.second.isEmpty()) << c.first << ": it no longer waits";
        cache->removeAsset(id);
        EXPECT_FALSE(cache->isPending(id, QString())) << c.first;
        // At once, the failure is remembered and the bytes not read again.
        BalsamCache::instance().synchronous = true;
        const QString now = id + QStringLiteral(" now");
        EXPECT_FALSE(cache->soupFor(now, QString(), QString(), provider)) << c.first;
        int calls = 0;
        EXPECT_FALSE(cache->soupFor(now, QString(), QString(), [&calls, bytes = c.second] {
            ++calls;
            return bytes;
        })) << c.first;
        // No bytes leave nothing to remember.
        EXPECT_EQ(calls, c.second.isEmpty() ? 1 : 0) << c.first;
        EXPECT_FALSE(cache->isPending(now, QString())) << c.first;
        EXPECT_EQ(ready.count(), 0) << c.first;
        BalsamCache::instance().synchronous = false;
    }
}

TEST_F(MeshSoupCacheTest, ClearDropsResultsOfBuildsStillRunning)
{
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const QByteArray bytes = triangleGlb();
    EXPECT_FALSE(cache->soupFor(QStringLiteral("late"), QString(), QString(), [&bytes] { return bytes; }));
    EXPECT_TRUE(cache->isPending(QStringLiteral("late"), QString()));
    cache->clear();
    EXPECT_FALSE(cache->isPending(QStringLiteral("late"), QString()));
    // Once the build has ended and its result was delivered, nothing came.
    drain();
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(cache->soupFor(QStringLiteral("late"), QString(), QString(), {}));
}

// A mesh's indices are checked against its positions: one outside them is
// skipped, and a mesh left with no point gives no soup.
TEST_F(MeshSoupCacheTest, IndicesOutsideThePositionsAreSkipped)
{
    GlbMeshData mesh;
    mesh.ok = true;
    mesh.positions = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const struct
    {
        const char *name;
        std::vector<uint32_t> indices;
        std::vector<float> x;
    } cases[] = {
        {"all inside", {0, 1, 2}, {0, 1, 2}},
        {"one past the end", {0, 1, 3}, {0, 1}},
        {"far outside", {0xffffffffu, 2, 0x55555556u}, {2}},
        {"none inside", {3, 4, 5}, {}},
        {"no indices", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mesh.indices = c.indices;
        const MeshSoupCache::Soup soup = MeshSoupCache::soupOfMesh(mesh);
        std::vector<float> x;
        if (soup)
            for (const glm::dvec3 &p : *soup)
                x.push_back(float(p.x));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(soup == nullptr, c.x.empty()) << "a handed-out soup is never empty";
    }
    mesh.ok = false;
    mesh.indices = {0, 1, 2};
    EXPECT_EQ(MeshSoupCache::soupOfMesh(mesh), nullptr) << "a mesh that did not read";
}

namespace {

std::vector<int> firstCoordinates(const MeshSoupCache::Soup &soup)
{
    std::vector<int> x;
    if (soup)
        for (const glm::dvec3 &p : *soup)
            x.push_back(int(p.x));
    return x;
}

} // namespace

TEST_F(MeshSoupCacheTest, ConvertedMeshesAreReadWhenTheConversionEnds)
{
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const auto conv = [] { return QByteArray("CONV model"); };
    const QString id = QStringLiteral("{obj/1}");
    // The whole model and one of its parts wait for one conversion.
    EXPECT_FALSE(cache->soupFor(id, QStringLiteral("obj"), QString(), conv));
    EXPECT_FALSE(cache->soupFor(id, QStringLiteral("obj"), QStringLiteral("meshes/b.mesh"), conv));
    EXPECT_TRUE(cache->isPending(id, QString()));
    EXPECT_TRUE(cache->isPending(id, QStringLiteral("meshes/b.mesh")));
    drain();
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), id);
    // Part meshes by file name: a.mesh before b.mesh.
    EXPECT_EQ(firstCoordinates(cache->soupFor(id, QStringLiteral("obj"), QString(), {})),
              (std::vector<int>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(firstCoordinates(cache->soupFor(id, QStringLiteral("obj"), QStringLiteral("meshes/b.mesh"), {})),
              (std::vector<int>{1, 2, 3}));
    // A part asked after the conversion is read at once.
    EXPECT_EQ(firstCoordinates(cache->soupFor(id, QStringLiteral("obj"), QStringLiteral("meshes/a.mesh"), conv)),
              (std::vector<int>{4, 5, 6}));
    // Part keys that name no part of the folder give nothing.
    for (const char *part : {"meshes/none.mesh", "../meshes/a.mesh", "/etc/passwd", "meshes/../../x.mesh"}) {
        EXPECT_FALSE(cache->soupFor(id, QStringLiteral("obj"), QString::fromLatin1(part), conv)) << part;
        EXPECT_FALSE(cache->isPending(id, QString::fromLatin1(part))) << part;
    }
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(MeshSoupCacheTest, GlbWithoutTrianglesFallsBackToTheConverter)
{
    // Bytes that both start like no GLB and convert: the background GLB
    // build finds nothing, the conversion then gives the soup.
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const QString id = QStringLiteral("fallback");
    EXPECT_FALSE(cache->soupFor(id, QStringLiteral("gltf"), QString(), [] { return QByteArray("CONV not a glb"); }));
    drain();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(firstCoordinates(cache->soupFor(id, QStringLiteral("gltf"), QString(), {})),
              (std::vector<int>{4, 5, 6, 1, 2, 3}));
}

TEST_F(MeshSoupCacheTest, SynchronousSwitchAnswersAtOnce)
{
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    BalsamCache::instance().synchronous = true;
    const MeshSoupCache::Soup glb =
        cache->soupFor(QStringLiteral("g"), QStringLiteral("Glb"), QString(), [] { return triangleGlb(1.0f); });
    ASSERT_TRUE(glb);
    EXPECT_EQ(*glb, (std::vector<glm::dvec3>{{1, 0, 0}, {2, 0, 0}, {1, 0, 1}}));
    EXPECT_FALSE(cache->isPending(QStringLiteral("g"), QString()));
    EXPECT_EQ(firstCoordinates(cache->soupFor(QStringLiteral("c"), QStringLiteral("obj"), QStringLiteral("meshes/a.mesh"),
                                              [] { return QByteArray("CONV"); })),
              (std::vector<int>{4, 5, 6}));
    // A failed conversion stays failed until the asset is removed.
    EXPECT_FALSE(cache->soupFor(QStringLiteral("f"), QStringLiteral("obj"), QString(), [] { return QByteArray("bad"); }));
    EXPECT_FALSE(cache->isPending(QStringLiteral("f"), QString()));
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(cache->size(), 3);
    cache->removeAsset(QStringLiteral("f"));
    EXPECT_EQ(cache->size(), 2);
}

// Work off the GUI thread brings caches of its own: it answers at once on a
// thread without an event loop, leaves the process-wide caches as they were,
// and its converted files go with it.
TEST_F(MeshSoupCacheTest, ThreadScopesGiveAThreadCachesOfItsOwn)
{
    BalsamCache::instance().synchronous = true;
    const MeshSoupCache::Soup mine =
        cache->soupFor(QStringLiteral("g"), QStringLiteral("glb"), QString(), [] { return triangleGlb(1.0f); });
    BalsamCache::instance().synchronous = false;
    ASSERT_TRUE(mine);

    bool distinct = false;
    bool answered = false;
    bool restored = false;
    QString folder;
    bool folderDuring = false;
    std::thread worker([&] {
        {
            BalsamCache::LocalScope converted;
            // A stand-in of the thread's own converter.
            VRO::test::installFakeConverter(VRO::test::fakeConverterFolder());
            MeshSoupCache::LocalScope soups;
            distinct = MeshSoupCache::instance() != cache && &BalsamCache::instance() != &globalConverted;
            // Same ids as the GUI thread's, other contents.
            const MeshSoupCache::Soup glb = MeshSoupCache::instance()->soupFor(
                QStringLiteral("g"), QStringLiteral("glb"), QString(), [] { return triangleGlb(5.0f); });
            const MeshSoupCache::Soup part = MeshSoupCache::instance()->soupFor(
                QStringLiteral("c"), QStringLiteral("obj"), QStringLiteral("meshes/a.mesh"), [] { return QByteArray("CONV"); });
            answered = glb && glb != mine && (*glb)[0] == glm::dvec3(5, 0, 0) && part;
            folder = BalsamCache::instance().outDir(QStringLiteral("c"));
            folderDuring = QFileInfo::exists(folder);
        }
        restored = MeshSoupCache::instance() == cache && &BalsamCache::instance() == &globalConverted;
    });
    worker.join();
    EXPECT_TRUE(distinct);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(folderDuring) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    // The GUI thread's cache still holds its own soup, and only it.
    EXPECT_EQ(cache->size(), 1);
    EXPECT_EQ(cache->soupFor(QStringLiteral("g"), QStringLiteral("glb"), QString(), [] { return QByteArray(); }).get(),
              mine.get());
    EXPECT_TRUE(BalsamCache::instance().componentQml(QStringLiteral("c")).isEmpty());
}

// A closed drawing's models are given back: the soups of assets no open
// drawing holds go, those still held stay at hand, and a build still running
// ends and is announced as usual.
TEST_F(MeshSoupCacheTest, SoupsOfAssetsNoLongerHeldAreLetGo)
{
    const MeshSoupCache::Soup kept = settle(QStringLiteral("kept"), triangleGlb(1.0f));
    MeshSoupCache::Soup gone = settle(QStringLiteral("gone"), triangleGlb(2.0f));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    const std::weak_ptr<const std::vector<glm::dvec3>> goneWatch = gone;
    gone.reset();
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    const QByteArray runningBytes = triangleGlb(3.0f);
    EXPECT_EQ(cache->soupFor(QStringLiteral("running"), QString(), QString(), [runningBytes] { return runningBytes; }),
              nullptr);
    const bool running = cache->isPending(QStringLiteral("running"), QString());

    EXPECT_EQ(cache->releaseAllBut({QStringLiteral("kept")}), 1);
    // The build's worker thread may still be unwinding its last reference.
    EXPECT_TRUE(test::waitUntil([&] { return goneWatch.expired(); }, 5000))
        << "the cache still holds the closed drawing's soup";
    EXPECT_EQ(cache->soupFor(QStringLiteral("kept"), QString(), QString(), [] { return QByteArray(); }), kept);
    EXPECT_EQ(cache->soupFor(QStringLiteral("gone"), QString(), QString(), [] { return QByteArray(); }), nullptr);
    if (running) {
        drain();
        EXPECT_GE(ready.count(), 1);
        EXPECT_NE(cache->soupFor(QStringLiteral("running"), QString(), QString(), [] { return QByteArray(); }),
                  nullptr);
    }
    EXPECT_EQ(cache->releaseAllBut({}), running ? 2 : 1);
    EXPECT_EQ(cache->size(), 0);
}
