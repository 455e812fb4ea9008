// Real DXF drawings read by the drawing reader and built into a document:
// what each kind becomes, where it lands, its layer and colour, and the one
// undo step that takes it all away again.
#include "exchange/import/ImportLog.h"
#include "exchange/import/ImportSources.h"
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

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

using namespace VRO;

namespace {

const QString kOracleDir = QStringLiteral(VRO_SOURCE_DIR "/tests/data/dxf/oracle");

ImportContext readerContext(Document *document)
{
    ImportContext context;
    context.document = document;
    context.applicationDir = QFileInfo(QStringLiteral(VRO_PLOTSIFT_PATH)).absolutePath();
    return context;
}

bool onSheet(const Document &document, const DocumentObject *object)
{
    auto *container = dynamic_cast<GeneralSceneDescription *>(document.containerOf(object));
    return container && !container->paperSetupLink().linkedId().isNull();
}

// Top-level model-space objects (no parent asset, no group, no sheet) by class name.
QMap<QString, int> modelSpaceCounts(const Document &document)
{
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
            double end = entity.value("endAngleRad").toDouble(6.283185307179586);
            const double start = entity.value("startAngleRad").toDouble(0.0);
            if (end <= start)
                end += 6.283185307179586;
            ++counts[end - start >= 6.283184 ? "EllipseObject" : "PolylineObject"];
        } else if (type == "HATCH") {
            for (const QJsonValue &loop : entity.value("loops").toArray())
                if (loop.toArray().size() > 5) {
                    ++counts["HatchObject"];
                    break;
                }
        } else if (type == "SOLID" || type == "WIPEOUT") {
            if (entity.value(type == "SOLID" ? "pts" : "verts").toArray().size() >= (type == "SOLID" ? 3 : 1))
                ++counts["PolylineObject"];
        } else if (type == "LEADER" || type == "MULTILEADER") {
            ++counts["LeaderObject"];
        } else if (type == "IMAGE") {
            if (entity.value("sw").toDouble() > 0 && entity.value("sh").toDouble() > 0)
                ++counts["RectangleObject"];
        } else if (made.contains(type)) {
            ++counts[made.value(type)];
        }
    }
    return counts;
}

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
    static void SetUpTestSuite() { registerDocumentTypes(); }
};

TEST_F(DwgImportEndToEnd, EveryReleaseBuildsItsRecordsInOneUndoStep)
{
    for (const char *release : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(release);
        Document document;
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

        LogCapture log;
        const ImportOutcome outcome = importer.apply(report, defaultImportParams(importer.options(report)), context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ImportLog::outcome(QString(), outcome);

        // What was built is the outcome's to list, select and frame: every
        // new object but the members of blocks and groups, once each.
        EXPECT_TRUE(outcome.frameResult);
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
        EXPECT_GT(outcome.createdObjects.size(), modelSpace);
        const QStringList logged = log.linesStartingWith(QStringLiteral("  objects :"));
        EXPECT_EQ(logged, QStringList{QStringLiteral("  objects : %1").arg(outcome.createdObjects.size())});
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("    - ")).size(), outcome.createdObjects.size());
        EXPECT_EQ(outcome.summary, QStringLiteral("Imported oracle_%1 (%2 entities)")
                                       .arg(QLatin1String(release))
                                       .arg(entities.size()));

        const QMap<QString, int> expected = expectedCounts(entities);
        const QMap<QString, int> built = modelSpaceCounts(document);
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
            EXPECT_EQ(type->visibility(), layer.value("visible").toBool(true) ? 1.0 : 0.0);
        }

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
    EXPECT_EQ(wall->location(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(wall->startPoint(), glm::dvec3(-50, 25, 0));
    EXPECT_EQ(wall->endPoint(), glm::dvec3(50, -25, 0));
    EXPECT_EQ(uint(wall->appearance().strokeColor.value()), 0xffff0000u);
    EXPECT_EQ(wall->designLayerLink().linkedObject(), designLayer);

    // Explicit colour and lineweight; explicit alpha wins over the layer.
    bool sawRed = false, sawYellow = false;
    for (LineObject *line : modelSpace<LineObject>(document)) {
        if (line->location() == glm::dvec3(55, -55, 0)) {
            sawRed = true;
            EXPECT_EQ(uint(line->appearance().strokeColor.value()), 0xffff0000u);
            EXPECT_DOUBLE_EQ(line->appearance().strokeWidth.value(), 21.1);
        }
        if (line->location() == glm::dvec3(75, -75, 0)) {
            sawYellow = true;
            EXPECT_EQ(uint(line->appearance().strokeColor.value()), 0x19ffff00u);
        }
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawYellow);

    // The by-block circle inherits its colour from the instance that shows it.
    const auto circles = modelSpace<CircleObject>(document);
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
    EXPECT_NEAR(mirrored->rotation().z, -1.570796327, 1e-9);
    EXPECT_EQ(mirrored->scale(), glm::dvec3(-1, 30, 2));
    auto *chair = dynamic_cast<Asset *>(mirrored->assetDef().linkedObject());
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->name(), QStringLiteral("Chair"));

    // The block's base point (2.5, -1.25) moves its content to the asset's origin.
    ASSERT_EQ(chair->childObjects().size(), 3);
    LineObject *chairLine = nullptr;
    for (const auto &object : document.objects())
        if (auto *line = dynamic_cast<LineObject *>(object.get());
            line && line->parentAssetLink().linkedObject() == chair)
            chairLine = line;
    ASSERT_NE(chairLine, nullptr);
    EXPECT_EQ(chairLine->location(), glm::dvec3(25 - 25, 0 - 12.5, 0));
}

TEST_F(DwgImportEndToEnd, ImportingTwiceReusesLayerAndTypesButDoublesTheContent)
{
    Document document;
    const ImportContext context = readerContext(&document);
    QMap<QString, int> first;
    for (int round = 0; round < 2; ++round) {
        DwgImportSource importer(false);
        const ImportReport report = importer.scan(kOracleDir + QStringLiteral("/oracle_R2000.dxf"), context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ASSERT_TRUE(importer.apply(report, {}, context).ok);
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
        const QString name = layout.value("name").toString().trimmed();
        EXPECT_TRUE(sheetNames.contains(name)) << name.toStdString();
        int expected = 0;
        for (const QJsonValue &entity : layout.value("entities").toArray())
            if (entity.toObject().value("type").toString() == "VIEWPORT" && entity.toObject().value("width").toDouble() > 0
                && entity.toObject().value("height").toDouble() > 0)
                ++expected;
        EXPECT_EQ(viewportsBySheet[name], expected) << name.toStdString();
    }
    document.undo();
    for (const auto &object : document.objects())
        EXPECT_EQ(dynamic_cast<PaperProperties *>(object.get()), nullptr);
}
