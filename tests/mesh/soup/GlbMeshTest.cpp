// The triangles of a GLB for the 3D view's picking, and damaged files.
#include "GlbTestData.h"

#include "mesh/soup/GlbMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

TEST(GlbMesh, ATriangleComesWithItsIndicesAndFaceNormal)
{
    const GlbMeshData mesh = GlbMesh::parse(test::triangleGlb());
    ASSERT_EQ(mesh.indices.size(), 3u);
    EXPECT_EQ(mesh.vertexCount(), 3u);
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    const double length = std::hypot(mesh.normals[0], mesh.normals[1], mesh.normals[2]);
    EXPECT_NEAR(length, 1.0, 1e-6);
    EXPECT_TRUE(mesh.texCoords.empty());
}

TEST(GlbMesh, DamagedFilesGiveNothing)
{
    const QByteArray good = test::triangleGlb();
    QByteArray badMagic = good;
    badMagic[0] = 'x';
    QByteArray longLength = good;
    longLength[8] = char(0xff);
    longLength[9] = char(0xff);
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(12)},
        {"cut in the JSON", good.left(30)},
        {"cut in the binary chunk", good.left(good.size() - 8)},
        {"wrong magic", badMagic},
        {"length past the end", longLength},
        {"text", QByteArray("not a model at all, only words")},
        {"JSON without a binary chunk", test::glbFile("{\"asset\":{\"version\":\"2.0\"}}", QByteArray())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GlbMeshData mesh = GlbMesh::parse(c.bytes);
        EXPECT_TRUE(mesh.empty());
        EXPECT_TRUE(mesh.positions.empty());
    }
}

} // namespace
