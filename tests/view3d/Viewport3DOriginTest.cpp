// Set Origin's side of the 3D view: the target, the mode the scene's panel
// switches and the presets that put the origin on the target's mesh box.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/CanvasStandIn.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/DesignerTools.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

using Source = VRO::test::CanvasStandIn;

struct Origin
{
    Origin()
    {
        view.setDocument(&h.doc);
        view.setSceneSource(&source);
        view.setActiveTool(&tool);
    }
    ~Origin() { view.setActiveTool(nullptr); }

    // A box from (x, y, 0) to (x + 1000, y + 500, 2000).
    SceneObject3D *box(double x = 0.0, double y = 0.0)
    {
        // One triangle is enough, because bounds depend only on the lowest and highest corner
        // values: the three corners already reach both ends of the box on each axis.
        auto *o = h.add<SceneObject3D>();
        o->setMesh({{x, y, 0}, {x + 1000, y, 0}, {x + 1000, y + 500, 2000}}, {});
        return o;
    }

    ProviderHarness h;
    Source source{h.renderer};
    SetOriginTool tool;
    Viewport3D view;
};

} // namespace

TEST(Viewport3DOrigin, PresetsPutTheOriginOnTheTargetsWorldBox)
{
    struct Case
    {
        const char *name;
        int preset;
        glm::dvec3 origin;
    };
    // Base and Top keep the box's centre in x and y, (500, 250), and take its low or high z, 0 or
    // 2000. A number outside 0 to 4 is not refused but handled as Center.
    for (const Case c : {Case{"Center", 0, {500, 250, 1000}}, Case{"Base", 1, {500, 250, 0}},
                         Case{"Top", 2, {500, 250, 2000}}, Case{"Min", 3, {0, 0, 0}},
                         Case{"Max", 4, {1000, 500, 2000}}, Case{"another number is the centre", 9, {500, 250, 1000}}}) {
        SCOPED_TRACE(c.name);
        // A new scene for each preset, since applying one moves the object's origin and the next
        // would start from there.
        Origin t;
        SceneObject3D *box = t.box();
        t.source.selection = {box};
        t.view.applyOriginPreset(c.preset);
        EXPECT_EQ(box->worldTransform().location, c.origin);
        glm::dvec3 min, max;
        // For Center the location moves by (500, 250, 1000), so the mesh must shift by the
        // opposite amount relative to its origin for the world box to stay in place.
        ASSERT_TRUE(t.view.worldMeshBounds(box, min, max));
        EXPECT_EQ(min, glm::dvec3(0, 0, 0)) << "the mesh stays where it was";
        EXPECT_EQ(max, glm::dvec3(1000, 500, 2000));
    }
}

TEST(Viewport3DOrigin, BoundsWalkGroupsAndSkipWhatHasNoMesh)
{
    Origin t;
    auto *group = t.h.add<SceneGroup>();
    SceneObject3D *a = t.box();
    SceneObject3D *b = t.box(3000, -1000);
    // Membership is written on both ends: the group lists the member, and the member points back
    // to its group.
    for (SceneObject *member : {static_cast<SceneObject *>(a), static_cast<SceneObject *>(b)}) {
        group->childrenLink().addLink(member);
        member->parentGroupLink().setLink(group);
    }
    // A group that lists itself is walked once.
    group->childrenLink().addLink(group);
    glm::dvec3 min(7), max(7);
    ASSERT_TRUE(t.view.worldMeshBounds(group, min, max));
    // The union of both members: a covers x 0 to 1000 and y 0 to 500, b covers x 3000 to 4000 and
    // y -1000 to -500.
    EXPECT_EQ(min, glm::dvec3(0, -1000, 0));
    EXPECT_EQ(max, glm::dvec3(4000, 500, 2000));

    auto *flat = t.h.add<SceneGroup>();
    auto *rect = t.h.add<RectangleObject>();
    rect->setCorner2({100, 100, 0});
    flat->childrenLink().addLink(rect);
    auto *model = t.h.add<SceneObject3D>(); // imported, before the scene reports its boxes
    for (SceneObject *none : {static_cast<SceneObject *>(flat), static_cast<SceneObject *>(rect),
                              static_cast<SceneObject *>(model)}) {
        SCOPED_TRACE(none->typeName().toStdString());
        // Seven is not a value the call would leave by clearing its outputs, so finding it
        // afterwards shows that a failed call did not write to min.
        min = max = glm::dvec3(7);
        EXPECT_FALSE(t.view.worldMeshBounds(none, min, max));
        EXPECT_EQ(min, glm::dvec3(7)) << "left unchanged";
        t.source.selection = {none};
        // Compared with the stack as it was, not with an empty one, so steps from building the
        // scene would not matter.
        const QStringList before = t.h.doc.undoStackNames();
        t.view.applyOriginPreset(1);
        EXPECT_EQ(t.h.doc.undoStackNames(), before) << "no bounds, no change";
    }
}

TEST(Viewport3DOrigin, OnlyOneSelectedObjectUnderTheActiveToolIsATarget)
{
    Origin t;
    SceneObject3D *a = t.box();
    SceneObject3D *b = t.box(3000, 0);
    t.source.selection = {a, b};
    EXPECT_EQ(t.view.currentOriginTarget(), nullptr);
    t.view.applyOriginPreset(2);
    EXPECT_EQ(a->worldTransform().location, glm::dvec3(0, 0, 0));
    t.source.selection = {a};
    EXPECT_EQ(t.view.currentOriginTarget(), a);

    // The selection is still just a, which was a valid target a moment ago, so the refusal below
    // can come only from the tool.
    Boolean3DTool other;
    t.view.setActiveTool(&other);
    EXPECT_FALSE(t.view.originToolActive());
    t.view.applyOriginPreset(2);
    EXPECT_EQ(a->worldTransform().location, glm::dvec3(0, 0, 0)) << "another tool is active";
    t.view.setActiveTool(&t.tool);
    EXPECT_TRUE(t.view.originToolActive());
    t.view.applyOriginPreset(2);
    EXPECT_EQ(a->worldTransform().location, glm::dvec3(500, 250, 2000));
    // The stack covers the whole test, so the two refused presets must have left nothing on it.
    EXPECT_EQ(t.h.doc.undoStackNames().size(), 1) << "one step";
}

TEST(Viewport3DOrigin, TheModeFollowsThePanelAndTheSignalTheTool)
{
    Origin t;
    // Connected after the fixture has activated its tool, so that change is not counted.
    QSignalSpy changed(&t.view, &Viewport3D::originStateChanged);
    struct Case
    {
        int asked;
        int mode;
    };
    // Only 1 selects mode 1; other numbers, negative ones included, fall back to 0.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{5, 0}, Case{-1, 0}}) {
        t.view.setOriginMode(c.asked);
        EXPECT_EQ(t.tool.originMode, c.mode) << c.asked;
        EXPECT_EQ(t.view.originModeInt(), c.mode) << c.asked;
    }
    // One signal for each call, even for the last two, which leave the mode at 0.
    EXPECT_EQ(changed.count(), 4);
    // This call is the fifth signal and the tool change below the sixth.
    t.view.setOriginMode(1);
    Boolean3DTool other;
    t.view.setActiveTool(&other);
    EXPECT_EQ(changed.count(), 6) << "a tool change tells the scene";
    // The view reports 0 while another tool is active, but the origin tool keeps its own mode 1,
    // as the last check shows.
    EXPECT_EQ(t.view.originModeInt(), 0);
    t.view.setOriginMode(1);
    EXPECT_EQ(changed.count(), 6) << "nothing without the tool";
    EXPECT_EQ(t.tool.originMode, 1);
}
