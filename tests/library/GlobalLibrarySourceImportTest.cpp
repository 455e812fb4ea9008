// User library rows brought into a document: GDTF fixtures, rebuilt symbols
// and equipment, definitions, the round trip through the library record, and
// rows whose failure must leave the document exactly as it was.
#include "exchange/ExchangeTestSupport.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/GlobalLibrarySource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "mesh/model/BalsamCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace VRO;
using vro_test::gdtfFixture;

namespace {

// Both logs read their switches once per process, on first use.
struct Switches : testing::Environment
{
    // Runs before the first test body, so both variables are set before a test can cause the first
    // log call. Setting them in a later SetUp could come too late, as the logs would already have
    // read them.
    void SetUp() override
    {
        qputenv("VRO_DRAG_DEBUG", "1");
        qputenv("VRO_PLACEMENT_DIAG", "1");
        // Done once for the whole process, ahead of the documents that the test fixtures
        // construct.
        registerDocumentTypes();
    }
};
// Static initialisation registers the environment before the tests run. GoogleTest takes ownership
// of the pointer, so nothing here deletes it, and the variable exists only to trigger the call.
[[maybe_unused]] testing::Environment *const g_switches = testing::AddGlobalTestEnvironment(new Switches);

// Finds objects by qobject_cast, so subclasses of T are included in the counts. The pointers stay
// owned by the document and must not be used once the object has gone from it.
template <typename T>
QList<T *> allOf(const Document &doc)
{
    QList<T *> list;
    for (const auto &object : doc.objects())
        if (auto *found = qobject_cast<T *>(object.get()))
            list << found;
    return list;
}

// Turns a record array into the JSON text that exportAsset takes as a row's geometry.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Adds a rectangle centred on (x, y). The corners are relative to the location: w = 20 and h = 10
// give corners (-10, -5) and (10, 5), so moving the object leaves its corners unchanged.
RectangleObject *addRect(Document &doc, double x, double y, double w, double h)
{
    auto *r = doc.addObject<RectangleObject>();
    r->setCorner1(glm::dvec3(-w / 2, -h / 2, 0));
    r->setCorner2(glm::dvec3(w / 2, h / 2, 0));
    r->setLocation(glm::dvec3(x, y, 0));
    return r;
}

// Each test gets its own temporary library, asset store and documents. Source objects are built in
// scratch, written to the library as rows, and imported into doc, so whatever appears in doc came
// through a row. The parse cache and BalsamCache outlive a single test, which is why some tests
// clear or query them explicitly.
class GlobalLibrarySourceImport : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // library that did not open.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        source.setStore(&store);
        // The source keeps a plain pointer to the asset store. Tests set it to null to see what a
        // GDTF row does without one.
        source.activeAssetStore = &assets;
        // Left open for the whole test, so objects can be added to scratch at any point. Undo
        // steps are checked on the receiving documents, not on this one.
        scratch.openTransaction(QStringLiteral("scratch"));
    }

    // A row holding the given scene objects of the scratch document.
    void addRow(const QString &id, const QString &name, const QString &type, const QList<SceneObject *> &objects,
                const QByteArray &model = {}, const QString &format = {})
    {
        // The record keeps the order of the list, which matters to tests that look at the order of
        // the rebuilt objects.
        QJsonArray record;
        for (SceneObject *object : objects)
            record.append(SceneClipboard::serializeNode(object));
        // An ASSERT in a helper returns from the helper alone; the test goes on and would then
        // fail at its import.
        ASSERT_TRUE(store.exportAsset(id, name, compact(record), {}, type, QString(), model, format));
    }
    // Imports the sample archive into the library and returns the id the importer gave the row. It
    // uses EXPECT because ASSERT needs a function returning void; after a failure the returned id
    // may be of no use.
    QString gdtfRow()
    {
        const QByteArray head = gdtfFixture("head.gdtf");
        EXPECT_FALSE(head.isEmpty());
        const GdtfLibraryImporter::Result imported = GdtfLibraryImporter::importToLibrary(head, &store, nullptr);
        EXPECT_TRUE(imported.ok) << imported.error.toStdString();
        return imported.assetId;
    }
    bool import(const QString &id, QPointF at = QPointF())
    {
        // Set on every call, so a point from an earlier import cannot carry over. The default (0,
        // 0) counts as no point given, and a symbol then keeps its own place.
        source.placeAt = at;
        return source.importItem(id, &doc);
    }

    // Declaration order matters here. Members are destroyed in reverse, so the source goes first
    // while the stores it points to still exist, and the directory goes last, after the database
    // inside it is closed.
    QTemporaryDir dir;
    UserLibraryStore store;
    DocumentAssetStore assets;
    Document doc;
    Document scratch;
    GlobalLibrarySource source;
};

// The store is checked before the document: r1 lacks both and is reported as having no store,
// while r3 has a store and is reported for its null document.
TEST_F(GlobalLibrarySourceImport, MissingStoreOrDocumentIsNotedAndRefused)
{
    GlobalLibrarySource bare;
    LogCapture log;
    EXPECT_FALSE(bare.importItem(QStringLiteral("r1"), nullptr));
    EXPECT_FALSE(bare.importItem(QStringLiteral("r2"), &doc));
    EXPECT_FALSE(source.importItem(QStringLiteral("r3"), nullptr));
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("GlobalLibrarySource::importItem: no store \u2014 item r1 not placed")));
    EXPECT_TRUE(all.contains(QStringLiteral("GlobalLibrarySource::importItem: no store \u2014 item r2 not placed")));
    EXPECT_TRUE(all.contains(QStringLiteral("GlobalLibrarySource::importItem: no dst doc \u2014 item r3 not placed")));
    EXPECT_TRUE(doc.objects().empty());
    // canImport does not depend on a store being set, so a true answer does not promise that
    // importItem will succeed.
    EXPECT_TRUE(bare.canImport());
}

TEST_F(GlobalLibrarySourceImport, GdtfRowBecomesOneFixtureAtThePointAndParsesOnce)
{
    const QString row = gdtfRow();
    auto log = std::make_unique<LogCapture>();
    ASSERT_TRUE(import(row, QPointF(12340, 56780)));
    const QList<LightingDevice *> devices = allOf<LightingDevice>(doc);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(source.lastImported(), devices[0]);
    EXPECT_DOUBLE_EQ(devices[0]->location().x, 12340.0);
    EXPECT_DOUBLE_EQ(devices[0]->location().y, 56780.0);
    // The resource and the fixture share one step, though both are created by this import.
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Place Fixture")});
    // The placement is traced through to the fixture it made.
    EXPECT_EQ(log->linesStartingWith(QStringLiteral("  place   :")),
              QStringList{QStringLiteral("  place   : gdtf-fixture on panel (item %1 @(12340,56780))").arg(row)});
    EXPECT_EQ(log->linesStartingWith(QStringLiteral("  created :")),
              QStringList{QStringLiteral("  created : 1 object(s) via gdtf-fixture")});
    // The expected line ends in a space when the fixture has no label; otherwise the label follows
    // in quotes.
    EXPECT_EQ(log->linesStartingWith(QStringLiteral("    - ")),
              QStringList{QStringLiteral("    - %1 %2 ").arg(devices[0]->typeName(), devices[0]->id().toString())
                          + (devices[0]->label().isEmpty() ? QString() : QLatin1Char('"') + devices[0]->label() + QLatin1Char('"'))});
    Asset *resource = GdtfLibraryImporter::findDocumentResource(&doc, row);
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(source.hasDocumentResource(row, &doc));
    // Asking for the resource after a placement returns the one already in the document instead of
    // making another.
    EXPECT_EQ(source.ensureFixtureResource(row, &doc), resource);

    QStringList stages;
    // Splitting at spaces gives field 0 as the tag, field 1 as the item and field 2 as the stage.
    // The space after the row id keeps out rows whose id merely starts with this one.
    for (const QString &line : log->linesStartingWith(QStringLiteral("[placement-diag] item=") + row + QLatin1Char(' ')))
        stages << line.section(QLatin1Char(' '), 2, 2);
    log.reset(); // one capture at a time
    // The list is compared in order, so a stage that is added, dropped or moved in the import path
    // fails here.
    EXPECT_EQ(stages, (QStringList{"stage=balsam-cache-read", "stage=archive-read", "stage=parse", "stage=resource",
                                   "stage=place-build", "stage=total"}));

    // Again: the cached parse and the resource are reused.
    LogCapture again;
    ASSERT_TRUE(import(row, QPointF(1, 2)));
    EXPECT_EQ(allOf<LightingDevice>(doc).size(), 2);
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&doc, row), resource);
    const QString secondLog = again.lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(secondLog.contains(QStringLiteral("stage=archive-read")));
    EXPECT_FALSE(secondLog.contains(QStringLiteral("stage=parse")));
    // Handing a store starts a new generation, as a refresh does: the parse goes.
    source.refresh();
    // The cache key joins the store's path and the row id, so equal row ids in two libraries do
    // not share a parse.
    EXPECT_FALSE(GdtfLibraryImporter::cachedParse(QStringLiteral("userlib:") + store.path() + QLatin1Char('|') + row));
    // Fills the cache again so that setStore can be seen to empty it, even when it is handed the
    // same store. This is the third fixture in the document.
    ASSERT_TRUE(import(row, QPointF(1, 2)));
    source.setStore(&store);
    EXPECT_FALSE(GdtfLibraryImporter::cachedParse(QStringLiteral("userlib:") + store.path() + QLatin1Char('|') + row));
    // Takes the third placement back, which leaves two for the undo counts below.
    doc.undo();

    // Each placement undoes in one step; the first takes its resource along.
    doc.undo();
    EXPECT_EQ(allOf<LightingDevice>(doc).size(), 1);
    doc.undo();
    EXPECT_TRUE(doc.objects().empty());
}

// The 3D view loads a stored conversion's component as QML: a row whose
// stored components hold script is placed without them, saying so, while
// the converter's own are installed as stored.
// Six significant digits would trace a far-off drop as 1.23457e+06.
TEST_F(GlobalLibrarySourceImport, ThePlacementTraceGivesTheDropPointExactly)
{
    // Both coordinates are exact in binary (a quarter and an eighth), so the expected text holds
    // no rounding noise. The negative value also covers a sign in the trace.
    const QString row = gdtfRow();
    LogCapture log;
    ASSERT_TRUE(import(row, QPointF(1234567.25, -0.125)));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("  place   :")),
              QStringList{QStringLiteral("  place   : gdtf-fixture on panel (item %1 @(1234567.25,-0.125))").arg(row)});
}

// Stores altered conversions for a row, places it and expects no component in the cache, then
// stores the untouched ones and expects every mesh to have its component. The second half shows
// that the script caused the refusal, not the row or the cache.
TEST_F(GlobalLibrarySourceImport, StoredConversionsHoldingScriptAreNotInstalled)
{
    const QString row = gdtfRow();
    // Two levels: the outer key names a conversion, the inner one a file within it. The unaltered
    // copy is kept for the second half.
    const QHash<QString, UserLibraryStore::BalsamFiles> own = store.allBalsamOutput(row);
    QHash<QString, UserLibraryStore::BalsamFiles> hostile = own;
    int components = 0;
    for (auto it = hostile.begin(); it != hostile.end(); ++it)
        for (auto file = it->begin(); file != it->end(); ++file)
            if (!it.key().startsWith(GdtfLibraryImporter::kGlbSourcePrefix) && file.key().endsWith(QLatin1String(".qml"))) {
                // The leading newline ties the match to a Node at the start of a line, so indented
                // child nodes are not touched. The handler is put directly inside that element.
                file->replace("\nNode {", "\nNode {\n    Component.onCompleted: console.log(\"marker\")");
                ++components;
            }
    // Without this check the test would pass for nothing if the fixture stored no QML components.
    ASSERT_GT(components, 0);
    // Writes under the same row and keys, so a later call replaces what an earlier one stored. The
    // lambda returns void, as ASSERT_TRUE requires.
    const auto storeAll = [&](const QHash<QString, UserLibraryStore::BalsamFiles> &outputs) {
        for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it)
            ASSERT_TRUE(store.storeBalsamOutput(row, it.key(), it.value()));
    };
    storeAll(hostile);

    BalsamCache &cache = BalsamCache::instance();
    // The cache is shared by the process. Components installed earlier would otherwise answer for
    // these assets and hide what this import did.
    cache.clear();
    QStringList meshAssets;
    {
        LogCapture log;
        ASSERT_TRUE(import(row));
        // Several objects may share one mesh asset, so ids are collected without repeats; the
        // count at the end compares against distinct assets.
        for (SceneObject3D *mesh : allOf<SceneObject3D>(doc))
            if (!mesh->meshAssetId().isEmpty() && !meshAssets.contains(mesh->meshAssetId()))
                meshAssets << mesh->meshAssetId();
        ASSERT_FALSE(meshAssets.isEmpty());
        // An empty path means that no component is installed for the asset. The import itself
        // still succeeded, and the mesh objects are in the document.
        for (const QString &asset : meshAssets)
            EXPECT_TRUE(cache.componentQml(asset).isEmpty()) << asset.toStdString();
        EXPECT_FALSE(log.linesStartingWith(QStringLiteral("[3d] stored conversion of asset ")).isEmpty());
    }

    storeAll(own);
    // Cleared again so that the second import has to install from the store. The mesh asset ids
    // gathered from the first placement are expected to hold for this one too.
    cache.clear();
    ASSERT_TRUE(import(row, QPointF(1, 2)));
    int installed = 0;
    for (const QString &asset : meshAssets) {
        const QString component = cache.componentQml(asset);
        if (component.isEmpty())
            continue;
        ++installed;
        QFile file(component);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("marker"));
    }
    // The loop skips assets without a component, so this comparison is what demands one for each
    // of them.
    EXPECT_EQ(installed, meshAssets.size());
    // Leaves the shared cache empty for the tests that follow.
    cache.clear();
}

TEST_F(GlobalLibrarySourceImport, FixtureResourceAheadOfAPlacement)
{
    const QString row = gdtfRow();
    // Same geometry and archive as the fixture row, with the format written in capitals. The
    // format is compared with case, so this row does not count as a fixture and yields no resource
    // below.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("upper"), QStringLiteral("Upper"), store.geometryJson(row), {},
                                  QStringLiteral("Lighting Device"), QString(), store.modelBlob(row),
                                  QStringLiteral("GDTF")));
    source.activeAssetStore = nullptr;
    EXPECT_EQ(source.ensureFixtureResource(row, &doc), nullptr);
    source.activeAssetStore = &assets;
    EXPECT_EQ(source.ensureFixtureResource(row, nullptr), nullptr);
    EXPECT_EQ(source.ensureFixtureResource(QStringLiteral("upper"), &doc), nullptr);
    // None of the three refused calls added anything to the document.
    EXPECT_TRUE(doc.objects().empty());

    Asset *resource = source.ensureFixtureResource(row, &doc);
    ASSERT_NE(resource, nullptr);
    // Made ahead of a placement, the resource gets an undo step of its own.
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Add Fixture to Library")});
    EXPECT_EQ(source.ensureFixtureResource(row, &doc), resource);
    // Finding an existing resource records no step, so repeated calls do not fill the undo stack.
    EXPECT_EQ(doc.undoStackNames().size(), 1);
    EXPECT_TRUE(source.hasDocumentResource(row, &doc));
    EXPECT_FALSE(source.hasDocumentResource(row, nullptr));
    EXPECT_FALSE(source.hasDocumentResource(QStringLiteral("upper"), &doc));

    // The placement then uses that resource and makes no other.
    const size_t count = allOf<Asset>(doc).size();
    ASSERT_TRUE(import(row));
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&doc, row), resource);
    EXPECT_EQ(allOf<LightingDevice>(doc).size(), 1);
    EXPECT_EQ(doc.undoStackNames().size(), 2);
    // Undoes the placement alone. The resource belongs to the earlier step and stays, unlike a
    // resource created by the placement itself, which is undone with it.
    doc.undo();
    EXPECT_EQ(allOf<Asset>(doc).size(), count);
}

// Two ways for the fixture path to be unavailable: an archive with nowhere to put its assets, and
// an asset store with no archive to read. In both, the import still succeeds from the row's stored
// geometry and logs why.
TEST_F(GlobalLibrarySourceImport, GdtfRowWithoutFixturePathFallsBackToItsGeometry)
{
    const QString row = gdtfRow();
    // The fixture row's stored geometry under another id, without archive.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("no-archive"), QStringLiteral("Head"), store.geometryJson(row), {},
                                  QStringLiteral("Lighting Device"), QString(), QByteArray(), QStringLiteral("gdtf")));
    // One way of losing the fixture path: the row, whether an asset store is set, the log text
    // expected, and the label the equipment must carry.
    struct Case
    {
        const char *label;
        QString row;
        bool withAssetStore;
        QString note;
        QString name;
    };
    const Case cases[] = {
        {"no asset store", row, false, QStringLiteral("GDTF row %1 but NO active asset store").arg(row),
         QStringLiteral("Spot Long")},
        {"no archive", QStringLiteral("no-archive"), true,
         QStringLiteral("GDTF row no-archive \u2014 archive missing or parse failed"), QStringLiteral("Head")},
    };
    for (const Case &c : cases) {
        // A new document for each case. It owns what lastImported returns, so the results are read
        // before the loop body ends.
        Document target;
        source.activeAssetStore = c.withAssetStore ? &assets : nullptr;
        source.placeAt = QPointF();
        LogCapture log;
        EXPECT_TRUE(source.importItem(c.row, &target)) << c.label;
        EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(c.note)) << c.label;
        // The stored equipment with its 2D symbol, no lighting device, in one step.
        auto *equipment = qobject_cast<EquipmentObject *>(source.lastImported());
        ASSERT_NE(equipment, nullptr) << c.label;
        EXPECT_EQ(equipment->label(), c.name) << c.label;
        EXPECT_TRUE(qobject_cast<Asset *>(equipment->symbolAsset().linkedObject())) << c.label;
        EXPECT_TRUE(allOf<LightingDevice>(target).isEmpty()) << c.label;
        EXPECT_EQ(target.undoStackNames(), QStringList{QStringLiteral("Import Asset")}) << c.label;
        // The fallback must not leave a fixture resource, or a later import of the row would find
        // one that no archive stands behind.
        EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&target, c.row), nullptr) << c.label;
    }
}

TEST_F(GlobalLibrarySourceImport, SymbolRowKeepsItsPlaceOrMovesToThePoint)
{
    Asset *original = scratch.addObject<Asset>();
    RectangleObject *a = addRect(scratch, 100, 0, 20, 20);
    RectangleObject *b = addRect(scratch, 300, 0, 20, 20);
    for (RectangleObject *r : {a, b})
        original->childObjects().addLink(r);
    // A value set just to be recognised after the round trip through encodeAsset.
    original->setStretchAxis(2);
    ASSERT_TRUE(store.exportAsset(QStringLiteral("chair"), QStringLiteral("Chair"),
                                  LibraryAssetCodec::encodeAsset(original), {}, QStringLiteral("2d-object"), QString(),
                                  {}, {}));
    // Squares of side 20 centred at x = 100 and x = 300 span 90 to 310, so the symbol's own centre
    // is (200, 0). The point (0, 0) keeps it there; any other point, here (1000, 2000), becomes
    // the actor's location.
    const struct
    {
        QPointF at;
        glm::dvec3 expected;
    } cases[] = {{QPointF(0, 0), glm::dvec3(200, 0, 0)}, {QPointF(1000, 2000), glm::dvec3(1000, 2000, 0)}};
    for (const auto &c : cases) {
        Document target;
        source.placeAt = c.at;
        ASSERT_TRUE(source.importItem(QStringLiteral("chair"), &target));
        auto *asset = qobject_cast<Asset *>(source.lastImported());
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->name(), QStringLiteral("Chair"));
        EXPECT_EQ(asset->stretchAxis(), 2);
        EXPECT_EQ(asset->childObjects().linkedObjects().size(), 2u);
        // The link back to the library row is JSON text held in an attribute, so it has to be
        // parsed before its fields can be read.
        const QJsonObject origin =
            QJsonDocument::fromJson(asset->attributeByName(QStringLiteral("OriginRef"))->toVariant().toString().toUtf8())
                .object();
        // QJsonObject returns its keys sorted, so this is the complete list of fields whatever
        // order they were written in.
        EXPECT_EQ(origin.keys(), (QStringList{"itemId", "kind", "mtime"}));
        EXPECT_EQ(origin.value("itemId").toString(), QStringLiteral("chair"));
        EXPECT_EQ(origin.value("kind").toString(), QStringLiteral("userlib"));
        // JSON numbers are doubles; whole numbers up to 2^53 come back exactly, so the time can be
        // compared for equality.
        EXPECT_EQ(qint64(origin.value("mtime").toDouble()), store.modifiedAt(QStringLiteral("chair")));
        const QList<Actor *> actors = allOf<Actor>(target);
        ASSERT_EQ(actors.size(), 1);
        // The drawing gets an actor that refers to the asset; the shapes belong to the asset and
        // not to the placed object.
        EXPECT_EQ(actors[0]->assetDef().linkedObject(), asset);
        EXPECT_EQ(actors[0]->location(), c.expected);
        EXPECT_EQ(target.undoStackNames(), QStringList{QStringLiteral("Import Asset")});
        target.undo();
        EXPECT_TRUE(target.objects().empty());
    }
}

TEST_F(GlobalLibrarySourceImport, GroupsInARecordComeBackWithTheirMembersInsideTheAsset)
{
    auto *group = scratch.addObject<SceneGroup>();
    for (double x : {0.0, 100.0}) {
        RectangleObject *member = addRect(scratch, x, 0, 20, 20);
        // Membership is held on both sides, the member's parent link and the group's child list,
        // so both are set by hand here.
        member->parentGroupLink().setLink(group);
        group->childrenLink().addLink(member);
    }
    // Only the group and the loose rectangle are listed. The two members travel inside the group's
    // node.
    addRow(QStringLiteral("grouped"), QStringLiteral("Pair"), QStringLiteral("2d-object"),
           {group, addRect(scratch, 300, 0, 10, 10)});
    ASSERT_TRUE(import(QStringLiteral("grouped")));
    auto *asset = qobject_cast<Asset *>(source.lastImported());
    ASSERT_NE(asset, nullptr);
    const QList<SceneGroup *> groups = allOf<SceneGroup>(doc);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->childrenLink().size(), 2) << "the members came back";
    // Nothing rebuilt lies loose in the drawing: the group is the asset's content.
    EXPECT_TRUE(asset->childObjects().contains(groups[0]->id()));
    // Direct children only: the group and the loose rectangle. The three rectangles counted next
    // are the two members plus that one.
    EXPECT_EQ(asset->childObjects().size(), 2);
    EXPECT_EQ(allOf<RectangleObject>(doc).size(), 3);
}

TEST_F(GlobalLibrarySourceImport, EquipmentRowGetsSymbolGroupTypeAndModel)
{
    auto *equipment = scratch.addObject<EquipmentObject>();
    auto *solid = scratch.addObject<SceneObject3D>();
    // Drawing shapes stand on both sides of the equipment to show that they are sorted by kind and
    // not by position: the two rectangles become the symbol, the equipment and the solid become
    // the group.
    addRow(QStringLiteral("full"), QStringLiteral("Spot 1"), QStringLiteral("Lighting Device"),
           {addRect(scratch, 0, 0, 10, 10), equipment, addRect(scratch, 5, 5, 4, 4), solid});
    // The length is passed explicitly because the bytes contain zeros, at which a plain string
    // constructor would stop.
    addRow(QStringLiteral("bare"), QString(), QStringLiteral("Lighting Device"), {equipment},
           QByteArray("glTF\x02\0\0\0", 8), QString());

    ASSERT_TRUE(import(QStringLiteral("full"), QPointF(700, 800)));
    auto *group = qobject_cast<SceneGroup *>(source.lastImported());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label(), QStringLiteral("Spot 1"));
    // The point goes to the group as a whole, since the group is the placed object here.
    EXPECT_EQ(group->location(), glm::dvec3(700, 800, 0));
    const auto members = group->childrenLink().linkedObjects();
    ASSERT_EQ(members.size(), 2u);
    auto *placed = qobject_cast<EquipmentObject *>(members[0]);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(qobject_cast<SceneObject3D *>(members[1]));
    EXPECT_EQ(placed->parentGroupLink().linkedObject(), group);
    EXPECT_EQ(placed->label(), QStringLiteral("Spot 1"));
    auto *symbol = qobject_cast<Asset *>(placed->symbolAsset().linkedObject());
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->name(), QStringLiteral("Spot 1"));
    EXPECT_EQ(symbol->childObjects().linkedObjects().size(), 2u);
    EXPECT_EQ(placed->representation2D(), 0);
    auto *type = qobject_cast<ObjectType *>(placed->objectTypeLink().linkedObject());
    ASSERT_NE(type, nullptr);
    // The type is named after the row, and its parent after the row's library type.
    EXPECT_EQ(type->name(), QStringLiteral("Spot 1"));
    ASSERT_NE(type->parentType(), nullptr);
    EXPECT_EQ(type->parentType()->name(), QStringLiteral("Lighting Device"));
    EXPECT_TRUE(placed->attributeByName(QStringLiteral("UseClassStrokeColor"))->toVariant().toBool());
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Import Asset")});

    // Equipment alone is the placed object; its model bytes of no stated
    // format are stored as GLB under the row's name ("Unnamed" by the store).
    ASSERT_TRUE(import(QStringLiteral("bare")));
    auto *alone = qobject_cast<EquipmentObject *>(source.lastImported());
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->parentGroupLink().linkedObject(), nullptr);
    // With no drawing shapes in the record there is nothing to build a symbol from, so the link
    // stays empty.
    EXPECT_EQ(alone->symbolAsset().linkedObject(), nullptr);
    auto *unnamedType = qobject_cast<ObjectType *>(alone->objectTypeLink().linkedObject());
    ASSERT_NE(unnamedType, nullptr);
    // The parent type made by the first import is found again instead of being created twice.
    EXPECT_EQ(unnamedType->parentType(), type->parentType());
    ASSERT_FALSE(alone->model3DAssetId().isEmpty());
    EXPECT_EQ(assets.metadata(alone->model3DAssetId()).mimeType, QStringLiteral("model/gltf-binary"));
    EXPECT_EQ(assets.metadata(alone->model3DAssetId()).name, QStringLiteral("Unnamed"));
    EXPECT_EQ(doc.undoStackNames().size(), 2);
    doc.undo();
    doc.undo();
    EXPECT_TRUE(allOf<EquipmentObject>(doc).isEmpty());
}

// Covers rows that define something without placing it: a layout with its part, and a tag style.
// It then imports one of them again, and finally a row that decodes to nothing, once on its own
// and once inside a transaction the caller holds open.
TEST_F(GlobalLibrarySourceImport, DefinitionRowsImportOnceAndFailuresLeaveNoTrace)
{
    Asset *part = scratch.addObject<Asset>();
    part->setName(QStringLiteral("Logo"));
    part->childObjects().addLink(addRect(scratch, 0, 0, 30, 10));
    auto *layout = scratch.addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Frame"));
    tbl::Slot slot;
    slot.id = QStringLiteral("logo");
    // The layout refers to its part by id text, so the import has to bring the part along and have
    // the slot name an asset in the receiving document.
    slot.part = part->id().toString();
    layout->setSlots({slot});
    ASSERT_TRUE(store.exportAsset(QStringLiteral("frame"), QStringLiteral("Frame Row"),
                                  LibraryAssetCodec::encodeLayout(&scratch, layout), {}, QStringLiteral("title-block"),
                                  QString(), {}, {}));
    // The same asset is stored under another row type; it is this type that makes the imported
    // asset a data tag style.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("style"), QStringLiteral("Tag"), LibraryAssetCodec::encodeAsset(part),
                                  {}, QStringLiteral("data-tag-style"), QString(), {}, {}));
    // Only parts, no layout: the parts must not stay behind.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("hollow"), QStringLiteral("Hollow"),
                                  QStringLiteral("[{\"type\":\"@part\",\"id\":\"p\",\"data\":{},\"children\":[]}]"), {},
                                  QStringLiteral("title-block"), QString(), {}, {}));

    ASSERT_TRUE(import(QStringLiteral("frame")));
    auto *imported = qobject_cast<TitleBlockLayout *>(source.lastImported());
    ASSERT_NE(imported, nullptr);
    // The layout keeps its own name, not the row's name "Frame Row".
    EXPECT_EQ(imported->name(), QStringLiteral("Frame"));
    // The slot's id must resolve in doc. If it pointed at no object there, the layout would have
    // lost its logo.
    auto *newPart = qobject_cast<Asset *>(doc.objectById(UniqueId::fromString(imported->layoutSlots()[0].part)));
    ASSERT_NE(newPart, nullptr);
    EXPECT_EQ(newPart->childObjects().linkedObjects().size(), 1u);
    EXPECT_EQ(LibraryAssetCodec::findImported(&doc, QStringLiteral("frame")), imported);
    ASSERT_TRUE(import(QStringLiteral("style")));
    EXPECT_TRUE(qobject_cast<Asset *>(source.lastImported())->isDataTagStyle());
    EXPECT_EQ(doc.undoStackNames(), (QStringList{QStringLiteral("Import Asset"), QStringLiteral("Import Asset")}));
    EXPECT_TRUE(allOf<Actor>(doc).isEmpty()) << "definitions place nothing";

    // Imported once: a second import adds nothing, not even an empty step.
    const size_t count = doc.objects().size();
    ASSERT_TRUE(import(QStringLiteral("frame")));
    // A repeated import still succeeds and reports the existing layout as its result.
    EXPECT_EQ(source.lastImported(), imported);
    EXPECT_EQ(doc.objects().size(), count);
    EXPECT_EQ(doc.undoStackNames().size(), 2);

    LogCapture log;
    EXPECT_FALSE(import(QStringLiteral("hollow")));
    // A failed import clears the previous result, so a caller cannot mistake the layout imported
    // before for this row's.
    EXPECT_EQ(source.lastImported(), nullptr);
    EXPECT_EQ(doc.objects().size(), count);
    EXPECT_EQ(doc.undoStackNames().size(), 2);
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(
        QStringLiteral("GlobalLibrarySource::importItem: title-block row hollow decoded to nothing \u2014 NOTHING imported")));

    // Inside the caller's step nothing is ended here.
    doc.openTransaction(QStringLiteral("Caller"));
    addRect(doc, 0, 0, 1, 1);
    EXPECT_FALSE(import(QStringLiteral("hollow")));
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoText(), QStringLiteral("Caller"));
}

TEST_F(GlobalLibrarySourceImport, DamagedRowsAndPointsLeaveTheDocumentAsItWas)
{
    // Well-formed JSON of a known type, nested 303 levels deep: the outer array, the node, its
    // props and 300 arrays. The refusal therefore does not come from a syntax error or an unknown
    // type.
    QString deep = QStringLiteral("[{\"type\":\"RectangleObject\",\"props\":{\"a\":");
    deep += QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']')) + QStringLiteral("}}]");
    const struct
    {
        const char *id;
        QString geometry;
        QString type;
    } rows[] = {
        {"not-json", QStringLiteral("<svg/>"), QStringLiteral("2d-object")},
        {"object", QStringLiteral("{\"kind\":\"truss-profile\"}"), QStringLiteral("Straight Truss")},
        {"deep", deep, QStringLiteral("2d-object")},
        {"unknown-types", QStringLiteral("[{\"type\":\"Nope\"},{\"type\":\"Asset\",\"props\":{}}]"),
         QStringLiteral("2d-object")},
        {"only-groups", QStringLiteral("[{\"type\":\"SceneGroup\",\"props\":{}}]"), QStringLiteral("2d-object")},
        {"settings-only", QStringLiteral("[{\"type\":\"@asset\",\"data\":{}}]"), QStringLiteral("title-block-part")},
        {"layout-not-object", QStringLiteral("[{\"type\":\"@layout\",\"data\":[]}]"), QStringLiteral("title-block")},
        {"broken-gdtf", QStringLiteral("{}"), QStringLiteral("Lighting Device")},
    };
    // Only broken-gdtf gets model bytes and a format. Its archive cannot be parsed and its
    // geometry is an empty object, so the fallback to geometry has nothing to build from either.
    for (const auto &r : rows)
        ASSERT_TRUE(store.exportAsset(QLatin1String(r.id), QStringLiteral("Row"), r.geometry, {}, r.type, QString(),
                                      QLatin1String(r.id) == QLatin1String("broken-gdtf") ? QByteArray("PK\x03\x04xx", 6)
                                                                                          : QByteArray(),
                                      QLatin1String(r.id) == QLatin1String("broken-gdtf") ? QStringLiteral("gdtf")
                                                                                          : QString()));
    // A sound row, so that its refusals below can come from the point alone.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("good"), QStringLiteral("Good"),
                                  compact(QJsonArray{SceneClipboard::serializeNode(addRect(scratch, 0, 0, 5, 5))}), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));

    // A known step before the failures. An import that undid too much, or left an empty step
    // behind, would show up in the undo stack.
    doc.openTransaction(QStringLiteral("Before"));
    addRect(doc, 0, 0, 10, 10);
    doc.commitTransaction();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides the damaged rows, this tries an id that is not in the store, an empty id, and the
    // good row with x not a number or y infinite, so each coordinate is checked on its own.
    const struct
    {
        const char *id;
        QPointF at;
    } cases[] = {
        {"not-json", {}},       {"object", {}},        {"deep", {}},           {"unknown-types", {5, 5}},
        {"only-groups", {}},    {"settings-only", {}}, {"layout-not-object", {}}, {"broken-gdtf", {}},
        {"missing-row", {}},    {"", {}},              {"good", {nan, 0}},     {"good", {0, inf}},
    };
    // All cases share one document, so anything left behind by one, an open transaction included,
    // would also be there for the next.
    for (const auto &c : cases) {
        const size_t count = doc.objects().size();
        EXPECT_FALSE(import(QLatin1String(c.id), c.at)) << c.id;
        EXPECT_EQ(doc.objects().size(), count) << c.id;
        EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Before")}) << c.id;
        EXPECT_FALSE(doc.hasActiveTransaction()) << c.id;
        EXPECT_EQ(source.lastImported(), nullptr) << c.id;
    }
    // The same row at a finite point is placed, which shows that the earlier failures left both
    // the source and the document usable.
    EXPECT_TRUE(import(QStringLiteral("good"), QPointF(3, 4)));
}

} // namespace
