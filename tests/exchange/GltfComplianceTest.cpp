// Whether a stored glTF or GLB model stands on its own, and what the scene
// export does with models that do not.
#include "exchange/mvr/GlbWriter.h"
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamConverter.h"
#include "mesh/model/GlbCheck.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/model/ModelBounds.h"
#include "tests/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <vector>
#include <QTemporaryDir>

using namespace VRO;
using vro_test::glbOfJson;

namespace {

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
    // A model stands alone when it requires no extension and its buffers and images name no
    // outside file; a data URI in either case counts as inside. The 19-byte GLB is one byte short
    // of the 12-byte file header plus the 8-byte chunk header. The length 0xFFFFFFF0 tests the
    // arithmetic: 20 added to it in 32 bits wraps to 4, which would look as if it fitted.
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
        {"GLB", glbOfJson("{" + kAsset + "}"), true},
        {"GLB requiring an extension", glbOfJson("{" + kAsset + R"(,"extensionsRequired":["KHR_draco_mesh_compression"]})"),
         false},
        {"GLB naming a file", glbOfJson("{" + kAsset + R"(,"images":[{"uri":"a.jpg"}]})"), false},
        {"GLB of 19 bytes", glbOfJson("{" + kAsset + "}").left(19), false},
        {"GLB whose first chunk is BIN", glbOfJson("{" + kAsset + "}", "BIN\0"), false},
        {"GLB chunk running past the end", glbOfJson("{" + kAsset + "}", "JSON", 4096), false},
        {"GLB chunk length near 4 GiB", glbOfJson("{" + kAsset + "}", "JSON", 0xFFFFFFF0), false},
        {"GLB whose JSON is not an object", glbOfJson("[]"), false},
        {"written by our own GLB writer",
         GlbWriter::fromDocTriangles({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, Qt::gray), true},
    };
    // The trace puts the row's name into a failure message, since the expectation itself is the
    // same for the whole table.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GltfCompliance::isSelfContained(row.bytes), row.selfContained);
    }
}

TEST(GltfCompliance, DamagedGlbsNeverReadOutside)
{
    // Cuts and flipped bytes of a good GLB: every answer comes back, and a
    // header that no longer fits gives no JSON.
    const QByteArray good = glbOfJson("{" + kAsset + R"(,"buffers":[{"byteLength":12}]})");
    // Without this the loop below would prove nothing: a reader that found no JSON in the good GLB
    // would pass the cuts too.
    ASSERT_FALSE(GltfCompliance::glbJson(good).isEmpty());
    // The cuts run from zero bytes to one byte less than the whole, so the intact GLB is left out.
    // Even the last cut has to fail, because the header still states the full length.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        const QByteArray shorter = good.left(cut);
        EXPECT_EQ(GltfCompliance::glbJson(shorter).isEmpty(), true) << cut;
        // A cut shorter than four bytes has lost part of the magic and no longer looks like a GLB;
        // it has to be refused as JSON text as well.
        EXPECT_FALSE(GltfCompliance::isSelfContained(shorter)) << cut;
    }
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator random(20261218);
    // No answer is asserted, because a round may hit bytes that do not matter or write back the
    // value already there. What counts is that the call returns; a read outside the buffer would
    // show as a crash or a sanitizer report.
    for (int round = 0; round < 5000; ++round) {
        QByteArray damaged = good;
        // bounded(4) yields 0 to 3, so one to four bytes are overwritten, possibly the same one
        // twice.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            damaged[qsizetype(random.bounded(quint32(damaged.size())))] = char(random.bounded(256));
        (void)GltfCompliance::isSelfContained(damaged);
    }
}

TEST(GltfCompliance, OnlyVersion2GlbsReachTheModelLibrary)
{
    const QByteArray plain = GlbWriter::fromDocTriangles({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, Qt::gray);
    // The version 1 and cut rows are derived from this model, so it has to be good before their
    // refusal means anything.
    ASSERT_TRUE(GltfCompliance::isGlb2(plain));
    QByteArray version1 = plain;
    // Byte 4 follows the four magic bytes and is the low byte of the little-endian version.
    // Nothing else changes, so the version alone decides this row.
    version1[4] = 1;
    // A damaged header the model library once read past its buffer on.
    const QByteArray garbage("glTF\0\xff*3dsmindexarraypoot\xff\0\0pmx ", 33);
    // The two answers differ only for "no magic": bytes that do not start as a GLB may be another
    // format and go on to the library. In the row with the total length past the end, that field
    // reads 0x0022304C, or 2240588, in a file of 22 bytes, although its JSON chunk of 2 bytes
    // fits.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool glb2;
        bool libraryMayRead; // other formats pass on to the model library
    } cases[] = {
        {"plain", plain, true, true},
        {"version 1", version1, false, false},
        {"garbage version", garbage, false, false},
        {"header cut short", plain.left(19), false, false},
        {"cut short", plain.left(plain.size() - 4), false, false},
        {"total length past the end", QByteArray("glTF\x02\0\0\0L0\"\0\x02\0\0\0JSON{}", 22), false, false},
        {"no magic", QByteArray(24, 'x'), false, true},
        {"empty", QByteArray(), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GltfCompliance::isGlb2(c.bytes), c.glb2);
        EXPECT_EQ(GltfCompliance::modelLibraryMayRead(c.bytes), c.libraryMayRead);
        // The conversion below is expected to fail, which holds for the refused rows and for the
        // "no magic" row, where the library itself finds nothing to read.
        if (c.glb2)
            continue;
        // Bounds come from our own reader of the JSON's accessor limits,
        // which needs no intact buffer; its own table covers damaged files.
        EXPECT_TRUE(AssimpConverter::toGlb(c.bytes, QStringLiteral("glb"), 1.0).isEmpty());
    }
    EXPECT_TRUE(ModelBounds::compute(plain, QStringLiteral("glb")).valid);
}

namespace {

// Nodes as JSON; parentOf(i) is i's parent or -1.
QByteArray nodesJson(int count, const std::function<int(int)> &parentOf)
{
    // A negative count would turn into a huge size_t, hence the clamp to zero.
    std::vector<QByteArrayList> children(size_t(std::max(count, 0)));
    // Parents are turned into child lists in one pass. A parent must be below count, as the index
    // is not checked.
    for (int i = 0; i < count; ++i)
        if (const int p = parentOf(i); p >= 0)
            children[size_t(p)].append(QByteArray::number(i));
    // With three nodes and i - 1 as parent, node 0 is the root and the list becomes
    // {"children":[1]},{"children":[2]},{}.
    QByteArray out = "{" + kAsset + R"(,"scenes":[{"nodes":[0]}],"nodes":[)";
    // A leaf is written as {} because glTF does not allow an empty children list.
    for (int i = 0; i < count; ++i)
        out += (i ? ",{" : "{") + (children[size_t(i)].isEmpty() ? QByteArray() : "\"children\":[" + children[size_t(i)].join(',') + "]") + "}";
    return out + "]}";
}

} // namespace

// The model library walks the node tree recursively: a deep chain from a
// stranger's file overflowed its stack. Our own check, which does not
// recurse, stops every such model first, whichever door it comes through.
TEST(GltfCompliance, NodeTreesAndChunkLengthsAreBoundedBeforeTheModelLibrary)
{
    // Node 0 gets -1 and is the root; the depth equals the node count.
    const auto chain = [](int i) { return i - 1; };
    // All nodes but the first hang from node 0, so the depth stays at two and only the node count
    // is put to the test.
    const auto flat = [](int i) { return i == 0 ? -1 : 0; };
    // Both sides of the depth limit are tested. Counts come from the constants but the texts spell
    // out 64 and 65536, so check both when a limit changes. In "a loop of two" each node has just
    // one parent, so counting parents cannot find it; "a cycle" names node 1 from nodes 0 and 2
    // and is caught that way. The child 0.5 must not be rounded down to node 0, which exists. The
    // 4 GiB chunk also runs past the end, but the size limit answers first.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *problem; // null: may be read
    } cases[] = {
        {"a chain at the depth limit", glbOfJson(nodesJson(GlbCheck::kMaxDepth, chain)), nullptr},
        {"a chain one deeper", glbOfJson(nodesJson(GlbCheck::kMaxDepth + 1, chain)), "deeper than 64"},
        {"a chain of 20 000 nodes", glbOfJson(nodesJson(20000, chain)), "deeper than 64"},
        {"a chain of 20 000 nodes as glTF JSON", nodesJson(20000, chain), "deeper than 64"},
        {"a wide tree of 20 000 nodes", glbOfJson(nodesJson(20000, flat)), nullptr},
        {"too many nodes", glbOfJson(nodesJson(GlbCheck::kMaxNodes + 1, flat)), "more than 65536 nodes"},
        {"a cycle", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[1]},{"children":[2]},{"children":[1]}]})"),
         "more than one node"},
        {"a loop of two", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[1]},{"children":[0]}]})"), "a cycle"},
        {"its own child", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[0]}]})"), "more than one node"},
        {"two parents", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[2]},{"children":[2]},{}]})"),
         "more than one node"},
        {"a child past the end", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[1]}]})"), "does not exist"},
        {"a negative child", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":[-1]}]})"), "does not exist"},
        {"a fractional child", glbOfJson("{" + kAsset + R"(,"nodes":[{},{"children":[0.5]}]})"), "does not exist"},
        {"children not a list", glbOfJson("{" + kAsset + R"(,"nodes":[{"children":3}]})"), "not a list"},
        {"nodes not a list", glbOfJson("{" + kAsset + R"(,"nodes":{}})"), "not a list"},
        {"a JSON chunk length of 4 GiB", glbOfJson("{" + kAsset + "}", "JSON", 0xFFFFFFF0), "larger than 64 MB"},
        {"a JSON chunk past the end", glbOfJson("{" + kAsset + "}", "JSON", 4096), "runs past its end"},
        {"nested arrays past Qt's nesting limit", glbOfJson("{" + kAsset + R"(,"extras":)" + QByteArray(5000, '[') +
                                                            QByteArray(5000, ']') + "}"),
         "cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = GlbCheck::problem(c.bytes);
        // Accepted rows have to leave here, as the refusals below do not apply to them and their
        // expected text is null.
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_TRUE(GltfCompliance::modelLibraryMayRead(c.bytes));
            continue;
        }
        // The expected text is only a fragment, so the wording around it may change freely.
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        EXPECT_FALSE(GltfCompliance::modelLibraryMayRead(c.bytes));
        EXPECT_FALSE(ModelBounds::compute(c.bytes, QStringLiteral("glb")).valid);
        // The format says "glb" even for the row holding plain glTF JSON, so the refusal has to
        // rest on the bytes and not on the name.
        EXPECT_TRUE(AssimpConverter::toGlb(c.bytes, QStringLiteral("glb"), 1.0).isEmpty());
        // Refused before a converter process is started or a file written.
        QTemporaryDir out;
        // Each row gets a fresh folder, so a file found in it afterwards could only come from this
        // call.
        const BalsamConverter::Result converted = BalsamConverter::convert(c.bytes, QStringLiteral("glb"), out.path());
        EXPECT_FALSE(converted.ok);
        // The prefix shows that the check gave the answer; a bare failure could also come from a
        // converter that had been started.
        EXPECT_TRUE(converted.error.startsWith(QLatin1String("model refused"))) << converted.error.toStdString();
        EXPECT_TRUE(QDir(out.path()).isEmpty());
    }
}
