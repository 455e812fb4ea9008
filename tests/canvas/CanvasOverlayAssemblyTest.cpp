/*
 * Checks the list of overlay items a canvas builds from its state, without painting anything. Each
 * test sets some state (a snap result, acquired points, a selection, an active tool, a crop edit),
 * calls buildOverlay and picks the items of interest out of the list by colour, dash, width or
 * path. Build order matters where a test indexes the picked items. Tools are locals declared after
 * the canvas and so die before it, which is why the tests reset activeTool before they end. The
 * last test counts log lines instead of items.
 */
#include "CanvasSheetSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/InteractionTrace.h"
#include "canvas/CanvasSnapping.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DrawingTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

const QColor kOrange(255, 170, 0);

// A tool with a fixed hover highlight and preview.
class PreviewTool : public Tool, public HoverHighlightProvider
{
public:
    QPainterPath hover;
    QPainterPath preview;
    QLineF line;
    QPainterPath hoverHighlightPath() const override { return hover; }
    // Does nothing, so the hover path stays what the test set, whatever object is under the
    // pointer.
    void setHoverObject(DocumentObject *) override {}
    QPainterPath previewPath(double) const override { return preview; }
    QLineF previewLine() const override { return line; }
};

// QColor::rgb() gives full opacity whatever the alpha, so the match is on red, green and blue
// alone. Matches keep their build order, which callers index into.
QList<OverlayItem> itemsOfColour(const QList<OverlayItem> &items, const QColor &colour)
{
    QList<OverlayItem> out;
    for (const OverlayItem &item : items)
        if (item.color.rgb() == colour.rgb())
            out.append(item);
    return out;
}

// Compared whole against an item's colour, so the alpha of 230 has to match too, unlike in
// itemsOfColour.
QColor accent()
{
    QColor c = ThemeManager::instance().palette().accent;
    c.setAlpha(230);
    return c;
}

int countPath(const QList<OverlayItem> &items, const QPainterPath &path)
{
    int n = 0;
    for (const OverlayItem &item : items)
        if (item.path == path)
            ++n;
    return n;
}

} // namespace

TEST(CanvasOverlayAssembly, SnapMarkerShapeFollowsTheKind)
{
    CanvasDoc t;
    t.view->camera.zoom = 2.0; // s = 7 px = 3.5 units
    const double s = 3.5;
    struct Case
    {
        int kind;
        QRectF bounds;
        int elements; // path elements of the marker
    };
    // With s = 3.5 each marker's box runs from 96.5 to 103.5 across and from 76.5 to 83.5 down.
    const QPointF p(100, 80);
    // A count includes the moves: a closed four-sided outline stored with its last edge has 1 + 4
    // = 5 elements, a closed triangle 1 + 3 = 4, two separate strokes 2 + 2 = 4. The None row
    // still expects a marker: hide() takes it away, not the kind.
    const Case cases[] = {
        {SnapEngine::Endpoint, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), 5},
        {SnapEngine::Midpoint, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), 4},
        {SnapEngine::Center, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), -1},
        {SnapEngine::Intersection, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), 4},
        {SnapEngine::OnLine, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), 5},
        {SnapEngine::None, QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        SnapEngine::SnapResult shown;
        shown.kind = c.kind;
        shown.point = p;
        t.view->owners().snapping.marker().show(shown);
        const QList<OverlayItem> marks = itemsOfColour(t.view->buildOverlay(), kOrange);
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0].width, 1.5);
        EXPECT_FALSE(marks[0].fill);
        const QRectF box = marks[0].path.boundingRect();
        EXPECT_NEAR(box.left(), c.bounds.left(), 1e-9);
        EXPECT_NEAR(box.top(), c.bounds.top(), 1e-9);
        EXPECT_NEAR(box.width(), c.bounds.width(), 1e-9);
        EXPECT_NEAR(box.height(), c.bounds.height(), 1e-9);
        if (c.elements > 0) {
            EXPECT_EQ(marks[0].path.elementCount(), c.elements);
        }
    }
    // The diamond and the midpoint triangle are different shapes.
    SnapEngine::SnapResult midpoint = t.view->owners().snapping.marker().last();
    midpoint.kind = SnapEngine::Midpoint;
    t.view->owners().snapping.marker().show(midpoint);
    const QPainterPath triangle = itemsOfColour(t.view->buildOverlay(), kOrange).first().path;
    EXPECT_TRUE(triangle.contains(QPointF(p.x(), p.y() + s * 0.9)));
    t.view->owners().snapping.marker().hide();
    EXPECT_TRUE(itemsOfColour(t.view->buildOverlay(), kOrange).isEmpty());
}

TEST(CanvasOverlayAssembly, AxisCrossingDrawsTwoDashedLinesTheLockedOneWider)
{
    CanvasDoc t;
    SnapEngine::SnapResult r;
    // The crossing (120, 90) takes its y from source A at (50, 90) and its x from source B at
    // (120, 40), so A gives the horizontal line and B the vertical one.
    r.kind = SnapEngine::AxisCrossing;
    r.point = QPointF(120, 90);
    r.axisIndexA = 0;
    r.axisOriginA = QPointF(50, 90);
    r.axisIndexB = 1;
    r.axisOriginB = QPointF(120, 40);
    t.view->owners().snapping.marker().show(r);

    struct Case
    {
        int lock;
        QColor firstColour;
        double firstWidth;
        QColor secondColour;
        double secondWidth;
    };
    const Case cases[] = {
        {-1, kOrange, 0.75, kOrange, 0.75},
        {0, QColor(230, 80, 80), 1.25, kOrange, 0.75},
        {1, kOrange, 0.75, QColor(90, 200, 110), 1.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lock);
        // The marker was shown once, before the loop, so the overlay has to read the lock anew at
        // each build.
        t.view->axisLock = c.lock;
        const QList<OverlayItem> items = t.view->buildOverlay();
        QList<OverlayItem> dashed;
        for (const OverlayItem &item : items)
            if (item.dash == 1)
                dashed.append(item);
        ASSERT_EQ(dashed.size(), 2);
        EXPECT_EQ(dashed[0].color.rgb(), c.firstColour.rgb());
        EXPECT_EQ(dashed[0].width, c.firstWidth);
        EXPECT_EQ(dashed[1].color.rgb(), c.secondColour.rgb());
        EXPECT_EQ(dashed[1].width, c.secondWidth);
        // The first is horizontal through the first source, the second vertical.
        EXPECT_DOUBLE_EQ(dashed[0].path.boundingRect().height(), 0.0);
        EXPECT_DOUBLE_EQ(dashed[0].path.boundingRect().top(), 90.0);
        EXPECT_DOUBLE_EQ(dashed[1].path.boundingRect().width(), 0.0);
        EXPECT_DOUBLE_EQ(dashed[1].path.boundingRect().left(), 120.0);
    }
    // A kind-6 result with an axis index outside 0..3 draws no axis line.
    r.kind = SnapEngine::AxisExtension;
    // The rest of r is left over from the crossing, axisIndexB = 1 included, so a count of zero
    // also means that an extension draws no line for its second axis.
    r.axisIndexA = 7;
    t.view->owners().snapping.marker().show(r);
    int dashedCount = 0;
    for (const OverlayItem &item : t.view->buildOverlay())
        dashedCount += item.dash == 1 ? 1 : 0;
    EXPECT_EQ(dashedCount, 0);
}

TEST(CanvasOverlayAssembly, AcquiredPointsAndAnchorAreStars)
{
    CanvasDoc t;
    // At zoom 1 a pixel is a world unit, so a star reaching 5 pixels each way about (10, 20) has
    // the box (5, 15, 10, 10).
    t.view->camera.zoom = 1.0;
    SnapEngine::AcquiredPoint a;
    a.point = QPointF(10, 20);
    t.view->snapEngine.acquired = {a};
    t.view->snapEngine.axisFromActive = true;
    t.view->snapEngine.axisFrom = QPointF(60, 70);
    const QList<OverlayItem> stars = itemsOfColour(t.view->buildOverlay(), kOrange);
    ASSERT_EQ(stars.size(), 2);
    EXPECT_EQ(stars[0].path.boundingRect(), QRectF(5, 15, 10, 10));
    EXPECT_EQ(stars[1].path.boundingRect(), QRectF(55, 65, 10, 10));
    EXPECT_EQ(stars[0].path.elementCount(), 8);
    // Without an anchor the placing drawing tool's last point takes its place,
    // but only under an axis lock.
    t.view->snapEngine.acquired.clear();
    t.view->snapEngine.axisFromActive = false;
    DrawingTool drawing;
    drawing.state = DrawingTool::Placing;
    drawing.anchor = QPointF(30, 30);
    t.view->activeTool = &drawing;
    // axisLock has not been set yet, so the tool's anchor gives no star.
    EXPECT_TRUE(itemsOfColour(t.view->buildOverlay(), kOrange).isEmpty());
    t.view->axisLock = 0;
    const QList<OverlayItem> anchor = itemsOfColour(t.view->buildOverlay(), kOrange);
    ASSERT_EQ(anchor.size(), 1);
    EXPECT_EQ(anchor[0].path.boundingRect(), QRectF(25, 25, 10, 10));
    t.view->activeTool = nullptr;
}

TEST(CanvasOverlayAssembly, KeyVertexDotsStopAboveThreeHundredSelected)
{
    CanvasDoc t;
    QList<DocumentObject *> objects;
    // One more than the limit. At a step of 3 and a width of 2 the rectangles do not overlap.
    for (int i = 0; i < 301; ++i)
        objects.append(t.rect(QRectF(i * 3, 0, 2, 2)));
    MoveNudgeTool move;
    t.view->activeTool = &move;
    // Counts the filled items of no outline width in the exact accent colour, which is how the
    // dots are told from the rest.
    auto dots = [&] {
        int n = 0;
        for (const OverlayItem &item : t.view->buildOverlay())
            if (item.fill && item.color == accent() && item.width == 0.0)
                ++n;
        return n;
    };
    t.view->setSelectedObjects(objects.mid(0, 300));
    int expected = 0;
    // Summed from the objects themselves, so the test does not depend on how many key vertices a
    // rectangle has.
    for (DocumentObject *o : objects.mid(0, 300))
        expected += int(static_cast<SceneObject *>(o)->keyVertices().size());
    ASSERT_GT(expected, 0);
    EXPECT_EQ(dots(), expected);
    t.view->setSelectedObjects(objects);
    // Past the limit all the dots go; the first 300 objects do not keep theirs.
    EXPECT_EQ(dots(), 0);
    // The select tool shows handles of its own instead.
    SelectTool select;
    t.view->activeTool = &select;
    t.view->setSelectedObjects(objects.mid(0, 1));
    EXPECT_EQ(dots(), 0);
    t.view->activeTool = nullptr;
    EXPECT_EQ(dots(), int(static_cast<SceneObject *>(objects[0])->keyVertices().size()));
}

TEST(CanvasOverlayAssembly, ToolChromeDrawsEachPathOnce)
{
    CanvasDoc t;
    PreviewTool tool;
    QPainterPath shape;
    shape.addRect(10, 10, 30, 30);
    struct Case
    {
        const char *name;
        QPainterPath hover;
        QPainterPath preview;
        QLineF line;
        int hoverItems;
        int previewItems;
        int lineItems;
    };
    QPainterPath other;
    other.addEllipse(QPointF(50, 50), 5, 5);
    // A hover path is drawn as two items. A preview equal to it adds none, so the shape is not
    // drawn a third time; a different one adds one item. A line of no length, as from QLineF() or
    // (5, 5) to (5, 5), adds nothing.
    const Case cases[] = {
        {"same path", shape, shape, QLineF(), 2, 0, 0},
        {"different paths", shape, other, QLineF(0, 0, 40, 0), 2, 1, 1},
        {"no hover", QPainterPath(), other, QLineF(5, 5, 5, 5), 0, 1, 0},
    };
    t.view->activeTool = &tool;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.hover = c.hover;
        tool.preview = c.preview;
        tool.line = c.line;
        const QList<OverlayItem> items = t.view->buildOverlay();
        if (!c.hover.isEmpty()) {
            EXPECT_EQ(countPath(items, c.hover), c.hoverItems + c.previewItems * (c.preview == c.hover ? 1 : 0));
        }
        if (c.preview != c.hover) {
            EXPECT_EQ(countPath(items, c.preview), c.previewItems);
        }
        // A straight line is a move and a line, so two elements; the width tells it from other
        // chrome.
        int lines = 0;
        for (const OverlayItem &item : items)
            if (item.width == 1.5 && item.path.elementCount() == 2)
                ++lines;
        EXPECT_EQ(lines, c.lineItems);
    }
    t.view->activeTool = nullptr;
}

TEST(CanvasOverlayAssembly, CropOutlineOfTheViewportBeingCropped)
{
    VRO::test::SheetCanvas t;
    Viewport *viewport = t.addViewport(QRectF(200, 150, 200, 100));
    ASSERT_TRUE(t.provider(viewport));
    const QColor blue(75, 190, 255);
    EXPECT_TRUE(itemsOfColour(t.view->buildOverlay(), blue).isEmpty());
    ASSERT_TRUE(t.view->beginViewportCropEdit(viewport));
    const QList<OverlayItem> items = t.view->buildOverlay();
    const QList<OverlayItem> crop = itemsOfColour(items, blue);
    ASSERT_EQ(crop.size(), 5); // the outline and four corner squares
    EXPECT_EQ(crop[0].width, 2.0);
    EXPECT_EQ(crop[0].path.boundingRect(), QRectF(200, 150, 200, 100));
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(crop[i].fill);
        EXPECT_DOUBLE_EQ(crop[i].fillOpacity, 0.9);
        EXPECT_DOUBLE_EQ(crop[i].path.boundingRect().width(), 8.0); // half side 4 px at zoom 1
    }
    const QList<OverlayItem> box = itemsOfColour(items, QColor(25, 35, 50));
    ASSERT_EQ(box.size(), 1);
    EXPECT_DOUBLE_EQ(box[0].fillOpacity, 0.16);
    t.view->finishViewportCropEdit(false);
    EXPECT_TRUE(itemsOfColour(t.view->buildOverlay(), blue).isEmpty());
}

namespace {

// A global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
QStringList g_logged;

// Takes messages of every type and passes none on, so while it is installed any message at all
// counts towards g_logged.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}

} // namespace

TEST(CanvasOverlayAssembly, TracingWritesOneLinePerThirtyOverlays)
{
    CanvasDoc t;
    t.view->owners().trace.enabled = true;
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    for (int i = 0; i < 29; ++i)
        t.view->buildOverlay();
    // Taken after 29 builds. The 30th, just below, writes the first line, and the 30 after it
    // write the second.
    const qsizetype before = g_logged.size();
    t.view->buildOverlay();
    for (int i = 0; i < 30; ++i)
        t.view->buildOverlay();
    // Put back before the checks, since a failing ASSERT returns at once and would leave the
    // handler installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_EQ(before, 0);
    ASSERT_EQ(g_logged.size(), 2);
    for (const QString &line : std::as_const(g_logged)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("[interact] overlay avg "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("(30 samples, "))) << line.toStdString();
    }
    t.view->owners().trace.enabled = false;
}
