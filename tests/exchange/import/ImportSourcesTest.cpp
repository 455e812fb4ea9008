// The importers' scans against damaged and hostile files, what their applies
// build, and the drawing reader's answers as the DWG/DXF scan takes them.
#include "ImportTestSupport.h"
#include "../SvgHostileDocuments.h"
#include "tests/mesh/model/GlbMaterials.h"

#include "exchange/import/ImportSources.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"
#include "storage/ImageAsset.h"
#include "support/BlockingPipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <memory>

using namespace VRO;
using VRO::test::writeFile;

namespace {

// A stand-in drawing reader beside the application that prints the answer file.
bool installReader(const QTemporaryDir &programDir, const QString &answer)
{
    // The file name and folder must match what the drawing scan starts: the tests pass this same
    // folder as the context's applicationDir. An answer path goes into the script between single
    // quotes, so it must not contain one itself.
    QFile script(programDir.filePath("plotsift"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The script ignores its arguments and the drawing, so the answer file alone decides what the
    // scan sees. It also ends with cat's exit status, which is zero for an answer that can be
    // read, even one whose text looks like a crash.
    script.write("#!/bin/sh\ncat '" + answer.toUtf8() + "'\n");
    // Closing flushes the buffered text, so the script is complete on disk before it is made
    // executable and started.
    script.close();
    // A newly written file has no execute permission, and without it the scan could not start the
    // reader. The caller learns from the returned bool whether this last step worked too.
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A drawing scanned through the stand-in reader, ready to apply into its document.
struct ScannedDrawing
{
    // The scan runs inside the constructor, so the reader must be installed before one of these is
    // built. A failed scan is not reported here: the tests check report.ok first. Because context
    // holds a pointer to this object's own document, the struct must stay where it was built and
    // not be copied.
    ScannedDrawing(const QString &programDir, const QString &drawing, bool compressDefault = false)
        : importer(compressDefault)
    {
        context.document = &document;
        context.applicationDir = programDir;
        report = importer.scan(drawing, context);
    }
    // Declared first and so destroyed last: the importer and the context that points at the
    // document are gone before it is.
    Document document;
    DwgImportSource importer;
    ImportContext context;
    ImportReport report;
};

// The square's middle is at (5, 5) in the drawing's own units, which the placement test scales to
// get the expected location. The truncated row keeps the first 40 bytes, which end inside the
// opening svg tag, so the element is never closed.
const QByteArray kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="0" y="0" width="10" height="10"/></svg>)";

} // namespace

TEST(ImportSources, DamagedAndHostileFilesFailTheScanWithATextNotACrash)
{
    QTemporaryDir dir;
    // Far past the XML reader's entity expansion limit.
    const QByteArray bomb = VRO::test::entityExpansionBomb();
    // One row is one file. Its suffix picks the importer in the loop below, so a new row with an
    // unlisted suffix would go to the 3D model importer.
    struct Row
    {
        const char *name;
        const char *file;
        QByteArray bytes;
        // Sets a readable file with nothing in it apart from one that cannot be read. Both fail
        // the scan with a text, but only the well-formed SVG without shapes raises this flag.
        bool nothingToImport;
    };
    const Row rows[] = {
        {"svg: empty file", "a.svg", "", false},
        {"svg: not xml", "b.svg", "\x00\x01garbage", false},
        {"svg: truncated", "c.svg", kSquareSvg.left(40), false},
        {"svg: entity expansion", "d.svg", bomb, false},
        {"svg: no shapes", "e.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"></svg>)", true},
        {"gdtf: empty", "a.gdtf", "", false},
        {"gdtf: not a zip", "b.gdtf", "PK\x03\x04truncated", false},
        {"gdtf: text", "c.gdtf", "<GDTF/>", false},
        {"pdf: wrong signature", "a.pdf", "%PS-Adobe", false},
        {"pdf: empty", "b.pdf", "", false},
        {"mvr: not a zip", "a.mvr", "GeneralSceneDescription", false},
        {"model: empty, no store", "a.glb", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(dir, QString::fromLatin1(row.file), row.bytes);
        std::unique_ptr<Importer> importer;
        // The comparisons below are case-sensitive, so the names in the table have to keep their
        // lower-case suffixes.
        const QString suffix = QFileInfo(path).suffix();
        if (suffix == "svg")
            importer = std::make_unique<SvgImportSource>();
        else if (suffix == "gdtf")
            importer = std::make_unique<GdtfImportSource>();
        else if (suffix == "pdf")
            importer = std::make_unique<PdfImportSource>();
        else if (suffix == "mvr")
            importer = std::make_unique<MvrImportSource>();
        else
            importer = std::make_unique<Model3DImportSource>();
        // The default context carries neither a document nor an asset store, so these scans have
        // to give their error without relying on either.
        const ImportReport report = importer->scan(path, ImportContext{});
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.error.isEmpty());
        EXPECT_EQ(report.nothingToImport, row.nothingToImport);
    }
}

TEST(ImportSources, MissingFilesFailEveryScan)
{
    QTemporaryDir dir;
    // The drawing importer is not in this list because its scan depends on a reader program. What
    // it reports when that program cannot start is checked in DrawingScanReadsTheWorkersAnswer.
    std::unique_ptr<Importer> importers[] = {
        std::make_unique<SvgImportSource>(),  std::make_unique<GdtfImportSource>(),
        std::make_unique<PdfImportSource>(),  std::make_unique<MvrImportSource>(),
        std::make_unique<Model3DImportSource>(),
    };
    for (auto &importer : importers) {
        // The name has a suffix that belongs to none of the importers and the file was never
        // created. The importer's title in the message below tells which one failed, as the loop
        // sets no trace.
        const ImportReport report = importer->scan(dir.filePath("missing.file"), ImportContext{});
        EXPECT_FALSE(report.ok) << importer->title().toStdString();
        EXPECT_FALSE(report.error.isEmpty());
    }
}

// A pipe, a device or a folder given by a drop or a dialog is refused at
// once and never read, whatever the file's name promises.
TEST(ImportSources, PipesDevicesAndFoldersAreRefusedUnread)
{
    // A context with a real document and store, so the model importer cannot be refusing merely
    // for want of a store.
    test::SavedDocument saved;
    QTemporaryDir dir;
    const auto named = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString pipe = named("pipe");
    ASSERT_TRUE(test::makePipe(pipe));
    // The text that follows the bare file name. For /dev/zero the whole error is "zero was not
    // read: it is not a plain file (a folder, pipe or device).", and for the link it names the
    // link, not the pipe behind it.
    const QString notPlain = QStringLiteral(" was not read: it is not a plain file (a folder, pipe or device).");
    struct Source
    {
        const char *suffix;
        // A factory rather than an importer, so that each of the four paths is scanned by a fresh
        // instance and no state carries over from the previous refusal.
        std::function<std::unique_ptr<Importer>()> make;
    };
    const Source sources[] = {
        {"svg", [] { return std::make_unique<SvgImportSource>(); }},
        {"gdtf", [] { return std::make_unique<GdtfImportSource>(); }},
        {"pdf", [] { return std::make_unique<PdfImportSource>(); }},
        {"mvr", [] { return std::make_unique<MvrImportSource>(); }},
        {"glb", [] { return std::make_unique<Model3DImportSource>(); }},
    };
    for (const Source &source : sources) {
        const QString suffix = QString::fromLatin1(source.suffix);
        const QString link = named("link.") + suffix;
        // The pipe itself has no suffix, so the link gives it one the importer would accept. A
        // check that looked only at the link and not at its target would miss the pipe.
        ASSERT_TRUE(QFile::link(pipe, link));
        const QString folder = named("folder.") + suffix;
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each of these is harmful to read in its own way: opening a pipe that has no writer
        // waits, /dev/zero never comes to an end, and a folder has no bytes of its own.
        for (const QString &path : {pipe, link, QStringLiteral("/dev/zero"), folder}) {
            SCOPED_TRACE((suffix + QLatin1Char(' ') + path).toStdString());
            const std::unique_ptr<Importer> importer = source.make();
            // A scan that opened the pipe for reading would block the whole test run, which is why
            // it is run through the helper that is given the pipe's path.
            const ImportReport report =
                test::boundedBesidePipe(pipe, [&] { return importer->scan(path, saved.context); });
            EXPECT_FALSE(report.ok);
            EXPECT_EQ(report.error.toStdString(), (QFileInfo(path).fileName() + notPlain).toStdString());
        }
    }
}

TEST(ImportSources, SignatureChecksNameWhyTheFileIsRefused)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *file;
        QByteArray bytes; // empty: the file is not written
        const char *error;
    };
    // PDF gives one text for a missing file, a wrong or short signature and a bare header with
    // nothing after it. MVR has two: one for a file that cannot be opened and one for content that
    // is not a readable archive. The last row starts with a zip signature but holds no archive, so
    // the signature alone must not be enough.
    const Row rows[] = {
        {"gone.pdf", "", "PDF import failed: could not read gone.pdf"},
        {"ps.pdf", "%PS-Adobe-3.0", "PDF import failed: could not read ps.pdf"},
        {"short.pdf", "%PD", "PDF import failed: could not read short.pdf"},
        {"bare.pdf", "%PDF-1.7\n", "PDF import failed: could not read bare.pdf"},
        {"gone.mvr", "", "VRO Quillet couldn't open this file. Check that it still exists and isn't open in another "
                         "program."},
        {"text.mvr", "GeneralSceneDescription", "This isn't a readable MVR file. It may be damaged, or it may be a "
                                                "different kind of file renamed to .mvr. Try exporting it again from "
                                                "the program that made it."},
        {"zip.mvr", QByteArray("PK\x03\x04rest", 8), "This isn't a readable MVR file. It may be damaged, or it may be "
                                                     "a different kind of file renamed to .mvr. Try exporting it again "
                                                     "from the program that made it."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QString name = QString::fromLatin1(row.file);
        // Empty bytes mean the path is only named and nothing is created there. A file that exists
        // but is empty therefore cannot be expressed in this table; the damaged files test above
        // has such rows.
        const QString path = row.bytes.isEmpty() ? dir.filePath(name) : writeFile(dir, name, row.bytes);
        std::unique_ptr<Importer> importer;
        if (name.endsWith(".pdf"))
            importer = std::make_unique<PdfImportSource>();
        else
            importer = std::make_unique<MvrImportSource>();
        const ImportReport report = importer->scan(path, ImportContext{});
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, QString::fromLatin1(row.error));
    }
}

TEST(ImportSources, SvgPlacesOneInstanceOfItsSymbolWhereTheDrawingLies)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    const QString path = writeFile(dir, "square.svg", kSquareSvg);
    SvgImportSource importer;
    ImportContext context;
    Document document;
    context.document = &document;
    // The drop point is not where an SVG lands: its shapes keep their place.
    context.placement = QPointF(500, -250);
    const ImportReport report = importer.scan(path, context);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_EQ(report.categories.size(), 1);
    EXPECT_EQ(report.categories[0].count, 1);
    EXPECT_EQ(report.name, QStringLiteral("square"));

    // Taken after the scan and just before the apply, so the comparison further down counts only
    // the steps the apply adds.
    const QStringList undoBefore = document.undoStackNames();
    const ImportOutcome outcome = importer.apply(report, {}, context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.createdObjects.size(), 1);
    auto *actor = dynamic_cast<Actor *>(outcome.createdObjects[0]);
    ASSERT_TRUE(actor);
    // The expected centre in scene units: 5 × 2.6458333333333335 × 10 is about 132.29, for x and y
    // alike. Had the drop point been used, the location would have moved by 500 and -250.
    const double half = 5 * 2.6458333333333335 * 10;
    EXPECT_NEAR(actor->location().x, half, 1e-9);
    EXPECT_NEAR(actor->location().y, half, 1e-9);
    // The actor refers to its asset by id. Looking the id up in the same document proves the asset
    // was added there and that the link is not dangling.
    EXPECT_TRUE(dynamic_cast<Asset *>(document.objectById(actor->assetDef().linkedId())));
    // The import adds both an asset and an actor, yet the user must be able to take them back with
    // a single undo.
    EXPECT_EQ(document.undoStackNames().size(), undoBefore.size() + 1);
    // The new asset is listed in the library, but nothing there is revealed.
    EXPECT_TRUE(outcome.refreshLibrary);
    EXPECT_TRUE(outcome.revealItemId.isEmpty());
    EXPECT_TRUE(outcome.revealSource.isEmpty());
}

TEST(ImportSources, ModelIsStoredAsAnAssetAndPlacedAtThePlacement)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    // Centred on the origin in plan, 2 m tall from model y 0: its middle
    // lands on the point and its base on the floor.
    const QByteArray obj = "v -1 0 -1\nv 1 0 -1\nv 0 2 1\nf 1 2 3\n";
    const QString path = writeFile(dir, "box.obj", obj);
    DocumentStore store;
    // The store has to be created on disk before its asset store is handed to the context, since
    // the apply writes the model into it.
    ASSERT_TRUE(store.create(dir.filePath("doc.VRO"))) << store.lastError().toStdString();
    Document document;
    ImportContext context;
    context.document = &document;
    context.assetStore = &store.assetStore();
    context.placement = QPointF(10, 20);
    Model3DImportSource importer;
    const ImportReport report = importer.scan(path, context);
    ASSERT_TRUE(report.ok);
    const QStringList undoBefore = document.undoStackNames();
    const ImportOutcome outcome = importer.apply(report, defaultImportParams(importer.options(report)), context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.createdObjects.size(), 1);
    auto *model = dynamic_cast<SceneObject3D *>(outcome.createdObjects[0]);
    ASSERT_TRUE(model);
    EXPECT_NEAR(model->location().x, 10, 1e-6);
    EXPECT_NEAR(model->location().y, 20, 1e-6);
    EXPECT_NEAR(model->location().z, 0, 1e-3);
    EXPECT_EQ(model->label(), QStringLiteral("box"));
    EXPECT_FALSE(model->meshAssetId().isEmpty());
    ASSERT_EQ(outcome.assets.size(), 1);
    // The pair's first part is the id the placed object refers to, so the outcome, the store and
    // the scene agree on one model.
    EXPECT_EQ(outcome.assets[0].first, model->meshAssetId());
    // The size is that of the source file, not of what was stored: the text above has 10 + 9 + 8 +
    // 8 bytes, giving "obj model, 35 bytes".
    EXPECT_EQ(outcome.assets[0].second, QStringLiteral("obj model, %1 bytes").arg(obj.size()));
    EXPECT_EQ(outcome.summary, QStringLiteral("Imported 3D model box \u2014 shown in the 3D view"));
    EXPECT_TRUE(outcome.refreshLibrary);
    // Framed in the plan, which would otherwise show a grey patch of it or nothing.
    EXPECT_TRUE(outcome.frameResult);
    // Comparing the whole list checks the step's name and also that exactly one step was added,
    // after the existing ones.
    EXPECT_EQ(document.undoStackNames(), undoBefore + QStringList{QStringLiteral("Import 3D Model")});

    // Without a store nothing is built.
    ImportContext noStore = context;
    // Only the store is taken out of a copy of the context that has just worked, with the same
    // report, so nothing else can explain the refusal.
    noStore.assetStore = nullptr;
    const size_t before = document.objects().size();
    const ImportOutcome refused = importer.apply(report, {}, noStore);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("No asset store."));
    EXPECT_EQ(document.objects().size(), before);

    // Nothing read: the model subsystem's own text.
    const ImportOutcome unread = Model3DImportSource().apply(ImportReport(), {}, context);
    EXPECT_FALSE(unread.ok);
    EXPECT_EQ(unread.error, QStringLiteral("Empty model data"));
    EXPECT_EQ(document.objects().size(), before);
}

namespace {

// Writes the lowest bytes of the value, least significant first, whatever the host's byte order:
// le(0x4110, 2) gives 10 41. Higher bytes are dropped without notice, and the count must not
// exceed 4, because a shift by 32 or more is undefined for this type.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// Copies the floats as they lie in memory, so the result has the host's byte order. The STL and
// 3DS files built from it need little-endian values and thus a little-endian host.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (const float v : values)
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    return out;
}

// A binary STL of `facets` triangles that says it holds `declared`.
QByteArray binaryStl(quint32 facets, quint32 declared)
{
    // An 80-byte header, a four-byte count and 50 bytes for each facet, so binaryStl(12, 12) has
    // 684 bytes. The header is filled with spaces because a file starting with "solid" could be
    // taken for the text form of STL.
    QByteArray out(80, ' ');
    out += le(declared, 4);
    for (quint32 i = 0; i < facets; ++i)
        out += floats({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, float(i + 1), 0}) + le(0, 2);
    return out;
}

// A chunk's length counts its own six-byte header, hence body size plus 6. A negative declared
// value writes that true length; any other value is written as given, which lets a caller make the
// chunk lie about its size.
QByteArray chunk3ds(quint16 id, const QByteArray &body, qint64 declared = -1)
{
    return le(id, 2) + le(quint32(declared < 0 ? body.size() + 6 : declared), 4) + body;
}

// One triangle as a 3DS file: main, editor, named object, triangle mesh.
QByteArray triangle3ds(qint64 declaredMain = -1)
{
    // The mesh has two chunks. The first holds a count of 3 and the corner positions, 44 bytes
    // with its header. The second holds a count of 1 and then the face, three corner indices and a
    // flags word of two bytes each, 16 bytes with its header.
    const QByteArray mesh = chunk3ds(0x4110, le(3, 2) + floats({0, 0, 0, 1, 0, 0, 0, 1, 0}))
                            + chunk3ds(0x4120, le(1, 2) + le(0, 2) + le(1, 2) + le(2, 2) + le(0, 2));
    // Built from the inside out, since each chunk's length depends on the finished body. The
    // explicit 4 keeps the zero that ends the object's name. The whole file is 88 bytes, and only
    // the outermost length can be overridden.
    return chunk3ds(0x4D4D, chunk3ds(0x3D3D, chunk3ds(0x4000, QByteArray("tri\0", 4) + chunk3ds(0x4100, mesh))),
                    declaredMain);
}

} // namespace

// A model file that is cut short, lies about its contents or is no model of
// its kind fails the import, saying which file failed and why; nothing is
// placed and nothing stays stored.
TEST(ImportSources, BrokenModelsFailTheImportWithTheirReason)
{
    const QString models = QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/");
    QFile three(models + "three.glb");
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    const QByteArray glb = three.readAll();
    QByteArray longGlb = glb;
    // In a binary glTF the total length is a 32-bit little-endian number at offset 8, after the
    // magic and the version. Replacing four bytes with four leaves everything else in place, and
    // longGlb is a separate value, so glb stays intact for the cut row.
    longGlb.replace(8, 4, le(quint32(glb.size() * 4), 4));
    struct Row
    {
        const char *file;
        QByteArray bytes;
        const char *reason; // the error's end
    };
    const char *const unread = "it could not be read; it may be damaged, cut short or not a model of its kind.";
    // The rows are cut or lie in exact places. The STL loses one of its 684 bytes, or claims
    // 100000 facets and holds one. The 3DS loses its last 8 bytes, which are the whole face
    // record, while the count still says 1. The binary PLY claims 2000000000 vertices of 12 bytes,
    // about 24 GB, and holds 36 bytes, so a reader must not reserve memory from the count alone.
    const Row rows[] = {
        {"cut.glb", glb.left(glb.size() / 2), "the binary glTF's length runs past its bytes."},
        {"long.glb", longGlb, "the binary glTF's length runs past its bytes."},
        {"junk.glb", QByteArray(2000, 'j'), unread},
        {"cut.stl", binaryStl(12, 12).chopped(1), unread},
        {"lying.stl", binaryStl(1, 100000), unread},
        {"cut.3ds", triangle3ds().chopped(8), unread},
        {"lying.3ds", triangle3ds(1 << 20), unread},
        {"junk.fbx", QByteArray(3000, 'j'), unread},
        {"cut.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n",
         unread},
        {"lying.ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n" + QByteArray(36, '\0'),
         unread},
        {"header.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n", unread},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        // A new document and store for each row, so that anything left behind by one failure
        // cannot hide or cause another.
        test::SavedDocument saved;
        const QString path = writeFile(saved.dir, QString::fromLatin1(row.file), row.bytes);
        Model3DImportSource importer;
        const ImportReport report = importer.scan(path, saved.context);
        // The model scan accepts even these files; the damage only comes to light in the apply. A
        // scan that began to parse the content would stop the test here.
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const size_t objectsBefore = saved.document.objects().size();
        const QStringList undoBefore = saved.document.undoStackNames();
        const qsizetype assetsBefore = saved.store.assetStore().allAssets().size();
        const ImportOutcome outcome = importer.apply(report, defaultImportParams(importer.options(report)), saved.context);
        EXPECT_FALSE(outcome.ok) << outcome.summary.toStdString();
        const QString name = QFileInfo(path).completeBaseName();
        const QString format = QFileInfo(path).suffix().toUpper();
        // For cut.glb the error begins "Could not import cut (GLB): ". Start and end are compared
        // separately, so any detail between them may vary.
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Could not import %1 (%2): ").arg(name, format)))
            << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.endsWith(QLatin1String(row.reason))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.summary.isEmpty()) << outcome.summary.toStdString();
        EXPECT_TRUE(outcome.createdObjects.isEmpty());
        EXPECT_EQ(saved.document.objects().size(), objectsBefore);
        EXPECT_EQ(saved.document.undoStackNames(), undoBefore);
        EXPECT_EQ(saved.store.assetStore().allAssets().size(), assetsBefore);
    }
}

namespace {

// Whether the import stored its model with the material library's red.
bool storedModelIsRed(const DocumentAssetStore &store, const ImportOutcome &outcome)
{
    // The model's bytes are fetched as an ImageAsset and examined as a GLB, although the file
    // imported was an OBJ. An import that stored nothing gives false, the same answer as a model
    // without red, so callers should check the outcome's success first.
    const auto blob = outcome.assets.isEmpty() ? nullptr : store.asset<ImageAsset>(outcome.assets[0].first);
    return blob && vro_test::glbHasRed(blob->data);
}

} // namespace

// An imported OBJ keeps the colours of the material library beside it; a
// library it names anywhere else, or one that is no plain file, is never
// read, and the model imports without it.
TEST(ImportSources, AnObjTakesItsMaterialsOnlyFromAPlainFileBesideIt)
{
    const QByteArray red = "newmtl red\nKd 1 0 0\n";
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    writeFile(elsewhere, "away.mtl", red);
    struct Row
    {
        const char *what;
        // Written as it stands after "mtllib ", which is why the absolute path is encoded as a
        // file name rather than as plain text.
        QByteArray library; // as the model names it
        // What lies beside the model: a plain file of that name, a pipe, a
        // folder, or nothing.
        enum { Plain, Pipe, Folder, Nothing } beside;
        bool coloured;
    };
    // Only the first row may come out red. The next three name a library that exists and is red
    // but does not lie directly beside the model, so colour there would prove the name was
    // followed. The last three have nothing readable at the named place.
    const Row rows[] = {
        {"a plain file beside", "cube.mtl", Row::Plain, true},
        {"a path up and out", "../up.mtl", Row::Nothing, false},
        {"an absolute path", QFile::encodeName(elsewhere.filePath("away.mtl")), Row::Nothing, false},
        {"a path into a folder beside", "sub/cube.mtl", Row::Nothing, false},
        {"a pipe beside", "cube.mtl", Row::Pipe, false},
        {"a folder beside", "cube.mtl", Row::Folder, false},
        {"a file that is not there", "missing.mtl", Row::Nothing, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        test::SavedDocument saved;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString modelFolder = dir.filePath("model");
        // Makes the model's folder as well as the one inside it, so both exist before files are
        // written into them.
        ASSERT_TRUE(QDir().mkpath(modelFolder + "/sub"));
        // Where a reader that followed the names would find red.
        writeFile(dir, "up.mtl", red);
        writeFile(dir, "model/sub/cube.mtl", red);
        const QString beside = modelFolder + "/cube.mtl";
        if (row.beside == Row::Plain)
            writeFile(dir, "model/cube.mtl", red);
        else if (row.beside == Row::Pipe)
            ASSERT_TRUE(test::makePipe(beside));
        else if (row.beside == Row::Folder)
            ASSERT_TRUE(QDir().mkpath(beside));
        QFile cube(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/cube.obj"));
        ASSERT_TRUE(cube.open(QIODevice::ReadOnly));
        // The material is chosen before the cube's own lines because usemtl applies to the faces
        // that come after it.
        const QString path = writeFile(dir, "model/cube.obj", "mtllib " + row.library + "\nusemtl red\n" + cube.readAll());
        Model3DImportSource importer;
        const ImportReport report = importer.scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        // The converter reads in a process of its own, under a time limit.
        const ImportOutcome outcome =
            importer.apply(report, defaultImportParams(importer.options(report)), saved.context);
        // A library that is refused or missing must not fail the import: every row has to succeed,
        // and only the colour may differ.
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.createdObjects.size(), 1);
        EXPECT_EQ(storedModelIsRed(saved.store.assetStore(), outcome), row.coloured);
    }
}

TEST(ImportSources, DrawingScanReadsTheWorkersAnswer)
{
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    const QString drawing = writeFile(dataDir, "plan.DXF", "0\nEOF\n");

    struct Row
    {
        const char *name;
        QByteArray printed;
        bool ok;
        // Only a non-empty text is compared with the report. Null marks a failure whose wording is
        // left open, though the report must still carry some error; the empty text goes with the
        // rows that succeed.
        const char *error;
    };
    // Output that is not a JSON object fails the scan, and so does an object with an error entry.
    // An object whose fields have the wrong types still passes, as the last row shows, so code
    // that uses the answer must cope with such fields.
    const Row rows[] = {
        {"model", R"({"dwgVersion":"R2018","insunits":4,"layers":[{},{}],"assets":[{}],"entities":[{},{},{}],"warnings":["w"]})",
         true, ""},
        {"worker error", R"({"error":"Failed to read DXF: bad group"})", false, "Failed to read DXF: bad group"},
        {"no output", "", false, nullptr},
        {"not json", "Segmentation fault", false, nullptr},
        {"array", "[1,2,3]", false, nullptr},
        {"truncated", R"({"dwgVersion":"R20)", false, nullptr},
        {"wrong types", R"({"layers":5,"entities":"x","warnings":{}})", true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both the answer and the script are written anew under the same names, so each row
        // replaces the one before it.
        ASSERT_TRUE(installReader(programDir, writeFile(dataDir, "answer.json", row.printed)));

        DwgImportSource importer(true);
        ImportContext context;
        context.applicationDir = programDir.path();
        const ImportReport report = importer.scan(drawing, context);
        EXPECT_EQ(report.ok, row.ok) << report.error.toStdString();
        if (row.error && *row.error) {
            EXPECT_EQ(report.error, QString::fromUtf8(row.error));
        }
        if (!row.ok) {
            EXPECT_FALSE(report.error.isEmpty());
        }
        // The name is a plain character pointer, and comparing it directly with a literal would
        // compare addresses. The QByteArray makes it a comparison of the text.
        if (QByteArray(row.name) == "model") {
            ASSERT_EQ(report.categories.size(), 3);
            EXPECT_EQ(report.categories[0].count, 2);
            EXPECT_EQ(report.categories[1].count, 1);
            EXPECT_EQ(report.categories[2].count, 3);
            EXPECT_EQ(report.warnings, QStringList({"w"}));
            EXPECT_EQ(report.format, QStringLiteral("AutoCAD DWG / DXF R2018"));
            EXPECT_EQ(report.name, QStringLiteral("plan"));
            EXPECT_EQ(report.folder, QFileInfo(drawing).absolutePath());
        }
    }

    // Without the worker the exchange's own error is the scan's, and the
    // report still has its rows and counts.
    QTemporaryDir empty;
    DwgImportSource importer(false);
    ImportContext context;
    // This folder holds no reader program, so the process cannot be started at all.
    context.applicationDir = empty.path();
    const ImportReport report = importer.scan(drawing, context);
    EXPECT_FALSE(report.ok);
    // Only the beginning is compared, because what follows is the reason the process gave for not
    // starting.
    EXPECT_TRUE(report.error.startsWith(QStringLiteral("Worker process failed to start: "))) << report.error.toStdString();
    EXPECT_EQ(report.format, QStringLiteral("AutoCAD DWG / DXF"));
    EXPECT_EQ(report.details, (QList<QPair<QString, QString>>{{QStringLiteral("DWG version"), QStringLiteral("Unknown")},
                                                             {QStringLiteral("Drawing units"),
                                                              QStringLiteral("Unknown \u2014 choose below")}}));
    ASSERT_EQ(report.categories.size(), 3);
    EXPECT_EQ(report.categories[2].label, QStringLiteral("Entities"));
    // Name and folder are the reader's, and it named nothing it did not read.
    EXPECT_TRUE(report.name.isEmpty());
    EXPECT_TRUE(report.folder.isEmpty());
    // The units are asked whenever the drawing names none, read or not.
    const QList<ImportOption> options = importer.options(report);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].key, QStringLiteral("unitScale"));
    EXPECT_EQ(options[1].key, QStringLiteral("compress"));
}

TEST(ImportSources, DrawingOptionsNamesAndSummaryFollowTheScan)
{
    registerDocumentTypes();
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    // Only the last suffix is dropped from a drawing's name, so this one must come out as
    // "stage.plan" and not "stage".
    const QString drawing = writeFile(dataDir, "stage.plan.dxf", "0\nEOF\n");
    // Three entities read, one of a kind nothing is built for.
    ASSERT_TRUE(installReader(programDir, writeFile(dataDir, "answer.json",
                                                    R"({"insunits":0,"entities":[{"type":"LINE","endX":1},)"
                                                    R"({"type":"NO_SUCH_KIND"},{"type":"LINE","endY":1}]})")));
    // The default given to the importer's constructor must reach the compress option unchanged.
    // The summary and the undo step are the same for both values.
    for (const bool compressDefault : {false, true}) {
        SCOPED_TRACE(compressDefault ? "compressed by default" : "not compressed by default");
        ScannedDrawing scanned(programDir.path(), drawing, compressDefault);
        Document &document = scanned.document;
        DwgImportSource &importer = scanned.importer;
        const ImportContext &context = scanned.context;
        const ImportReport &report = scanned.report;
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(report.name, QStringLiteral("stage.plan"));
        EXPECT_EQ(report.folder, QFileInfo(drawing).absolutePath());
        const QList<ImportOption> options = importer.options(report);
        ASSERT_EQ(options.size(), 2);
        const ImportOption &units = options[0];
        EXPECT_EQ(units.label, QStringLiteral("Drawing units"));
        EXPECT_EQ(units.kind, ImportOption::Choice);
        EXPECT_EQ(units.choiceLabels, QStringList({"Millimeters (mm)", "Centimeters (cm)", "Meters (m)", "Inches (in)",
                                                   "Feet (ft)"}));
        EXPECT_EQ(units.defaultIndex, 0);
        EXPECT_TRUE(units.visible);
        EXPECT_TRUE(units.toolTip.isEmpty());
        const ImportOption &compress = options[1];
        EXPECT_EQ(compress.label, QStringLiteral("Compressed object import (merge fill wipeouts onto edges)"));
        EXPECT_EQ(compress.kind, ImportOption::Toggle);
        EXPECT_EQ(compress.defaultOn, compressDefault);
        EXPECT_TRUE(compress.visible);
        EXPECT_EQ(compress.toolTip,
                  QStringLiteral("Fold a fill-only WIPEOUT back onto the coincident outline object it covers."));
        // No values given: the importer's own defaults hold.
        const ImportOutcome outcome = importer.apply(report, {}, context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        // The summary counts what the scan read, not what was built.
        EXPECT_EQ(outcome.summary, QStringLiteral("Imported stage.plan (3 entities)"));
        // The document is new, so the whole undo list is this one step.
        EXPECT_EQ(document.undoStackNames(), QStringList{QStringLiteral("Import DWG")});
    }
}

TEST(ImportSources, DrawingUnitScaleThatIsNotAPositiveNumberFailsTheApplyWithNoStep)
{
    registerDocumentTypes();
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    const QString drawing = writeFile(dataDir, "plan.dxf", "0\nEOF\n");
    ASSERT_TRUE(installReader(programDir, writeFile(dataDir, "answer.json",
                                                    R"({"insunits":0,"entities":[{"type":"LINE","endX":1}]})")));
    struct Row
    {
        const char *name;
        QVariant scale;
    };
    // NaN and infinity need rows of their own: NaN compares false with everything, so a test for
    // "zero or less" lets it through, and infinity is greater than zero. The last row has the key
    // with no value in it, which is an error, whereas leaving the key out altogether means the
    // default.
    const Row rows[] = {
        {"zero", 0.0},
        {"negative", -10.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"text", QStringLiteral("ten")},
        {"empty", QVariant()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScannedDrawing scanned(programDir.path(), drawing);
        Document &document = scanned.document;
        DwgImportSource &importer = scanned.importer;
        const ImportContext &context = scanned.context;
        const ImportReport &report = scanned.report;
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ImportParams params = defaultImportParams(importer.options(report));
        // Insert replaces the default already under this key, so the scale is the only value that
        // is wrong.
        params.insert(QStringLiteral("unitScale"), row.scale);
        const size_t before = document.objects().size();
        const ImportOutcome outcome = importer.apply(report, params, context);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, QStringLiteral("The unit scale of the import is not a positive number."));
        EXPECT_EQ(document.objects().size(), before);
        EXPECT_TRUE(document.undoStackNames().isEmpty());
        // The failed apply must not leave a transaction open, or later edits of the document would
        // fall into it.
        EXPECT_FALSE(document.hasActiveTransaction());
    }
}

TEST(ImportSources, DrawingUnitsAreAskedOnlyWhenTheDrawingNamesNone)
{
    registerDocumentTypes();
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    const QString drawing = writeFile(dataDir, "plan.dxf", "0\nEOF\n");
    struct Row
    {
        const char *name;
        QByteArray printed;
        bool asks;
        const char *unitsRow;
        QVariant chosenScale; // invalid: none given
        double lineEnd;       // where a line to x = 1 ends, scene units
    };
    const QByteArray line = R"("entities":[{"type":"LINE","endX":1}])";
    // A scene has 10 units to the millimetre, so a line to x = 1 ends at 10 when the drawing is in
    // millimetres. Code 0 takes the first choice, also 10. Code 17 is not recognised, so the units
    // are asked and feet give 3048. Code 6 means metres, which would give 10000, but the scale
    // passed in the parameters wins and gives 254.
    const Row rows[] = {
        {"millimetres", R"({"insunits":4,)" + line + "}", false, "Millimeters (mm)", {}, 10},
        {"no units", R"({"insunits":0,)" + line + "}", true, "Unknown \u2014 choose below", {}, 10},
        {"unknown code", R"({"insunits":17,)" + line + "}", true, "Unknown \u2014 choose below", 3048.0, 3048},
        {"script overrides the file", R"({"insunits":6,)" + line + "}", false, "Meters (m)", 254.0, 254},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(installReader(programDir, writeFile(dataDir, "answer.json", row.printed)));

        ScannedDrawing scanned(programDir.path(), drawing);
        Document &document = scanned.document;
        DwgImportSource &importer = scanned.importer;
        const ImportContext &context = scanned.context;
        const ImportReport &report = scanned.report;
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ASSERT_EQ(report.details.size(), 2);
        EXPECT_EQ(report.details[1].second, QString::fromUtf8(row.unitsRow));
        const QList<ImportOption> options = importer.options(report);
        ASSERT_EQ(options.size(), row.asks ? 2 : 1);
        EXPECT_EQ(options.last().key, QStringLiteral("compress"));
        if (row.asks) {
            EXPECT_EQ(options[0].key, QStringLiteral("unitScale"));
            // Scene units for one drawing unit, in the same order as the labels: an inch is 25.4
            // mm, hence 254, and a foot 304.8 mm, hence 3048.
            EXPECT_EQ(options[0].choiceValues, QVariantList({10.0, 100.0, 10000.0, 254.0, 3048.0}));
            EXPECT_EQ(options[0].choiceLabels.first(), QStringLiteral("Millimeters (mm)"));
        }
        // When the units are not asked, these defaults hold no unitScale, and the apply takes the
        // scale from the drawing's own units.
        ImportParams params = defaultImportParams(options);
        if (row.chosenScale.isValid())
            params.insert(QStringLiteral("unitScale"), row.chosenScale);
        const ImportOutcome outcome = importer.apply(report, params, context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.summary, QStringLiteral("Imported plan (1 entities)"));
        int lines = 0;
        for (const auto &object : document.objects())
            if (auto *scene = dynamic_cast<SceneObject *>(object.get()); scene && scene->typeName() == "LineObject") {
                ++lines;
                // A line's location is its middle, and this one starts at 0, so doubling it gives
                // the end: with a scale of 254 the middle is at 127.
                EXPECT_DOUBLE_EQ(scene->location().x * 2, row.lineEnd);
            }
        // Without this count the loop would pass even if no line had been built, since the check
        // inside it would never run.
        EXPECT_EQ(lines, 1);
    }

    // Apply without a successful scan builds nothing.
    Document document;
    DwgImportSource importer(false);
    ImportContext context;
    context.document = &document;
    const size_t before = document.objects().size();
    // The context has a document, so the refusal comes from the empty report. The object count is
    // compared afterwards to show that nothing was half built.
    EXPECT_FALSE(importer.apply(ImportReport(), {}, context).ok);
    EXPECT_EQ(document.objects().size(), before);
}
