// Stored 3D models in a scene export: a self-contained glTF or GLB goes into
// the archive unchanged; one that needs extensions or files beside it is
// rewritten as a plain GLB or, when it cannot be, left out and named.
#include "exchange/model/GltfCompliance.h"
#include "exchange/mvr/GlbWriter.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrExporter.h"
#include "scene/data/Document.h"
#include "scene/data/DocumentTypeRegistration.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

using namespace VRO;

namespace {

// One triangle as a JSON glTF with its buffer inline.
QByteArray inlineGltf(const QString &bufferUri)
{
    // Three float vertices (0,0,0), (1,0,0), (0,1,0): 36 bytes.
    QByteArray positions(36, '\0');
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(positions.data(), v, sizeof v);
    const QString uri = bufferUri.isEmpty()
                            ? QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(positions.toBase64())
                            : bufferUri;
    return QStringLiteral(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                          R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                          R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
                          R"("min":[0,0,0],"max":[1,1,0]}],)"
                          R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,"uri":"%1"}]})")
        .arg(uri)
        .toUtf8();
}

} // namespace

TEST(MvrExportModels, OnlySelfContainedModelsGoInUnchanged)
{
    registerDocumentTypes();
    const QByteArray plainGlb = GlbWriter::fromDocTriangles({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, Qt::gray);
    ASSERT_TRUE(GltfCompliance::isSelfContained(plainGlb));
    QByteArray needsDraco = plainGlb;
    {
        // Same GLB with a required extension spliced into its JSON.
        const qsizetype brace = needsDraco.indexOf('{');
        const QByteArray extra = R"("extensionsRequired":["KHR_draco_mesh_compression"],)";
        needsDraco.insert(brace + 1, extra);
        const quint32 jsonLength = qFromLittleEndian<quint32>(needsDraco.constData() + 12) + quint32(extra.size());
        const quint32 total = quint32(needsDraco.size());
        qToLittleEndian(jsonLength, needsDraco.data() + 12);
        qToLittleEndian(total, needsDraco.data() + 8);
        ASSERT_FALSE(GltfCompliance::isSelfContained(needsDraco));
    }
    struct Row
    {
        const char *name;
        const char *assetName;
        QByteArray bytes;
        QString format;
        const char *entry;  // expected entry name, empty: no model file
        bool sameBytes;     // the entry holds the stored bytes unchanged
    };
    const Row rows[] = {
        {"self-contained GLB", "Box.glb", plainGlb, QStringLiteral("glb"), "Box.glb", true},
        {"self-contained glTF", "Tri.gltf", inlineGltf({}), QStringLiteral("gltf"), "Tri.gltf", true},
        {"glTF with its buffer beside it", "Loose.gltf", inlineGltf(QStringLiteral("loose.bin")),
         QStringLiteral("gltf"), "", false},
        {"GLB requiring an extension", "Packed.glb", needsDraco, QStringLiteral("glb"), "Packed.glb", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Document doc;
        DocumentAssetStore assets;
        auto *space = doc.addObject<GeneralSceneDescription>();
        const QString id =
            assets.importRawData(row.bytes, QStringLiteral("model/gltf-binary"), QString::fromLatin1(row.assetName));
        ASSERT_FALSE(id.isEmpty());
        auto *model = doc.addObject<SceneObject3D>();
        model->setLabel(QStringLiteral("Stored model"));
        model->setMeshAssetId(id);
        if (auto *format = dynamic_cast<AttributeString *>(model->attributeByName(QStringLiteral("MeshFormat"))))
            format->setValue(row.format);
        space->addMember(model);

        QTemporaryDir dir;
        const QString path = dir.filePath("show.mvr");
        const MvrExportResult result = MvrExporter::exportToMvr(&doc, space, &assets, path, {});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        MvrArchiveReader archive;
        QString error;
        bool unsupported = false;
        ASSERT_TRUE(archive.open(file.readAll(), &error, &unsupported)) << error.toStdString();
        QStringList models;
        for (const QString &name : archive.entryNames())
            if (name.endsWith(QLatin1String(".glb")) || name.endsWith(QLatin1String(".gltf")))
                models << name;
        if (!*row.entry) {
            EXPECT_TRUE(models.isEmpty()) << models.join(", ").toStdString();
            EXPECT_NE(result.warnings.join('\n').indexOf(QStringLiteral("Stored model")), -1)
                << result.warnings.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(models, QStringList{QString::fromLatin1(row.entry)});
        QByteArray stored;
        ASSERT_TRUE(archive.read(models.first(), stored));
        EXPECT_EQ(stored == row.bytes, row.sameBytes);
        EXPECT_TRUE(GltfCompliance::isSelfContained(stored));
    }
}
