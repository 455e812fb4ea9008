// What an import stored leaves the document's library with one undo of the
// import and comes back with its redo, for every import that stores files:
// 3D models, a PDF, a GDTF fixture type and an MVR scene with its model.
#include "ImportTestSupport.h"
#include "PdfTestFiles.h"
#include "tests/exchange/ExchangeTestSupport.h"

#include "exchange/import/ImportSources.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/ImportedAssets.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/drawing/RectangleObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>
#include <vector>

using namespace VRO;
using VRO::test::SavedDocument;
using VRO::test::writeFile;

namespace {

QByteArray modelFile(const char *name)
{
    return vro_test::readFile(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name));
}

// On one layer, a scene object drawn by a model of the archive and a fixture
// of a fixture type the archive holds.
QByteArray mvrWithModel()
{
    const QByteArray scene = R"(<?xml version="1.0" encoding="UTF-8"?>
<GeneralSceneDescription verMajor="1" verMinor="6" provider="test" providerVersion="1"><Scene><Layers>
<Layer name="Set" uuid="11111111-1111-1111-1111-111111111111"><ChildList>
<SceneObject name="Crate" uuid="22222222-2222-2222-2222-222222222222">
<Matrix>{1,0,0}{0,1,0}{0,0,1}{1000,2000,0}</Matrix><Geometries><Geometry3D fileName="crate.glb"/></Geometries>
</SceneObject>
<Fixture name="Spot" uuid="33333333-3333-3333-3333-333333333333"><Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,5000}</Matrix>
<GDTFSpec>head.gdtf</GDTFSpec><GDTFMode>Basic</GDTFMode><FixtureID>1</FixtureID></Fixture>
</ChildList></Layer></Layers></Scene></GeneralSceneDescription>)";
    return vro_test::makeZip({{"GeneralSceneDescription.xml", scene, true},
                              {"crate.glb", vro_test::gdtfFixture("box.glb")},
                              {"head.gdtf", vro_test::gdtfFixture("head.gdtf")}});
}

// Every import that stores files: 3D models, a PDF, a GDTF fixture type and
// an MVR scene with its model.
struct ImportCase
{
    const char *file;
    QByteArray bytes;
    std::function<std::unique_ptr<Importer>()> importer;
};

std::vector<ImportCase> importCases()
{
    return {
        {"three.glb", modelFile("three.glb"), [] { return std::make_unique<Model3DImportSource>(); }},
        {"cube.obj", modelFile("cube.obj"), [] { return std::make_unique<Model3DImportSource>(); }},
        {"plan.pdf", test::makePdf({{QStringLiteral("0 0 595 842")}}), [] { return std::make_unique<PdfImportSource>(); }},
        {"head.gdtf", vro_test::gdtfFixture("head.gdtf"), [] { return std::make_unique<GdtfImportSource>(); }},
        {"rig.mvr", mvrWithModel(), [] { return std::make_unique<MvrImportSource>(); }},
    };
}

void addRectangle(Document &document)
{
    document.openTransaction(QStringLiteral("Rectangle"));
    auto *rectangle = document.addObject<RectangleObject>();
    rectangle->setCorner1({0, 0, 0});
    rectangle->setCorner2({100, 100, 0});
    document.commitTransaction();
}

} // namespace

TEST(ImportedAssets, OneUndoOfAnImportTakesItsStoredFilesBack)
{
    for (const ImportCase &c : importCases()) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.bytes.isEmpty());
        SavedDocument saved;
        DocumentAssetStore &store = saved.store.assetStore();
        ImportedAssets keeper(&saved.document, &store);
        // What the library held before is no part of the import.
        const QString earlier = store.importRawData("earlier", QStringLiteral("application/octet-stream"), "earlier");
        const QSet<QString> before = keeper.snapshot();
        ASSERT_TRUE(before.contains(earlier));

        const std::unique_ptr<Importer> importer = c.importer();
        const QString path = writeFile(saved.dir, QLatin1String(c.file), c.bytes);
        ImportReport report = importer->scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        importer->reviewOnGuiThread(report, saved.context);
        const ImportOutcome outcome = importer->apply(report, {}, saved.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ASSERT_EQ(saved.document.undoStackNames().size(), 1) << "the import is one undo step";
        keeper.importCommitted(before);
        const QSet<QString> withImport = keeper.snapshot();
        const QSet<QString> stored = withImport - before;
        ASSERT_FALSE(stored.isEmpty()) << "the import stored its file";
        if (QByteArrayView(c.file) == "rig.mvr") {
            EXPECT_GE(stored.size(), 3) << "the scene's model, the fixture type and its model";
        }

        saved.document.undo();
        EXPECT_EQ(keeper.snapshot(), before) << "the undo took the stored files out";
        saved.document.redo();
        EXPECT_EQ(keeper.snapshot(), withImport) << "the redo brought them back";
        for (const QString &id : stored)
            EXPECT_TRUE(store.hasAsset(id) && store.asset<ImageAsset>(id)) << id.toStdString();

        // Undoing a later edit leaves the import's files where they are.
        addRectangle(saved.document);
        saved.document.undo();
        EXPECT_EQ(keeper.snapshot(), withImport);

        // Undone and then overtaken by a new edit, the import cannot come
        // back, and nor do its files.
        saved.document.undo();
        addRectangle(saved.document);
        EXPECT_EQ(keeper.snapshot(), before);
        saved.document.undo();
        EXPECT_EQ(keeper.snapshot(), before);
    }
}

// Saved after the undo, the import's files stay out of the library of the
// reopened document; the saved redo step brings them back with its objects.
TEST(ImportedAssets, FilesAnUndoTookOutStayOutAfterSavingAndReopening)
{
    for (const ImportCase &c : importCases()) {
        SCOPED_TRACE(c.file);
        SavedDocument saved;
        QString path;
        QSet<QString> before;
        QSet<QString> stored;
        {
            DocumentAssetStore &store = saved.store.assetStore();
            ImportedAssets keeper(&saved.document, &store);
            const QString earlier = store.importRawData("earlier", QStringLiteral("application/octet-stream"), "earlier");
            before = keeper.snapshot();
            const std::unique_ptr<Importer> importer = c.importer();
            path = writeFile(saved.dir, QLatin1String(c.file), c.bytes);
            ImportReport report = importer->scan(path, saved.context);
            ASSERT_TRUE(report.ok) << report.error.toStdString();
            importer->reviewOnGuiThread(report, saved.context);
            ASSERT_TRUE(importer->apply(report, {}, saved.context).ok);
            keeper.importCommitted(before);
            stored = keeper.snapshot() - before;
            ASSERT_FALSE(stored.isEmpty());
            saved.document.undo();
            ASSERT_EQ(keeper.snapshot(), before);
            ASSERT_TRUE(saved.store.save(&saved.document)) << saved.store.lastError().toStdString();
        }

        DocumentStore reopened;
        ASSERT_TRUE(reopened.open(saved.dir.filePath("show.VRO"))) << reopened.lastError().toStdString();
        Document document;
        ASSERT_TRUE(reopened.load(&document, true, true)) << reopened.lastError().toStdString();
        DocumentAssetStore &store = reopened.assetStore();
        ImportedAssets keeper(&document, &store);
        EXPECT_TRUE(keeper.snapshot() == before)
            << keeper.snapshot().size() << " files in the reopened library, " << before.size() << " before the import";
        ASSERT_TRUE(document.canRedo());
        document.redo();
        for (const QString &id : stored)
            EXPECT_TRUE(store.hasAsset(id) && store.asset<ImageAsset>(id)) << "redone: " << id.toStdString();
        document.undo();
        EXPECT_TRUE(keeper.snapshot() == before) << "undone again: " << keeper.snapshot().size() << " files";
    }
}

// A fixture placed from the document's library stores its part models on
// the way: one undo of the placement takes them out again, and a placement
// made again after the undo leaves no second set behind.
TEST(ImportedAssets, UndoingAFixturePlacementTakesItsPartModelsBack)
{
    SavedDocument saved;
    DocumentAssetStore &store = saved.store.assetStore();
    ImportedAssets keeper(&saved.document, &store);
    const std::unique_ptr<Importer> importer = std::make_unique<GdtfImportSource>();
    const QString path = writeFile(saved.dir, QStringLiteral("head.gdtf"), vro_test::gdtfFixture("head.gdtf"));
    ImportReport report = importer->scan(path, saved.context);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    const ImportOutcome outcome = importer->apply(report, {}, saved.context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    auto *resource = qobject_cast<Asset *>(saved.document.objectById(UniqueId::fromString(outcome.revealItemId)));
    ASSERT_NE(resource, nullptr);
    const QSet<QString> before = keeper.snapshot();

    const auto place = [&] {
        saved.document.openTransaction(QStringLiteral("Place Fixture"));
        LightingDevice *device =
            GdtfLibraryImporter::placeFixtureFromResource(&saved.document, resource, glm::dvec3(0.0), &store,
                                                          nullptr, nullptr, -1);
        saved.document.commitTransaction();
        return device != nullptr;
    };
    ASSERT_TRUE(place());
    const QSet<QString> placed = keeper.snapshot();
    ASSERT_GT(placed.size(), before.size()) << "the placement stored the parts' models";

    saved.document.undo();
    EXPECT_EQ(keeper.snapshot(), before) << "the undo took the part models out";
    saved.document.redo();
    EXPECT_EQ(keeper.snapshot(), placed) << "the redo brought them back";

    saved.document.undo();
    ASSERT_TRUE(place());
    EXPECT_EQ(keeper.snapshot().size(), placed.size()) << "one set of part models, not two";
    saved.document.undo();
    EXPECT_EQ(keeper.snapshot(), before);

    // A step that stores nothing takes nothing out.
    addRectangle(saved.document);
    saved.document.undo();
    EXPECT_EQ(keeper.snapshot(), before);
}
