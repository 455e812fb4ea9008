// The hover highlight on its own, over a stand-in pick source and a host
// that hands out the scene's geometries by name: what the tool is told
// under the cursor, and when the chrome is baked, found and emptied.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/Tool.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/ToolHover3D.h"

#include "tests/view3d/FakePickSource.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPainterPath>

using namespace VRO;

namespace {

struct Source : test::FakePickSource
{
    bool hasHitTest = true;
    UniqueId under = UniqueId::createNull();
    mutable QList<QPointF> asked;
    bool planHit(const QPointF &world, UniqueId &id) const override
    {
        // Returns before noting the point, so asked holds just the points that a working hit test
        // was given.
        if (!hasHitTest)
            return false;
        asked.append(world);
        id = under;
        return true;
    }
};

struct Host : ToolHoverHost
{
    Tool *tool = nullptr;
    QHash<QString, SceneGeometry3D *> scene;
    // Notes each lookup, found or not, so a test can tell a kept geometry from one looked up
    // again.
    mutable QStringList looked;
    Tool *activeTool() const override { return tool; }
    SceneGeometry3D *sceneGeometry(const QString &name) const override
    {
        looked.append(name);
        // A name the scene lacks gives null, which is how a scene that isn't loaded yet looks to
        // the hover.
        return scene.value(name);
    }
    // With the origin at zero, baked x and z can be compared directly with the plan's x and y.
    QPointF bakeOrigin() const override { return {}; }
};

struct OutlineTool : Tool, HoverHighlightProvider
{
    QPainterPath path;
    DocumentObject *hovered = nullptr;
    // Counts the calls, since hovered alone can't tell being told of nothing from not being told.
    int told = 0;
    QPainterPath hoverHighlightPath() const override { return path; }
    double hoverHighlightElevation() const override { return 0.0; }
    void setHoverObject(DocumentObject *object) override
    {
        hovered = object;
        ++told;
    }
    void show(const QPainterPath &p)
    {
        // The path has to be in place before the signal, because whoever answers it reads the path
        // back from the tool.
        path = p;
        emit previewChanged();
    }
};

QPainterPath square()
{
    QPainterPath p;
    p.addRect(QRectF(0, 0, 400, 300));
    return p;
}

class ToolHover3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.source = &renderer;
        source.doc = &doc;
    }
    Document doc;
    Scene2DRenderer renderer;
    Source source;
    Host host;
    // pick refers to source, and hover to host, source and pick, so they must stay in this order.
    // The tool comes last and is destroyed first, while hover still exists.
    PickService pick{source};
    ToolHover3D hover{host, source, pick};
    OutlineTool tool;
};

} // namespace

// The scene's geometries are looked up when a bake first needs them, and
// again once the scene forgot them; a scene without them is no fault.
TEST_F(ToolHover3DTest, TheChromeIsFoundWhenFirstBakedAndFollowsTheTool)
{
    host.tool = &tool;
    hover.follow(&tool);
    // Following a tool bakes its outline at once, so both names are looked up before any preview
    // change.
    EXPECT_EQ(host.looked, (QStringList{QStringLiteral("geomHoverHighlight"), QStringLiteral("geomHoverOutline")}));
    tool.show(square());
    EXPECT_EQ(hover.wash(), nullptr) << "no scene loaded yet";

    SceneGeometry3D wash, outline;
    host.scene = {{QStringLiteral("geomHoverHighlight"), &wash}, {QStringLiteral("geomHoverOutline"), &outline}};
    // The failed lookups were not remembered as final: this bake asks again and now finds both
    // geometries.
    tool.show(square());
    EXPECT_EQ(hover.wash(), &wash);
    EXPECT_TRUE(wash.hasData());
    EXPECT_TRUE(outline.hasData());
    host.looked.clear();
    tool.show(square());
    EXPECT_TRUE(host.looked.isEmpty()) << "found once, kept";

    // Forgets the kept geometries, as is needed when a scene is replaced; the next bake then looks
    // them up by name again.
    hover.setGeometries(nullptr, nullptr);
    SceneGeometry3D newWash, newOutline;
    host.scene = {{QStringLiteral("geomHoverHighlight"), &newWash}, {QStringLiteral("geomHoverOutline"), &newOutline}};
    tool.show(square());
    EXPECT_TRUE(newWash.hasData()) << "a reloaded scene's geometries are found again";

    OutlineTool next;
    host.tool = &next;
    // The new tool has an empty path, and baking it on the spot is what wipes the old tool's
    // outline without waiting for a signal.
    hover.follow(&next);
    EXPECT_FALSE(newWash.hasData()) << "the new tool's own, empty, outline";
    // The previous tool signals with a real outline, which would fill the geometry again if it
    // were still connected.
    tool.show(square());
    EXPECT_FALSE(newOutline.hasData()) << "the old tool is no longer followed";
    host.tool = nullptr;
    hover.follow(nullptr);
    EXPECT_FALSE(hover.active());
}

// The scene's hit asks the canvas at the plan point; without one the ray
// pick finds the record under the ray. No source, no document or no
// provider: nobody is told.
TEST_F(ToolHover3DTest, TheToolHearsWhatLiesUnderTheCursor)
{
    auto *rect = doc.addObject<RectangleObject>();
    host.tool = &tool;
    source.under = rect->id();
    // The hit point is enough here, so the ray is left empty.
    hover.probe(true, QVector3D(5, 7, 9), {}, {}, 1.0);
    EXPECT_EQ(tool.hovered, rect);
    ASSERT_EQ(source.asked.size(), 1);
    EXPECT_EQ(source.asked[0], QPointF(5, 9)) << "baked z is the plan's y";

    // The ray pick works on the records, so the rectangle needs one with a filled shape. The fill
    // is solid and fully opaque, which gives the ray an area to meet and not just an outline.
    Renderable2D *record = renderer.renderable(rect->id(), true);
    record->setWorldPath(square());
    record->fillKind = Renderable2D::FillSolid;
    record->fillColor = Qt::white;
    record->fillOpacity = 1.0;
    record->geometryDirty = true;
    renderer.touch(rect->id());
    const QVector3D down(0, -1, 0);
    // The square spans 0 to 400 in x and 0 to 300 in the plan's y. A ray straight down from (200,
    // 5000, 150) lands inside it at (200, 150), and one from x 2000 misses. The last row has a
    // scene hit, but the canvas gives no answer, so the ray has to decide.
    const struct
    {
        const char *name;
        bool hit;
        bool hitTest;
        QVector3D rayOrigin;
        DocumentObject *expected;
    } cases[] = {
        {"under the ray", false, true, QVector3D(200, 5000, 150), rect},
        {"beside it", false, true, QVector3D(2000, 5000, 150), nullptr},
        {"a scene hit on a canvas without a hit test", true, false, QVector3D(200, 5000, 150), rect},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.hasHitTest = c.hitTest;
        const int told = tool.told;
        hover.probe(c.hit, {}, c.rayOrigin, down, 1.0);
        // The tool is told once per probe, also when nothing is found, so that it can drop its
        // last highlight.
        EXPECT_EQ(tool.told, told + 1);
        EXPECT_EQ(tool.hovered, c.expected);
    }

    const int told = tool.told;
    source.source = nullptr;
    hover.probe(true, {}, {}, {}, 1.0);
    // Put back before the document is taken away, so each probe lacks one thing alone.
    source.source = &renderer;
    source.doc = nullptr;
    hover.probe(true, {}, {}, {}, 1.0);
    source.doc = &doc;
    // A tool that provides no hover highlight, so there is nobody to tell even with the source and
    // the document in place.
    Tool plain;
    host.tool = &plain;
    hover.probe(true, {}, {}, {}, 1.0);
    EXPECT_EQ(tool.told, told);
}
