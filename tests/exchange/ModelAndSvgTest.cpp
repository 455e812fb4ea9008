/*
 * Tests the way of a 3D model from raw bytes to usable geometry: paths are vetted, converted files
 * are seeded into a cache folder, models become GLB or part meshes, and bounds are measured on the
 * result. A box of 0.2 by 0.1 by 0.3 serves as the yardstick, as its size or proportions have to
 * survive conversion. Bad input has to come back as false, an empty result, invalid bounds or an
 * error text. The seed test writes to the cache's shared instance, while the others use a local
 * store or a temporary folder.
 */
#include "ExchangeTestSupport.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/MeshAssetTriangles.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/BalsamConverter.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <QDirIterator>

using namespace vro_test;
using namespace VRO;

TEST(ModelAndSvgTest, ContainedRelativePaths)
{
    // The path is judged by its segments, not by where it ends up: "a/.." and "./a" stay inside
    // but are refused like "../x". Backslashes and drive letters count too, as they lead elsewhere
    // on Windows.
    const struct
    {
        const char *path;
        bool ok;
    } cases[] = {{"a.qml", true},         {"meshes/a.mesh", true}, {"", false},          {"/etc/passwd", false},
                 {"../x", false},         {"meshes/../../x", false}, {"a//b", false},     {"./a", false},
                 {"C:/x", false},         {"meshes\\..\\x", false}, {"..", false},        {"a/..", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isContainedRelativePath(QString::fromUtf8(c.path)), c.ok) << c.path;
}

// Converted files come from library rows, which keep paths as given: none
// may land outside the cache folder.
TEST(ModelAndSvgTest, SeedWritesOnlyInsideTheCacheFolder)
{
    BalsamCache &cache = BalsamCache::instance();
    const QString folder = cache.outDir(QStringLiteral("asset-1"));
    ASSERT_FALSE(folder.isEmpty());
    // This is where "../escaped.txt" would land from the asset's folder, one level up in the
    // cache's root.
    const QString outside = QFileInfo(folder).absolutePath() + QStringLiteral("/escaped.txt");
    const QByteArray component = "import QtQuick3D\nNode {\n}\n";
    // One bad path makes the result false, yet the other files are still written, as the read of
    // Model.qml below shows. False therefore does not mean that the folder is empty.
    EXPECT_FALSE(cache.seed(QStringLiteral("asset-1"), {{QStringLiteral("../escaped.txt"), "x"},
                                                        {QStringLiteral("Model.qml"), component}}));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(readFile(folder + QStringLiteral("/Model.qml")), component);
    EXPECT_FALSE(cache.seed(QStringLiteral("../up"), {{QStringLiteral("a"), "x"}}));
    EXPECT_FALSE(cache.seed(QStringLiteral("asset-2"), {{QStringLiteral("/tmp/abs"), "x"}}));
    // Asset ids become one folder name below the cache's root.
    const QString root = QFileInfo(folder).absolutePath();
    // Used as given, "a/b" would have root/a as its parent; comparing the parent with the root
    // shows that the id became a single level.
    for (const char *id : {"a/b", "..", "../..", "a\\..\\b", "/abs"})
        EXPECT_EQ(QFileInfo(cache.outDir(QString::fromUtf8(id))).absolutePath(), root) << id;
}

TEST(ModelAndSvgTest, ConvertersAndBounds)
{
    // The format is "3DS" here and "3ds" below, so its case must not matter.
    const QByteArray glb = AssimpConverter::toGlb(gdtfFixture("box.3ds"), QStringLiteral("3DS"), 1.0);
    ASSERT_TRUE(glb.startsWith("glTF"));
    const ModelAabb converted = ModelBounds::compute(glb, QStringLiteral("glb"));
    ASSERT_TRUE(converted.valid);
    EXPECT_NEAR(converted.max[0] - converted.min[0], 0.2, 1e-4);
    // Scaled conversion multiplies every position.
    const ModelAabb scaled = ModelBounds::compute(AssimpConverter::toGlb(gdtfFixture("box.3ds"), "3ds", 10.0), "glb");
    ASSERT_TRUE(scaled.valid);
    // 0.2 times 10 gives 2.0, and the tolerance grows by the same factor.
    EXPECT_NEAR(scaled.max[0] - scaled.min[0], 2.0, 1e-3);

    // No format is given, so the bytes alone have to tell that this is a GLB.
    const ModelAabb box = ModelBounds::compute(gdtfFixture("box.glb"), QString());
    ASSERT_TRUE(box.valid);
    EXPECT_NEAR(box.max[0] - box.min[0], 0.2, 1e-6);
    EXPECT_NEAR(box.max[1] - box.min[1], 0.1, 1e-6);
    EXPECT_NEAR(box.max[2] - box.min[2], 0.3, 1e-6);

    // The second entry needs its explicit length of 15, since a plain C string would end at the
    // first zero byte.
    for (const QByteArray &bad : {QByteArray(), QByteArray("glTF\x02\0\0\0garbage", 15), QByteArray(4000, '\xAB')}) {
        EXPECT_TRUE(AssimpConverter::toGlb(bad, "3ds", 1.0).isEmpty());
        EXPECT_FALSE(ModelBounds::compute(bad, "glb").valid);
    }
    // A GLB cut short reads as nothing.
    EXPECT_FALSE(ModelBounds::compute(gdtfFixture("box.glb").left(100), "glb").valid);

    DocumentAssetStore store;
    const struct
    {
        const char *format;
        const char *mime;
    } mimes[] = {{"GLB", "model/gltf-binary"}, {"gltf", "model/gltf+json"}, {"obj", "model/obj"},
                 {"stl", "model/stl"},         {"3ds", "application/octet-stream"}};
    // The format's case does not matter, a format without a type of its own falls back to
    // application/octet-stream, and an empty name becomes "3D Model".
    for (const auto &m : mimes) {
        const QString id = Model3DImporter::ingestModel(&store, "bytes", m.format, QString());
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(store.metadata(id).mimeType, m.mime);
        EXPECT_EQ(store.metadata(id).name, "3D Model");
    }
    // Empty bytes and a null store both give an empty id, which is the only sign of failure.
    EXPECT_TRUE(Model3DImporter::ingestModel(&store, QByteArray(), "glb", "x").isEmpty());
    EXPECT_TRUE(Model3DImporter::ingestModel(nullptr, "b", "glb", "x").isEmpty());
}

TEST(ModelAndSvgTest, BalsamConversionAndFailures)
{
    // The converter comes with Qt's 3D tools (scripts/deps.sh); a variable
    // naming no file leaves the folder search to find it.
    qputenv("VRO_BALSAM_PATH", "/nonexistent/balsam");
    // The rest of the test needs a real converter, so it stops here if none is found.
    ASSERT_TRUE(BalsamConverter::executablePath().endsWith(QLatin1String("/balsam")));
    QTemporaryDir dir;
    const auto ok = BalsamConverter::convert(gdtfFixture("box.glb"), QStringLiteral("glb"), dir.path() + "/out");
    EXPECT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_TRUE(ok.qmlPath.endsWith(QLatin1String(".qml")));
    // The plan view reads the converter's part meshes: the box's twelve
    // triangles, its proportions kept.
    const QDir meshes(dir.path() + "/out/meshes");
    const QStringList parts = meshes.entryList({QStringLiteral("*.mesh")}, QDir::Files);
    ASSERT_EQ(parts.size(), 1);
    QString error;
    const std::vector<glm::dvec3> soup = MeshAssetTriangles::loadMeshFile(meshes.filePath(parts[0]), &error);
    // Twelve triangles of three corners each make 36 points, with shared corners repeated.
    // Stopping on another count also protects the access to soup[0] below.
    ASSERT_EQ(soup.size(), 36u) << error.toStdString();
    // Starting from a real point matters: starting from zero would stretch the box to the origin
    // if it lay elsewhere.
    glm::dvec3 lo = soup[0], hi = soup[0];
    for (const glm::dvec3 &p : soup) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Ratios cancel any uniform scaling by the converter: 0.2 / 0.1 is 2 and 0.3 / 0.1 is 3.
    const glm::dvec3 extent = hi - lo;
    EXPECT_NEAR(extent.x / extent.y, 2.0, 1e-4);
    EXPECT_NEAR(extent.z / extent.y, 3.0, 1e-4);
    const auto empty = BalsamConverter::convert(QByteArray(), "glb", dir.path() + "/e");
    EXPECT_EQ(empty.error, "empty model bytes");
    const auto junk = BalsamConverter::convert(QByteArray(3000, 'j'), "glb", dir.path() + "/j");
    EXPECT_FALSE(junk.ok);
    EXPECT_FALSE(junk.error.isEmpty());
    // The format names the input file; one that would leave the folder is not used as given.
    const auto odd = BalsamConverter::convert(gdtfFixture("box.glb"), QStringLiteral("../glb"), dir.path() + "/o");
    // Only the place of the file is checked; whether such a format converts at all is left open.
    EXPECT_FALSE(QFile::exists(dir.path() + "/o/../glb"));
    Q_UNUSED(odd);
}
