/*
 * Builds a document in memory, runs mcp::documentSummary on it and checks the JSON that comes
 * back. The fixture gives each case a fresh document and counts what it already holds, so the
 * cases expect that baseline plus what they add. Layers and boxes go in through the fixture's
 * helpers, and the document owns them; the returned pointers are borrowed.
 */
#include "automation/McpDocumentSummary.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/DesignLayer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace VRO;

namespace {

// A plan object whose world bounds are exactly what the case sets.
class Box : public SceneObject2D
{
public:
    QString typeName() const override { return QStringLiteral("SummaryBox"); }
    // Plan units here are a tenth of a millimetre with Y pointing down. The summary reports
    // millimetres with Y up, so a rect of y 0 to 500 comes out as minY -50 and maxY 0.
    QRectF worldBounds() const override { return rect; }
    QRectF rect;
};

class SummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        doc = std::make_unique<Document>();
        // A null entry in the object list is left out of the baseline, because the summary's count
        // is compared with it exactly.
        for (const auto &object : doc->objects())
            baseline += object ? 1 : 0;
    }
    DesignLayer *layer(const QString &name, int stackOrder, double visibility = 1.0, bool locked = false)
    {
        auto *added = static_cast<DesignLayer *>(doc->addObject(std::make_unique<DesignLayer>()));
        added->setName(name);
        added->setStackOrder(stackOrder);
        added->setVisibility(visibility);
        added->setLocked(locked);
        return added;
    }
    Box *box(const QRectF &rect, DesignLayer *on = nullptr)
    {
        auto *added = static_cast<Box *>(doc->addObject(std::make_unique<Box>()));
        added->rect = rect;
        if (on)
            added->designLayerLink().setLink(on);
        return added;
    }
    QJsonObject summary(const QString &path = QString(), const QString &title = QStringLiteral("Untitled 1"))
    {
        return mcp::documentSummary(*doc, path, title);
    }
    std::unique_ptr<Document> doc;
    int baseline = 0;
};

QByteArray compact(const QJsonValue &value)
{
    // QJsonObject keeps its keys sorted, so the text can be compared literally. A value that is no
    // object, such as null, turns into "{}".
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(SummaryTest, NamesUnitsAndEmptyExtent)
{
    struct Case
    {
        QString path;
        QString title;
        QString name;
        QJsonValue filePath;
    };
    // A path wins over the title, and the .VRO ending alone is cut: "Stage plan.final.VRO" keeps
    // its inner dot and becomes "Stage plan.final". Without a path the title is the name and
    // filePath is null.
    const Case cases[] = {
        {QString(), QStringLiteral("Untitled 3"), QStringLiteral("Untitled 3"), QJsonValue::Null},
        {QStringLiteral("/shows/Stage plan.final.VRO"), QStringLiteral("tab"), QStringLiteral("Stage plan.final"),
         QStringLiteral("/shows/Stage plan.final.VRO")},
        {QStringLiteral("/shows/noext"), QString(), QStringLiteral("noext"), QStringLiteral("/shows/noext")},
    };
    for (const Case &c : cases) {
        const QJsonObject s = summary(c.path, c.title);
        EXPECT_EQ(s.value("name").toString(), c.name);
        EXPECT_EQ(s.value("filePath"), c.filePath);
        EXPECT_EQ(s.value("units").toString(), QStringLiteral("mm, Z-up, degrees"));
        EXPECT_TRUE(s.value("bounds").isNull());
        EXPECT_EQ(s.value("objectCount").toInt(), baseline);
    }
    EXPECT_EQ(summary().keys(),
              (QStringList{"bounds", "filePath", "layers", "name", "objectCount", "objectsByType", "units"}));
}

TEST_F(SummaryTest, CountsLayersAndExtent)
{
    // Second is added before First, so insertion order alone cannot give the expected list.
    // Visibilities 0.0 and -1.0 must both be reported as not visible.
    DesignLayer *second = layer(QStringLiteral("Second"), 2, 0.0, true);
    DesignLayer *first = layer(QStringLiteral("First"), 1);
    DesignLayer *third = layer(QStringLiteral("Third"), 2, -1.0);
    doc->setActiveDesignLayer(first);
    box(QRectF(0, 0, 1000, 500), first);
    box(QRectF(0, 0, 0, 0), first);            // no extent, still counted
    box(QRectF(2000, -300, 0, 100), second);   // a vertical line widens
    box(QRectF(5, 5, 1, 1));                   // on no layer
    const QJsonObject s = summary();
    // Seven is three layers plus four boxes.
    EXPECT_EQ(s.value("objectCount").toInt(), baseline + 7);
    EXPECT_EQ(s.value("objectsByType").toObject().value("SummaryBox").toInt(), 4);
    EXPECT_GE(s.value("objectsByType").toObject().value("DesignLayer").toInt(), 3);
    // Y runs from -300 to 500 over the boxes, which flips to maxY 30 and minY -50, so the height
    // is 80. The line at x 2000 has no width but still moves maxX to 200.
    EXPECT_EQ(compact(s.value("bounds")),
              R"({"height":80,"maxX":200,"maxY":30,"minX":0,"minY":-50,"width":200})");
    QStringList order;
    for (const QJsonValue &entry : s.value("layers").toArray()) {
        const QJsonObject l = entry.toObject();
        const QString name = l.value("name").toString();
        // Layers the document started with match none of these names and are just added to the
        // order.
        if (name == QLatin1String("First")) {
            EXPECT_EQ(compact(l), R"({"active":true,"locked":false,"name":"First","objectCount":2,"visible":true})");
        } else if (name == QLatin1String("Second")) {
            EXPECT_EQ(compact(l), R"({"active":false,"locked":true,"name":"Second","objectCount":1,"visible":false})");
        } else if (name == QLatin1String("Third")) {
            EXPECT_EQ(compact(l), R"({"active":false,"locked":false,"name":"Third","objectCount":0,"visible":false})");
        }
        order << name;
    }
    // By stack order, equal orders in the document's order.
    const qsizetype at = order.indexOf(QStringLiteral("First"));
    ASSERT_NE(at, -1);
    EXPECT_EQ(order.mid(at, 3), (QStringList{"First", "Second", "Third"}));
    Q_UNUSED(third)
}

TEST_F(SummaryTest, SingleObjectBoundsInMillimetres)
{
    box(QRectF(0, 0, 1000, 500));
    EXPECT_EQ(compact(summary().value("bounds")),
              R"({"height":50,"maxX":100,"maxY":0,"minX":0,"minY":-50,"width":100})");
}
