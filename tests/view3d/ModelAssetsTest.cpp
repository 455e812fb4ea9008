/*
 * Feeds sound, missing and damaged model bytes and part mesh files to ModelAssets and checks what
 * it gives back and what it keeps. Model bytes go through a DocumentAssetStore and are asked for
 * by the id it returned, while part files lie in a temporary folder and are passed as URLs. The
 * order of calls carries the proof: read, take the source away, read again, then call forgetStore
 * and read once more. A kept answer survives the second read and is gone at the third.
 */
#include "view3d/ModelAssets.h"

#include "mesh/model/GlbMesh.h"
#include "mesh/soup/GlbTestData.h"
#include "mesh/soup/MeshFileTestData.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// The lambda looks at withStore on every call, so a test can take the store away after assets is
// built. It holds this, so an Assets must stay where it was made.
struct Assets
{
    DocumentAssetStore store;
    bool withStore = true;
    ModelAssets assets{[this] { return withStore ? &store : nullptr; }};

    QString put(const QByteArray &bytes) { return store.importRawData(bytes, QStringLiteral("model/gltf-binary")); }
};

// A GLB whose header claims more bytes than the file holds.
QByteArray overlongGlb()
{
    // Bytes 8 to 11 of a GLB header are its total length, lowest byte first, so the claim becomes
    // 0x7fffffff, about 2 GB.
    QByteArray glb = test::triangleGlb();
    glb[8] = char(0xff);
    glb[9] = char(0xff);
    glb[10] = char(0xff);
    glb[11] = char(0x7f);
    return glb;
}

TEST(ModelAssets, AModelsMeshesAreParsedOnceAndAMissingOrDamagedOneStaysNull)
{
    struct Case
    {
        const char *what;
        bool stored;
        QByteArray bytes;
        bool parsed;
    };
    const QByteArray triangle = test::triangleGlb();
    // A GLB has a 12-byte header and 8 bytes before each chunk's content, so the 40 bytes kept of
    // the cut model end 20 bytes into its first chunk.
    const std::vector<Case> cases = {
        {"a triangle", true, triangle, true},
        {"no such asset", false, {}, false},
        {"no bytes", true, QByteArray(), false},
        {"not a model", true, QByteArray("CONV not a glb"), false},
        {"the magic alone", true, QByteArray("glTF"), false},
        {"cut short", true, triangle.left(40), false},
        {"its chunk cut off", true, triangle.left(triangle.size() - 8), false},
        // Its chunks are read within the file, whatever the header says.
        {"a header longer than the file", true, overlongGlb(), true},
        {"no JSON", true, test::glbFile("{{{{", QByteArray(12, '\0')), false},
        {"JSON that is no model", true, test::glbFile(R"({"asset":{"version":"2.0"}})", {}), false},
        {"zeros", true, QByteArray(4096, '\0'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Assets a;
        const QString id = c.stored ? a.put(c.bytes) : QStringLiteral("missing");
        const std::shared_ptr<const GlbMeshData> mesh = a.assets.glbMesh(id);
        EXPECT_EQ(bool(mesh), c.parsed);
        EXPECT_EQ(a.assets.parsedGlbMesh(id), mesh.get());
        // Kept as it was read, until the store is forgotten.
        a.store.removeAsset(id);
        // The pointers are compared, not the contents: a second parse of equal bytes would fail
        // here.
        EXPECT_EQ(a.assets.glbMesh(id), mesh);
        a.assets.forgetStore();
        EXPECT_EQ(a.assets.parsedGlbMesh(id), nullptr);
        // The asset was removed above, so a fresh read has nothing to find.
        EXPECT_FALSE(a.assets.glbMesh(id));
    }

    Assets a;
    const QString id = a.put(triangle);
    EXPECT_FALSE(a.assets.glbMesh(QString()));
    // This id was not asked for yet, so no kept mesh can answer in place of the absent store.
    a.withStore = false;
    EXPECT_FALSE(a.assets.glbMesh(id));
    EXPECT_FALSE(a.assets.boundsOf(QStringLiteral("unknown"), QStringLiteral("glb")).valid);
    EXPECT_TRUE(a.assets.convertedModel(id, QStringLiteral("glb")).isEmpty());
    EXPECT_FALSE(a.assets.boundsOf(QString(), QStringLiteral("glb")).valid);
}

TEST(ModelAssets, APartsBoxIsReadOnceFromItsFileAndAnUnreadableOneIsInvalid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        // An ASSERT cannot stand here, since it returns nothing and the lambda returns a string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName()).toString();
    };
    // A converted part's mesh file: one triangle.
    const QByteArray triangle = test::meshBytes(test::MeshSpec{{0, 0, 0, 2, 0, 0, 0, 3, 1}});
    struct Case
    {
        const char *what;
        QString url;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"a triangle", write(QStringLiteral("t.mesh"), triangle), true},
        {"no such file", QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.mesh"))).toString(), false},
        {"an empty file", write(QStringLiteral("e.mesh"), {}), false},
        {"not a mesh", write(QStringLiteral("x.mesh"), QByteArray(300, 'x')), false},
        {"a model, not a part mesh", write(QStringLiteral("g.mesh"), test::triangleGlb()), false},
        {"cut short", write(QStringLiteral("c.mesh"), triangle.left(triangle.size() / 2)), false},
        {"a folder", QUrl::fromLocalFile(dir.path()).toString(), false},
        {"not a file's URL", QStringLiteral("http://127.0.0.1:9/t.glb"), false},
        {"no URL", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same model and part key, so a shared Assets would answer all of them
        // with the first box.
        Assets a;
        const ModelAabb box = a.assets.partBounds(QStringLiteral("m"), QStringLiteral("p"), c.url);
        EXPECT_EQ(box.valid, c.valid);
        if (c.valid) {
            // The triangle's corners, in the file's own axes.
            EXPECT_EQ(box.min, (std::array<float, 3>{0, 0, 0}));
            // The corners are (0,0,0), (2,0,0) and (0,3,1): x comes from the second, y and z from
            // the third.
            EXPECT_EQ(box.max, (std::array<float, 3>{2, 3, 1}));
        }
        // Read once: the same part answers the same without its file.
        const ModelAabb again = a.assets.partBounds(QStringLiteral("m"), QStringLiteral("p"), QString());
        EXPECT_EQ(again.valid, box.valid);
        EXPECT_EQ(again.max, box.max);
        // Another part of the same model, or the same part key of another
        // model, is read apart.
        EXPECT_FALSE(a.assets.partBounds(QStringLiteral("m"), QStringLiteral("q"), QString()).valid);
        a.assets.forgetStore();
        EXPECT_FALSE(a.assets.partBounds(QStringLiteral("m"), QStringLiteral("p"), QString()).valid);
    }

    // A conversion that was never made has no part mesh, found missing once.
    Assets a;
    // Starts false, so the true after the first call must have been written by it; the second call
    // writes false again.
    bool firstMiss = false;
    EXPECT_TRUE(a.assets.partMeshUrl(QStringLiteral("none"), QStringLiteral("p"), firstMiss).isEmpty());
    EXPECT_TRUE(firstMiss);
    EXPECT_TRUE(a.assets.partMeshUrl(QStringLiteral("none"), QStringLiteral("p"), firstMiss).isEmpty());
    EXPECT_FALSE(firstMiss);
    EXPECT_TRUE(a.assets.warnOnce(QStringLiteral("k")));
    EXPECT_FALSE(a.assets.warnOnce(QStringLiteral("k")));
    a.assets.forgetStore();
    EXPECT_FALSE(a.assets.warnOnce(QStringLiteral("k"))) << "a warning given stays given";
}

} // namespace
