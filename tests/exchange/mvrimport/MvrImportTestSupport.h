#pragma once

// Scenes written into in-memory archives, scanned like the import source
// does, and built into a document with a store.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvr/MvrRigData.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "exchange/mvrimport/MvrGdtfResolver.h"
#include "exchange/mvr/MvrGeometryIngest.h"
#include "exchange/mvrimport/MvrSceneBuilder.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentAssetStore.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/MvrTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vro_test {

inline QByteArray mvrArchive(const VRO::MvrScene &scene, std::vector<ZipItem> files = {})
{
    files.insert(files.begin(), ZipItem{"GeneralSceneDescription.xml", VRO::MvrXmlWriter::write(scene), true});
    return makeZip(files);
}

// A moving head with the modes "Basic" and "Extended", made by Maker.
inline QByteArray headGdtf()
{
    return gdtfFixture("head.gdtf");
}

inline VRO::MvrMatrix at(double x, double y, double z)
{
    return mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z});
}

// The two scans of one archive, kept with the scene for the builder.
struct ScannedMvr
{
    VRO::MvrScene scene;
    VRO::MvrGdtfResolver::ScanResult gdtf;
    VRO::MvrGeometryIngest::ScanResult geometry;
    VRO::MvrRigData rig;

    ScannedMvr(const VRO::MvrScene &s, const std::vector<ZipItem> &files = {})
        : scene(s)
    {
        VRO::MvrArchiveReader archive;
        QString error;
        bool unsupported = false;
        EXPECT_TRUE(archive.open(mvrArchive(s, files), &error, &unsupported)) << error.toStdString();
        gdtf = VRO::MvrGdtfResolver::scan(scene, archive);
        geometry = VRO::MvrGeometryIngest::scan(scene, archive);
        rig = VRO::MvrRigData::read(archive, scene);
    }

    VRO::MvrSceneBuilder::Input input(const QString &fileName = QStringLiteral("rig.mvr")) const
    {
        VRO::MvrSceneBuilder::Input in;
        in.scene = &scene;
        in.gdtfScan = &gdtf;
        in.geometryScan = &geometry;
        in.rig = &rig;
        in.fileName = fileName;
        return in;
    }
};

// A document with a model space and an asset store, like a saved drawing.
struct MvrDrawing
{
    MvrDrawing()
    {
        VRO::registerDocumentTypes();
        space = doc.addObject<VRO::GeneralSceneDescription>();
        doc.setActiveContainer(space);
        context.document = &doc;
        context.assetStore = &assets;
    }

    VRO::ImportOutcome build(const VRO::MvrSceneBuilder::Input &input)
    {
        return VRO::MvrSceneBuilder::build(input, context);
    }

    // The objects stored under exactly this type name, in document order.
    template <typename T>
    std::vector<T *> all(const char *typeName) const
    {
        std::vector<T *> found;
        for (const auto &object : doc.objects()) {
            if (auto *t = dynamic_cast<T *>(object.get()); t && t->typeName() == QLatin1String(typeName))
                found.push_back(t);
        }
        return found;
    }

    VRO::Document doc;
    VRO::GeneralSceneDescription *space = nullptr;
    VRO::DocumentAssetStore assets;
    VRO::ImportContext context;
};

// Writes the source with the program's exporter and builds the file into a
// drawing with the program's importer: a fresh one, or the source itself.
inline bool roundTrip(MvrDrawing &source, MvrDrawing &into, QStringList *notes = nullptr)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString path = dir.filePath(QStringLiteral("rig.mvr"));
    const VRO::MvrExportResult written =
        VRO::MvrExporter::exportToMvr(&source.doc, source.space, &source.assets, path, {});
    EXPECT_TRUE(written.ok) << written.error.toStdString();
    QFile file(path);
    if (!written.ok || !file.open(QIODevice::ReadOnly))
        return false;
    VRO::MvrArchiveReader archive;
    QString error;
    bool unsupported = false;
    if (!archive.open(file.readAll(), &error, &unsupported)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    std::vector<ZipItem> files;
    for (const QString &name : archive.entryNames()) {
        QByteArray bytes;
        if (name != QLatin1String("GeneralSceneDescription.xml") && archive.read(name, bytes))
            files.push_back({name.toStdString(), bytes, false});
    }
    VRO::MvrScene scene;
    QList<QString> warnings;
    if (!VRO::MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    const ScannedMvr scanned(scene, files);
    const VRO::ImportOutcome outcome = into.build(scanned.input());
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    if (notes)
        *notes = outcome.notes;
    return outcome.ok;
}

} // namespace vro_test
