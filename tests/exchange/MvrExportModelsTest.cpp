// Stored 3D models in an MVR export: a model every MVR reader can open goes
// in unchanged; one that requires extensions or points at files beside it
// goes in converted, or is left out.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "mesh/model/GltfCompliance.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/MvrTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;
using namespace vro_test;

namespace {

// One triangle as a JSON glTF whose buffer is embedded, or named beside it.
QByteArray triangleGltf(bool embedded)
{
    // These bytes and the JSON below must agree: three VEC3 positions of 4-byte floats are 3 * 3 *
    // 4 = 36 bytes. Another triangle may need a new count, min and max, and both byteLength
    // values.
    const QByteArray data = QByteArray::fromHex("000000000000000000000000" "0000803f0000000000000000"
                                                "000000000000803f00000000");
    // The test never supplies tri.bin, so the model that names it can't be completed.
    const QByteArray uri = embedded ? "data:application/octet-stream;base64," + data.toBase64() : QByteArray("tri.bin");
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"scene":0,"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,"uri":")"
         + uri + R"("}]})";
}

} // namespace

TEST(MvrExportModels, OnlyCompliantModelsGoInUnchanged)
{
    registerDocumentTypes();
    const QByteArray box = gdtfFixture("box.glb");
    // An unreadable fixture file would otherwise turn the first row into a test of empty bytes.
    ASSERT_FALSE(box.isEmpty());
    const QByteArray obj = "v 0 0 0\nv 1000 0 0\nv 0 1000 0\nf 1 2 3\n";
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *format;
        const char *suffix; // empty: left out of the archive
        // Has a meaning only for rows with a suffix; the others leave the loop before it is looked
        // at.
        bool unchanged;
    };
    // "Required" names an extension and holds no geometry, so there is nothing to convert and no
    // entry is expected. "Wavefront" is plain OBJ text, which has to arrive as GLB.
    const Row rows[] = {
        {"Compliant", box, "glb", ".glb", true},
        {"Embedded", triangleGltf(true), "gltf", ".gltf", true},
        {"Beside", triangleGltf(false), "gltf", "", false},
        {"Required", glbOfJson(R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_draco_mesh_compression"]})"),
         "glb", "", false},
        {"Wavefront", obj, "obj", ".glb", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new document and store for each row keep the model of one row out of the archive of
        // the next.
        Document doc;
        DocumentAssetStore assets;
        auto *space = doc.addObject<GeneralSceneDescription>();
        auto *model = doc.addObject<SceneObject3D>();
        space->addMember(model);
        model->setLabel(QString::fromLatin1(row.name));
        // The label and the file name both begin with the row's name. The search through the
        // archive's entries below relies on that prefix.
        model->setMeshAssetId(assets.importRawData(row.bytes, QStringLiteral("model/x"),
                                                   QString::fromLatin1(row.name) + QLatin1Char('.') + row.format));
        model->attributeByName(QStringLiteral("MeshFormat"))->fromVariant(QString::fromLatin1(row.format));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("models.mvr"));
        const MvrExportResult result = MvrExporter::exportToMvr(&doc, space, &assets, path, {});
        // Leaving a model out isn't an error: the export has to succeed for all rows.
        ASSERT_TRUE(result.ok) << result.error.toStdString();

        MvrArchiveReader archive;
        QString error;
        bool unsupported = false;
        ASSERT_TRUE(archive.open(readFile(path), &error, &unsupported));
        MvrScene scene;
        QList<QString> warnings;
        ASSERT_TRUE(MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error));
        QStringList modelEntries;
        for (const QString &entry : archive.entryNames()) {
            if (entry.startsWith(QString::fromLatin1(row.name)))
                modelEntries << entry;
        }
        // For a model that was left out, the check ends with the missing entry, as there are no
        // bytes to compare.
        if (QByteArray(row.suffix).isEmpty()) {
            EXPECT_TRUE(modelEntries.isEmpty()) << modelEntries.join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(modelEntries.size(), 1);
        EXPECT_TRUE(modelEntries[0].endsWith(QString::fromLatin1(row.suffix))) << modelEntries[0].toStdString();
        QByteArray written;
        ASSERT_TRUE(archive.read(modelEntries[0], written));
        // Works in both directions: a compliant model must keep its exact bytes, and the converted
        // one must differ from its source.
        EXPECT_EQ(written == row.bytes, row.unchanged);
        // Converted or not, what was written must need no files beside it.
        EXPECT_TRUE(GltfCompliance::isSelfContained(written));
    }
}
