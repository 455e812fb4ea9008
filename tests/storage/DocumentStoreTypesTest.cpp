// Round trip of every registered document object class through the file.
#include "storage/DocumentStore.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/Sqlite.h"
#include "support/DistinctValues.h"

#include <gtest/gtest.h>

#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <glm/gtc/quaternion.hpp>

#include <memory>

using namespace VRO;

namespace {

QString mapJson(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Rewrites every object row's data as the JSON text of the same map, the
// other row form the reader accepts.
void rewriteRowsAsJson(const QString &file)
{
    Sqlite db;
    ASSERT_TRUE(db.open(file));
    std::vector<std::pair<QString, QByteArray>> rows;
    {
        Stmt select(db, QStringLiteral("SELECT id, data FROM objects"));
        while (select.step() == Stmt::Row) {
            const QVariantMap map = QCborValue::fromCbor(select.columnBlob(1)).toVariant().toMap();
            rows.emplace_back(select.columnText(0), QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
        }
    }
    ASSERT_FALSE(rows.empty());
    Stmt update(db, QStringLiteral("UPDATE objects SET data = ? WHERE id = ?"));
    for (const auto &[id, json] : rows)
        ASSERT_TRUE(update.bind(1, QString::fromUtf8(json)) && update.bind(2, id) && update.exec());
}

// A pair that counts the mesh rebuilds the load asks for.
class CountingPair : public ComputedGeometryObject
{
public:
    QString typeName() const override { return QStringLiteral("TestCountingPair"); }
    void regenerateMesh() override { ++rebuilds; }
    int rebuilds = 0;
};

// A pair over a mesh of its own, one over a stored mesh, one without a 3D half.
void addCountingPairs(Document &doc)
{
    for (const QString &assetId : {QString(), QStringLiteral("mesh-asset")}) {
        auto mesh = std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("SceneObject3D")));
        static_cast<SceneObject3D *>(mesh.get())->setMeshAssetId(assetId);
        DocumentObject *meshObject = doc.addObject(std::move(mesh));
        auto pair = std::make_unique<CountingPair>();
        pair->object3DLink().fromVariant(meshObject->id().toString());
        doc.addObject(std::move(pair));
    }
    doc.addObject(std::make_unique<CountingPair>());
}

} // namespace

// Saves `copies` objects of every registered type and loads them back from
// CBOR and from JSON rows, comparing every attribute.
static void roundTripEveryType(int copies)
{
    registerDocumentTypes();
    const QStringList types = DocumentObjectFactory::registeredTypes();
    ASSERT_GE(types.size(), 48);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("types.VRO"));

    Document doc;
    for (int i = 0; i < copies; ++i)
        ASSERT_NO_FATAL_FAILURE(addEveryType(doc));
    {
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }
    for (bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "JSON rows" : "CBOR rows");
        if (asJson)
            rewriteRowsAsJson(file);
        DocumentStore reader;
        ASSERT_TRUE(reader.open(file));
        Document back;
        ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();
        ASSERT_EQ(back.objects().size(), doc.objects().size());
        for (size_t i = 0; i < doc.objects().size(); ++i) {
            const DocumentObject *x = doc.objects()[i].get();
            const DocumentObject *y = back.objects()[i].get();
            SCOPED_TRACE(x->typeName().toStdString());
            EXPECT_EQ(x->id(), y->id());
            EXPECT_EQ(x->typeName(), y->typeName());
            const QVariantMap mx = x->attributesToPersistentMap();
            const QVariantMap my = y->attributesToPersistentMap();
            EXPECT_EQ(mx.keys(), my.keys());
            for (auto it = mx.cbegin(); it != mx.cend(); ++it)
                EXPECT_EQ(mapJson({{it.key(), it.value()}}), mapJson({{it.key(), my.value(it.key())}}))
                    << it.key().toStdString();
            EXPECT_EQ(mapJson(x->attributeModifiedTimesToMap()), mapJson(y->attributeModifiedTimesToMap()));
        }
    }
}

TEST(DocumentStoreTypes, EveryRegisteredTypeSurvivesSaveAndLoad)
{
    roundTripEveryType(1);
}

// Enough rows that the load makes and fills the objects on the pool threads
// rather than the loading thread: every constructor must give the same object
// there (run under ThreadSanitizer too).
TEST(DocumentStoreTypes, EveryRegisteredTypeMadeOnThePoolMatchesItsOriginal)
{
    roundTripEveryType(8);
}

TEST(DocumentStoreTypes, LoadRebuildsOnlyGeneratedMeshes)
{
    registerDocumentTypes();
    DocumentObjectFactory::registerType(QStringLiteral("TestCountingPair"), [] { return new CountingPair; });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pairs.VRO"));
    {
        Document doc;
        addCountingPairs(doc);
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        ASSERT_TRUE(store.save(&doc));
    }
    DocumentStore store;
    ASSERT_TRUE(store.create(file));
    Document doc;
    doc.setUndoSuppressed(false);
    ASSERT_TRUE(store.load(&doc, false, false));
    EXPECT_FALSE(doc.isUndoSuppressed());
    std::vector<int> rebuilds;
    for (const auto &object : doc.objects())
        if (auto *pair = dynamic_cast<CountingPair *>(object.get()))
            rebuilds.push_back(pair->rebuilds);
    EXPECT_EQ(rebuilds, (std::vector<int>{1, 0, 0}));
}

// Objects made on the loading thread or on the pool, and objects the
// document held before the load, all have their meshes rebuilt as needed.
TEST(DocumentStoreTypes, LoadRebuildsGeneratedMeshesWhereverTheObjectWasMade)
{
    registerDocumentTypes();
    DocumentObjectFactory::registerType(QStringLiteral("TestCountingPair"), [] { return new CountingPair; });
    struct Case
    {
        const char *name;
        int copies; // 5 rows each; beyond 255 rows the pool makes them
        bool heldBefore;
    };
    const Case cases[] = {
        {"few rows", 2, false},
        {"pool rows", 120, false},
        {"pool rows into a document holding a pair", 120, true},
        {"few rows into a document holding a pair", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("pairs.VRO"));
        {
            Document doc;
            for (int i = 0; i < c.copies; ++i)
                addCountingPairs(doc);
            DocumentStore store;
            ASSERT_TRUE(store.create(file));
            ASSERT_TRUE(store.save(&doc));
        }
        Document doc;
        std::vector<int> expected;
        if (c.heldBefore) {
            DocumentObject *mesh = doc.addObject(
                std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("SceneObject3D"))));
            auto pair = std::make_unique<CountingPair>();
            pair->object3DLink().fromVariant(mesh->id().toString());
            doc.addObject(std::move(pair));
            expected.push_back(1);
        }
        for (int i = 0; i < c.copies; ++i)
            expected.insert(expected.end(), {1, 0, 0});
        DocumentStore store;
        ASSERT_TRUE(store.open(file));
        ASSERT_TRUE(store.load(&doc, false, true));
        std::vector<int> rebuilds;
        for (const auto &object : doc.objects())
            if (auto *pair = dynamic_cast<CountingPair *>(object.get()))
                rebuilds.push_back(pair->rebuilds);
        EXPECT_EQ(rebuilds, expected);
    }
}
