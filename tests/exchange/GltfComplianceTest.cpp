// Whether a stored glTF or GLB model stands on its own, and what the scene
// export does with models that do not.
#include "exchange/model/GltfCompliance.h"
#include "exchange/mvr/GlbWriter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QtEndian>

using namespace VRO;

namespace {

// A GLB whose first chunk has the given type and text; `claimedLength`
// replaces the chunk's length field when not negative.
QByteArray glb(const QByteArray &json, quint32 chunkType = 0x4E4F534A, qint64 claimedLength = -1)
{
    QByteArray out("glTF");
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    u32(2);
    u32(quint32(20 + json.size()));
    u32(claimedLength >= 0 ? quint32(claimedLength) : quint32(json.size()));
    u32(chunkType);
    out += json;
    return out;
}

const QByteArray kAsset = R"("asset":{"version":"2.0"})";

} // namespace

TEST(GltfCompliance, SelfContainedModelsOnly)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool selfContained;
    };
    const Row rows[] = {
        {"plain glTF", "{" + kAsset + "}", true},
        {"empty required list", "{" + kAsset + R"(,"extensionsRequired":[]})", true},
        {"required extension", "{" + kAsset + R"(,"extensionsRequired":["KHR_draco_mesh_compression"]})", false},
        {"other required extension", "{" + kAsset + R"(,"extensionsRequired":["KHR_texture_transform"]})", false},
        {"used but not required", "{" + kAsset + R"(,"extensionsUsed":["KHR_texture_transform"]})", true},
        {"embedded buffer", "{" + kAsset + R"(,"buffers":[{"uri":"data:application/octet-stream;base64,AAAA"}]})",
         true},
        {"embedded buffer, upper-case prefix", "{" + kAsset + R"(,"buffers":[{"uri":"DATA:application/gltf-buffer;base64,AA=="}]})",
         true},
        {"buffer in a file beside it", "{" + kAsset + R"(,"buffers":[{"uri":"mesh.bin"}]})", false},
        {"image in a file beside it", "{" + kAsset + R"(,"images":[{"uri":"wood.png"}]})", false},
        {"image in a buffer view", "{" + kAsset + R"(,"images":[{"bufferView":0}]})", true},
        {"buffer without uri (GLB body)", "{" + kAsset + R"(,"buffers":[{"byteLength":4}]})", true},
        {"odd entry types are no files", "{" + kAsset + R"(,"buffers":[5,"x",{"uri":7}],"images":"none"})", true},
        {"empty object", "{}", false},
        {"JSON array", "[1,2]", false},
        {"not JSON", "solid cube\nendsolid", false},
        {"truncated JSON", "{" + kAsset, false},
        {"empty", "", false},
        {"GLB", glb("{" + kAsset + "}"), true},
        {"GLB requiring an extension", glb("{" + kAsset + R"(,"extensionsRequired":["KHR_draco_mesh_compression"]})"),
         false},
        {"GLB naming a file", glb("{" + kAsset + R"(,"images":[{"uri":"a.jpg"}]})"), false},
        {"GLB of 19 bytes", glb("{" + kAsset + "}").left(19), false},
        {"GLB whose first chunk is BIN", glb("{" + kAsset + "}", 0x004E4942), false},
        {"GLB chunk running past the end", glb("{" + kAsset + "}", 0x4E4F534A, 4096), false},
        {"GLB chunk length near 4 GiB", glb("{" + kAsset + "}", 0x4E4F534A, 0xFFFFFFF0), false},
        {"GLB whose JSON is not an object", glb("[]"), false},
        {"written by our own GLB writer",
         GlbWriter::fromDocTriangles({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, Qt::gray), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GltfCompliance::isSelfContained(row.bytes), row.selfContained);
    }
}

TEST(GltfCompliance, DamagedGlbsNeverReadOutside)
{
    // Cuts and flipped bytes of a good GLB: every answer comes back, and a
    // header that no longer fits gives no JSON.
    const QByteArray good = glb("{" + kAsset + R"(,"buffers":[{"byteLength":12}]})");
    ASSERT_FALSE(GltfCompliance::glbJson(good).isEmpty());
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        const QByteArray shorter = good.left(cut);
        EXPECT_EQ(GltfCompliance::glbJson(shorter).isEmpty(), true) << cut;
        EXPECT_FALSE(GltfCompliance::isSelfContained(shorter)) << cut;
    }
    QRandomGenerator random(20261218);
    for (int round = 0; round < 5000; ++round) {
        QByteArray damaged = good;
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            damaged[qsizetype(random.bounded(quint32(damaged.size())))] = char(random.bounded(256));
        (void)GltfCompliance::isSelfContained(damaged);
    }
}
