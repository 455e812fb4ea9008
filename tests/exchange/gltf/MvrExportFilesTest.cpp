// The files inside a written MVR: every GLB (generated shapes of meshes,
// trusses and hoists, stored models kept or converted) passes the pinned
// glTF validator, and the archive itself passes unzip's own test.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrExporter.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/gltf/GltfValidatorRun.h"
#include "tests/scene/data/HoistTestFixtures.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;
using namespace vro_test;

// Builds one document with generated shapes and stored models, exports it, opens the written
// archive again and validates its GLB entries one by one. Both outside programs are required up
// front, so a missing one fails the test with a hint before any work is done.
TEST(MvrExportFiles, EveryWrittenModelValidatesAndTheArchiveTestsClean)
{
    ASSERT_FALSE(nodeProgram().isEmpty()) << "Node.js (node) is needed to run the glTF validator: run scripts/deps.sh";
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is needed: run scripts/deps.sh";
    registerDocumentTypes();
    const QByteArray box = gdtfFixture("box.glb");
    ASSERT_FALSE(box.isEmpty());

    Document doc;
    DocumentAssetStore assets;
    auto *space = doc.addObject<GeneralSceneDescription>();
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {0, 0, 65000});
    truss->setLabel(QStringLiteral("Truss"));
    space->addMember(truss);
    RigMemberObject *triangle = VRO::testing::makeTruss(&doc, QStringLiteral("Triangle"), 20000, {0, 8000, 65000}, 0.7);
    triangle->setLabel(QStringLiteral("Triangle truss"));
    space->addMember(triangle);
    HoistObject *hoist = VRO::testing::addHoist(doc, {0, 0, 80000}, 25000);
    hoist->setLabel(QStringLiteral("Hoist"));
    space->addMember(hoist);
    auto *riser = doc.addObject<SceneObject3D>();
    // Six corners without an index list make two triangles: a flat one with legs of 1 m, and an
    // upright one 1 m long and 0.5 m high.
    riser->setMesh({{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}, {0, 0, 0}, {0, 10000, 0}, {0, 0, 5000}}, {});
    riser->setLabel(QStringLiteral("Riser"));
    riser->setScale({-1, 2, 1}); // mirrored and stretched, carried by the shape
    space->addMember(riser);
    // Stored models: one kept as it is, one converted from OBJ.
    struct Stored
    {
        const char *name;
        QByteArray bytes;
        const char *format;
    };
    // The OBJ text has four vertices and two faces, which count vertices from 1. It is small
    // enough to read here and still has to go through the converter, unlike the GLB.
    const Stored stored[] = {
        {"Compliant", box, "glb"},
        {"Wavefront", "v 0 0 0\nv 1000 0 0\nv 0 1000 0\nv 0 0 1000\nf 1 2 3\nf 1 3 4\n", "obj"},
    };
    for (const Stored &s : stored) {
        auto *model = doc.addObject<SceneObject3D>();
        model->setLabel(QString::fromLatin1(s.name));
        // Both assets get the same media type, "model/x", so it can't tell the formats apart; the
        // file name's ending and the MeshFormat attribute set below carry the format.
        model->setMeshAssetId(assets.importRawData(s.bytes, QStringLiteral("model/x"),
                                                   QString::fromLatin1(s.name) + QLatin1Char('.') + s.format));
        model->attributeByName(QStringLiteral("MeshFormat"))->fromVariant(QString::fromLatin1(s.format));
        space->addMember(model);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.mvr"));
    const MvrExportResult result = MvrExporter::exportToMvr(&doc, space, &assets, path, {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Looks at the warnings for a failed conversion because the count further down is only a lower
    // bound: with six models expected, it would still hold if one were absent.
    EXPECT_TRUE(result.warnings.filter(QStringLiteral("couldn't be converted")).isEmpty())
        << result.warnings.join('\n').toStdString();

    MvrArchiveReader archive;
    QString error;
    bool unsupported = false;
    ASSERT_TRUE(archive.open(readFile(path), &error, &unsupported)) << error.toStdString();
    QStringList models;
    // Takes the names from the archive itself and ignores the case of the ending, so whatever GLB
    // was written gets validated, under any entry name.
    for (const QString &entry : archive.entryNames())
        if (entry.endsWith(QLatin1String(".glb"), Qt::CaseInsensitive))
            models << entry;
    // Two truss shapes, the hoist's, the riser's and the two stored models.
    EXPECT_GE(models.size(), 5) << archive.entryNames().join(' ').toStdString();
    for (const QString &entry : std::as_const(models)) {
        SCOPED_TRACE(entry.toStdString());
        QByteArray bytes;
        ASSERT_TRUE(archive.read(entry, bytes));
        // The scratch file has a name of its own, so the archive in the same folder stays as
        // exported for the unzip run below.
        const GltfReport report = validateGltf(bytes, dir.filePath(QStringLiteral("check.glb")));
        EXPECT_TRUE(report.clean()) << report.output.toStdString();
    }

    QProcess test;
    // With -t, unzip unpacks the entries in memory and compares their checksums without writing
    // files. This is a second opinion on the archive from a program that shares no code with the
    // reader used above.
    test.start(unzip, {QStringLiteral("-t"), path});
    ASSERT_TRUE(test.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(test.readAllStandardOutput() + test.readAllStandardError());
    EXPECT_EQ(test.exitCode(), 0) << out.toStdString();
    // The exit code alone doesn't show what was tested, so the closing phrase is wanted as well.
    // It is unzip's English wording.
    EXPECT_TRUE(out.contains(QStringLiteral("No errors detected"))) << out.toStdString();
}
