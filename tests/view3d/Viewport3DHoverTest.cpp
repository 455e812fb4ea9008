// The hover highlight of tools that show what a click would act on: the
// probe hands the tool the object under the cursor, the bake turns the
// tool's outline into a wash and an outline at the tool's height, and
// leaving the tool leaves no chrome behind.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DesignerTools.h"
#include "tools/PlacementTools.h"
#include "view3d/Gestures3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/ToolHover3D.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cstring>
#include <vector>

using namespace VRO;

namespace {

// Stands in for the canvas: its records and what a plan click would hit.
struct Source : QObject
{
    Scene2DRenderer renderer;
    UniqueId hit = UniqueId::createNull();
    QList<QPointF> asked;
    // Answers with the preset id whatever the point is, and logs the point so a test can check the
    // plan position the view asked about.
    UniqueId hitTest(const QPointF &world)
    {
        asked.append(world);
        return hit;
    }
};

// A provider whose outline and height the test sets.
struct OutlineTool : Tool, HoverHighlightProvider
{
    QPainterPath path;
    double elevation = 0.0;
    DocumentObject *hovered = nullptr;
    // Tells a call that passed null from no call at all, which hovered alone cannot.
    int hoverCalls = 0;

    QPainterPath hoverHighlightPath() const override { return path; }
    double hoverHighlightElevation() const override { return elevation; }
    void setHoverObject(DocumentObject *object) override
    {
        hovered = object;
        ++hoverCalls;
    }
    void show(const QPainterPath &p)
    {
        // The path is set before the signal, because a listener reads it back through
        // hoverHighlightPath() as soon as the signal arrives.
        path = p;
        emit previewChanged();
    }
};

// Ten packed floats, 40 bytes: position, normal, colour. The bytes of the baked buffer are copied
// straight over it, so the order and size must match what the bake writes.
struct Vertex
{
    float x, y, z, nx, ny, nz, r, g, b, a;
};

// An empty geometry gives an empty vector, so a loop over the result then checks nothing; the
// index counts cover that case.
std::vector<Vertex> verticesOf(const SceneGeometry3D &g)
{
    std::vector<Vertex> out;
    if (!g.hasData())
        return out;
    out.resize(size_t(g.vertexData().size()) / sizeof(Vertex));
    std::memcpy(out.data(), g.vertexData().constData(), out.size() * sizeof(Vertex));
    return out;
}

// Counts 32-bit indices: three to a triangle in the wash, two to a segment in the outline.
int indicesOf(const SceneGeometry3D &g)
{
    return g.hasData() ? int(g.indexData().size() / sizeof(uint32_t)) : 0;
}

class Viewport3DHoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
        view.gestures().hover->setGeometries(&wash, &outline);
        // An origin away from zero, with x and y different, makes a mix-up of plan and baked
        // coordinates show in the numbers.
        view.bakeOrigin = QPointF(1000, 2000);
    }
    void TearDown() override { view.setActiveTool(nullptr); }

    Document doc;
    Source source;
    SceneGeometry3D wash;
    SceneGeometry3D outline;
    // Declared last and so destroyed first, while the document, the source and both geometries it
    // was given still exist.
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DHoverTest, TheOutlineBecomesAWashAndAnOutlineAtTheToolsHeight)
{
    OutlineTool tool;
    tool.elevation = 250;
    view.setActiveTool(&tool);
    QPainterPath closed;
    closed.addPolygon(QPolygonF({{0, 0}, {100, 0}, {100, 50}, {0, 0}}));
    QPainterPath open;
    // Three points left open: one triangle, and two drawn segments plus the closing one make
    // three.
    open.addPolygon(QPolygonF({{0, 0}, {100, 0}, {100, 50}}));
    QPainterPath twoPoints;
    twoPoints.moveTo(0, 0);
    twoPoints.lineTo(100, 0);
    QPainterPath twoShapes = open;
    // The list type is spelled out because two braced points could also build a QRectF, which
    // QPolygonF accepts too. The extra pair adds one segment and no triangle: 3 + 1 = 4 and 1 + 0
    // = 1.
    twoShapes.addPolygon(QPolygonF(QList<QPointF>{{500, 0}, {600, 0}}));
    const struct
    {
        const char *name;
        QPainterPath path;
        int washTriangles;
        int outlineSegments;
    } cases[] = {
        // The fan of four points holds one triangle more, a thin one.
        {"a closed outline gets no closing segment", closed, 2, 3},
        {"an open one is closed by one", open, 1, 3},
        {"two points are one segment and no wash", twoPoints, 0, 1},
        {"every subpath counts", twoShapes, 1, 4},
        {"an empty outline empties the chrome", QPainterPath(), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The bake runs inside the signal, so the geometries can be read right after it without an
        // event loop.
        tool.show(c.path);
        EXPECT_EQ(indicesOf(wash), 3 * c.washTriangles);
        EXPECT_EQ(indicesOf(outline), 2 * c.outlineSegments);
        for (const auto &[geometry, alpha] : {std::pair{&wash, 0.28f}, std::pair{&outline, 0.95f}})
            for (const Vertex &v : verticesOf(*geometry)) {
                EXPECT_FLOAT_EQ(v.y, 250.0f) << "at the tool's height";
                EXPECT_FLOAT_EQ(v.ny, 1.0f) << "facing up";
                EXPECT_FLOAT_EQ(v.g, 174.0f / 255.0f);
                EXPECT_FLOAT_EQ(v.a, alpha);
            }
    }
    // The last case left the chrome empty, so an outline is shown again. Its three segments take
    // six indices but share three stored corners.
    tool.show(open);
    const std::vector<Vertex> corners = verticesOf(outline);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_FLOAT_EQ(corners[2].x, 100.0f - 1000.0f) << "plan x less the bake origin";
    EXPECT_FLOAT_EQ(corners[2].z, 50.0f - 2000.0f) << "plan y on the baked z";

    OutlineTool other;
    view.setActiveTool(&other);
    EXPECT_FALSE(wash.hasData()) << "a new tool bakes its own, empty, outline";
    // Were the old tool still connected, this outline would fill the geometries again.
    tool.show(open);
    EXPECT_FALSE(outline.hasData()) << "the old tool is no longer followed";
    view.setActiveTool(nullptr);
    EXPECT_FALSE(view.toolHoverHighlightActive());
}

TEST_F(Viewport3DHoverTest, TheProbeHandsTheToolWhatLiesUnderTheCursor)
{
    auto *rect = doc.addObject<RectangleObject>();
    OutlineTool tool;
    view.setActiveTool(&tool);
    ASSERT_TRUE(view.toolHoverHighlightActive());
    source.hit = rect->id();
    // The scene's pick at a baked point: the canvas is asked at its plan
    // position.
    view.toolHoverProbe(true, QVector3D(5, 7, 9), {}, {}, 1.0);
    EXPECT_EQ(tool.hovered, rect);
    ASSERT_EQ(source.asked.size(), 1);
    // The bake origin is added back: 5 + 1000 and 9 + 2000. The baked y of 7 is the height and has
    // no part in the plan position.
    EXPECT_EQ(source.asked[0], QPointF(1005, 2009));
    // The source would still answer with the rectangle here, so the null comes from the missing
    // scene hit and not from an empty canvas.
    view.toolHoverProbe(false, {}, {}, {}, 0.0);
    EXPECT_EQ(tool.hovered, nullptr) << "off every object the tool hears of none";
    source.hit = UniqueId::createNull();
    view.toolHoverProbe(true, QVector3D(5, 7, 9), {}, {}, 1.0);
    EXPECT_EQ(tool.hovered, nullptr);
    // OutlineTool stores the object without emitting previewChanged, so nothing has asked for a
    // bake.
    EXPECT_FALSE(wash.hasData()) << "the probe bakes nothing itself";

    // The baked plan is no pick target of the scene: with no scene hit the
    // view's own ray pick finds the record under the ray.
    Renderable2D *record = source.renderer.renderable(rect->id(), true);
    QPainterPath square;
    square.addRect(QRectF(0, 0, 400, 300));
    record->setWorldPath(square);
    record->fillKind = Renderable2D::FillSolid;
    record->fillColor = Qt::white;
    record->fillOpacity = 1.0;
    // The record's fields were written directly, so the test itself marks the record dirty and
    // touches it before probing.
    record->geometryDirty = true;
    source.renderer.touch(rect->id());
    const QVector3D down(0, -1, 0);
    // The source's hit is null by now, so the rectangle can only come from the ray. It starts 5000
    // up and points down at (200, 150), inside the 400 by 300 square; the next one passes at x =
    // 2000, outside it.
    view.toolHoverProbe(false, {}, view.bakedFromDoc(200, 150, 5000), down, 1.0);
    EXPECT_EQ(tool.hovered, rect) << "under the ray";
    view.toolHoverProbe(false, {}, view.bakedFromDoc(2000, 150, 5000), down, 1.0);
    EXPECT_EQ(tool.hovered, nullptr) << "beside it";

    // Without a document there is nobody to ask.
    const int calls = tool.hoverCalls;
    view.setDocument(nullptr);
    view.toolHoverProbe(true, QVector3D(5, 7, 9), {}, {}, 1.0);
    EXPECT_EQ(tool.hoverCalls, calls);
}

TEST_F(Viewport3DHoverTest, TheDesignToolsThatHighlightDoSoIn3D)
{
    auto *rect = doc.addObject<RectangleObject>();
    rect->setCorner1({0, 0, 0});
    rect->setCorner2({400, 300, 0});
    // Lifted to 120 so that a tool drawing at the object's height can be told from one drawing at
    // 0.
    rect->setLocation({0, 0, 120});
    Boolean3DTool boolean;
    StagePlugTool stagePlug;
    Tool plain;
    const struct
    {
        const char *name;
        Tool *tool;
        bool provider;
        float height;
    } cases[] = {
        {"Boolean 3D", &boolean, true, 120.0f},
        {"Stage Plug", &stagePlug, true, 0.0f},
        {"a tool without a highlight", &plain, false, 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.setActiveTool(c.tool);
        EXPECT_EQ(view.toolHoverHighlightActive(), c.provider);
        source.hit = rect->id();
        // The preset hit decides what is found, not the point: with the default origin or any
        // other, the position is merely handed to the source.
        view.toolHoverProbe(true, QVector3D(100, 0, 100), {}, {}, 1.0);
        ASSERT_EQ(wash.hasData(), c.provider);
        EXPECT_EQ(outline.hasData(), c.provider);
        if (c.provider) {
            EXPECT_FLOAT_EQ(verticesOf(outline).front().y, c.height);
        }
        source.hit = UniqueId::createNull();
        // Unlike OutlineTool, these tools report their own change when the hovered object goes,
        // and that signal is what empties the chrome.
        view.toolHoverProbe(true, QVector3D(100, 0, 100), {}, {}, 1.0);
        EXPECT_FALSE(wash.hasData()) << "the tool's change empties it again";
        EXPECT_FALSE(outline.hasData());
    }
}
