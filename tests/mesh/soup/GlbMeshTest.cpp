// Our GLB reader: what it reads of a file's node tree and primitives, and
// damaged or hostile files that must neither crash, hang nor exhaust it.
#include "GlbTestData.h"

#include "mesh/model/GlbMesh.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VRO;
using namespace VRO::test;

namespace {

// The triangle (0,0,0) (1,0,0) (0,0,1) as 36 bytes of positions, then the
// three 16-bit indices 0 1 2.
QByteArray triangleBin()
{
    QByteArray bin;
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    bin.append(reinterpret_cast<const char *>(positions), sizeof positions);
    // The fourth index only pads the data to 44 bytes, a multiple of four; the index view covers 6
    // bytes and leaves it out.
    const quint16 indices[4] = {0, 1, 2, 0};
    bin.append(reinterpret_cast<const char *>(indices), sizeof indices);
    return bin;
}

// Accessor 0 is the positions, three float vectors, and accessor 1 the three 16-bit indices. These
// fragments each end in a comma so that they can be joined in front of a last member that has
// none.
const QByteArray kAccessors = R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                              R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)";
// The views follow the layout of triangleBin: 36 bytes of positions, then 6 of indices.
const QByteArray kViews = R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)"
                          R"({"buffer":0,"byteOffset":36,"byteLength":6}],)";
// The primitive names no mode, which in glTF means triangles.
const QByteArray kMesh = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)";

// A GLB of the triangle with the given nodes and scene members.
QByteArray withNodes(const QByteArray &rest)
{
    // The given text lands between the mesh and the asset member, so it must end in a comma. The
    // generator is written to be read back by the node cases.
    return glbFile("{" + kAccessors + kViews + kMesh + rest + R"("asset":{"version":"2.0","generator":"test"}})",
                   triangleBin());
}

// A GLB of the triangle's bytes under one node with the given accessors,
// views and mesh.
QByteArray withParts(const QByteArray &accessors, const QByteArray &views, const QByteArray &mesh,
                     const QByteArray &bin = triangleBin())
{
    // With no scenes the single node counts as a root, so whether a triangle is read depends on
    // the parts passed in alone.
    return glbFile("{" + accessors + views + mesh + R"("nodes":[{"mesh":0}],"asset":{"version":"2.0"}})", bin);
}

// Length, type, then the data exactly as given: no padding is added, so a test can also build
// chunks that leave the next one unaligned.
QByteArray chunk(quint32 type, const QByteArray &data)
{
    QByteArray out;
    appendLe32(out, quint32(data.size()));
    appendLe32(out, type);
    return out + data;
}

// The 12-byte file header. The total length stays 0, and the cases that parse show that the reader
// does not depend on it; it goes by the chunk lengths.
QByteArray header(quint32 version = 2)
{
    QByteArray out("glTF");
    appendLe32(out, version);
    appendLe32(out, 0);
    return out;
}

// The glTF chunk types for the JSON text and the binary data.
constexpr quint32 kJson = 0x4E4F534Au, kBin = 0x004E4942u;

// The x coordinates of every vertex, in order.
std::vector<float> xs(const GlbMeshData &mesh)
{
    std::vector<float> out;
    // Positions are a flat run of x, y, z, so every third number is an x.
    for (size_t i = 0; i < mesh.positions.size(); i += 3)
        out.push_back(mesh.positions[i]);
    return out;
}

// The triangle's x values 0 1 0 come out as 2 3 2, so the node's shift is applied to the vertices
// themselves. The bounds are taken after it: x runs from 2 to 3, not from 0 to 1.
TEST(GlbMesh, ReadsTrianglesWithTheirNodeTransformsAndBounds)
{
    const GlbMeshData mesh = GlbMesh::parse(triangleGlb(2.0f));
    ASSERT_TRUE(mesh.ok) << mesh.error.toStdString();
    EXPECT_TRUE(mesh.error.isEmpty());
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(xs(mesh), (std::vector<float>{2, 3, 2}));
    EXPECT_EQ(mesh.boundsMin, QVector3D(2, 0, 0));
    EXPECT_EQ(mesh.boundsMax, QVector3D(3, 0, 1));
}

// Each node contributes at most once, through the first path that reaches it. That alone ends
// cycles and keeps shared children from multiplying; a mesh named by two different nodes is still
// read twice.
TEST(GlbMesh, NodeTreesAreWalkedOncePerNode)
{
    struct Case
    {
        const char *what;
        // The nodes, and scenes where needed, ending in a comma as withNodes requires.
        QByteArray rest;
        std::vector<float> x; // x of every vertex read, in order
    };
    // The expected values follow from the triangle's x values 0 1 0. With two parents only the
    // first shift counts: 5 6 5, and no 7 8 7. Scale comes before translation: 1 * 2 + 1 = 3. A
    // matrix keeps its shift in elements 12 to 14, giving 9 10 9, and the translation beside it is
    // not added. A matrix of the wrong length also shuts the translation out, so the result is 0 1
    // 0 and not 3 4 3. An index that is negative, past the end, a string or a fraction is passed
    // over, and the rest of its list is still read.
    const Case cases[] = {
        // Without scenes every node is a root: node 0 comes first with its
        // own transform and is not added again under node 1.
        {"all nodes as roots",
         R"("nodes":[{"mesh":0},{"translation":[10,0,0],"children":[0]}],)", {0, 1, 0}},
        {"two parents", R"("scenes":[{"nodes":[0,1]}],"nodes":[{"translation":[5,0,0],"children":[2]},)"
                        R"({"translation":[7,0,0],"children":[2]},{"mesh":0}],)",
         {5, 6, 5}},
        {"cycle", R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"children":[1]},{"children":[0]}],)", {0, 1, 0}},
        {"mesh used by two nodes",
         R"("scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0},{"mesh":0,"translation":[4,0,0]}],)", {0, 1, 0, 4, 5, 4}},
        {"15-number matrix is the identity",
         R"("nodes":[{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,9,0,0],"translation":[3,0,0]}],)", {0, 1, 0}},
        {"matrix wins over translation",
         R"("nodes":[{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,9,0,0,1],"translation":[3,0,0]}],)", {9, 10, 9}},
        {"scale then translation", R"("nodes":[{"mesh":0,"translation":[1,0,0],"scale":[2,2,2]}],)", {1, 3, 1}},
        {"a half turn about y", R"("nodes":[{"mesh":0,"rotation":[0,1,0,0]}],)", {0, -1, 0}},
        {"repeated root", R"("scenes":[{"nodes":[0,0]}],"nodes":[{"mesh":0}],)", {0, 1, 0}},
        {"bad indices are ignored",
         R"("scenes":[{"nodes":[-1,7,"x",0]}],"nodes":[{"mesh":0,"children":[99,-3,1.5]}],)", {0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GlbMeshData mesh = GlbMesh::parse(withNodes(c.rest));
        ASSERT_TRUE(mesh.ok) << mesh.error.toStdString();
        // Compared exactly, which works because the transforms use small whole numbers that floats
        // hold without rounding.
        EXPECT_EQ(xs(mesh), c.x);
        EXPECT_EQ(mesh.generator, QStringLiteral("test"));
    }
}

TEST(GlbMesh, NodesDeeperThanTheLimitAreLeftOut)
{
    // A chain of 80 nodes with the mesh at its end: below depth 64 nothing
    // is read, and the walk does not recurse without bound.
    QByteArray nodes = R"("scenes":[{"nodes":[0]}],"nodes":[)";
    // Nodes 0 to 79 each point to the next, so the mesh at node 80 lies 80 steps below the root,
    // well past the limit.
    for (int i = 0; i < 80; ++i)
        nodes += "{\"children\":[" + QByteArray::number(i + 1) + "]},";
    nodes += R"({"mesh":0}],)";
    const GlbMeshData deep = GlbMesh::parse(withNodes(nodes));
    // Cutting off a branch is no error of its own. The file fails here only because its one mesh
    // was on that branch, hence the general message.
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error, QStringLiteral("GLB contains no readable triangle mesh."));
}

// Every case but the first and last changes one thing in a file that would otherwise give three
// indices. A bad primitive is skipped, not fatal: the last case puts a good one after it, and that
// one is read.
TEST(GlbMesh, PrimitivesThatFailACheckAreSkipped)
{
    const QByteArray pos = R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})";
    const QByteArray idx = R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"})";
    auto accessors = [](const QByteArray &a, const QByteArray &b) { return "\"accessors\":[" + a + "," + b + "],"; };
    // Only the vertex view varies; the index view stays at its place behind the 36 position bytes.
    auto views = [](const QByteArray &v0) {
        return "\"bufferViews\":[" + v0 + R"(,{"buffer":0,"byteOffset":36,"byteLength":6}],)";
    };
    const QByteArray goodView = R"({"buffer":0,"byteOffset":0,"byteLength":36})";
    const QByteArray indexed = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)";
    struct Case
    {
        const char *what;
        QByteArray accessors, views, mesh;
        size_t indices; // indices read: 0 for a skipped primitive
    };
    // The sizes are chosen against the 44-byte chunk and its 36-byte vertex view. Offset 8 with
    // length 40 ends at 48, past the chunk; a count of 4 needs 4 * 12 = 48 bytes, more than the
    // view; a stride of 8 is less than the 12 bytes of one vertex. With a vertex count of 2 the
    // highest valid index is 1, so index 2 fails. Two values of 2^30 add up to 2^31, one more than
    // a signed 32-bit number holds, and the pair near 2^63 does the same to 64 bits. 1e300 fits no
    // integer type.
    const Case cases[] = {
        {"valid", accessors(pos, idx), views(goodView), indexed, 3},
        {"triangle strip", accessors(pos, idx), views(goodView),
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"mode":5}]}],)", 0},
        {"index accessor VEC3", accessors(pos, R"({"bufferView":1,"componentType":5123,"count":3,"type":"VEC3"})"),
         views(goodView), indexed, 0},
        {"sparse indices",
         accessors(pos, R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR","sparse":{}})"),
         views(goodView), indexed, 0},
        {"sparse positions",
         accessors(R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","sparse":{}})", idx),
         views(goodView), indexed, 0},
        {"index equal to the vertex count",
         accessors(R"({"bufferView":0,"componentType":5126,"count":2,"type":"VEC3"})", idx), views(goodView),
         indexed, 0},
        {"other buffer", accessors(pos, idx), views(R"({"buffer":1,"byteOffset":0,"byteLength":36})"), indexed, 0},
        {"empty view", accessors(pos, idx), views(R"({"buffer":0,"byteOffset":0,"byteLength":0})"), indexed, 0},
        {"stride below a vertex", accessors(pos, idx),
         views(R"({"buffer":0,"byteOffset":0,"byteLength":36,"byteStride":8})"), indexed, 0},
        {"view past the chunk", accessors(pos, idx), views(R"({"buffer":0,"byteOffset":8,"byteLength":40})"),
         indexed, 0},
        // Each operand is held against the chunk before they are added.
        {"offset and length of 2^30", accessors(pos, idx),
         views(R"({"buffer":0,"byteOffset":1073741824,"byteLength":1073741824})"), indexed, 0},
        {"offset and length near 2^63", accessors(pos, idx),
         views(R"({"buffer":0,"byteOffset":9223372036854775000,"byteLength":9223372036854775000})"), indexed, 0},
        {"negative offset", accessors(pos, idx), views(R"({"buffer":0,"byteOffset":-36,"byteLength":36})"), indexed,
         0},
        {"huge offset", accessors(pos, idx), views(R"({"buffer":0,"byteOffset":1e300,"byteLength":36})"), indexed, 0},
        {"count beyond the view",
         accessors(R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"})", idx), views(goodView),
         indexed, 0},
        {"count beyond the limit",
         accessors(R"({"bufferView":0,"componentType":5126,"count":6291457,"type":"VEC3"})", idx), views(goodView),
         indexed, 0},
        {"count of 1e300", accessors(R"({"bufferView":0,"componentType":5126,"count":1e300,"type":"VEC3"})", idx),
         views(goodView), indexed, 0},
        {"accessor offset past the view",
         accessors(R"({"bufferView":0,"byteOffset":4000000000,"componentType":5126,"count":3,"type":"VEC3"})", idx),
         views(goodView), indexed, 0},
        {"doubles", accessors(R"({"bufferView":0,"componentType":5130,"count":3,"type":"VEC3"})", idx),
         views(goodView), indexed, 0},
        {"lower-case type", accessors(R"({"bufferView":0,"componentType":5126,"count":3,"type":"vec3"})", idx),
         views(goodView), indexed, 0},
        {"position index out of range", accessors(pos, idx), views(goodView),
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":5},"indices":1}]}],)", 0},
        {"index accessor out of range", accessors(pos, idx), views(goodView),
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":-1}]}],)", 0},
        {"view index out of range",
         accessors(R"({"bufferView":9,"componentType":5126,"count":3,"type":"VEC3"})", idx), views(goodView),
         indexed, 0},
        {"skipped primitive, then a good one", accessors(pos, idx), views(goodView),
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":0},)"
         R"({"attributes":{"POSITION":0},"indices":1}]}],)",
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GlbMeshData mesh = GlbMesh::parse(withParts(c.accessors, c.views, c.mesh));
        EXPECT_EQ(mesh.indices.size(), c.indices);
        // The result is ok exactly when at least one primitive gave indices.
        EXPECT_EQ(mesh.ok, c.indices > 0);
        if (!mesh.ok) {
            EXPECT_EQ(mesh.error, QStringLiteral("GLB contains no readable triangle mesh."));
            // The positions can be sound while the indices are not, as with the index equal to the
            // vertex count. Such vertices must not stay behind without a triangle.
            EXPECT_TRUE(mesh.positions.empty());
        }
    }
}

TEST(GlbMesh, AnUnindexedPrimitiveKeepsEveryVertex)
{
    QByteArray bin;
    // Seven vertices of 12 bytes make the 84 bytes that the view below declares.
    for (int i = 0; i < 7; ++i) {
        const float p[3] = {float(i), 0, 0};
        bin.append(reinterpret_cast<const char *>(p), sizeof p);
    }
    const GlbMeshData mesh =
        GlbMesh::parse(withParts(R"("accessors":[{"bufferView":0,"componentType":5126,"count":7,"type":"VEC3"}],)",
                                 R"("bufferViews":[{"buffer":0,"byteLength":84}],)",
                                 R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)", bin));
    ASSERT_TRUE(mesh.ok);
    // Seven vertices make two whole triangles and one left over. The seventh is stored, but no
    // index refers to it, so the index list stays a multiple of three.
    EXPECT_EQ(mesh.vertexCount(), 7u);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(GlbMesh, DamagedContainersGiveTheirMessage)
{
    // There is no asset member here: the reader does not ask for one.
    const QByteArray json = "{" + kAccessors + kViews + kMesh + R"("nodes":[{"mesh":0}]})";
    QByteArray longJson = header() + chunk(kJson, json);
    // The chunk length sits right behind the 12-byte header, lowest byte first. The JSON is
    // shorter than 65536 bytes, so rewriting the two low bytes is enough to make it claim one byte
    // too many.
    longJson[12] = char(json.size() + 1);
    longJson[13] = char((json.size() + 1) >> 8);
    QByteArray wrapped = header() + chunk(kJson, json) + chunk(kBin, triangleBin());
    // A chunk length near 2^32 must not wrap the walk back into the file.
    QByteArray wrapping = header();
    // The chunk's data starts at 12 + 8 = 20. In 32-bit arithmetic 20 + 0xFFFFFFF8 is 12 again,
    // the start of this same chunk, and a walk that wrapped would never end.
    appendLe32(wrapping, 0xFFFFFFF8u);
    appendLe32(wrapping, kJson);
    wrapping += json;
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *error;
    };
    // The short files stop one byte before something is complete: 11 of the header's 12 bytes, and
    // 19 of the 20 that header and chunk header need together. An empty or overlong JSON chunk
    // counts as none. Losing the binary data is noticed later, when the primitives find nothing to
    // read, so those cases end with the general message. The shortened BIN chunk claims 44 bytes
    // and has 40.
    const Case cases[] = {
        {"empty", QByteArray(), "Not a glTF-binary (.glb) file."},
        {"11 bytes", header().left(11), "Not a glTF-binary (.glb) file."},
        {"wrong magic", "glTX" + header().mid(4) + chunk(kJson, json), "Not a glTF-binary (.glb) file."},
        {"version 1", header(1) + chunk(kJson, json), "Unsupported glTF-binary version."},
        {"header only", header(), "GLB has no JSON chunk."},
        {"19 bytes", header() + QByteArray(7, 'x'), "GLB has no JSON chunk."},
        {"empty JSON chunk", header() + chunk(kJson, QByteArray()), "GLB has no JSON chunk."},
        {"JSON one byte longer than the data", longJson, "GLB has no JSON chunk."},
        {"length near 2^32", wrapping, "GLB has no JSON chunk."},
        {"not JSON", header() + chunk(kJson, "{{{{"), "GLB JSON chunk is malformed."},
        {"JSON array", header() + chunk(kJson, "[1,2]"), "GLB JSON chunk is malformed."},
        {"no BIN chunk", header() + chunk(kJson, json), "GLB contains no readable triangle mesh."},
        {"BIN cut short", wrapped.left(wrapped.size() - 4), "GLB contains no readable triangle mesh."},
        {"points only",
         withParts(kAccessors, kViews, R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":0}]}],)"),
         "GLB contains no readable triangle mesh."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GlbMeshData mesh = GlbMesh::parse(c.bytes);
        EXPECT_FALSE(mesh.ok);
        EXPECT_EQ(mesh.error, QString::fromLatin1(c.error));
        // A failed parse hands out nothing half read: no vertices, no indices, and bounds still at
        // their zero default.
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_EQ(mesh.boundsMin, QVector3D());
    }
}

TEST(GlbMesh, ChunksComeInAnyOrderAndTheLastOfATypeWins)
{
    const QByteArray json = "{" + kAccessors + kViews + kMesh + R"("nodes":[{"mesh":0}]})";
    // Valid JSON without a mesh: if it is the one that counts, nothing can be read, and its
    // generator tells that it was used.
    const QByteArray other = R"({"asset":{"generator":"first"}})";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool ok;
    };
    // The three bytes "abc" put the next chunk at offset 12 + 8 + 3 = 23, so the walk must go by
    // the stated length and not round up to a multiple of four.
    const Case cases[] = {
        {"BIN first", header() + chunk(kBin, triangleBin()) + chunk(kJson, json), true},
        {"second JSON wins", header() + chunk(kJson, other) + chunk(kBin, triangleBin()) + chunk(kJson, json), true},
        {"a later JSON replaces the earlier", header() + chunk(kJson, json) + chunk(kBin, triangleBin()) +
                                                   chunk(kJson, other),
         false},
        {"unknown chunk skipped, unaligned data",
         header() + chunk(0x12345678u, "abc") + chunk(kJson, json) + chunk(kBin, triangleBin()), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GlbMeshData mesh = GlbMesh::parse(c.bytes);
        EXPECT_EQ(mesh.ok, c.ok) << mesh.error.toStdString();
    }
    // The generator is kept even though the parse fails for want of a mesh. The index refers to
    // the case where the later JSON replaces the earlier, so the order of the cases matters.
    EXPECT_EQ(GlbMesh::parse(cases[2].bytes).generator, QStringLiteral("first"));
}

// An index buffer of `count` zero bytes after three vertices.
QByteArray zeroIndexBin(qsizetype count)
{
    // Keeps the three positions and drops the 16-bit indices. Each zero byte then serves as one
    // 8-bit index, so every triangle is 0 0 0: valid, and enough for counting.
    QByteArray bin = triangleBin().left(36);
    bin.append(QByteArray(count, '\0'));
    return bin;
}

TEST(GlbMesh, TheTriangleCapDropsTheRestOfAMeshOnly)
{
    // 2 000 000 triangles, then 200 000 in the same mesh, then a mesh of
    // 90 000 reached later: the second would pass 2 097 152.
    const QByteArray accessors =
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5121,"count":6000000,"type":"SCALAR"},)"
        R"({"bufferView":1,"componentType":5121,"count":600000,"type":"SCALAR"},)"
        R"({"bufferView":1,"componentType":5121,"count":270000,"type":"SCALAR"}],)";
    // The three index accessors share one view and start at its beginning, so 6 000 000 bytes
    // serve them all.
    const QByteArray views = R"("bufferViews":[{"buffer":0,"byteLength":36},)"
                             R"({"buffer":0,"byteOffset":36,"byteLength":6000000}],)";
    const QByteArray meshes = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1},)"
                              R"({"attributes":{"POSITION":0},"indices":2}]},)"
                              R"({"primitives":[{"attributes":{"POSITION":0},"indices":3}]}],)";
    // The running total decides: 2 000 000 + 200 000 is over the cap, so the second primitive is
    // dropped, while 2 000 000 + 90 000 = 2 090 000 still fits. A reader that stopped for good at
    // the first excess would miss the second mesh.
    const GlbMeshData mesh = GlbMesh::parse(glbFile("{" + accessors + views + meshes +
                                                        R"("scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0},{"mesh":1}]})",
                                                    zeroIndexBin(6000000)));
    ASSERT_TRUE(mesh.ok);
    EXPECT_EQ(mesh.indices.size(), size_t(6000000 + 270000));
    // Three vertices for each of the two primitives kept: the shared positions are copied per
    // primitive, and the dropped one leaves none behind.
    EXPECT_EQ(mesh.vertexCount(), 6u);
}

TEST(GlbMesh, AVertexCapStopsASharedAccessorRepeatedPerPrimitive)
{
    // One accessor of 100 000 vertices used by 100 000 one-triangle
    // primitives would ask for 10^10 vertices.
    const qsizetype vertices = 100000;
    // 100 000 vertices of 12 bytes give the 1 200 000 bytes at which the index view starts.
    QByteArray bin(vertices * 12, '\0');
    const quint16 indices[4] = {0, 1, 2, 0};
    bin.append(reinterpret_cast<const char *>(indices), sizeof indices);
    QByteArray prims;
    for (int i = 0; i < 100000; ++i)
        prims += QByteArray(i ? "," : "") + R"({"attributes":{"POSITION":0},"indices":1})";
    // The JSON stays small for what it asks: each primitive repeats the same two accessor numbers,
    // so only a limit on the vertices copied out can hold the result down.
    const QByteArray json = R"({"accessors":[{"bufferView":0,"componentType":5126,"count":100000,"type":"VEC3"},)"
                            R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
                            R"("bufferViews":[{"buffer":0,"byteLength":1200000},)"
                            R"({"buffer":0,"byteOffset":1200000,"byteLength":6}],)"
                            R"("meshes":[{"primitives":[)" +
                            prims + R"(]}],"nodes":[{"mesh":0}]})";
    const GlbMeshData mesh = GlbMesh::parse(glbFile(json, bin));
    // Reaching the cap is not a failure; what was read up to then is kept.
    ASSERT_TRUE(mesh.ok);
    // Whole division, since a primitive is taken with its full 100 000 vertices or not at all.
    const size_t kept = size_t(GlbMesh::kMaxVertices / vertices);
    EXPECT_EQ(mesh.vertexCount(), kept * size_t(vertices));
    EXPECT_EQ(mesh.indices.size(), kept * 3);
    // Indices are shifted by the vertices stored before their primitive: the second one's 0 1 2
    // become 100000 100001 100002. The last kept primitive therefore ends at its own start plus 2.
    EXPECT_EQ(mesh.indices.back(), uint32_t((kept - 1) * vertices + 2));
}

} // namespace
