// Models converted for storage are valid glTF 2.0 to the pinned validator,
// in metres after their unit scale.
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GlbMesh.h"
#include "tests/exchange/gltf/GltfValidatorRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// A file that can't be opened gives empty bytes instead of stopping here, so a missing sample
// shows up later, in the checks on the converted mesh.
QByteArray model(const char *name)
{
    QFile f(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ConvertedModels, AreValidGlbInMetres)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        double scale;
        float width; // metres
    };
    // The cube is 1000 units wide.
    const Case cases[] = {{"cube.obj", 0.001, 1.0f}, {"cube.stl", 0.001, 1.0f}, {"cube.dae", 0.01, 10.0f},
                          {"cube.ply", 1.0, 1000.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The format is the text after the last dot of the name, so "cube.obj" is converted as
        // "obj".
        const QByteArray glb = AssimpConverter::toGlb(model(c.name), QString::fromLatin1(c.name).section('.', -1),
                                                      c.scale);
        const GlbMeshData mesh = GlbMesh::parse(glb);
        ASSERT_TRUE(mesh.ok) << mesh.error.toStdString();
        // The tolerance grows with the size: 0.1 mm for the 1 m cube, but 0.1 m for the PLY cube,
        // whose scale of 1.0 leaves it 1000 m wide.
        EXPECT_NEAR(mesh.boundsMax.x() - mesh.boundsMin.x(), c.width, 1e-4 * c.width);
        const vro_test::GltfReport report = vro_test::validateGltf(glb, dir.filePath(QStringLiteral("m.glb")));
        EXPECT_TRUE(report.clean()) << report.output.toStdString();
    }
}

} // namespace
