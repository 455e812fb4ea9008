// The Boolean 3D tool's plan over the view's selection: what counts as a
// solid, the messages, the operands a commit removes, one "Boolean 3D" step,
// and model operands taking part as outward solids.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "view3d/ModelScene.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/mesh/soup/GlbTestData.h"
#include "tests/ops/OpsTestSupport.h"
#include "tests/scene/data/TriangleSoupFixtures.h"
#include "tests/support/WaitUntil.h"

#include <glm/geometric.hpp>

#include <QSet>

#include <cstring>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Runs the view's Boolean tools on a real document without a canvas: the fixture wires document,
// asset store, renderer source and 3D tool into one view, and tests hand it selections directly.
// computeBoolean3DPlan derives a plan from the tool's operation and the current selection, and the
// readout, the face preview and applyBoolean3D are all checked against that plan. Operand objects
// must exist before they are selected, and the tool must be active or the plan stays empty. The
// last test does the same for the 2D tool, where only the readout is checked.
struct Source : QObject
{
    Scene2DRenderer renderer;
};

// A closed box in metres, Y up, whose counter-clockwise faces look out, as
// glTF files hold them.
QByteArray boxGlb(const glm::dvec3 &lo, const glm::dvec3 &hi)
{
    const Soup outward = box(lo, hi);
    QByteArray positions;
    QByteArray indices;
    // The bounds start inverted, so the first corner replaces both. glTF requires min and max on a
    // POSITION accessor, which is why they are gathered at all.
    glm::vec3 mn(1e30f), mx(-1e30f);
    for (size_t i = 0; i < outward.size(); ++i) {
        const glm::vec3 p(outward[i]);
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
        positions.append(reinterpret_cast<const char *>(&p), sizeof p);
        // Corners are not shared: index i names position i, so the first triangle is 0, 1, 2. One
        // count therefore serves both accessors, and 16-bit indices limit the soup to 65536
        // corners.
        const quint16 index = quint16(i);
        indices.append(reinterpret_cast<const char *>(&index), sizeof index);
    }
    const int count = int(outward.size());
    // The index view begins where the positions end. With 36 corners the positions take 36 * 12 =
    // 432 bytes, the indices start at byte 432 and take 72, and the buffer is 504 bytes long.
    // Component types 5126 and 5123 are glTF's float and unsigned short, matching the glm::vec3
    // and quint16 written above.
    const QByteArray json = QByteArray(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)")
                            + R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                            + R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + QByteArray::number(count)
                            + R"(,"type":"VEC3","min":[)" + QByteArray::number(mn.x) + ',' + QByteArray::number(mn.y) + ','
                            + QByteArray::number(mn.z) + R"(],"max":[)" + QByteArray::number(mx.x) + ','
                            + QByteArray::number(mx.y) + ',' + QByteArray::number(mx.z)
                            + R"(]},{"bufferView":1,"componentType":5123,"count":)" + QByteArray::number(count)
                            + R"(,"type":"SCALAR"}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)"
                            + QByteArray::number(positions.size()) + R"(},{"buffer":0,"byteOffset":)"
                            + QByteArray::number(positions.size()) + R"(,"byteLength":)"
                            + QByteArray::number(indices.size()) + R"(}],"buffers":[{"byteLength":)"
                            + QByteArray::number(positions.size() + indices.size()) + "}]}";
    // The joined order must match the byte offsets in the JSON: positions first, then indices.
    return test::glbFile(json, positions + indices);
}

class Viewport3DBooleanTest : public OpsTest
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setAssetStore(&store);
        view.setSceneSource(&source);
        view.setActiveTool(&tool);
    }
    // Detaches the tool while every member is still alive, before destruction begins with the
    // view, the last one declared.
    void TearDown() override { view.setActiveTool(nullptr); }

    // Adds a closed box in document units, already in place, so that overlaps can be read straight
    // from the corner values.
    SceneObject3D *meshBox(const glm::dvec3 &lo, const glm::dvec3 &hi)
    {
        auto *mesh = doc.addObject<SceneObject3D>();
        mesh->setMesh(box(lo, hi), {});
        return mesh;
    }
    // Calls the view's own handler for a selection change, standing in for the signal a canvas
    // would send. The list order matters, since it is the operand order.
    void select(const QList<DocumentObject *> &objects) { view.onSourceSelectionChanged(objects); }

    DocumentAssetStore store;
    Source source;
    Boolean3DTool tool;
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DBooleanTest, ThePlanCountsSolidsAndNamesItsOperation)
{
    SceneObject3D *a = nullptr, *b = nullptr, *far = nullptr;
    RectangleObject *flat = nullptr;
    setUpStep([&] {
        a = meshBox({0, 0, 0}, {100, 100, 100});
        b = meshBox({50, 0, 0}, {150, 100, 100});
        // Shares no volume with a or b: a ends at x = 100 and b at 150, while this one starts at
        // 500.
        far = meshBox({500, 0, 0}, {600, 100, 100});
        flat = doc.addObject<RectangleObject>();
        flat->setCorner1({0, 0, 0});
        flat->setCorner2({10, 10, 0});
    });
    const struct
    {
        const char *name;
        int mode;
        QList<DocumentObject *> selection;
        bool valid;
        int solids;
        QString message;
    } cases[] = {
        {"two overlapping boxes", 0, {a, b}, true, 2, "Boolean Union of 2 solids — press Enter to apply"},
        {"difference", 1, {a, b}, true, 2, "Boolean Difference of 2 solids — press Enter to apply"},
        {"an unknown mode is a union", 7, {a, b}, true, 2, "Boolean Union of 2 solids — press Enter to apply"},
        {"a flat shape is no solid", 0, {a, flat}, false, 1, "Boolean 3D: select 2+ solids"},
        {"disjoint boxes intersected", 2, {a, far}, false, 2, "Boolean 3D produced no solid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setInsertionMode(c.mode);
        select(c.selection);
        const Viewport3D::Boolean3DPlan plan = view.computeBoolean3DPlan();
        EXPECT_EQ(plan.valid, c.valid);
        EXPECT_EQ(plan.solidCount, c.solids);
        EXPECT_EQ(plan.message, c.message);
        // Triangles are present exactly when the plan is valid, so a refused plan carries no
        // leftover geometry.
        EXPECT_EQ(plan.triangles.empty(), !c.valid);
    }

    // The selection is still there, so the empty message comes from the missing tool and not from
    // too few solids.
    view.setActiveTool(nullptr);
    const Viewport3D::Boolean3DPlan none = view.computeBoolean3DPlan();
    EXPECT_FALSE(none.valid);
    EXPECT_TRUE(none.message.isEmpty()) << "no plan without the tool";
}

TEST_F(Viewport3DBooleanTest, AGroupIsOneSolidAndEveryMemberGoesWithIt)
{
    SceneObject3D *loose = nullptr, *m1 = nullptr, *m2 = nullptr;
    SceneGroup *group = nullptr;
    setUpStep([&] {
        m1 = meshBox({0, 0, 0}, {100, 100, 100});
        m2 = meshBox({100, 0, 0}, {200, 100, 100});
        group = doc.addObject<SceneGroup>();
        for (SceneObject *member : {static_cast<SceneObject *>(m1), static_cast<SceneObject *>(m2)}) {
            // Membership is held at both ends, the group's child list and the member's parent
            // link, so both are set.
            group->childrenLink().addLink(member);
            member->parentGroupLink().setLink(group);
        }
        loose = meshBox({50, 50, 50}, {150, 150, 150});
    });
    select({group, loose});
    const Viewport3D::Boolean3DPlan plan = view.computeBoolean3DPlan();
    ASSERT_TRUE(plan.valid) << plan.message.toStdString();
    // Solids and operands are counted differently: group and loose box make 2 solids, but the
    // commit has 4 objects to remove, the group's two members included.
    EXPECT_EQ(plan.solidCount, 2);
    ASSERT_EQ(plan.operandIds.size(), 4);
    EXPECT_EQ(plan.operandIds[0], loose->id()) << "depth first from the last operand";
    EXPECT_EQ(plan.operandIds[1], group->id());
    // Compared as a set, because the order of the two members after their group is not fixed here.
    EXPECT_EQ(QSet<UniqueId>(plan.operandIds.begin(), plan.operandIds.end()),
              (QSet<UniqueId>{loose->id(), group->id(), m1->id(), m2->id()}));
}

TEST_F(Viewport3DBooleanTest, ApplyingMakesOneStepAndANoSolidPlanChangesNothing)
{
    SceneObject3D *a = nullptr, *b = nullptr, *far = nullptr;
    setUpStep([&] {
        a = meshBox({0, 0, 0}, {100, 100, 100});
        b = meshBox({50, 0, 0}, {150, 100, 100});
        far = meshBox({500, 0, 0}, {600, 100, 100});
    });
    // Ids are taken before the commit, so the later lookups need not read objects that have left
    // the document.
    const UniqueId aId = a->id(), bId = b->id(), farId = far->id();

    // Intersecting boxes that do not meet gives an invalid plan, so applying must record no step
    // and leave the reason in the readout.
    tool.setInsertionMode(2);
    select({a, far});
    expectStep(nullptr, [&] { view.applyBoolean3D(); });
    EXPECT_EQ(view.readoutText(), QStringLiteral("Boolean 3D produced no solid"));

    tool.setInsertionMode(0);
    select({a, b});
    expectStep("Boolean 3D", [&] { view.applyBoolean3D(); });
    EXPECT_EQ(doc.objectById(aId), nullptr);
    EXPECT_EQ(doc.objectById(bId), nullptr);
    // The far box was not selected, so the commit has to leave it alone.
    EXPECT_NE(doc.objectById(farId), nullptr);
    EXPECT_TRUE(view.readoutText().isEmpty());
}

// Model y becomes document z, a reflection: without turning each triangle
// round again a model operand is an inside-out solid.
TEST_F(Viewport3DBooleanTest, AModelOperandTakesPartAsAnOutwardSolid)
{
    // A cube from the origin keeps its extents when y and z are swapped, so only the direction of
    // its faces can come out wrong. 0.01 m becomes 100 document units.
    const QString assetId = store.importRawData(boxGlb({0, 0, 0}, {0.01, 0.01, 0.01}), "model/gltf-binary", "box.glb");
    ASSERT_FALSE(assetId.isEmpty());
    // The soup stays empty until the asset has been loaded and built, so it is polled rather than
    // read once.
    ASSERT_TRUE(test::waitUntil([&] { return !view.parts().models->assets().modelSoup(assetId, {}, {}, {}, glm::dmat4(1.0)).empty(); }))
        << "the model's soup is built";
    const std::vector<glm::dvec3> soup = view.parts().models->assets().modelSoup(assetId, {}, {}, {}, glm::dmat4(1.0));
    // An inside-out cube would give about -1000000 here instead of 1000000.
    EXPECT_NEAR(signedVolume(soup), 100.0 * 100.0 * 100.0, 1.0) << "outward: a positive volume";
    EXPECT_TRUE(view.parts().models->assets().modelSoup(QStringLiteral("no such asset"), {}, {}, {}, glm::dmat4(1.0)).empty());

    EquipmentObject *model = nullptr;
    SceneObject3D *mesh = nullptr;
    setUpStep([&] {
        model = doc.addObject<EquipmentObject>();
        model->setModel3DAssetId(assetId);
        mesh = meshBox({50, 0, 0}, {150, 100, 100});
    });
    select({model, mesh});
    const Viewport3D::Boolean3DPlan plan = view.computeBoolean3DPlan();
    ASSERT_TRUE(plan.valid) << plan.message.toStdString();
    // The cubes share x from 50 to 100, which counts once: 1000000 + 1000000 - 500000 = 1500000,
    // the volume of a box 150 long.
    EXPECT_NEAR(signedVolume(plan.triangles), 150.0 * 100.0 * 100.0, 1.0) << "the union of two overlapping boxes";
}

// The plan is drawn in the view's face chrome while the tool is active: its
// triangles washed, its edges outlined, its message in the readout; a plan
// without a solid, an applied one and another tool leave no chrome.
TEST_F(Viewport3DBooleanTest, ThePreviewFollowsTheSelectionAndTheOperation)
{
    SceneObject3D *a = nullptr, *b = nullptr, *far = nullptr;
    setUpStep([&] {
        a = meshBox({0, 0, 0}, {100, 100, 100});
        b = meshBox({50, 0, 0}, {150, 100, 100});
        far = meshBox({500, 0, 0}, {600, 100, 100});
    });
    view.resize(200, 120);
    view.show();
    // The highlight and outline geometries appear only some time after the view is shown, and the
    // checks below dereference both.
    ASSERT_TRUE(test::waitUntil([&] { return view.gestures().face->highlight && view.gestures().face->outline; }));
    const auto vertices = [](const SceneGeometry3D *g) {
        return g->hasData() ? int(g->vertexData().size() / SceneGeometry3D::kMeshStride) : 0;
    };
    // Reads the tenth float of the first vertex as its alpha. The geometry must hold data, as
    // nothing here checks the size.
    const auto alphaOf = [](const SceneGeometry3D *g) {
        float alpha = 0;
        std::memcpy(&alpha, g->vertexData().constData() + 9 * sizeof(float), sizeof alpha);
        return alpha;
    };

    const struct
    {
        const char *name;
        int mode;
        QList<DocumentObject *> selection;
        bool shown;
    } cases[] = {
        {"two overlapping boxes united", 0, {a, b}, true},
        {"their intersection", 2, {a, b}, true},
        {"disjoint boxes intersected", 2, {a, far}, false},
        {"one solid", 0, {a}, false},
        {"and two again", 1, {a, b}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setInsertionMode(c.mode);
        select(c.selection);
        const Viewport3D::Boolean3DPlan plan = view.computeBoolean3DPlan();
        EXPECT_EQ(view.readoutText(), plan.message);
        // An assertion rather than an expectation, because alphaOf below reads the first vertex
        // and needs one to exist. The plan's triangles are a plain list of corners, one vertex
        // each.
        ASSERT_EQ(vertices(view.gestures().face->highlight), c.shown ? int(plan.triangles.size()) : 0);
        EXPECT_EQ(vertices(view.gestures().face->outline), c.shown ? int(plan.edges.size()) : 0);
        if (c.shown) {
            EXPECT_FLOAT_EQ(alphaOf(view.gestures().face->highlight), 0.22f);
            EXPECT_FLOAT_EQ(alphaOf(view.gestures().face->outline), 0.9f);
        }
    }

    // A mode change alone redraws it.
    tool.setInsertionMode(2);
    select({a, far});
    ASSERT_FALSE(view.gestures().face->highlight->hasData());
    // Selected while the tool still intersects, so the change to union that follows comes with no
    // new selection.
    select({a, b});
    tool.setInsertionMode(0);
    EXPECT_EQ(vertices(view.gestures().face->highlight), int(view.computeBoolean3DPlan().triangles.size()));

    expectStep("Boolean 3D", [&] { view.applyBoolean3D(); });
    EXPECT_FALSE(view.gestures().face->highlight->hasData()) << "applied, the preview goes";
    EXPECT_FALSE(view.gestures().face->outline->hasData());

    // The commit's result is the document's last object. It does not touch the far box, but a
    // union of separate solids is still a valid plan, unlike their intersection.
    select({far, doc.objects().back().get()});
    ASSERT_TRUE(view.gestures().face->highlight->hasData()) << "the result and the far box";
    view.setActiveTool(nullptr);
    EXPECT_FALSE(view.gestures().face->highlight->hasData()) << "another tool clears the face chrome";
    // Hover state is set by hand to show that clearing the chrome resets it along with the
    // geometry. The run key rests at -1, not 0.
    view.gestures().face->hoverId = far->id();
    view.gestures().face->hoverKind = 2;
    view.gestures().face->hoverRunKey = 3;
    view.gestures().face->mirrorKeyValid = true;
    view.clearFaceChrome();
    EXPECT_TRUE(view.gestures().face->hoverId.isNull());
    EXPECT_EQ(view.gestures().face->hoverKind, 0);
    EXPECT_EQ(view.gestures().face->hoverRunKey, -1);
    EXPECT_FALSE(view.gestures().face->mirrorKeyValid);
}

TEST(Viewport3DBoolean2DHint, TheReadoutFollowsActivationOperationAndSelection)
{
    Document doc;
    auto *a = doc.addObject<RectangleObject>();
    a->setCorner1({0, 0, 0});
    a->setCorner2({10, 10, 0});
    auto *b = doc.addObject<RectangleObject>();
    b->setCorner1({5, 5, 0});
    b->setCorner2({15, 15, 0});
    DocumentAssetStore store;
    Source source;
    Viewport3D view;
    view.setDocument(&doc);
    view.setAssetStore(&store);
    view.setSceneSource(&source);
    // Declared after the view and so destroyed before it; by then the detach near the end has left
    // the view without an active tool.
    Boolean2DTool tool;
    // Set before activation, so the first readout must already count both shapes with no selection
    // change to prompt it.
    tool.setSelection({a, b});

    // The readout is centred across the view at a fixed height of 44: in a view 640 wide it sits
    // at (320, 44).
    const QPointF at(view.width() / 2.0, 44.0);
    view.setActiveTool(&tool);
    EXPECT_EQ(view.readoutText(), QStringLiteral("Boolean Union of 2 shapes — press Enter to apply"))
        << "on becoming the active tool";
    EXPECT_EQ(view.readoutPos(), at);
    tool.setInsertionMode(1);
    EXPECT_EQ(view.readoutText(), QStringLiteral("Boolean Difference of 2 shapes — press Enter to apply"))
        << "on a change of operation";
    // The single shape arrives through the view, not through tool.setSelection. With fewer than
    // two shapes the message drops the count and asks for more, keeping the operation's name.
    view.onSourceSelectionChanged({a});
    EXPECT_EQ(view.readoutText(), QStringLiteral("Boolean Difference — select 2+ closed 2D shapes"))
        << "on a change of the canvas selection";
    view.setActiveTool(nullptr);
    // The tool still exists and still changes, but once detached its changes must no longer reach
    // the view's readout.
    tool.setInsertionMode(2);
    EXPECT_TRUE(view.readoutText().isEmpty()) << "another tool's readout is not this tool's";
}
