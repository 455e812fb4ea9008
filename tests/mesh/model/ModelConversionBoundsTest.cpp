// Models that crash the model library or have it work without end: each is
// refused by its bounded check, with the reason, by both converters, before
// the library reads it; models within the bounds still convert.
#include "HostileModels.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/InProcessConverter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;
using namespace vro_test;

namespace {

// One model both converters must refuse. The format is what the converter is told, which need not
// match the bytes: one row passes Collada as glb.
struct Hostile
{
    const char *what;
    QByteArray bytes;
    const char *format;
    const char *reason; // part of the refusal
};

std::vector<Hostile> hostileModels()
{
    // An array property of doubles that states 0x10000000 elements, 268 435 456 of 8 bytes or 2
    // GB, compressed into 10 bytes. The property itself is only 23 bytes long, so the stated size
    // has to be judged before anything is allocated for it.
    const QByteArray lyingArray = QByteArray("d") + le32(0x10000000) + le32(1) + le32(10) + QByteArray(10, 'x');
    const QByteArray face = objPolygon(200000);
    // A backslash at a line's end continues an OBJ statement. The split leaves 100 corners on the
    // first line and the other 199 900 on one that does not start with f, so a check that looked
    // at single lines would count a face of only 100.
    QByteArray continued = face;
    continued.replace(" 100 ", " 100 \\\n ");
    // Each row is meant to meet the one bound it names. The 20 placements, for example, are far
    // below 4096 and only their 20 million stated vertices are too many. The FBX cut to 60 bytes
    // has a first record that states its end at 107.
    return {
        {"Collada nested 100 000 deep", deepCollada(100000), "dae", "nests elements deeper than 256"},
        {"the same in a GLB's place", deepCollada(100000), "glb", "nests elements deeper than 256"},
        {"XML without a Collada root", "<?xml version=\"1.0\"?>" + QByteArray("<a>").repeated(5000), "x3d",
         "nests elements deeper than 256"},
        {"text FBX nested 100 000 deep", deepAsciiFbx(100000), "fbx", "nests blocks deeper than 64"},
        {"binary FBX nested 100 000 deep", binaryFbx(100000), "fbx", "nests records deeper than 64"},
        {"binary FBX array stating 2 GB", binaryFbx(1, lyingArray, 1), "fbx", "states an array larger"},
        {"binary FBX record past its end", binaryFbx(3).left(60), "fbx", "records run past their bounds"},
        {"OBJ face of 200 000 corners", face, "obj", "face of more than 4096 corners"},
        {"the face over joined lines", continued, "obj", "face of more than 4096 corners"},
        {"PLY stating 4 billion vertices",
         "ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 4000000000\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n",
         "ply", "states more elements than its bytes hold"},
        {"binary PLY stating 2 billion faces",
         "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement face 2000000000\nproperty list uchar int vertex_indices\nend_header\n"
             + QByteArray(36, '\0'),
         "ply", "states more elements than its bytes hold"},
        {"PLY of an unknown type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n0\n", "ply",
         "property of unknown type"},
        {"PLY list property naming one type", "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar\nend_header\n0\n",
         "ply", "property of unknown type"},
        {"PLY without its header's end", "ply\nformat ascii 1.0\nelement vertex 1\n", "ply", "no header end"},
        {"GLB placing one mesh 65 000 times", glbPlacingOneMesh(65000), "glb", "places meshes more than 4096 times"},
        {"GLB placements stating 20 million vertices", glbPlacingOneMesh(20, 1000000), "glb",
         "more than 16 million vertices"},
    };
}

// Models within the bounds convert as before.
void expectModelsWithinTheBoundsConvert()
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *format;
    };
    // The generated Collada has no mesh, so the replacements give each of the 100 nodes an
    // instance of geometry g and add the library that defines it; without both there would be
    // nothing to convert. The OBJ and GLB rows sit exactly on their limits of 4096, which shows
    // that the limit itself is still allowed.
    const Case cases[] = {
        {"Collada nested 100 deep", deepCollada(100).replace("<node>", "<node><instance_geometry url=\"#g\"/>")
                                        .replace("<library_visual_scenes>",
                                                 "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\">"
                                                 "<float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
                                                 "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
                                                 "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                                                 "<param name=\"Z\" type=\"float\"/></accessor></technique_common>"
                                                 "</source><vertices id=\"v\"><input semantic=\"POSITION\" "
                                                 "source=\"#p\"/></vertices><triangles count=\"1\"><input "
                                                 "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
                                                 "</triangles></mesh></geometry></library_geometries>"
                                                 "<library_visual_scenes>"),
         "dae"},
        {"OBJ face of 4096 corners", objPolygon(4096), "obj"},
        {"GLB placing one mesh 4096 times", glbPlacingOneMesh(4096), "glb"},
        {"Collada cube", modelFixture("cube.dae"), "dae"},
    };
    // Numbers the output folders so that each conversion writes into one of its own and cannot
    // pick up files left by the one before.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        // An empty result is how this converter reports failure, with the reason in why, which is
        // printed if the expectation fails.
        EXPECT_FALSE(AssimpConverter::toGlb(c.bytes, QString::fromLatin1(c.format), 1.0, &why).isEmpty())
            << why.toStdString();
        const InProcessConverter::Result r =
            InProcessConverter::convert(c.bytes, QString::fromLatin1(c.format), dir.filePath(QString::number(n++)));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
    }
}

// Runs every hostile model through both converters and expects the same kind of refusal from each.
// The fixed prefix tells a refusal by the bounded check from a failure later in the conversion,
// such as a crash or a time limit, which would also yield no model.
TEST(ModelConversionBounds, HostileModelsAreRefusedWithTheirReasonAndModelsWithinTheBoundsConvert)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Hostile &c : hostileModels()) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that the reason given for one model cannot satisfy the
        // expectations for the next.
        QString why;
        EXPECT_TRUE(AssimpConverter::toGlb(c.bytes, QString::fromLatin1(c.format), 1.0, &why).isEmpty());
        EXPECT_TRUE(why.startsWith(QLatin1String("model refused: "))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();

        const InProcessConverter::Result r =
            InProcessConverter::convert(c.bytes, QString::fromLatin1(c.format), dir.filePath(QString::number(n++)));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QLatin1String("model refused: "))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << r.error.toStdString();
        // A refused model must not report any part meshes.
        EXPECT_TRUE(r.meshFiles.isEmpty());
    }
    // Run last, so that models within the bounds are shown to convert in the same process after
    // all the refusals.
    expectModelsWithinTheBoundsConvert();
}

} // namespace
