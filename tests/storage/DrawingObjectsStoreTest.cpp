/*
 * Fills one object of each of eleven drawing classes with chosen values, saves the document, loads
 * it into a second one and compares the two by object id. The main check compares the persistent
 * attributes of each pair as text; a few typed accessors are then read as well, so that a value
 * must also reach the object's own interface. The original document stays alive throughout,
 * because its objects supply both the ids and the expected values.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

// Every persistent attribute as canonical text, so that number types that
// differ only in width after a reload compare equal.
QByteArray persisted(const DocumentObject &object)
{
    return QJsonDocument(QJsonObject::fromVariantMap(object.attributesToPersistentMap())).toJson(QJsonDocument::Compact);
}

// Puts a new T in the document and gives it values for what the drawing types share. The document
// owns the object; the returned pointer is for setting the attributes specific to T and for later
// lookups by id.
template <typename T>
T *add(Document &doc)
{
    auto *object = static_cast<T *>(doc.addObject(std::make_unique<T>()));
    object->setLocation({123.5, -45.25, 6.0});
    object->setRotation({0.0, 0.0, 0.75});
    object->setScale({2.0, 0.5, 1.0});
    // Flipped rather than set to a fixed value, so it differs from the default whichever way T
    // starts out. A reload that lost it would fall back to the default and fail the comparison.
    object->appearance().isClosed.setValue(!object->appearance().isClosed.value());
    object->setExtrudeHeight(1200.0);
    return object;
}

} // namespace

TEST(DrawingObjectsStoreTest, SaveAndReopenKeepsEveryAttribute)
{
    // Load makes objects from their stored type names, so the types must be registered before it
    // runs.
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drawing.VRO"));

    Document doc;
    auto *line = add<LineObject>(doc);
    line->setStartPoint({-1.5, 2.25, 3.0});
    line->setEndPoint({1e6, -0.1, 0.0});
    auto *rectangle = add<RectangleObject>(doc);
    rectangle->setCorner1({-10.0, -5.0, 1.0});
    rectangle->setCorner2({10.0, 5.0, 2.0});
    auto *circle = add<CircleObject>(doc);
    circle->setCenter({1.0, 2.0, 3.0});
    circle->setRadius(0.1);
    auto *ellipse = add<EllipseObject>(doc);
    ellipse->setSemiMajor(300.0);
    // One third has no finite decimal form, so a store that rounded its numbers would change it.
    ellipse->setSemiMinor(1.0 / 3.0);
    auto *arc = add<ArcObject>(doc);
    arc->setCenter({4.0, 5.0, 6.0});
    arc->setRadius(250.0);
    // The start angle is larger than the end angle on purpose of coverage: a round trip that
    // sorted the two would be noticed.
    arc->setStartAngle(5.5);
    arc->setEndAngle(1.25);
    arc->setMidParam(0.3);
    arc->setFillMode(0);
    auto *polyline = add<PolylineObject>(doc);
    polyline->setPoints({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0.125, 7, 4}});
    // One bulge for each of the four points. The 1e-12 would become zero if small values were
    // rounded away.
    polyline->setBulges({0.5, -1.0, 0.0, 1e-12});
    auto *spline = add<SplineObject>(doc);
    spline->setFitPoints({{0, 0, 0}, {5, 5, 0}, {10, -3, 0.5}});
    spline->setBeginTangent({1, 0.5, 0});
    spline->setEndTangent({0, -2, 0});
    auto *point = add<PointObject>(doc);
    point->setMarkerSize(12.5);
    auto *guide = add<ConstructionLineObject>(doc);
    guide->setDirection({0.6, 0.8, 0});
    guide->setInfinite(false);
    auto *hatch = add<HatchObject>(doc);
    hatch->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 80, 0}, {0, 80, 0}, {20, 20, 0}, {60, 20, 0}, {40, 60, 0}});
    // Splits the seven points above into loops: the first 4 are the outer rectangle, the last 3
    // the triangle inside it.
    hatch->setLoopSizes({4, 3});
    auto *page = add<PdfObject>(doc);
    page->setWidth(2970.0);
    page->setHeight(2100.0);
    page->setPageNumber(3);
    // The two paths differ, so storing one in place of the other would show. The second also has
    // spaces and a non-ASCII letter, which tests the text encoding.
    page->setSourceFile(QStringLiteral("/hidden/base.txt"));
    page->setPdfSourceFile(QStringLiteral("/plans/Rig Plot é.pdf"));
    page->setSourceAssetId(QStringLiteral("asset-42"));

    {
        // The block ends the writing store's lifetime before the reader opens the same path.
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path)) << reader.lastError().toStdString();
    Document back;
    ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
    ASSERT_EQ(back.objects().size(), doc.objects().size());
    for (const auto &original : doc.objects()) {
        SCOPED_TRACE(original->typeName().toStdString());
        // Looked up by id, so this test does not depend on the order in which objects come back.
        const DocumentObject *copy = back.objectById(original->id());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->typeName(), original->typeName());
        // Equal meta objects mean the same Qt class was made, which is more than the type name
        // string alone can show.
        EXPECT_EQ(copy->metaObject(), original->metaObject());
        EXPECT_EQ(persisted(*copy), persisted(*original));
    }

    // Spot checks through the typed accessors.
    auto *pageBack = qobject_cast<PdfObject *>(back.objectById(page->id()));
    ASSERT_NE(pageBack, nullptr);
    EXPECT_EQ(pageBack->pdfSourceFile(), QStringLiteral("/plans/Rig Plot é.pdf"));
    EXPECT_EQ(pageBack->pageNumber(), 3);
    auto *polylineBack = qobject_cast<PolylineObject *>(back.objectById(polyline->id()));
    ASSERT_NE(polylineBack, nullptr);
    // Exact comparison of the values, with no tolerance, so even the 1e-12 bulge has to return
    // unchanged.
    EXPECT_EQ(polylineBack->bulges(), polyline->bulges());
    EXPECT_EQ(polylineBack->points(), polyline->points());
    EXPECT_TRUE(polylineBack->isClosed());
    auto *arcBack = qobject_cast<ArcObject *>(back.objectById(arc->id()));
    ASSERT_NE(arcBack, nullptr);
    EXPECT_EQ(arcBack->fillMode(), 0);
    // 1.25 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(arcBack->endAngle(), 1.25);
    EXPECT_FALSE(arcBack->appearance().isClosed.value());
    auto *hatchBack = qobject_cast<HatchObject *>(back.objectById(hatch->id()));
    ASSERT_NE(hatchBack, nullptr);
    EXPECT_EQ(hatchBack->loopSizes(), (std::vector<double>{4, 3}));
    // Geometry computed from the reloaded attributes is the same.
    EXPECT_EQ(qobject_cast<SplineObject *>(back.objectById(spline->id()))->extrusionFootprintLocal(48),
              spline->extrusionFootprintLocal(48));
}
