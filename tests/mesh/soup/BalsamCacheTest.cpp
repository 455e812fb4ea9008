#include "FakeConverter.h"

#include "mesh/model/BalsamCache.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

class BalsamCacheTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VRO::test::fakeConverterFolder(); }
    void SetUp() override { cache.clear(); }
    void TearDown() override
    {
        // Clearing leaves the synchronous flag as it was, so the flag is reset on its own. Left
        // set, it would make a later test's request answer Ready where Pending is expected.
        cache.clear();
        cache.synchronous = false;
    }
    // Waits at most 400 rounds of 10 ms, about 4 s, so a stuck job fails the test's next check
    // instead of hanging it. qWait keeps the event loop running, which lets results posted from
    // the worker thread arrive.
    void waitIdle()
    {
        for (int i = 0; i < 400 && cache.hasPending(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
    }

    BalsamCache &cache = BalsamCache::instance();
    const std::function<QByteArray()> conv = [] { return QByteArray("CONV"); };
    const std::function<QByteArray()> bad = [] { return QByteArray("junk"); };
};

} // namespace

TEST_F(BalsamCacheTest, BackgroundConversionIsRecordedAndAnnouncedOnce)
{
    QSignalSpy converted(&cache, &BalsamCache::assetConverted);
    // Three ways to have no source: no id, no function, and a function that yields no bytes. The
    // last can be told at once only because request itself calls the function.
    EXPECT_EQ(cache.request(QString(), QString(), conv), BalsamCache::NoSource);
    EXPECT_EQ(cache.request(QStringLiteral("a"), QString(), {}), BalsamCache::NoSource);
    EXPECT_EQ(cache.request(QStringLiteral("a"), QString(), [] { return QByteArray(); }), BalsamCache::NoSource);

    // Requests for an asset already under way join its job, requestNow included: it answers
    // Pending and does not convert a second time. The single signal counted below confirms it.
    EXPECT_EQ(cache.request(QStringLiteral("a"), QStringLiteral("obj"), conv), BalsamCache::Pending);
    EXPECT_EQ(cache.request(QStringLiteral("a"), QStringLiteral("obj"), conv), BalsamCache::Pending);
    EXPECT_EQ(cache.requestNow(QStringLiteral("a"), QStringLiteral("obj"), conv), BalsamCache::Pending);
    EXPECT_FALSE(cache.synchronous);
    EXPECT_TRUE(cache.isPending(QStringLiteral("a")));
    waitIdle();
    ASSERT_EQ(converted.count(), 1);
    EXPECT_EQ(converted.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_TRUE(QFileInfo::exists(cache.componentQml(QStringLiteral("a"))));
    // Part keys are paths relative to the asset's folder, which is why partMeshPath can append one
    // to outDir.
    EXPECT_EQ(cache.partKeys(QStringLiteral("a")), QStringList({"meshes/a.mesh", "meshes/b.mesh"}));
    EXPECT_EQ(cache.partMeshPath(QStringLiteral("a"), QStringLiteral("meshes/b.mesh")),
              cache.outDir(QStringLiteral("a")) + QStringLiteral("/meshes/b.mesh"));
    EXPECT_TRUE(cache.hasBounds(QStringLiteral("a")));
    // The bytes of bad would fail if converted, so Ready shows the stored conversion was used.
    EXPECT_EQ(cache.request(QStringLiteral("a"), QStringLiteral("obj"), bad), BalsamCache::Ready);

    // A component that went missing is converted again.
    ASSERT_TRUE(QFile::remove(cache.componentQml(QStringLiteral("a"))));
    EXPECT_EQ(cache.request(QStringLiteral("a"), QStringLiteral("obj"), conv), BalsamCache::Pending);
    waitIdle();
    // The spy counts from its creation: one signal for the first conversion, one for this.
    EXPECT_EQ(converted.count(), 2);
}

TEST_F(BalsamCacheTest, FailuresAreRememberedAndNotAnnounced)
{
    QSignalSpy converted(&cache, &BalsamCache::assetConverted);
    // Junk is still a source, so the request is accepted as Pending; only the job finds out that
    // it is no model.
    EXPECT_EQ(cache.request(QStringLiteral("bg"), QString(), bad), BalsamCache::Pending);
    waitIdle();
    // These bytes would convert, so Failed shows that the earlier outcome is kept and no new
    // attempt is made.
    EXPECT_EQ(cache.request(QStringLiteral("bg"), QString(), conv), BalsamCache::Failed);
    EXPECT_FALSE(cache.seed(QStringLiteral("bg"), {{QStringLiteral("Model.qml"), "qml"}}));
    EXPECT_EQ(cache.requestNow(QStringLiteral("now"), QString(), bad), BalsamCache::Failed);
    EXPECT_FALSE(cache.synchronous);
    EXPECT_EQ(converted.count(), 0);
    // Each keeps the converter's reason; what a failed conversion wrote is
    // never read again, and goes (a model stopped at the bound of what one
    // may write leaves that much).
    for (const char *id : {"bg", "now"}) {
        // The text is the converter's own error, passed on unchanged.
        EXPECT_EQ(cache.failure(QLatin1String(id)), QStringLiteral("in-process convert failed: not a model")) << id;
        EXPECT_FALSE(QFileInfo::exists(cache.outDir(QLatin1String(id)))) << id;
    }
    EXPECT_TRUE(cache.failure(QStringLiteral("unknown")).isEmpty());

    // With the flag set, request converts before it returns. The caller has its answer from the
    // return value, and the signal count stays at 0.
    cache.synchronous = true;
    EXPECT_EQ(cache.request(QStringLiteral("s"), QStringLiteral("obj"), conv), BalsamCache::Ready);
    EXPECT_EQ(converted.count(), 0);
    EXPECT_EQ(cache.partKeys(QStringLiteral("s")).size(), 2);
    cache.clear();
    EXPECT_TRUE(cache.componentQml(QStringLiteral("s")).isEmpty());
    // Clearing forgets failures too: the id that failed above now converts. It is Ready at once
    // because the synchronous flag outlives clear.
    EXPECT_EQ(cache.request(QStringLiteral("bg"), QString(), conv), BalsamCache::Ready);
}

TEST_F(BalsamCacheTest, FolderNamesAndSeeds)
{
    // Asset folders lie directly under one root, so the parent of any id's folder gives it.
    const QString root = QFileInfo(cache.outDir(QStringLiteral("x"))).absolutePath();
    // Letters, also beyond ASCII, digits and hyphens stay; the other characters here become one
    // underscore each. So ".." turns into "__" and cannot name the parent folder, and "{A/B}"
    // stays a single folder.
    const struct
    {
        const char *id;
        const char *folder;
    } names[] = {{"{A/B}", "_A_B_"}, {"Gr\u00f6\u00dfe-1", "Gr\u00f6\u00dfe-1"}, {"..", "__"}, {"a b.c", "a_b_c"}};
    for (const auto &n : names)
        EXPECT_EQ(cache.outDir(QString::fromUtf8(n.id)), root + QLatin1Char('/') + QString::fromUtf8(n.folder)) << n.id;
    EXPECT_TRUE(cache.outDir(QString()).isEmpty());

    EXPECT_FALSE(cache.seed(QString(), {{QStringLiteral("Model.qml"), "q"}}));
    EXPECT_FALSE(cache.seed(QStringLiteral("none"), {}));
    // Without a component the seed reports false, yet its mesh has been written, as the next check
    // shows.
    EXPECT_FALSE(cache.seed(QStringLiteral("noqml"), {{QStringLiteral("meshes/a.mesh"), "m"}}));
    EXPECT_TRUE(QFileInfo::exists(cache.outDir(QStringLiteral("noqml")) + QStringLiteral("/meshes/a.mesh")));
    ASSERT_TRUE(cache.seed(QStringLiteral("seeded"),
                           {{QStringLiteral("Model.qml"), test::kFakeComponent}, {QStringLiteral("meshes/a.mesh"), "m"}}));
    EXPECT_EQ(cache.componentQml(QStringLiteral("seeded")), cache.outDir(QStringLiteral("seeded")) + "/Model.qml");
    EXPECT_EQ(cache.partKeys(QStringLiteral("seeded")), QStringList({"meshes/a.mesh"}));
    // Seeding records no bounds, unlike a conversion; they come through setBounds.
    EXPECT_FALSE(cache.hasBounds(QStringLiteral("seeded")));
    // A seeded asset needs no conversion and is not written again.
    EXPECT_EQ(cache.request(QStringLiteral("seeded"), QString(), bad), BalsamCache::Ready);
    // An asset that is already there answers true without its new files being written. Had this
    // one been, its path would lead from the asset's folder up into root, where the next line
    // looks.
    EXPECT_TRUE(cache.seed(QStringLiteral("seeded"), {{QStringLiteral("../escape"), "x"}}));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/escape")));

    ModelAabb box;
    box.valid = true;
    box.max = {1, 2, 3};
    // Bounds need no conversion: "b" was never requested or seeded. An id without bounds gives a
    // box that is not valid.
    cache.setBounds(QString(), box);
    cache.setBounds(QStringLiteral("b"), box);
    EXPECT_EQ(cache.bounds(QStringLiteral("b")).max, box.max);
    EXPECT_FALSE(cache.bounds(QStringLiteral("other")).valid);
}

// The 3D view loads a converted model's component as QML. Stored
// conversions come from libraries and downloads: one holding more than the
// converter's own form is not written at all; nor is a conversion whose
// converter left such files behind handed out.
TEST_F(BalsamCacheTest, ConversionsHoldingScriptAreRefusedWhole)
{
    const QByteArray own = test::kFakeComponent;
    const QByteArray script = "import QtQuick3D\n\nNode {\n    Component.onCompleted: console.log(\"marker\")\n}\n";
    // Each entry adds one forbidden thing to an otherwise accepted set. In the last, QML would
    // resolve the type Model to the Model.qml in the same folder, so the component would contain
    // itself without end.
    const struct
    {
        const char *what;
        QHash<QString, QByteArray> files;
    } refused[] = {
        {"script in the component", {{"Model.qml", script}, {"meshes/a.mesh", "m"}}},
        {"a qmldir beside it", {{"Model.qml", own}, {"qmldir", "plugin evil\n"}}},
        {"a script file beside it", {{"Model.qml", own}, {"helper.js", "console.log(1)"}}},
        {"a second component", {{"Model.qml", own}, {"Other.qml", own}}},
        {"a component among the maps", {{"Model.qml", own}, {"maps/x.qml", own}}},
        {"a component that loads itself", {{"Model.qml", "import QtQuick3D\nNode {\n    Model { }\n}\n"}}},
    };
    int n = 0;
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // A new id per case, so that no outcome stored for one can answer for the next.
        const QString id = QStringLiteral("refused-%1").arg(n++);
        LogCapture log;
        EXPECT_FALSE(cache.seed(id, c.files));
        EXPECT_TRUE(cache.componentQml(id).isEmpty());
        // Not even the harmless mesh of the first case may be left: the files are judged together
        // before one is written.
        EXPECT_TRUE(QDir(cache.outDir(id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("[3d] stored conversion of asset %1 refused: ").arg(id)));
        // Refused, the model is still converted from its own bytes.
        EXPECT_EQ(cache.requestNow(id, QStringLiteral("obj"), conv), BalsamCache::Ready);
        // The bytes are compared to make sure the component now on disk is the converter's and not
        // the refused one.
        QFile written(cache.componentQml(id));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), own);
    }
    // The counterpart to the refusals: a plain component with meshes and an image among the maps
    // is accepted.
    ASSERT_TRUE(cache.seed(QStringLiteral("own"), {{"Model.qml", own}, {"meshes/a.mesh", "m"}, {"maps/0.png", "p"}}));
    EXPECT_EQ(cache.componentQml(QStringLiteral("own")), cache.outDir(QStringLiteral("own")) + QStringLiteral("/Model.qml"));

    // A converter fooled into leaving script behind: the conversion fails,
    // in the background and at once.
    cache.setConverter([script](const QByteArray &bytes, const QString &format, const QString &out) {
        MeshConversionResult r;
        QString source;
        r.error = meshconversion::writeSource(bytes, format, out, source);
        test::writeBytes(out + QStringLiteral("/Model.qml"), script);
        meshconversion::collect(out, r);
        return r;
    });
    QSignalSpy converted(&cache, &BalsamCache::assetConverted);
    LogCapture log;
    // This converter ignores what the bytes say, so the failure can come only from the component
    // it leaves behind.
    ASSERT_EQ(cache.request(QStringLiteral("bg"), QString(), conv), BalsamCache::Pending);
    ASSERT_TRUE(test::waitUntil([&] { return !cache.isPending(QStringLiteral("bg")); }, 20000));
    EXPECT_EQ(cache.request(QStringLiteral("bg"), QString(), conv), BalsamCache::Failed);
    EXPECT_EQ(cache.requestNow(QStringLiteral("now"), QString(), conv), BalsamCache::Failed);
    EXPECT_TRUE(cache.componentQml(QStringLiteral("bg")).isEmpty());
    EXPECT_TRUE(cache.componentQml(QStringLiteral("now")).isEmpty());
    EXPECT_EQ(converted.count(), 0);
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("[3d] converted model of asset bg refused: Model.qml: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[3d] converted model of asset now refused: ")));
    // The converter belongs to the shared cache, so later tests would otherwise get the one that
    // writes script.
    test::installFakeConverter(test::fakeConverterFolder());
}

TEST_F(BalsamCacheTest, AResultThatArrivesAfterClearIsDropped)
{
    // A converter held at a gate, so that clear comes while it runs.
    std::atomic<bool> open{false}, returned{false};
    // Set on the worker thread and read by the test, hence the lock. Once it is not empty, the
    // converter is known to be running.
    QString folder;
    std::mutex folderLock;
    std::mutex gateLock;
    std::condition_variable gateOpened;
    cache.setConverter([&](const QByteArray &bytes, const QString &format, const QString &out) {
        {
            // The lock is released before the wait at the gate; held through it, it would block
            // the test's own look at folder.
            std::lock_guard<std::mutex> guard(folderLock);
            folder = out;
        }
        {
            // Bounded, so a test that fails before opening the gate cannot hang.
            std::unique_lock<std::mutex> lock(gateLock);
            gateOpened.wait_for(lock, std::chrono::seconds(30), [&] { return open.load(); });
        }
        MeshConversionResult r;
        QString source;
        r.error = meshconversion::writeSource(bytes, format, out, source);
        test::writeBytes(out + QStringLiteral("/Model.qml"), test::kFakeComponent);
        meshconversion::collect(out, r);
        // Set after the last file is written, so a missing root seen together with this flag means
        // removed, not yet to come.
        returned = true;
        return r;
    });
    QSignalSpy converted(&cache, &BalsamCache::assetConverted);
    ASSERT_EQ(cache.request(QStringLiteral("late"), QString(), conv), BalsamCache::Pending);
    // Clearing before the converter has started would test a queued job instead of a running one.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard<std::mutex> guard(folderLock);
        return !folder.isEmpty();
    }));
    // The job still stands at the gate here, so clear must forget it without waiting for it to
    // finish.
    cache.clear();
    EXPECT_FALSE(cache.isPending(QStringLiteral("late")));
    {
        // Changed under the lock the waiter uses; otherwise the change could fall between its
        // check and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> guard(gateLock);
        open = true;
    }
    gateOpened.notify_all();
    // The late job's files go with the folder it wrote into.
    const QString root = QFileInfo(folder).absolutePath();
    EXPECT_TRUE(test::waitUntil([&] { return returned.load() && !QFileInfo::exists(root); }));
    EXPECT_EQ(converted.count(), 0);
    EXPECT_TRUE(cache.componentQml(QStringLiteral("late")).isEmpty());
    EXPECT_FALSE(cache.hasBounds(QStringLiteral("late")));
    // Asked again, the asset converts anew and is announced once.
    test::installFakeConverter(test::fakeConverterFolder());
    ASSERT_EQ(cache.request(QStringLiteral("late"), QString(), conv), BalsamCache::Pending);
    EXPECT_TRUE(test::waitUntil([&] { return converted.count() == 1 && !cache.hasPending(); }));
    EXPECT_FALSE(cache.componentQml(QStringLiteral("late")).isEmpty());
}
