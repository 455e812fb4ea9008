// Formats are told from the bytes, whatever the file is called; the checks
// pass the well-formed fixtures and stop at damage without reading past it.
#include "HostileModels.h"

#include "mesh/model/ModelContent.h"

#include <gtest/gtest.h>

using namespace VRO;
using namespace vro_test;

namespace {

TEST(ModelContent, FormatsAreNamedByTheirContent)
{
    // Inside this test the name hides the generator of the same name. The header starts like a
    // text STL, yet the size is exactly that of a binary one with a single triangle: 80 + 4 + 50 =
    // 134 bytes.
    QByteArray binaryStl(80, 's');
    binaryStl.replace(0, 5, "solid");
    binaryStl += le32(1) + QByteArray(50, '\0');
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *format;
    };
    // An empty format stands for content that is not recognised. The byte strings with zeros in
    // them state their length, or they would be cut at the first zero. In the two 3DS rows the
    // first chunk states 6 bytes, the file's whole size, and then 255, which the file does not
    // have.
    const Case cases[] = {
        {"GLB", modelFixture("three.glb"), "glb"},
        {"glTF text", modelFixture("cube.gltf"), "gltf"},
        {"Collada", modelFixture("cube.dae"), "dae"},
        {"other XML", "<?xml version=\"1.0\"?><X3D/>", "dae"},
        {"XML after a byte order mark", "\xEF\xBB\xBF <COLLADA/>", "dae"},
        {"OBJ", modelFixture("cube.obj"), "obj"},
        {"OBJ after comments", "# made by hand\n\n# more\nmtllib a.mtl\nv 0 0 0\n", "obj"},
        {"PLY", modelFixture("cube.ply"), "ply"},
        {"text STL", modelFixture("cube.stl"), "stl"},
        {"binary STL whose header says solid", binaryStl, "stl"},
        {"binary FBX", binaryFbx(2), "fbx"},
        {"text FBX", deepAsciiFbx(1), "fbx"},
        {"3DS", QByteArray("\x4D\x4D\x06\x00\x00\x00", 6), "3ds"},
        {"3DS whose length runs past the file", QByteArray("\x4D\x4D\xFF\x00\x00\x00", 6), ""},
        {"nothing", QByteArray(), ""},
        {"junk", QByteArray(3000, 'j'), ""},
        {"binary junk", QByteArray("\x01\x02\x00\x03", 4), ""},
        {"only comments", "# a\n# b\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ModelContent::formatOf(c.bytes), QString::fromLatin1(c.format));
    }
}

TEST(ModelContent, WellFormedFilesPassAndEveryCutOfThemIsAnswered)
{
    for (const char *name : {"three.glb", "cube.gltf", "cube.dae", "cube.obj", "cube.ply", "cube.stl"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = modelFixture(name);
        // An unreadable fixture comes back empty and would leave the loop over the cuts with
        // nothing to try.
        ASSERT_FALSE(bytes.isEmpty());
        const QString format = ModelContent::formatOf(bytes);
        EXPECT_EQ(ModelContent::problem(bytes, format), QString());
        // Cuts start at zero bytes, so empty input is tried too, and each is checked as all eight
        // formats, not just its own. The answer is not compared, because a shortened text file can
        // still be well-formed; the check only has to return.
        for (qsizetype cut = 0; cut < bytes.size(); cut += 7)
            for (const char *f : {"glb", "gltf", "dae", "fbx", "obj", "ply", "stl", "3ds"})
                ModelContent::problem(bytes.left(cut), QString::fromLatin1(f));
    }
    // These stay within the nesting limits: 64 records is the deepest binary FBX allowed, 63
    // blocks inside Objects make 64, and 200 nodes inside three elements make 203 of 256.
    EXPECT_EQ(ModelContent::problem(binaryFbx(64), QStringLiteral("fbx")), QString());
    EXPECT_EQ(ModelContent::problem(deepAsciiFbx(63), QStringLiteral("fbx")), QString());
    EXPECT_EQ(ModelContent::problem(deepCollada(200), QStringLiteral("dae")), QString());
}

} // namespace
