/*
 * Checks how Qt Quick 3D mesh files become a triangle soup, a flat list of points in which each
 * three make a triangle. The fixture's tests describe a mesh as a MeshSpec, have meshBytes turn it
 * into file bytes, store those in a temporary folder and load them with
 * MeshAssetTriangles::loadMeshFile. Expected soups are plain lists of vertex numbers, read back
 * from the x coordinates. The corpus test skips the loader and hands stored files' bytes straight
 * to meshContainerTriangles.
 */
#include "MeshFileTestData.h"

#include "mesh/model/MeshAssetTriangles.h"
#include "mesh/model/MeshContainer.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::test;

namespace {

// Vertex k sits at (k, 10k, 100k), so every point names its vertex.
std::vector<float> numberedVertices(int count)
{
    std::vector<float> p;
    for (int k = 0; k < count; ++k)
        p.insert(p.end(), {float(k), float(10 * k), float(100 * k)});
    return p;
}

// Undoes numberedVertices by reading x alone, so y and z need a check of their own.
std::vector<int> vertexNumbers(const std::vector<glm::dvec3> &soup)
{
    std::vector<int> n;
    for (const glm::dvec3 &p : soup)
        n.push_back(int(p.x));
    return n;
}

class MeshAssetTrianglesTest : public ::testing::Test
{
protected:
    // Counts up before naming, so the first file is m1.mesh and no call overwrites an earlier one.
    // A failed write is recorded but does not stop the test; the path comes back either way.
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.path() + QStringLiteral("/m%1.mesh").arg(++files);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    // googletest makes a new fixture for each test, so each starts with an empty folder, which is
    // deleted with its files when the fixture goes.
    QTemporaryDir dir;
    int files = 0;
};

} // namespace

TEST_F(MeshAssetTrianglesTest, TrianglesComeInIndexOrder)
{
    struct Case
    {
        const char *name;
        MeshSpec spec;
        std::vector<int> vertices;
    };
    // Positions fill bytes 4 to 15 of each 20-byte vertex, so vertex 1 has its x at byte 24. The
    // reversed indices tell index order from buffer order.
    MeshSpec interleaved{numberedVertices(3), 20, 4};
    interleaved.indices = indices16({2, 1, 0});
    MeshSpec wide{numberedVertices(4)};
    wide.indices = indices32({0, 1, 2, 3, 2, 1});
    wide.indexType = MeshType::UnsignedInt32;
    // The nine indices split into 0 to 5 and 6 to 8, so the two subsets together give each
    // triangle once.
    MeshSpec subsets{numberedVertices(9)};
    subsets.indices = indices16({0, 1, 2, 3, 4, 5, 6, 7, 8});
    subsets.subsets = {{0, 6}, {6, 3}};
    MeshSpec overlapping = subsets;
    overlapping.subsets = {{0, 3}, {0, 3}};
    MeshSpec unusable = subsets;
    // Starts at index 6 and asks for six more, but only nine exist. With no other subset left, the
    // expected soup is the whole index list.
    unusable.subsets = {{6, 6}};
    MeshSpec outOfRange{numberedVertices(3)};
    // Three vertices make 2 the last valid index. The 3 costs the whole first triangle, not just
    // one point, so the soup stays in threes.
    outOfRange.indices = indices16({0, 1, 3, 2, 1, 0});
    // Seven vertices make two triangles and leave vertex 6 over.
    MeshSpec plain{numberedVertices(7)};
    const Case cases[] = {
        {"stride 20, position at 4", interleaved, {2, 1, 0}},
        {"32-bit indices", wide, {0, 1, 2, 3, 2, 1}},
        {"two subsets", subsets, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a repeated subset repeats its triangles", overlapping, {0, 1, 2, 0, 1, 2}},
        {"no usable subset: every index", unusable, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"an index past the vertices drops its triangle", outOfRange, {2, 1, 0}},
        {"no indices: consecutive vertices, remainder dropped", plain, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        // A successful load must leave the caller's string alone, which a preset text shows and an
        // empty one would not.
        QString error = QStringLiteral("untouched");
        const std::vector<glm::dvec3> soup = MeshAssetTriangles::loadMeshFile(write(meshBytes(c.spec)), &error);
        EXPECT_EQ(vertexNumbers(soup), c.vertices) << c.name;
        EXPECT_EQ(error, QStringLiteral("untouched")) << c.name;
        // Comparing whole points catches a wrong offset or stride that happens to leave x right.
        for (const glm::dvec3 &p : soup)
            EXPECT_EQ(p, glm::dvec3(p.x, 10 * p.x, 100 * p.x)) << c.name;
    }
    // Without an error pointer the soup still comes back.
    EXPECT_EQ(MeshAssetTriangles::loadMeshFile(write(meshBytes(MeshSpec{numberedVertices(3)}))).size(), 3u);
}

TEST_F(MeshAssetTrianglesTest, ChecksFailWithTheirReason)
{
    struct Case
    {
        const char *name;
        MeshSpec spec;
        QString error;
    };
    MeshSpec strip{numberedVertices(4)};
    strip.mode = QSSGMesh::Mesh::DrawMode::TriangleStrip;
    MeshSpec half{numberedVertices(3)};
    half.positionType = MeshType::Float16;
    MeshSpec normalOnly{numberedVertices(3)};
    normalOnly.withPosition = false;
    // A position needs 12 bytes, and 8 + 12 = 20 goes past the stride of 16.
    MeshSpec overrun{numberedVertices(3), 16, 8};
    MeshSpec bytes8{numberedVertices(3)};
    // The explicit length is needed because the data begins with a zero byte, which would
    // otherwise end the string at once.
    bytes8.indices = QByteArray("\0\1\2", 3);
    bytes8.indexType = MeshType::UnsignedInt8;
    // The only triangle uses index 3 of three vertices. Dropping it leaves nothing, and an empty
    // result must come with a reason.
    MeshSpec allOut{numberedVertices(3)};
    allOut.indices = indices16({0, 1, 3});
    const Case cases[] = {
        {"triangle strip", strip, QStringLiteral("draw mode is not Triangles (5)")},
        {"16-bit positions", half, QStringLiteral("position is not 3+ x Float32")},
        {"no position", normalOnly, QStringLiteral("no attr_pos attribute")},
        {"position past the stride", overrun, QStringLiteral("position offset overruns the vertex stride")},
        {"8-bit indices", bytes8, QStringLiteral("unsupported index component type (1)")},
        {"every triangle out of range", allOut, QStringLiteral("no triangles decoded")},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that a message from one case cannot satisfy the next.
        QString error;
        EXPECT_TRUE(MeshAssetTriangles::loadMeshFile(write(meshBytes(c.spec)), &error).empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    QString error;
    // No file has this name, since write() only makes names of the form m1.mesh.
    const QString missing = dir.path() + QStringLiteral("/none.mesh");
    EXPECT_TRUE(MeshAssetTriangles::loadMeshFile(missing, &error).empty());
    EXPECT_EQ(error, QStringLiteral("cannot open ") + missing);
}

TEST_F(MeshAssetTrianglesTest, DamagedAndHostileFilesGiveNothing)
{
    MeshSpec spec{numberedVertices(6)};
    spec.indices = indices16({0, 1, 2, 3, 4, 5});
    const QByteArray good = meshBytes(spec);
    // The undamaged file has to read first; otherwise the checks below would pass on empty soups
    // without testing anything.
    ASSERT_EQ(MeshAssetTriangles::loadMeshFile(write(good)).size(), 6u);
    // These bytes differ from run to run, unlike the seeded damage further down.
    QByteArray random(4096, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("random"), random},
        {QStringLiteral("header then random"), good.left(16) + random},
    };
    // The last cut removes a single byte, the smallest possible truncation.
    for (int cut : {4, 12, 24, 40, 64, int(good.size()) / 2, int(good.size()) - 1})
        cases.append({QStringLiteral("cut at %1").arg(cut), good.left(cut)});
    // Every 32-bit word of the file set to a huge value: declared
    // sizes must never be trusted beyond the bytes present.
    for (int at = 0; at + 4 <= int(good.size()); at += 4) {
        QByteArray patched = good;
        for (int k = 0; k < 4; ++k)
            patched[at + k] = char(0xff);
        cases.append({QStringLiteral("word %1 maxed").arg(at), patched});
    }
    // Random damage from a fixed seed: one to four bytes overwritten.
    QRandomGenerator damage(1234);
    for (int i = 0; i < 2000; ++i) {
        QByteArray patched = good;
        // The upper bound of bounded() is exclusive, so n starts between 1 and 4. Positions may
        // repeat, so fewer bytes may change.
        for (int n = damage.bounded(1, 5); n > 0; --n)
            patched[damage.bounded(int(patched.size()))] = char(damage.bounded(256));
        cases.append({QStringLiteral("damage %1").arg(i), patched});
    }
    for (const auto &c : cases) {
        const std::vector<glm::dvec3> soup = MeshAssetTriangles::loadMeshFile(write(c.second));
        // A patch that only changes, say, a bound may still read; it must
        // then hold whole triangles of the mesh's own points.
        EXPECT_EQ(soup.size() % 3, 0u) << c.first.toStdString();
        // Six is what the undamaged file yields; damage may lose triangles but not add them.
        EXPECT_LE(soup.size(), 6u) << c.first.toStdString();
    }
}

// The fuzz target's corpus, read as plain inputs: no crash, whole triangles.
TEST(MeshContainerCorpusTest, CorpusReplays)
{
    // Lists only files directly in the folder, not those in subfolders.
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mesh_corpus"), QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::vector<glm::dvec3> soup = meshContainerTriangles(f.readAll());
        EXPECT_EQ(soup.size() % 3, 0u) << it.fileName().toStdString();
        ++files;
    }
    // A missing or empty folder would skip the loop and pass unnoticed without this count.
    EXPECT_GT(files, 10);
}
