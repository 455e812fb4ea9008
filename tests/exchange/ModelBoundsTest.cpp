// Model bounds read by our own code: glTF accessor limits through the node
// tree, OBJ and STL lines, binary STL records and 3DS chunks; damaged and
// hostile files give an invalid box without reading outside the bytes.
#include "ExchangeTestSupport.h"

#include "mesh/model/ModelBounds.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <limits>

using namespace VRO;
using namespace vro_test;

namespace {

// Builds small model files in memory and hands them, with a format name, to ModelBounds::compute,
// then compares the box that comes back. The helpers nest: little-endian integers and raw floats
// go into STL records, 3DS chunks and a GLB container, and optional declared sizes let a header
// disagree with the bytes behind it. The first test pairs inputs with their expected boxes, the
// second feeds damaged input and checks what may still be read of it, and the third measures one
// stored GLB by its limits and again by its triangles.
QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Copies the floats' own bytes, four each, so the result is in the host's byte order; on a
// little-endian host that is the order these formats use.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (const float f : values)
        out.append(reinterpret_cast<const char *>(&f), sizeof f);
    return out;
}

// A binary STL of the given triangles (nine floats each) with `declared` as
// its record count.
QByteArray binaryStl(const std::vector<std::array<float, 9>> &triangles, quint32 declared)
{
    // The header is 80 bytes, so the count lies at offset 80 and the first record at 84; a test
    // below overwrites the count in place and relies on this.
    QByteArray out(80, ' ');
    out += le32(declared);
    // Each record takes 50 bytes: 12 for the normal, 36 for three corners and 2 for the closing
    // field. One triangle therefore makes a file of 84 + 50 = 134 bytes.
    for (const auto &t : triangles) {
        out += floats({0, 0, 1});
        for (const float f : t)
            out.append(reinterpret_cast<const char *>(&f), sizeof f);
        out += le16(0);
    }
    return out;
}

// The length field counts its own six header bytes, so a body of 12 bytes is written as 18. A
// declared length of 0 or more replaces the true one; it is 64 bits wide so that values near 2^32
// stay apart from the -1 that means "work it out".
QByteArray chunk3ds(quint16 id, const QByteArray &body, qint64 declared = -1)
{
    return le16(id) + le32(quint32(declared < 0 ? body.size() + 6 : declared)) + body;
}

QByteArray vertexList(std::initializer_list<float> xyz, int declaredCount = -1)
{
    // Six floats give a count of 2. A declared count changes this field alone: 2 declared over
    // three floats announces 24 bytes where 12 follow.
    const int count = declaredCount < 0 ? int(xyz.size() / 3) : declaredCount;
    return chunk3ds(0x4110, le16(quint16(count)) + floats(xyz));
}

// main → editor → named object → triangle object → the given vertex chunk
QByteArray nested3ds(const QByteArray &vertices)
{
    // The explicit size of 4 keeps the zero that ends the object's name; without it QByteArray
    // would stop before that zero and the name would run on into the next chunk.
    return chunk3ds(0x4D4D, chunk3ds(0x3D3D, chunk3ds(0x4000, QByteArray("box\0", 4) + chunk3ds(0x4100, vertices))));
}

// The argument lands directly behind the accessors array, so it has to begin with a comma. The
// accessor has no buffer view: a box can come from its min and max, (-1, 0, -2) to (1, 2, 2), but
// not from vertex data.
QByteArray gltfWithLimits(const QByteArray &nodesAndScenes)
{
    return R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("accessors":[{"count":3,"type":"VEC3","componentType":5126,"min":[-1,0,-2],"max":[1,2,2]}])" +
           nodesAndScenes + "}";
}

// A GLB of one triangle of the given corners, its position accessor without
// limits, so that the box comes from the vertices themselves.
QByteArray triangleGlbWithoutLimits(std::initializer_list<float> corners)
{
    QByteArray bin = floats(corners);
    // Three indices are used; the fourth fills the binary chunk up to a multiple of four. Nine
    // floats and four indices make 36 + 8 = 44 bytes, the buffer length written in the JSON, so
    // callers must pass exactly nine floats.
    const quint16 indices[4] = {0, 1, 2, 0};
    bin.append(reinterpret_cast<const char *>(indices), sizeof indices);
    QByteArray json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                      R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
                      R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)"
                      R"({"buffer":0,"byteOffset":36,"byteLength":6}],"buffers":[{"byteLength":44}]})";
    // GLB chunks are aligned to four bytes, and trailing spaces mean nothing to a JSON parser. The
    // padding has to come before the lengths below are taken from json.size().
    while (json.size() % 4)
        json.append(' ');
    // The total length is 12 bytes of file header, 8 bytes of header for each of the two chunks,
    // and both bodies.
    return "glTF" + le32(2) + le32(quint32(12 + 8 + json.size() + 8 + bin.size())) + le32(quint32(json.size())) +
           le32(0x4E4F534Au) + json + le32(quint32(bin.size())) + le32(0x004E4942u) + bin;
}

// What a row expects of compute. Invalid rows leave min and max at zero, and those are compared
// too, so an invalid box must come back zeroed.
struct Box
{
    bool valid;
    std::array<float, 3> min, max;
};

TEST(ModelBounds, EveryFormatIsMeasuredByItsOwnReader)
{
    // The translation moves the x limits from -1..1 to 9..11 and leaves y and z alone.
    const QByteArray limits = gltfWithLimits(R"(,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"translation":[10,0,0]}])");
    // Matrix wins over translation; two parents and a cycle visit once.
    const QByteArray matrix = gltfWithLimits(
        R"(,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1],"translation":[99,0,0]}])");
    // The scene lists both nodes as roots and each node names the other as its child, so a walk
    // that kept no record of visited nodes would not end. Neither node has a transform, hence the
    // plain limits as the result.
    const QByteArray cycle =
        gltfWithLimits(R"(,"scenes":[{"nodes":[0,1]}],"nodes":[{"children":[1]},{"mesh":0,"children":[0]}])");
    // The same translated node, but with no scene to reach it from: the expected x range stays
    // -1..1 instead of 9..11.
    const QByteArray noScenes = gltfWithLimits(R"(,"nodes":[{"mesh":0,"translation":[10,0,0]}])");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *format;
        Box box;
    };
    // In the OBJ row three lines count: (1, 2, 3), (-1, -2, -3) with a fourth number, and (5, 0,
    // 0) after a tab. The indented line of nines and the two incomplete ones are skipped, which
    // gives (-1, -2, -3) to (5, 2, 3). ASCII STL differs: there the indented vertex lines do
    // count.
    const Case cases[] = {
        {"glTF limits through a node", limits, "gltf", {true, {9, 0, -2}, {11, 2, 2}}},
        {"GLB limits through a node", glbOfJson(limits), "GLB", {true, {9, 0, -2}, {11, 2, 2}}},
        {"matrix over translation", matrix, "gltf", {true, {4, 0, -2}, {6, 2, 2}}},
        {"cycle visited once", cycle, "gltf", {true, {-1, 0, -2}, {1, 2, 2}}},
        {"no scenes: untransformed union", noScenes, "gltf", {true, {-1, 0, -2}, {1, 2, 2}}},
        {"JSON glTF without limits", R"({"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"accessors":[{}]})",
         "gltf", {false, {}, {}}},
        {"OBJ", "v 1 2 3\nvn 0 0 1\nvt 5 5\n  v 9 9 9\nv 1 2\nv 1 2 x\nv -1 -2 -3 4\r\nv\t0.5e1 0 0\n", "obj",
         {true, {-1, -2, -3}, {5, 2, 3}}},
        {"OBJ without vertices", "vn 0 0 1\n# v 1 2 3\n", "obj", {false, {}, {}}},
        {"OBJ single point", "v 4 4 4\n", "obj", {true, {4, 4, 4}, {4, 4, 4}}},
        {"ASCII STL", "solid x\n   vertex 1 2 3\n\tvertex -1 0 0\nvertex 1 2\nendsolid\n", "stl",
         {true, {-1, 0, 0}, {1, 2, 3}}},
        {"binary STL", binaryStl({{0, 0, 0, 1, 2, 3, -4, 0, 0}}, 1), "stl", {true, {-4, 0, 0}, {1, 2, 3}}},
        {"binary STL without records", binaryStl({}, 0), "stl", {false, {}, {}}},
        {"100 bytes read as text", QByteArray(100, 'x'), "stl", {false, {}, {}}},
        {"3DS nested", nested3ds(vertexList({1, 2, 3, -1, 0, 5})), "3ds", {true, {-1, 0, 3}, {1, 2, 5}}},
        {"unknown format", "v 1 2 3\n", "fbx", {false, {}, {}}},
        {"empty", QByteArray(), "obj", {false, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ModelAabb box = ModelBounds::compute(c.bytes, QString::fromLatin1(c.format));
        // A wrong validity ends the whole test, since comparing corners would then say little; a
        // wrong corner lets the remaining rows run.
        ASSERT_EQ(box.valid, c.box.valid);
        EXPECT_EQ(box.min, c.box.min);
        EXPECT_EQ(box.max, c.box.max);
    }
}

TEST(ModelBounds, DamagedAndHostileFilesGiveAnInvalidBox)
{
    // 84 + 50 n wraps to 134 in 32 bits for n = 2^31 + 1.
    QByteArray wrapsTo134 = binaryStl({}, 0);
    wrapsTo134.replace(80, 4, le32(0x80000001u));
    // Makes the real size 134 bytes as well, so a size check done in 32 bits would find the count
    // plausible and go on to read two thousand million records.
    wrapsTo134 += QByteArray(50, '\0');
    const QByteArray hugeCount = binaryStl({{1, 1, 1, 1, 1, 1, 1, 1, 1}}, 0xFFFFFFFFu);
    // A chunk length of 0xFFFFFFF8 at offset 12 would bring a 32-bit walk
    // back to offset 12.
    QByteArray loopingGlb("glTF");
    // The next chunk would start at 12 + 8 + length, and 8 + 0xFFFFFFF8 is exactly 2^32, which is
    // 0 in 32 bits.
    loopingGlb += le32(2) + le32(0) + le32(0xFFFFFFF8u) + le32(0x12345678u) + QByteArray(16, '\0');
    // The damaged chunk stands before the vertex list here, so the vertices can't be reached; the
    // end of this test puts the same two chunks in the opposite order.
    const QByteArray looping3ds =
        chunk3ds(0x4D4D, chunk3ds(0x3D3D, QByteArray(), 0xFFFFFFFAu) + vertexList({1, 1, 1}));
    // Forty chunks are wrapped around the vertex list, which puts it below the 32 levels the
    // reader is expected to follow.
    QByteArray deep3ds = vertexList({7, 7, 7});
    for (int i = 0; i < 40; ++i)
        deep3ds = chunk3ds(0x4D4D, deep3ds);
    // Nodes 0 to 99 each name the next one as their child, and node 100 holds the mesh. Each
    // looped entry ends in a comma, so the last node has to be added apart to close the array.
    QByteArray deepGltfNodes = R"(,"scenes":[{"nodes":[0]}],"nodes":[)";
    for (int i = 0; i < 100; ++i)
        deepGltfNodes += "{\"children\":[" + QByteArray::number(i + 1) + "]},";
    deepGltfNodes += R"({"mesh":0}])";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *format;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With "min" renamed, the deep glTF has neither a reachable mesh nor usable limits, while the
    // same nodes with limits give a valid box below. In the row of infinities and NaN each vertex
    // has one bad coordinate, so none of them counts although six of the nine numbers are finite.
    const Case cases[] = {
        {"STL count wrapping to the size", wrapsTo134, "stl"},
        {"STL count past the data", hugeCount, "stl"},
        {"STL cut in a record", binaryStl({{1, 1, 1, 1, 1, 1, 1, 1, 1}}, 1).left(120), "stl"},
        {"3DS vertex count beyond its chunk", nested3ds(vertexList({1, 2, 3}, 2)), "3ds"},
        {"3DS chunk past the data", chunk3ds(0x4D4D, vertexList({1, 2, 3}), 4000), "3ds"},
        {"3DS chunk of length 5", chunk3ds(0x4D4D, QByteArray(), 5), "3ds"},
        {"3DS deeper than 32 levels", deep3ds, "3ds"},
        {"3DS name without end", chunk3ds(0x4000, QByteArray("abcdef")), "3ds"},
        {"GLB chunk length near 2^32", loopingGlb, "glb"},
        {"GLB of random bytes", QByteArray("glTF\x02\0\0\0", 8) + QByteArray(300, '\x7f'), "glb"},
        {"glTF without limits, mesh below the depth limit", gltfWithLimits(deepGltfNodes).replace("\"min\"", "\"mi_\""), "gltf"},
        {"glTF not JSON", "{\"accessors\":", "gltf"},
        {"glTF array", "[]", "gltf"},
        {"OBJ of infinities", "v inf 0 0\nv 1e999 0 0\nv nan 0 0\n", "obj"},
        {"GLB whose every vertex is NaN", triangleGlbWithoutLimits({nan, nan, nan, nan, nan, nan, nan, nan, nan}),
         "glb"},
        {"GLB of infinities and NaN", triangleGlbWithoutLimits({inf, 0, 0, 0, -inf, 0, 0, 0, nan}), "glb"},
        {"binary garbage as OBJ", QByteArray(4096, '\xff'), "obj"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ModelAabb box = ModelBounds::compute(c.bytes, QString::fromLatin1(c.format));
        EXPECT_FALSE(box.valid);
        // The minimum must be zero as well, so no half-grown box or starting extreme may leak out
        // of a failed read.
        EXPECT_EQ(box.min, (std::array<float, 3>{0, 0, 0}));
    }
    // What a damaged chunk tree holds before the damage is still read.
    const ModelAabb partial = ModelBounds::compute(looping3ds, QStringLiteral("3ds"));
    EXPECT_FALSE(partial.valid);
    const ModelAabb beforeDamage = ModelBounds::compute(
        chunk3ds(0x4D4D, vertexList({1, 1, 1}) + chunk3ds(0x3D3D, QByteArray(), 0xFFFFFFFAu)), QStringLiteral("3ds"));
    EXPECT_TRUE(beforeDamage.valid);
    // The finite vertices of a GLB measure it; the others are left out.
    const ModelAabb someFinite =
        ModelBounds::compute(triangleGlbWithoutLimits({nan, 0, 0, 1, 2, 3, -1, 5, 0}), QStringLiteral("glb"));
    EXPECT_TRUE(someFinite.valid);
    // A vertex is dropped as a whole. If just its NaN were skipped, the zeros of the first vertex
    // would pull the smallest y down to 0 instead of 2.
    EXPECT_EQ(someFinite.min, (std::array<float, 3>{-1, 2, 0}));
    EXPECT_EQ(someFinite.max, (std::array<float, 3>{1, 5, 3}));
    // A deep glTF whose limits lie below the depth limit: the union of the
    // mesh boxes stands in, untransformed.
    EXPECT_TRUE(ModelBounds::compute(gltfWithLimits(deepGltfNodes), QStringLiteral("gltf")).valid);
}

TEST(ModelBounds, AGlbWithoutLimitsFallsBackToItsTriangles)
{
    const QByteArray box = readFile(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/three.glb"));
    QByteArray stripped = box;
    // Same length, so the chunk stays intact: only the limits' names change.
    stripped.replace("\"min\"", "\"mi_\"").replace("\"max\"", "\"ma_\"");
    // A changed size would put the lengths in the GLB headers out of step with the data, and the
    // comparison below would then measure damage instead of the fallback.
    ASSERT_EQ(stripped.size(), box.size());
    const ModelAabb fromLimits = ModelBounds::compute(box, QStringLiteral("glb"));
    const ModelAabb fromTriangles = ModelBounds::compute(stripped, QStringLiteral("glb"));
    ASSERT_TRUE(fromLimits.valid);
    ASSERT_TRUE(fromTriangles.valid);
    EXPECT_EQ(fromLimits.min, fromTriangles.min);
    EXPECT_EQ(fromLimits.max, fromTriangles.max);
    // Fixes the result to known numbers, since two boxes that are wrong in the same way would pass
    // the comparisons above.
    EXPECT_EQ(fromLimits.max, (std::array<float, 3>{5000, 1000, 1000}));
}

} // namespace
