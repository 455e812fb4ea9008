// Set Origin in 3D on its own: the pick over a document's records, a host
// that stands in for the view's tool, selection and bake.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/FakePickSource.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/DesignerTools.h"
#include "view3d/OriginTool.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <vector>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Each test changes these fields between calls, and the overrides read them on each call, so a new
// tool or selection counts from the next click on. The two counters tell a click that selected
// from one that edited.
struct FakeHost : OriginHost
{
    Tool *tool = nullptr;
    bool source = true;
    QList<DocumentObject *> selected;
    int selects = 0;
    int edits = 0;

    Tool *activeTool() const override { return tool; }
    bool canSelect() const override { return source; }
    QList<DocumentObject *> selection() const override { return selected; }
    void select(const QList<DocumentObject *> &objects) override
    {
        // Kept as the current selection, so the object one click selects is what the tool finds
        // selected at the next.
        selected = objects;
        ++selects;
    }
    void documentEdited() override { ++edits; }
};

// Member order matters here: the pick is built on the source, and the tool under test on the host,
// the source and the pick, so each must be declared before what refers to it. The constructor body
// then fills in the pointers, when all members exist.
struct Origin
{
    Origin()
    {
        source.source = &h.renderer;
        source.doc = &h.doc;
        host.tool = &tool;
    }
    // A flat rectangle the pick meets on its plan record.
    RectangleObject *plate(const QRectF &r)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        o->setExtrudeHeight(100);
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
        return o;
    }
    // A mesh from (0, 0, 0) to (1000, 500, 2000), no plan record.
    SceneObject3D *box()
    {
        auto *o = h.add<SceneObject3D>();
        o->setMesh({{0, 0, 0}, {1000, 0, 0}, {1000, 500, 2000}}, {});
        return o;
    }
    // A click straight down at a plan point, the ray in baked space.
    void clickDown(double x, double y, double wpp = 1.0)
    {
        // Baked space has y up, so plan y goes into z: clickDown(995, 5) starts at (995, 10000,
        // 5). The height of 10000 is above all the shapes in these tests, the tallest being the
        // 2000 high mesh.
        origin.pick(false, {}, QVector3D(float(x), 10000.0f, float(y)), QVector3D(0, -1, 0), wpp, {});
    }

    ProviderHarness h;
    test::FakePickSource source;
    PickService pick{source};
    FakeHost host;
    SetOriginTool tool;
    OriginTool origin{host, source, pick};
};

TEST(OriginTool, WithoutItsToolADocumentOrACanvasNothingIsTouched)
{
    struct Case
    {
        const char *what;
        // Runs after the box is selected, so each case takes away just one thing from a setup that
        // is otherwise complete.
        std::function<void(Origin &)> take;
        // A preset needs no canvas: the target is already chosen.
        bool presetRefused;
    };
    const std::vector<Case> cases = {
        {"another tool", [](Origin &o) { o.host.tool = nullptr; }, true},
        {"no document", [](Origin &o) { o.source.doc = nullptr; }, true},
        {"no canvas to select on", [](Origin &o) { o.host.source = false; }, false},
    };
    for (const Case &c : cases) {
        Origin o;
        SceneObject3D *box = o.box();
        o.host.selected = {box};
        c.take(o);
        o.clickDown(500, 250);
        // A miss is tried as well as a point within the box's plan bounds, because a miss normally
        // changes the selection too: it empties it.
        o.clickDown(5000, 5000);
        EXPECT_EQ(o.host.selects, 0) << c.what;
        EXPECT_EQ(o.host.edits, 0) << c.what;
        EXPECT_EQ(box->worldTransform().location, glm::dvec3(0, 0, 0)) << c.what;
        o.origin.applyPreset(2);
        // Compares two truths: the box still being at zero must match presetRefused. With no
        // canvas the preset therefore has to move the origin, so an unmoved box fails that case.
        EXPECT_EQ(box->worldTransform().location == glm::dvec3(0, 0, 0), c.presetRefused) << c.what;
    }
}

TEST(OriginTool, AClickChoosesTheTargetThenMovesItsOriginOntoACornerNearby)
{
    struct Case
    {
        const char *what;
        // wpp is the plan length of one pixel, and it decides whether the corner is near enough.
        // From (995, 5) to (1000, 0) is about 7.07 units: 7 pixels at 1.0, inside the limit of 12,
        // but 14 pixels at 0.5, outside it.
        double x, y, wpp;
        glm::dvec3 origin;
    };
    // The group holds a plate 100 high and a mesh with a corner on the
    // plate's top at (1000, 0): within 12 pixels the origin takes the corner.
    const std::vector<Case> cases = {
        {"the point met on the plate's top", 400, 300, 1.0, {400, 300, 100}},
        {"a corner seven pixels off", 995, 5, 1.0, {1000, 0, 100}},
        {"the same corner fourteen pixels off", 995, 5, 0.5, {995, 5, 100}},
    };
    for (const Case &c : cases) {
        Origin o;
        auto *group = o.h.add<SceneGroup>();
        RectangleObject *plate = o.plate({0, 0, 1000, 1000});
        auto *corner = o.h.add<SceneObject3D>();
        corner->setMesh({{1000, 0, 100}, {3000, 0, 100}, {3000, 2000, 100}}, {});
        // The casts give the braced list one element type, which the loop needs. Membership is
        // linked both ways, from the group to its child and from the child to its parent.
        for (SceneObject *member : {static_cast<SceneObject *>(plate), static_cast<SceneObject *>(corner)}) {
            group->childrenLink().addLink(member);
            member->parentGroupLink().setLink(group);
        }
        // Only the plate stands for the group; any other leaf stands for itself.
        o.source.target = [&](DocumentObject *leaf) -> DocumentObject * { return leaf == plate ? group : leaf; };

        // No target yet: the click selects what it met, then nothing.
        o.clickDown(c.x, c.y, c.wpp);
        EXPECT_EQ(o.host.selected, QList<DocumentObject *>{group}) << c.what;
        EXPECT_EQ(o.host.edits, 0) << c.what;
        o.clickDown(5000, 5000, c.wpp);
        EXPECT_TRUE(o.host.selected.isEmpty()) << c.what;

        // The miss has just emptied the selection, so the group is put back by hand. The same
        // click as the first one now finds a target and moves its origin instead of selecting.
        o.host.selected = {group};
        o.clickDown(c.x, c.y, c.wpp);
        EXPECT_EQ(o.host.edits, 1) << c.what;
        const glm::dvec3 at = group->worldTransform().location;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(at[a], c.origin[a], 1e-6) << c.what << ", axis " << a;
        EXPECT_NEAR(plate->worldTransform().location.x, 0.0, 1e-6) << c.what << ": the plate stays";
    }
}

TEST(OriginTool, PresetsAndModeActOnTheOneSelectedObject)
{
    Origin o;
    SceneObject3D *box = o.box();
    EXPECT_EQ(o.origin.target(), nullptr);
    o.host.selected = {box};
    EXPECT_EQ(o.origin.target(), box);
    o.origin.applyPreset(1);
    // The bounds run from (0, 0, 0) to (1000, 500, 2000), so preset 1 lands on the middle in plan
    // at the lowest height.
    EXPECT_EQ(box->worldTransform().location, glm::dvec3(500, 250, 0));
    EXPECT_EQ(o.host.edits, 1);
    glm::dvec3 min, max;
    ASSERT_TRUE(o.origin.worldMeshBounds(box, min, max));
    // Moving the whole object by (500, 250, 0) would have put this corner at (1500, 750, 2000); an
    // origin move must leave it alone.
    EXPECT_EQ(max, glm::dvec3(1000, 500, 2000)) << "the mesh stays where it was";
    // Two selected objects are no target.
    o.host.selected = {box, o.box()};
    o.origin.applyPreset(2);
    EXPECT_EQ(box->worldTransform().location, glm::dvec3(500, 250, 0));

    // Made after the presets, so it counts only what the mode calls below announce.
    QSignalSpy heard(&o.origin, &OriginTool::stateChanged);
    o.origin.setMode(7);
    EXPECT_EQ(o.origin.mode(), 0) << "an unknown mode is the first";
    o.origin.setMode(1);
    EXPECT_EQ(o.origin.mode(), 1);
    // Both calls were heard, including the one whose unknown mode fell back to 0.
    EXPECT_EQ(heard.count(), 2);
    o.host.tool = nullptr;
    // The mode is 1 here, so 0 would be a real change; the silence comes from the missing tool
    // alone.
    o.origin.setMode(0);
    EXPECT_FALSE(o.origin.active());
    EXPECT_EQ(heard.count(), 2) << "no tool, no change";
}

} // namespace
