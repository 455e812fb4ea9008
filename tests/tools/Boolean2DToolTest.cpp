/*
 * Drives the boolean tool over three overlapping 100 by 100 rectangles and checks its preview
 * outline, the shape it takes as base, the polyline it inserts and its status hint. The fixture
 * builds the rectangles, activates the tool on the document and then hands it the selection, so a
 * test starts with three operands. From there an insertion mode and a synthetic mouse move steer
 * the preview, which is compared as a rounded bounding box, and a key press inside expectStep
 * applies it.
 */
#include "tools/Boolean2DTool.h"

#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Rounding to six decimals drops the noise of path arithmetic, so a width of 99.99999999 compares
// equal to 100.
QRectF box(const QPainterPath &path)
{
    const QRectF r = path.boundingRect();
    return QRectF(std::round(r.x() * 1e6) / 1e6, std::round(r.y() * 1e6) / 1e6, std::round(r.width() * 1e6) / 1e6,
                  std::round(r.height() * 1e6) / 1e6);
}

// Takes the points through the polyline's own placement first, so the box is in the same plan
// coordinates as the preview whatever local origin the polyline has.
QRectF worldBox(const PolylineObject *polyline)
{
    QPolygonF points;
    for (const glm::dvec3 &p : polyline->points())
        points << polyline->localToWorldPlan(QPointF(p.x, p.y));
    QPainterPath path;
    path.addPolygon(points);
    return box(path);
}

class Boolean2DToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // Sort keys b, a, c: b is the base unless something is hovered.
        setUpStep([&] {
            a = rect({0, 0, 0});
            a->setSortKey(QStringLiteral("b"));
            b = rect({50, 0, 0});
            b->setSortKey(QStringLiteral("a"));
            c = rect({0, 50, 0});
            c->setSortKey(QStringLiteral("c"));
        });
        tool.activate(&doc);
        tool.setSelection({a, b, c});
    }

    void hover(QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, {});
        EXPECT_FALSE(tool.mouseMoveEvent(&event, at, &doc)) << "the canvas goes on with its own hover";
    }

    RectangleObject *a = nullptr; // (0, 0)-(100, 100), key "b"
    RectangleObject *b = nullptr; // (50, 0)-(150, 100), key "a"
    RectangleObject *c = nullptr; // (0, 50)-(100, 150), key "c"
    Boolean2DTool tool;
};

} // namespace

TEST_F(Boolean2DToolTest, BaseModeAndHoverShapeThePreview)
{
    struct Case
    {
        const char *name;
        int mode;
        QPointF hovered; // outside every shape: nothing hovered
        QRectF outline;
    };
    // With b as base, a covers it up to x = 100, which leaves x 100 to 150. The point (20, 140)
    // lies in c alone, and a covers c up to y = 100, which leaves y 100 to 150.
    const Case cases[] = {
        {"difference from the lowest key (b)", 1, {-50, -50}, {100, 0, 50, 100}},
        {"difference from the hovered shape", 1, {20, 140}, {0, 100, 100, 50}},
        {"intersection", 2, {-50, -50}, {50, 50, 50, 50}},
        {"union", 0, {-50, -50}, {0, 0, 150, 150}},
        {"unknown mode is union", 5, {-50, -50}, {0, 0, 150, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(&tool, &Tool::previewChanged);
        tool.setInsertionMode(c.mode);
        hover(c.hovered);
        EXPECT_EQ(box(tool.previewPath()), c.outline);
        // The last two cases share hover point and outline, yet a signal is still expected for the
        // change of mode.
        EXPECT_GE(changed.count(), 1) << "every switch asks for a redraw";
    }
}

TEST_F(Boolean2DToolTest, OverlapHoverPicksTheLargerSortKey)
{
    hover({75, 25}); // inside a (key "b") and b (key "a")
    EXPECT_EQ(tool.primaryId, a->id());
    hover({75, 75}); // inside all three
    EXPECT_EQ(tool.primaryId, c->id());
    // Leaving every shape clears the hovered id, so the lowest sort key decides again.
    hover({500, 500});
    EXPECT_TRUE(tool.primaryId.isNull());
}

TEST_F(Boolean2DToolTest, ApplyIsOneStepAndMatchesThePreview)
{
    tool.setInsertionMode(1);
    hover({20, 140});
    // Read before applying, because the apply empties the preview.
    const QRectF preview = box(tool.previewPath());
    // Undo and redo recreate objects: keep ids.
    QList<UniqueId> inserted;
    QObject::connect(&tool, &Tool::objectInserted, [&](DocumentObject *o) {
        EXPECT_NE(qobject_cast<PolylineObject *>(o), nullptr);
        inserted << o->id();
    });
    expectStep("Boolean Difference", [&] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, {});
        EXPECT_TRUE(tool.keyPressEvent(&enter, &doc));
    });
    ASSERT_EQ(inserted.count(), 1);
    ASSERT_NE(byId<PolylineObject>(inserted.first()), nullptr);
    EXPECT_EQ(worldBox(byId<PolylineObject>(inserted.first())), preview);
    EXPECT_TRUE(tool.candidates.isEmpty());
    EXPECT_TRUE(tool.previewPath().isEmpty());
}

TEST_F(Boolean2DToolTest, FewerThanTwoOperandsApplyNothing)
{
    struct Case
    {
        const char *name;
        QList<DocumentObject *> selection;
    };
    LineObject *line = nullptr;
    setUpStep([&] {
        line = doc.addObject<LineObject>();
        line->setStartPoint({0, 0, 0});
        line->setEndPoint({200, 200, 0});
    });
    const Case cases[] = {
        {"nothing", {}},
        {"one shape", {a}},
        {"one shape and a line, which has no footprint", {a, line}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setSelection(c.selection);
        EXPECT_TRUE(tool.previewPath().isEmpty());
        EXPECT_EQ(tool.statusHint(), QStringLiteral("Boolean Union — select 2+ closed 2D shapes"));
        // A null step name means that no undo step may appear, and both events must come back
        // unhandled.
        expectStep(nullptr, [&] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, {});
            EXPECT_FALSE(tool.keyPressEvent(&enter, &doc));
            EXPECT_FALSE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {}, {10, 10}, &doc));
        });
    }
    tool.setSelection({a, b});
    EXPECT_EQ(tool.statusHint(), QStringLiteral("Boolean Union of 2 shapes — press Enter to apply"));
}

TEST_F(Boolean2DToolTest, RemovedOperandLeavesTheList)
{
    setUpStep([&] { doc.removeObject(c->id()); });
    EXPECT_EQ(tool.candidates.size(), 2);
    // With c gone the union of a and b spans x 0 to 150 and y 0 to 100.
    EXPECT_EQ(box(tool.previewPath()), QRectF(0, 0, 150, 100));
}
