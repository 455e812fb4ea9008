/*
 * Checks four kinds of drawing object that have little or no outline of their own: points,
 * construction lines, hatches and PDF pages. Objects come from the factory by type name, from the
 * stack, or from the fixture's add helper where world bounds and key vertices are read. Expected
 * geometry is worked out by hand from location, rotation and size, with a tolerance where a
 * rotation brings in rounding. The last test follows one file name through two setters, the
 * attribute list and the saved map.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/PointObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using PointHatchPdfTest = SceneFixture;

} // namespace

TEST_F(PointHatchPdfTest, NewObjectsCarryTheirDefaults)
{
    const QVariantList zero{0.0, 0.0, 0.0};
    struct Case
    {
        const char *type;
        const char *label;
        bool closed;
        // Names expected at the tail of the attribute list, in this order, while own maps names to
        // default values. The two differ for PdfObject: SourceFile has a default to check but sits
        // ahead of ExtrudeHeight, so it is not part of the tail.
        QStringList order;
        QVariantMap own;
    } cases[] = {
        {"PointObject", "Point", false, {"MarkerSize"}, {{"MarkerSize", 250.0}}},
        {"ConstructionLineObject",
         "Construction Line",
         false,
         {"Direction", "Infinite"},
         {{"Direction", QVariantList{1.0, 0.0, 0.0}}, {"Infinite", true}}},
        {"HatchObject", "Hatch", true, {"Points", "LoopSizes"}, {{"Points", QVariantList{}}, {"LoopSizes", QVariantList{}}}},
        {"PdfObject",
         "PDF Page",
         false,
         {"Width", "Height", "PageNumber", "SourceAssetId"},
         {{"Width", 0.0}, {"Height", 0.0}, {"PageNumber", 0}, {"SourceFile", QString()}, {"SourceAssetId", QString()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(QString::fromLatin1(c.type)));
        // The cast gives null for a null object or one of another class, and the assertion then
        // leaves the whole test before shape is used.
        auto *shape = qobject_cast<SceneObject2D *>(object.get());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->typeName(), QString::fromLatin1(c.type));
        EXPECT_EQ(shape->label(), QString::fromLatin1(c.label));
        EXPECT_EQ(shape->appearance().isClosed.value(), c.closed);
        const auto &attributes = shape->attributes();
        // The type's own attributes come last, so their start is counted from the end. With n
        // attributes in total, PdfObject's four names start at n - 4 and ExtrudeHeight must be at
        // n - 5; a new attribute in between breaks this check.
        const size_t first = attributes.size() - size_t(c.order.size());
        EXPECT_EQ(attributes[first - 1]->name(), QStringLiteral("ExtrudeHeight"));
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(attributes[first + size_t(i)]->name(), c.order[i]);
        const QVariantMap values = shape->attributesToVariantMap();
        for (auto it = c.own.begin(); it != c.own.end(); ++it) {
            const QVariant value = values.value(it.key());
            if (it.value().typeId() == QMetaType::QVariantList) {
                EXPECT_EQ(value.toList(), it.value().toList()) << it.key().toStdString();
            } else {
                EXPECT_EQ(value, it.value()) << it.key().toStdString();
            }
        }
        // No grips and no footprint of their own.
        EXPECT_TRUE(shape->editHandles().isEmpty());
        EXPECT_TRUE(shape->editEdgesLocal().isEmpty());
        // Index 0 is refused as well, which fits the empty handle list: there is no vertex to
        // move, split at or remove.
        EXPECT_FALSE(shape->moveEditVertex(0, QPointF(1, 1)));
        EXPECT_FALSE(shape->insertEditVertex(0, QPointF(1, 1)));
        EXPECT_FALSE(shape->removeEditVertex(0));
        EXPECT_TRUE(shape->extrusionFootprintLocal(48).isEmpty());
        // The footprint's closed flag follows the appearance default, so it is true for the hatch
        // even though its footprint is empty.
        EXPECT_EQ(shape->extrusionFootprintClosed(), c.closed);
    }
}

TEST_F(PointHatchPdfTest, PanelRowsBelongToThePointOnly)
{
    PointObject point;
    const QList<EditableAttribute> rows = point.editableAttributes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].label, QStringLiteral("Marker Size"));
    // Compares addresses: the row must refer to this object's own attribute, not to a copy of its
    // value, so point has to outlive the rows.
    EXPECT_EQ(rows[0].attribute, point.attributeByName(QStringLiteral("MarkerSize")));
    EXPECT_EQ(rows[0].hint, int(EditorHint::Length));
    // One hook that is set makes the whole expression true, so this demands that all four are
    // unset and the row is a plain value editor.
    EXPECT_FALSE(rows[0].doubleSetter || rows[0].valueAcceptable || rows[0].valueWarning || rows[0].action);
    EXPECT_FALSE(rows[0].hasRange);
    EXPECT_TRUE(rows[0].choices.isEmpty());

    EXPECT_TRUE(ConstructionLineObject().editableAttributes().isEmpty());
    EXPECT_TRUE(HatchObject().editableAttributes().isEmpty());
    EXPECT_TRUE(PdfObject().editableAttributes().isEmpty());
}

TEST_F(PointHatchPdfTest, PointAndConstructionLineAreTheirOrigin)
{
    auto *point = add<PointObject>();
    point->setLocation({100, 200, 0});
    point->setScale({4, 4, 1}); // the marker is not scaled
    // The default marker size of 250 is centred on the location: 100 - 125 = -25 and 200 - 125 =
    // 75. A scale of 4 would have given a side of 1000.
    EXPECT_EQ(point->worldBounds(), QRectF(-25, 75, 250, 250));
    EXPECT_EQ(point->keyVertices(), QList<QPointF>{QPointF(100, 200)});
    point->setMarkerSize(40);
    EXPECT_EQ(point->worldBounds(), QRectF(80, 180, 40, 40));

    auto *group = add<SceneGroup>();
    group->setLocation({1000, 0, 0});
    auto *guide = add<ConstructionLineObject>();
    guide->setLocation({5, 6, 0});
    guide->setDirection({0, 3, 0});
    guide->setInfinite(false);
    // The link is set in both directions by hand, from group to child and from child to group. The
    // guide's world position is then 1000 + 5 = 1005 in x and 0 + 6 in y.
    group->childrenLink().addLink(guide);
    guide->parentGroupLink().setLink(group);
    EXPECT_EQ(guide->worldBounds(), QRectF(1005, 6, 0, 0)); // the line's extent is left out
    EXPECT_EQ(guide->keyVertices(), QList<QPointF>{QPointF(1005, 6)});
}

TEST_F(PointHatchPdfTest, HatchBoundsCoverEveryLoop)
{
    auto *hatch = add<HatchObject>();
    hatch->setLocation({10, 20, 0});
    // Without points the bounds collapse to an empty rectangle at the location, not at the world
    // origin.
    EXPECT_EQ(hatch->worldBounds(), QRectF(10, 20, 0, 0));
    EXPECT_TRUE(hatch->keyVertices().isEmpty());

    // A quadrilateral with a triangle inside it (a hole under the even-odd rule).
    hatch->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 80, 0}, {0, 80, 0}, {20, 20, 0}, {60, 20, 0}, {40, 60, 0}});
    // Four points for the outer loop and three for the inner one use up all seven points.
    hatch->setLoopSizes({4, 3});
    hatch->setRotation({0, 0, M_PI / 2});
    const QRectF bounds = hatch->worldBounds();
    // A quarter turn maps (x, y) to (-y, x). Local y from 0 to 80 becomes world x from 10 - 80 =
    // -70 to 10, and local x from 0 to 100 becomes world y from 20 to 120.
    EXPECT_NEAR(bounds.left(), -70, 1e-9);
    EXPECT_NEAR(bounds.top(), 20, 1e-9);
    EXPECT_NEAR(bounds.width(), 80, 1e-9);
    EXPECT_NEAR(bounds.height(), 100, 1e-9);
    EXPECT_TRUE(hatch->keyVertices().isEmpty());

    // Loop sizes that do not fit the points change nothing about the bounds.
    hatch->setRotation({0, 0, 0});
    hatch->setLoopSizes({-2, 1e9, kNaN});
    EXPECT_EQ(hatch->worldBounds(), QRectF(10, 20, 100, 80));
    hatch->setPoints({{kNaN, 0, 0}, {5, 5, 0}});
    // The NaN point is skipped, which leaves (5, 5) moved by (10, 20): one point, so the rectangle
    // has no size.
    EXPECT_EQ(hatch->worldBounds(), QRectF(15, 25, 0, 0));
}

TEST_F(PointHatchPdfTest, PdfPageCorners)
{
    auto *page = add<PdfObject>();
    page->setLocation({100, 100, 0});
    // A page of zero size still has four corners, all at the location, so callers can count on the
    // number.
    EXPECT_EQ(page->keyVertices(), QList<QPointF>(4, QPointF(100, 100)));
    EXPECT_EQ(page->worldBounds(), QRectF(100, 100, 0, 0));

    page->setWidth(200);
    page->setHeight(100);
    page->setRotation({0, 0, M_PI / 2});
    const QList<QPointF> corners = page->keyVertices();
    ASSERT_EQ(corners.size(), 4);
    // The page is centred on its location. The first corner (-100, -50) turns into (50, -100), and
    // adding (100, 100) gives (150, 0). The order of the corners stays tied to the page, not to
    // the world axes.
    expectPointNear(corners[0], QPointF(150, 0));   // (−100, −50)
    expectPointNear(corners[1], QPointF(150, 200)); // (100, −50)
    expectPointNear(corners[2], QPointF(50, 200));  // (100, 50)
    expectPointNear(corners[3], QPointF(50, 0));    // (−100, 50)
    const QRectF bounds = page->worldBounds();
    EXPECT_NEAR(bounds.left(), 50, 1e-9);
    EXPECT_NEAR(bounds.top(), 0, 1e-9);
    EXPECT_NEAR(bounds.width(), 100, 1e-9);
    EXPECT_NEAR(bounds.height(), 200, 1e-9);
}

TEST_F(PointHatchPdfTest, PdfPageOwnsTheSourceFileName)
{
    PdfObject page;
    page.setSourceFile(QStringLiteral("/scene/object.txt")); // the scene object's attribute
    page.setPdfSourceFile(QStringLiteral("/plans/rig.pdf"));
    EXPECT_EQ(page.attributeByName(QStringLiteral("SourceFile"))->toVariant().toString(),
              QStringLiteral("/plans/rig.pdf"));
    EXPECT_EQ(page.attributesToVariantMap().value(QStringLiteral("SourceFile")).toString(),
              QStringLiteral("/plans/rig.pdf"));

    PdfObject back;
    // Loading into a fresh object shows that the name survives a round trip through the map.
    back.attributesFromVariantMap(page.attributesToVariantMap());
    EXPECT_EQ(back.pdfSourceFile(), QStringLiteral("/plans/rig.pdf"));

    // One attribute of that name: either setter is what the other reads and
    // what is saved.
    const auto &all = page.attributes();
    // The saved map has one value per name, so a second attribute called SourceFile would compete
    // with the first for the same key.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const Attribute *a) { return a->name() == QLatin1String("SourceFile"); }),
              1);
    page.setSourceFile(QStringLiteral("/plans/other.pdf"));
    EXPECT_EQ(page.pdfSourceFile(), QStringLiteral("/plans/other.pdf"));
    EXPECT_EQ(page.attributesToVariantMap().value(QStringLiteral("SourceFile")).toString(),
              QStringLiteral("/plans/other.pdf"));
}
