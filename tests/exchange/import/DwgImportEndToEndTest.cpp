// Real DXF and DWG drawings read by the drawing reader and built into a
// document: what each kind becomes, where it lands, its layer and colour, the
// DWG samples against their DXF twins, and the one undo step that takes it
// all away again.
#include "exchange/import/ImportLog.h"
#include "exchange/import/ImportSources.h"
#include "exchange/dwg/DwgImporter.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "support/DwgDroppedKinds.h"

#include "support/BlockingPipe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <map>

using namespace VRO;

namespace {

const QString kOracleDir = QStringLiteral(VRO_SOURCE_DIR "/tests/data/dxf/oracle");

// The folder of the program at VRO_PLOTSIFT_PATH is given as the application's folder, since the
// test binary may sit elsewhere. The context holds the bare document pointer, so the document must
// outlive it.
ImportContext readerContext(Document *document)
{
    ImportContext context;
    context.document = document;
    context.applicationDir = QFileInfo(QStringLiteral(VRO_PLOTSIFT_PATH)).absolutePath();
    return context;
}

// A container counts as a sheet only when its paper set-up link is set; the same class without
// that link is model space. Objects in no container give false.
bool onSheet(const Document &document, const DocumentObject *object)
{
    auto *container = dynamic_cast<GeneralSceneDescription *>(document.containerOf(object));
    return container && !container->paperSetupLink().linkedId().isNull();
}

// Top-level model-space objects (no parent asset, no group, no sheet) by class name.
QMap<QString, int> modelSpaceCounts(const Document &document)
{
    // The three filters leave out block content, group members and sheet content. Without them a
    // line inside a block would be counted next to the drawing's own lines and no longer match the
    // records.
    QMap<QString, int> counts;
    for (const auto &object : document.objects())
        if (auto *scene = dynamic_cast<SceneObject *>(object.get()))
            if (scene->parentAssetLink().linkedId().isNull() && scene->parentGroupLink().linkedId().isNull()
                && !onSheet(document, scene))
                ++counts[scene->typeName()];
    return counts;
}

// What the reader's records of one drawing should become, from the records.
QMap<QString, int> expectedCounts(const QJsonArray &entities)
{
    // Several record types share a class, so their counts add up: two LWPOLYLINE and one
    // POLYLINE_2D make three PolylineObject. A type that is neither in this table nor in a branch
    // below is not counted, and the tests then expect nothing of it.
    const QMap<QString, QString> made = {
        {"LINE", "LineObject"},         {"POINT", "PointObject"},         {"RAY", "ConstructionLineObject"},
        {"XLINE", "ConstructionLineObject"}, {"CIRCLE", "CircleObject"}, {"ARC", "ArcObject"},
        {"LWPOLYLINE", "PolylineObject"}, {"POLYLINE_2D", "PolylineObject"}, {"POLYLINE_3D", "PolylineObject"},
        {"SPLINE", "SplineObject"},     {"TEXT", "TextObject"},           {"MTEXT", "TextObject"},
        {"DYNTEXT", "TextObject"},      {"INSERT", "Actor"},
        {"DIMENSION_LINEAR", "DimensionLinearObject"}, {"DIMENSION_ALIGNED", "DimensionAlignedObject"},
        {"DIMENSION_RADIUS", "DimensionRadiusObject"},
    };
    QMap<QString, int> counts;
    for (const QJsonValue &value : entities) {
        const QJsonObject entity = value.toObject();
        const QString type = entity.value("type").toString();
        if (type == "ELLIPSE") {
            // A missing end angle means a full turn, and an end at or before the start has passed
            // zero, so a turn is added. From 5.5 to 1.0 the end becomes 7.283 and the sweep 1.783,
            // an open arc that is built as a polyline. The limit lies about 1.3e-6 below a full
            // turn, so rounded angles still count as a whole ellipse.
            double end = entity.value("endAngleRad").toDouble(6.283185307179586);
            const double start = entity.value("startAngleRad").toDouble(0.0);
            if (end <= start)
                end += 6.283185307179586;
            ++counts[end - start >= 6.283184 ? "EllipseObject" : "PolylineObject"];
        } else if (type == "HATCH") {
            // A hatch counts once, at its first loop with more than five values, however many
            // loops it has. One with only shorter loops is expected to build nothing.
            for (const QJsonValue &loop : entity.value("loops").toArray())
                if (loop.toArray().size() > 5) {
                    ++counts["HatchObject"];
                    break;
                }
        } else if (type == "SOLID" || type == "WIPEOUT") {
            // A solid needs at least three entries in "pts" and a wipeout at least one in "verts";
            // with fewer, no polyline is expected.
            if (entity.value(type == "SOLID" ? "pts" : "verts").toArray().size() >= (type == "SOLID" ? 3 : 1))
                ++counts["PolylineObject"];
        } else if (type == "LEADER" || type == "MULTILEADER") {
            ++counts["LeaderObject"];
        } else if (type == "IMAGE") {
            // An image whose width or height is missing reads as 0 and is expected to leave no
            // rectangle.
            if (entity.value("sw").toDouble() > 0 && entity.value("sh").toDouble() > 0)
                ++counts["RectangleObject"];
        } else if (made.contains(type)) {
            ++counts[made.value(type)];
        }
    }
    return counts;
}

// Unlike modelSpaceCounts(), this keeps members of groups. The pointers belong to the document, so
// don't use them after an undo has taken the objects away.
template <typename T>
std::vector<T *> modelSpace(const Document &document)
{
    std::vector<T *> found;
    for (const auto &object : document.objects())
        if (auto *typed = dynamic_cast<T *>(object.get()))
            if (typed->parentAssetLink().linkedId().isNull() && !onSheet(document, typed))
                found.push_back(typed);
    return found;
}

// Gives the first type with that display path, or null. The tests use the null as well, to show
// that an undone import left no layer behind.
ObjectType *typeNamed(const Document &document, const QString &path)
{
    for (const auto &object : document.objects())
        if (auto *type = dynamic_cast<ObjectType *>(object.get()))
            if (type->displayPath() == path)
                return type;
    return nullptr;
}

} // namespace

class DwgImportEndToEnd : public ::testing::Test
{
protected:
    // Runs once for each suite built on this fixture, and DwgSamples inherits it, so
    // registerDocumentTypes() has to bear being called again in the same process.
    static void SetUpTestSuite() { registerDocumentTypes(); }
};

// The reader is given only plain files: a pipe, a device or a folder, named
// like a drawing or not, fails the scan at once with the reader's reason.
TEST_F(DwgImportEndToEnd, PipesDevicesAndFoldersFailTheScanUnread)
{
    QTemporaryDir dir;
    const auto named = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString pipe = named("pipe.dxf");
    ASSERT_TRUE(test::makePipe(pipe));
    // The links give the pipe a second drawing ending and the endless device a first one, so a
    // check of the name alone would let them through.
    ASSERT_TRUE(QFile::link(pipe, named("pipe.dwg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), named("zero.dxf")));
    ASSERT_TRUE(QDir().mkpath(named("folder.dxf")));
    for (const QString &path : {pipe, named("pipe.dwg"), named("zero.dxf"), QStringLiteral("/dev/zero"),
                                named("folder.dxf")}) {
        SCOPED_TRACE(path.toStdString());
        Document document;
        DwgImportSource importer;
        const ImportContext context = readerContext(&document);
        // Opening a pipe that nobody writes to blocks, and /dev/zero has no end. The scan
        // therefore runs inside boundedBesidePipe instead of directly in the test, where such a
        // read would hang the suite.
        const ImportReport report = test::boundedBesidePipe(pipe, [&] { return importer.scan(path, context); }, 60);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error.toStdString(), "Failed to read the drawing: it is not a plain file (a folder, pipe or device)");
    }
}

TEST_F(DwgImportEndToEnd, EveryReleaseBuildsItsRecordsInOneUndoStep)
{
    for (const char *release : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(release);
        Document document;
        // New objects are added at the end of the document's list, so this count later marks where
        // the imported ones start. It is also the count that undo must bring back.
        const size_t before = document.objects().size();
        const int undoBefore = int(document.undoStackNames().size());
        DwgImportSource importer(false);
        const ImportContext context = readerContext(&document);
        const ImportReport report =
            importer.scan(kOracleDir + QStringLiteral("/oracle_%1.dxf").arg(QLatin1String(release)), context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const QJsonObject root = importer.lastScan().root;
        const QJsonArray entities = root.value("entities").toArray();
        ASSERT_EQ(report.categories.size(), 3);
        EXPECT_EQ(report.categories[2].count, entities.size());

        // The capture has to exist before the outcome is logged below, because the checks on the
        // log read only what it caught.
        LogCapture log;
        const ImportOutcome outcome = importer.apply(report, defaultImportParams(importer.options(report)), context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ImportLog::outcome(QString(), outcome);

        // What was built is the outcome's to list, select and frame: every
        // new object but the members of blocks and groups, once each.
        EXPECT_TRUE(outcome.frameResult);
        // Rebuilds the expected list from the document. Objects that are not scene objects, such
        // as layers and object types, all count; scene objects count only outside blocks and
        // groups. The lists are compared in order, so createdObjects must follow the order of
        // creation.
        QList<DocumentObject *> added;
        for (size_t i = before; i < document.objects().size(); ++i) {
            DocumentObject *object = document.objects()[i].get();
            auto *scene = dynamic_cast<SceneObject *>(object);
            if (!scene || (scene->parentAssetLink().linkedId().isNull() && scene->parentGroupLink().linkedId().isNull()))
                added << object;
        }
        EXPECT_EQ(outcome.createdObjects, added);
        int modelSpace = 0;
        for (const int count : modelSpaceCounts(document))
            modelSpace += count;
        // The outcome also lists what is not model-space content, such as the object types made
        // for layers, so it must be longer than the model-space count alone.
        EXPECT_GT(outcome.createdObjects.size(), modelSpace);
        const QStringList logged = log.linesStartingWith(QStringLiteral("  objects :"));
        // The log must hold a single total line, and below it one "- " line for each object, so
        // neither a repeated nor a shortened list passes.
        EXPECT_EQ(logged, QStringList{QStringLiteral("  objects : %1").arg(outcome.createdObjects.size())});
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("    - ")).size(), outcome.createdObjects.size());
        EXPECT_EQ(outcome.summary, QStringLiteral("Imported oracle_%1 (%2 entities)")
                                       .arg(QLatin1String(release))
                                       .arg(entities.size()));

        const QMap<QString, int> expected = expectedCounts(entities);
        const QMap<QString, int> built = modelSpaceCounts(document);
        // Goes through the expected classes only. A class that was built without being expected is
        // not reported here, though it still shows in the comparison of createdObjects above.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(built.value(it.key()), it.value()) << it.key().toStdString();

        // One asset per block, each holding what its block converts to.
        int assets = 0;
        for (const auto &object : document.objects())
            if (dynamic_cast<Asset *>(object.get()))
                ++assets;
        EXPECT_EQ(assets, root.value("assets").toArray().size());

        // Every drawing layer is an object type; switched-off layers are hidden.
        for (const QJsonValue &value : root.value("layers").toArray()) {
            const QJsonObject layer = value.toObject();
            ObjectType *type = typeNamed(document, layer.value("name").toString());
            ASSERT_NE(type, nullptr) << layer.value("name").toString().toStdString();
            // A layer record without "visible" counts as switched on.
            EXPECT_EQ(type->visibility(), layer.value("visible").toBool(true) ? 1.0 : 0.0);
        }

        // Layers, assets, sheets and content must share one undo step: a single undo has to bring
        // back the old object count and remove even the type of layer "0".
        ASSERT_EQ(int(document.undoStackNames().size()), undoBefore + 1);
        EXPECT_EQ(document.undoStackNames().last(), QStringLiteral("Import DWG"));
        document.undo();
        EXPECT_EQ(document.objects().size(), before);
        EXPECT_EQ(typeNamed(document, QStringLiteral("0")), nullptr);
    }
}

TEST_F(DwgImportEndToEnd, PlacesCoordinatesLayersAndColoursOfTheDrawing)
{
    Document document;
    DwgImportSource importer(false);
    const ImportContext context = readerContext(&document);
    const ImportReport report = importer.scan(kOracleDir + QStringLiteral("/oracle_R2018.dxf"), context);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // The drawing is in millimetres: ten scene units per drawing unit, no choice offered.
    ASSERT_EQ(importer.lastScan().insunits, 4);
    // Since the file states its unit, one option fewer has to be asked. The empty parameters
    // passed to apply() next leave all choices to their defaults.
    ASSERT_EQ(importer.options(report).size(), 1);
    ASSERT_TRUE(importer.apply(report, {}, context).ok);

    DesignLayer *designLayer = nullptr;
    for (const auto &object : document.objects())
        if (auto *layer = dynamic_cast<DesignLayer *>(object.get()); layer && layer->name() == "oracle_R2018")
            designLayer = layer;
    ASSERT_NE(designLayer, nullptr);

    // The wall line from (0, 0) to (10, 5) on the red layer "Walls".
    LineObject *wall = nullptr;
    for (LineObject *line : modelSpace<LineObject>(document))
        if (line->objectTypeLink().linkedObject() == typeNamed(document, "Walls"))
            wall = line;
    ASSERT_NE(wall, nullptr);
    // A line is stored as its midpoint plus end points relative to it. From (0, 0) to (10, 5) the
    // midpoint is (5, 2.5); times ten and with y flipped that is (50, -25). The start, at the
    // origin, is therefore (-50, 25) from there, and the end (50, -25).
    EXPECT_EQ(wall->location(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(wall->startPoint(), glm::dvec3(-50, 25, 0));
    EXPECT_EQ(wall->endPoint(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(uint(wall->appearance().strokeColor.value()), 0xffff0000u);
    EXPECT_EQ(wall->designLayerLink().linkedObject(), designLayer);

    // Explicit colour and lineweight; explicit alpha wins over the layer.
    bool sawRed = false, sawYellow = false;
    // These lines have no name to look for, so they are found by their midpoints: (55, -55) is
    // (5.5, 5.5) in the drawing. The flags make the test fail when no line lies there, as the
    // checks inside the loop would then never run.
    for (LineObject *line : modelSpace<LineObject>(document)) {
        if (line->location() == glm::dvec3(55, -55, 0)) {
            sawRed = true;
            EXPECT_EQ(uint(line->appearance().strokeColor.value()), 0xffff0000u);
            // The stroke width is scaled like a length: a lineweight of 2.11 mm becomes 21.1 scene
            // units.
            EXPECT_DOUBLE_EQ(line->appearance().strokeWidth.value(), 21.1);
        }
        if (line->location() == glm::dvec3(75, -75, 0)) {
            sawYellow = true;
            // The top byte is the alpha: 0x19 is 25 of 255, about a tenth opaque, over plain
            // yellow.
            EXPECT_EQ(uint(line->appearance().strokeColor.value()), 0x19ffff00u);
        }
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawYellow);

    // The by-block circle inherits its colour from the instance that shows it.
    const auto circles = modelSpace<CircleObject>(document);
    // Exactly one circle is expected in model space, so circles inside blocks must not leak into
    // it. The size is asserted before the first element is read.
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(circles[0]->appearance().strokeInherited.value());
    EXPECT_EQ(circles[0]->location(), glm::dvec3(40, -40, 0));
    EXPECT_DOUBLE_EQ(circles[0]->radius(), 25.0);

    // Inserts: placed, turned, mirrored and linked to their block's asset.
    Actor *mirrored = nullptr;
    for (Actor *actor : modelSpace<Actor>(document))
        if (actor->location() == glm::dvec3(300, -300, 0))
            mirrored = actor;
    ASSERT_NE(mirrored, nullptr);
    // The angle is a quarter turn. Flipping y also reverses the sense of turning, so the sign
    // matters here as much as the amount.
    EXPECT_NEAR(mirrored->rotation().z, -1.570796327, 1e-9);
    EXPECT_EQ(mirrored->scale(), glm::dvec3(-1, 30, 2));
    auto *chair = dynamic_cast<Asset *>(mirrored->assetDef().linkedObject());
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->name(), QStringLiteral("Chair"));

    // The block's base point (2.5, -1.25) moves its content to the asset's origin.
    ASSERT_EQ(chair->childObjects().size(), 3);
    // Block content is left out by modelSpace(), so the line is looked up through its link to the
    // asset.
    LineObject *chairLine = nullptr;
    for (const auto &object : document.objects())
        if (auto *line = dynamic_cast<LineObject *>(object.get());
            line && line->parentAssetLink().linkedObject() == chair)
            chairLine = line;
    ASSERT_NE(chairLine, nullptr);
    // In scene units, with y flipped, the base point is (25, 12.5). The line's midpoint in the
    // block is (25, 0); taking the base point off leaves (0, -12.5).
    EXPECT_EQ(chairLine->location(), glm::dvec3(25 - 25, 0 - 12.5, 0));
}

TEST_F(DwgImportEndToEnd, ImportingTwiceReusesLayerAndTypesButDoublesTheContent)
{
    Document document;
    const ImportContext context = readerContext(&document);
    QMap<QString, int> first;
    for (int round = 0; round < 2; ++round) {
        // Each round uses a new importer on the same document, so whatever is reused in the second
        // round must have been found in the document and not remembered by the importer.
        DwgImportSource importer(false);
        const ImportReport report = importer.scan(kOracleDir + QStringLiteral("/oracle_R2000.dxf"), context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ASSERT_TRUE(importer.apply(report, {}, context).ok);
        // The counts are taken after the first round, before the second adds to them, so that the
        // doubling below has something to be measured against.
        if (round == 0)
            first = modelSpaceCounts(document);
    }
    int layers = 0, walls = 0;
    for (const auto &object : document.objects()) {
        if (auto *layer = dynamic_cast<DesignLayer *>(object.get()); layer && layer->name() == "oracle_R2000")
            ++layers;
        if (auto *type = dynamic_cast<ObjectType *>(object.get()); type && type->displayPath() == "Walls")
            ++walls;
    }
    // Layer and type are matched by name, so a second import must add none, while the drawn
    // content is expected to double: importing again does not replace the earlier objects.
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(walls, 1);
    const QMap<QString, int> twice = modelSpaceCounts(document);
    for (const QString &kind : {QStringLiteral("LineObject"), QStringLiteral("Actor"), QStringLiteral("TextObject")})
        EXPECT_EQ(twice.value(kind), 2 * first.value(kind)) << kind.toStdString();
}

TEST_F(DwgImportEndToEnd, LayoutsBecomeSheetsWithTheirViewports)
{
    Document document;
    DwgImportSource importer(false);
    const ImportContext context = readerContext(&document);
    const ImportReport report = importer.scan(kOracleDir + QStringLiteral("/oracle_R2018.dxf"), context);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    const QJsonObject root = importer.lastScan().root;
    const QJsonArray layouts = root.value("layouts").toArray();
    ASSERT_FALSE(layouts.isEmpty());
    // Building sheets must not change which container the user is working in, so the active one is
    // noted before the import and compared after it.
    DocumentObject *before = document.activeContainer();
    ASSERT_TRUE(importer.apply(report, {}, context).ok);
    EXPECT_EQ(document.activeContainer(), before);

    QStringList sheetNames;
    std::map<QString, int> viewportsBySheet;
    for (const auto &object : document.objects()) {
        auto *sheet = dynamic_cast<GeneralSceneDescription *>(object.get());
        if (!sheet || sheet->paperSetupLink().linkedId().isNull())
            continue;
        sheetNames.append(sheet->label());
        // Each sheet needs its own paper set-up object, labelled like the sheet; a link that
        // points to something of another class fails here.
        auto *paper = dynamic_cast<PaperProperties *>(sheet->paperSetupLink().linkedObject());
        ASSERT_NE(paper, nullptr);
        EXPECT_EQ(paper->label(), sheet->label());
    }
    for (const auto &object : document.objects())
        if (auto *viewport = dynamic_cast<Viewport *>(object.get()))
            if (auto *sheet = dynamic_cast<GeneralSceneDescription *>(document.containerOf(viewport)))
                ++viewportsBySheet[sheet->label()];
    EXPECT_EQ(sheetNames.size(), layouts.size());
    for (const QJsonValue &value : layouts) {
        const QJsonObject layout = value.toObject();
        // Layout names are compared without surrounding blanks, so the import has to trim them
        // when it labels the sheets.
        const QString name = layout.value("name").toString().trimmed();
        EXPECT_TRUE(sheetNames.contains(name)) << name.toStdString();
        // Only viewports with a positive width and height are expected. One with a missing size
        // reads as 0 and counts as not built.
        int expected = 0;
        for (const QJsonValue &entity : layout.value("entities").toArray())
            if (entity.toObject().value("type").toString() == "VIEWPORT" && entity.toObject().value("width").toDouble() > 0
                && entity.toObject().value("height").toDouble() > 0)
                ++expected;
        // Indexing the map adds a 0 for a sheet that got no viewport, so a layout without usable
        // viewports is compared with 0 and not skipped.
        EXPECT_EQ(viewportsBySheet[name], expected) << name.toStdString();
    }
    document.undo();
    // Undo must also take away the paper set-ups, which are separate objects beside the sheets.
    for (const auto &object : document.objects())
        EXPECT_EQ(dynamic_cast<PaperProperties *>(object.get()), nullptr);
}

namespace {

const QString kDwgDir = QStringLiteral(VRO_SOURCE_DIR "/tests/data/dwg");

// Objects whose position the two forms cannot agree on, by release ("" for
// every release) and class, with the reader difference behind it.
struct UnplacedKind
{
    const char *release;
    const char *className;
    const char *reason;
};
// A row exempts only the position. Class, layer and order of these objects are still compared, so
// add a row only where the two formats really hold different geometry. The last row applies to
// AC1015 alone; polylines of the other releases must match.
const UnplacedKind kUnplacedKinds[] = {
    {"", "TextObject", "a style's font: the DWG gives the family, DXF the font file, and texts are placed by its metrics"},
    {"", "SplineObject", "a spline through fit points: the DWG keeps only the fit points"},
    {"AC1015", "PolylineObject", "a release 2000 DWG drops a 3D polyline's last vertex"},
};

// A dynamic block's definition: the DWG keeps it by name, DXF only as its
// anonymous copies.
bool comparedBlock(const QString &name)
{
    // Names that begin with an asterisk are the anonymous blocks. placedObjects() and
    // namedAssets() both use this filter, so the lists of blocks and their contents stay in step.
    return !name.startsWith('*') && name != QLatin1String("my-dynamic-block");
}

bool unplaced(const QString &release, const QString &className)
{
    // An empty release in a row matches any release; otherwise both release and class must agree.
    for (const UnplacedKind &k : kUnplacedKinds)
        if ((!*k.release || release == QLatin1String(k.release)) && className == QLatin1String(k.className))
            return true;
    return false;
}

// One object reduced to what both formats should agree on. The location is the object's own, so
// inside a block it is relative to that block's asset.
struct Placed
{
    QString className;
    QString layer;
    glm::dvec3 location;
};

// Objects outside any group by where they live: "model", "block <name>" or
// "sheet <name>", each list in the order the import made them. Anonymous
// blocks (dimension pictures, dynamic copies) are made anew by every save
// and left out, like the blocks the two forms keep differently.
std::map<QString, std::vector<Placed>> placedObjects(const Document &document)
{
    std::map<QString, std::vector<Placed>> out;
    for (const auto &object : document.objects()) {
        auto *scene = dynamic_cast<SceneObject *>(object.get());
        if (!scene || !scene->parentGroupLink().linkedId().isNull())
            continue;
        // The block is looked at before the sheet, so block content is filed under its block. What
        // belongs to neither stays under "model". Unnamed blocks are skipped entirely and do not
        // fall back to model space.
        QString where = QStringLiteral("model");
        if (auto *asset = dynamic_cast<Asset *>(scene->parentAssetLink().linkedObject())) {
            if (!comparedBlock(asset->name()))
                continue;
            where = QStringLiteral("block ") + asset->name();
        } else if (auto *sheet = dynamic_cast<GeneralSceneDescription *>(document.containerOf(scene));
                   sheet && !sheet->paperSetupLink().linkedId().isNull()) {
            where = QStringLiteral("sheet ") + sheet->label();
        }
        auto *type = dynamic_cast<ObjectType *>(scene->objectTypeLink().linkedObject());
        // An object without a type gets an empty layer name, so a layer lost on one side shows as
        // a difference and not as a crash.
        out[where].push_back({scene->typeName(), type ? type->displayPath() : QString(), scene->location()});
    }
    return out;
}

QStringList layerPaths(const Document &document)
{
    QStringList paths;
    for (const auto &object : document.objects())
        if (auto *type = dynamic_cast<ObjectType *>(object.get()))
            paths.append(type->displayPath());
    // Sorted, because the two formats may list their layers in a different order; only the set of
    // names and how often each occurs should count.
    paths.sort();
    return paths;
}

QStringList namedAssets(const Document &document)
{
    QStringList names;
    for (const auto &object : document.objects())
        if (auto *asset = dynamic_cast<Asset *>(object.get()); asset && comparedBlock(asset->name()))
            names.append(asset->name());
    names.sort();
    return names;
}

} // namespace

class DwgSamples : public DwgImportEndToEnd, public ::testing::WithParamInterface<const char *>
{
};

// Imports the DWG the normal way, then its DXF twin at the same scale but without the record kinds
// the DWG library drops, and compares the two documents place by place. Undo is then checked on
// the DWG document.
TEST_P(DwgSamples, ImportLikeTheirDxfTwinInOneUndoStep)
{
    const QString release = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    QFile packed(kDwgDir + QStringLiteral("/sample_%1_ascii.dxf.qz").arg(release));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    // The twin gets the drawing's base name, so both imports name their layer alike.
    const QString dxfPath = dir.filePath(QStringLiteral("sample_%1.dxf").arg(release));
    QFile dxf(dxfPath);
    ASSERT_TRUE(dxf.open(QIODevice::WriteOnly));
    // Broken packed data makes qUncompress give an empty array, so asking for more than 0 written
    // bytes catches it here instead of as a puzzling scan error.
    ASSERT_GT(dxf.write(qUncompress(packed.readAll())), 0);
    // Closing writes out what is still buffered; the scan opens the file by its path and could
    // otherwise see only part of it.
    dxf.close();

    Document fromDwg;
    const size_t before = fromDwg.objects().size();
    const int undoBefore = int(fromDwg.undoStackNames().size());
    DwgImportSource dwgSource(false);
    const ImportContext dwgContext = readerContext(&fromDwg);
    const ImportReport dwgReport = dwgSource.scan(kDwgDir + QStringLiteral("/sample_%1.dwg").arg(release), dwgContext);
    ASSERT_TRUE(dwgReport.ok) << dwgReport.error.toStdString();
    const ImportOutcome outcome =
        dwgSource.apply(dwgReport, defaultImportParams(dwgSource.options(dwgReport)), dwgContext);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(int(fromDwg.undoStackNames().size()), undoBefore + 1);
    EXPECT_EQ(fromDwg.undoStackNames().last(), QStringLiteral("Import DWG"));

    // The twin, without the kinds the library drops from the DWG, at the same scale.
    Document fromDxf;
    DwgImportSource dxfSource(false);
    const ImportReport dxfReport = dxfSource.scan(dxfPath, readerContext(&fromDxf));
    ASSERT_TRUE(dxfReport.ok) << dxfReport.error.toStdString();
    // This is a copy, so the records can be thinned out before they are built. That is also why
    // the twin goes to DwgImporter directly: the source's own apply() takes the report and offers
    // no place for the edited records.
    DwgScanResult twin = dxfSource.lastScan();
    // The scale comes from the drawing unit. If the units differed, all positions would be off by
    // a factor, so the test stops before building the twin.
    ASSERT_EQ(twin.insunits, dwgSource.lastScan().insunits);
    twin.root.insert("entities", VRO::test::withoutDropped(twin.root.value("entities").toArray(), release));
    QString error;
    DwgImporter().apply(twin, &fromDxf, DwgImporter::scaleForInsunits(twin.insunits), nullptr, false, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The lists are joined into one text so that a failure prints both in full and the missing
    // name can be seen at once.
    EXPECT_EQ(layerPaths(fromDwg).join('|').toStdString(), layerPaths(fromDxf).join('|').toStdString());
    EXPECT_EQ(namedAssets(fromDwg).join('|').toStdString(), namedAssets(fromDxf).join('|').toStdString());
    const std::map<QString, std::vector<Placed>> dwgPlaced = placedObjects(fromDwg);
    const std::map<QString, std::vector<Placed>> dxfPlaced = placedObjects(fromDxf);
    QStringList places, twinPlaces;
    for (const auto &[where, objects] : dwgPlaced)
        places.append(where);
    for (const auto &[where, objects] : dxfPlaced)
        twinPlaces.append(where);
    // This has to be an assertion: the loop below looks up each place in the twin with at(), which
    // throws for a place that isn't there.
    ASSERT_EQ(places.join('|').toStdString(), twinPlaces.join('|').toStdString());
    ASSERT_TRUE(dwgPlaced.count("model"));
    int compared = 0;
    for (const auto &[where, objects] : dwgPlaced) {
        SCOPED_TRACE(where.toStdString());
        const std::vector<Placed> &twinObjects = dxfPlaced.at(where);
        // Objects are paired by index, so the lengths must agree before the twin's list is
        // indexed. One extra object early in a list would also shift all later pairs.
        ASSERT_EQ(objects.size(), twinObjects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(objects[i].className.toStdString(), twinObjects[i].className.toStdString());
            EXPECT_EQ(objects[i].layer.toStdString(), twinObjects[i].layer.toStdString());
            // A sheet's placement comes from the layout's page set-up, which
            // the library's model does not hold.
            if (where.startsWith(QLatin1String("sheet ")) || unplaced(release, objects[i].className))
                continue;
            // Positions are compared in plan only; the height is not checked. The tolerance of
            // 1e-6 scene units allows for rounding on the way through the two formats.
            EXPECT_NEAR(objects[i].location.x, twinObjects[i].location.x, 1e-6) << objects[i].className.toStdString();
            EXPECT_NEAR(objects[i].location.y, twinObjects[i].location.y, 1e-6) << objects[i].className.toStdString();
            ++compared;
        }
    }
    // Guards the exemptions: if sheets and unplaced kinds came to cover nearly everything, the
    // loop would pass without having compared positions. More than 20 must have been checked.
    EXPECT_GT(compared, 20);

    fromDwg.undo();
    EXPECT_EQ(fromDwg.objects().size(), before);
    EXPECT_EQ(int(fromDwg.undoStackNames().size()), undoBefore);
}

INSTANTIATE_TEST_SUITE_P(Releases, DwgSamples,
                         ::testing::Values("AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"));

// A drawing cut short by its last byte either still reads its content or
// fails, saying why in the reading library's words; it never reads as an empty
// drawing that imports nothing.
TEST_F(DwgImportEndToEnd, DrawingsCutShortReadTheirContentOrFailWithTheLibrarysReason)
{
    // The outcome depends on the release: two of the samples can't be read without their last
    // byte, while AC1018 still gives its content. A row with a reason expects a failed scan whose
    // message contains that word.
    const struct {
        const char *release;
        const char *reason; // null: the content is still read
    } cases[] = {
        {"AC1015", "INVALIDDWG"},
        {"AC1018", nullptr},
        {"AC1021", "VALUEOUTOFBOUNDS"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.release);
        QFile whole(kDwgDir + QStringLiteral("/sample_%1.dwg").arg(QLatin1String(c.release)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = dir.filePath(QStringLiteral("cut_%1.dwg").arg(QLatin1String(c.release)));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Exactly one byte is left off, and the size written is checked so that the cut is known
        // to be the only damage.
        ASSERT_EQ(out.write(bytes.left(bytes.size() - 1)), bytes.size() - 1);
        out.close();

        Document document;
        const size_t before = document.objects().size();
        DwgImportSource importer(false);
        const ImportContext context = readerContext(&document);
        const ImportReport report = importer.scan(cut, context);
        if (c.reason) {
            EXPECT_FALSE(report.ok);
            EXPECT_TRUE(report.error.startsWith(QLatin1String("Failed to read DWG"))) << report.error.toStdString();
            EXPECT_TRUE(report.error.contains(QLatin1String(c.reason))) << report.error.toStdString();
            // Applying a failed report must be harmless: it returns the scan's own error and adds
            // nothing to the document.
            const ImportOutcome outcome = importer.apply(report, defaultImportParams(importer.options(report)), context);
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.error, report.error);
            EXPECT_EQ(document.objects().size(), before);
        } else {
            ASSERT_TRUE(report.ok) << report.error.toStdString();
            // An ok scan is not enough, since an empty drawing would be ok too. The counts must
            // show that real content was read.
            EXPECT_GT(importer.lastScan().entityCount, 100);
            EXPECT_GT(importer.lastScan().layerCount, 10);
        }
    }
}

TEST_F(DwgImportEndToEnd, Release12SheetViewportsShowTheViewOfTheirExtendedData)
{
    // Release 12 keeps a paper-space viewport's view in extended data of the
    // application "ACAD": target, direction, twist, height and centre.
    QByteArray dxf;
    // A DXF file is a list of pairs, a group code on one line and its value on the next, so each
    // call appends two lines.
    const auto group = [&](int code, const char *value) { dxf += QByteArray::number(code) + '\n' + value + '\n'; };
    // The drawing holds one line on layer "Walls" and one viewport in paper space, 120 wide and 80
    // high. Its extended data gives the target (30, 40, 0), the direction (0, 0, 1), a twist of 0,
    // a view height of 50 and the centre (10, 20). The inner braces list a layer by name, here
    // "Walls".
    for (const auto &[code, value] : std::initializer_list<std::pair<int, const char *>>{
             {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {9, "$INSUNITS"}, {70, "4"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "Walls"}, {70, "0"},
             {62, "1"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "Walls"},
             {10, "0"}, {20, "0"}, {11, "10"}, {21, "5"}, {0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "100"},
             {20, "100"}, {40, "120"}, {41, "80"}, {68, "1"}, {69, "2"}, {1001, "ACAD"}, {1000, "MVIEW"},
             {1002, "{"}, {1070, "16"}, {1010, "30"}, {1020, "40"}, {1030, "0"}, {1010, "0"}, {1020, "0"},
             {1030, "1"}, {1040, "0"}, {1040, "50"}, {1040, "10"}, {1040, "20"}, {1040, "50"}, {1040, "0"},
             {1040, "0"}, {1070, "0"}, {1002, "{"}, {1003, "Walls"}, {1002, "}"}, {1002, "}"}, {0, "ENDSEC"},
             {0, "EOF"}})
        group(code, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("venue12.dxf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dxf);
    file.close();

    Document document;
    DwgImportSource importer(false);
    const ImportContext context = readerContext(&document);
    const ImportReport report = importer.scan(path, context);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_TRUE(importer.apply(report, {}, context).ok);
    std::vector<Viewport *> viewports;
    for (const auto &object : document.objects())
        if (auto *viewport = dynamic_cast<Viewport *>(object.get()))
            viewports.push_back(viewport);
    // Asserted before front() is called, which must not be used on an empty vector.
    ASSERT_EQ(viewports.size(), 1u);
    Viewport *viewport = viewports.front();
    // Millimetres: ten scene units per drawing unit; the sheet has no paper,
    // so its unit is the model's too. Centre = target + view centre.
    EXPECT_EQ(viewport->sourceKind(), QStringLiteral("2d"));
    // Target (30, 40) plus view centre (10, 20) is (40, 60) in the drawing; times ten and with y
    // flipped that is (400, -600).
    EXPECT_NEAR(viewport->sourceCenter().x, 400.0, 1e-9);
    EXPECT_NEAR(viewport->sourceCenter().y, -600.0, 1e-9);
    // The view is 50 drawing units high, so 500 scene units, and is shown in a frame 80 high, so
    // 800. That gives a scale of 0.625.
    EXPECT_NEAR(viewport->sourceScale(), 50.0 * 10.0 / 800.0, 1e-12);
    ObjectType *walls = typeNamed(document, QStringLiteral("Walls"));
    ASSERT_NE(walls, nullptr);
    // The layer named in the extended data must have an entry under its type's id. The check
    // covers the entry's presence, not the value stored with it.
    EXPECT_TRUE(viewport->objectTypeVisibility().contains(walls->id().toString()));
}
