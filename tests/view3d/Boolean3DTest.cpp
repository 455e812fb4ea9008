// The Boolean tools on their own, without a window: a stand-in canvas, the
// face chrome the preview draws into, and a host that hands out model
// triangles by asset and records what a commit asks of the view.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "view3d/Boolean3D.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GestureSession.h"
#include "view3d/Readout3D.h"
#include "view3d/SceneGeometry3D.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/scene/data/TriangleSoupFixtures.h"
#include "tests/view3d/FakePickSource.h"
#include "tests/view3d/GestureServices.h"

#include <QHash>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The face tools are only the chrome here.
struct FaceHost : FaceToolsHost
{
    Tool *activeTool() const override { return nullptr; }
    bool selectsTargets() const override { return false; }
    void select(const QList<DocumentObject *> &) override {}
    bool sourceShowsSelection() const override { return false; }
    QList<DocumentObject *> selection() const override { return {}; }
    QPointF bakeOrigin() const override { return {}; }
    // Swaps y and z so that height becomes the baked y: document (1, 2, 3) bakes to (1, 3, 2). No
    // origin is subtracted, in keeping with the empty one returned above.
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    double cameraDistance() const override { return 0.0; }
    void touched(const UniqueId &) override {}
    void rebuildNow() override {}
    void reshaped() override {}
    void publishHints() override {}
    void showSnapGuide(bool) override {}
};

// The tests set the fields directly and read the recorded calls back. The tool, the selection and
// the models are looked up at call time, so a test can change them between two calls on the same
// Boolean3D.
struct Host : BooleanHost
{
    Tool *tool = nullptr;
    QList<QPointer<DocumentObject>> selected;
    bool handsOut = true;
    QHash<QString, Soup> models;
    QStringList askedModels;
    QList<UniqueId> selectedByCommit;
    int structureEdits = 0;

    Tool *activeTool() const override { return tool; }
    const QList<QPointer<DocumentObject>> &selectedObjects() const override { return selected; }
    bool canSelect() const override { return true; }
    void select(const QList<DocumentObject *> &objects) override
    {
        // Ids are kept rather than pointers, so a test can look the object up in the document and
        // so prove that it is there.
        for (DocumentObject *object : objects)
            selectedByCommit.append(object->id());
    }
    bool handsOutSelection() const override { return handsOut; }
    QList<DocumentObject *> selection() const override
    {
        // Built from the same list as selectedObjects(), and handsOut is not consulted: the flag
        // is reported, and it is for the caller to respect it. An object deleted meanwhile would
        // come out as a null entry, not be skipped.
        QList<DocumentObject *> out;
        for (const QPointer<DocumentObject> &object : selected)
            out.append(object.data());
        return out;
    }
    QPointF bakeOrigin() const override { return {}; }
    std::vector<glm::dvec3> modelSoup(const QString &assetId, const QString &, const QString &, const glm::dvec3 &,
                                      const glm::dmat4 &world) override
    {
        askedModels.append(assetId);
        std::vector<glm::dvec3> placed;
        // An asset with no entry in models yields an empty soup, so the loop does not run and the
        // caller gets no triangles. The w of 1 lets the translation in the world matrix apply to
        // the points.
        for (const glm::dvec3 &p : models.value(assetId))
            placed.emplace_back(world * glm::dvec4(p, 1.0));
        return placed;
    }
    QPointF statusPos() const override { return {320, 44}; }
    void structureEdited() override { ++structureEdits; }
};

// The picking, snapping, readout and gesture services come from the bases, which are constructed
// before the members, so the face tools and the Boolean can be bound to them in the member
// initializers.
class Boolean3DTest : public OpsTest, protected test::GestureServices<>
{
protected:
    void SetUp() override
    {
        source.source = &records;
        source.doc = &doc;
        host.tool = &tool;
        // Both geometries are declared after the face tools and do not exist yet while those are
        // constructed, so their addresses are handed over here.
        face.setGeometries(&highlight, &outline);
    }
    SceneObject3D *meshBox(const glm::dvec3 &lo, const glm::dvec3 &hi)
    {
        auto *mesh = doc.addObject<SceneObject3D>();
        mesh->setMesh(box(lo, hi), {});
        return mesh;
    }
    void select(const QList<DocumentObject *> &objects)
    {
        // Replaces the selection without going through Host::select(), which keeps
        // selectedByCommit for what a commit asks.
        host.selected.clear();
        for (DocumentObject *object : objects)
            host.selected.append(object);
    }

    // Order matters: the face tools refer to faceHost, and the Boolean to host and the face tools,
    // so each is declared after what it is given.
    FaceHost faceHost;
    FaceTools3D face{faceHost, source, pick, snap, readout, gesture};
    SceneGeometry3D highlight, outline;
    Host host;
    Boolean3D boolean{host, source, face, readout};
    Boolean3DTool tool;
};

} // namespace

// A model operand's triangles come from the host by its asset; one the host
// cannot give yet is no solid.
TEST_F(Boolean3DTest, AModelOperandIsAskedOfTheHost)
{
    EquipmentObject *model = nullptr;
    SceneObject3D *mesh = nullptr;
    setUpStep([&] {
        model = doc.addObject<EquipmentObject>();
        model->setModel3DAssetId(QStringLiteral("crate"));
        mesh = meshBox({50, 0, 0}, {150, 100, 100});
    });
    select({model, mesh});
    Boolean3D::Plan plan = boolean.plan();
    // One request for two operands: the mesh brings its own triangles and is not asked of the
    // host. This is compared before the second plan, whose request would be appended to the list
    // as well.
    EXPECT_EQ(host.askedModels, QStringList{QStringLiteral("crate")});
    EXPECT_FALSE(plan.valid) << "no triangles yet";
    EXPECT_EQ(plan.message, QStringLiteral("Boolean 3D: select 2+ solids"));

    host.models.insert(QStringLiteral("crate"), box({0, 0, 0}, {100, 100, 100}));
    plan = boolean.plan();
    ASSERT_TRUE(plan.valid) << plan.message.toStdString();
    // The boxes span 0 to 100 and 50 to 150 in x, so the union is 150 wide and holds 1,500,000.
    // Triangles merely put together would count the shared 500,000 twice and give 2,000,000.
    EXPECT_NEAR(signedVolume(plan.triangles), 150.0 * 100.0 * 100.0, 1.0) << "the union of two overlapping boxes";

    // Without a canvas the plan is invalid but carries no message, unlike the invalid plan above
    // that tells the user what to select.
    source.source = nullptr;
    plan = boolean.plan();
    EXPECT_FALSE(plan.valid) << "no canvas, no plan";
    EXPECT_TRUE(plan.message.isEmpty());
}

// A commit selects the new solid and rebuilds the scene whole, in one step;
// a plan without a solid only says why, where the tools' status shows.
TEST_F(Boolean3DTest, ACommitSelectsTheSolidAndRebuildsTheStructure)
{
    SceneObject3D *a = nullptr, *b = nullptr, *far = nullptr;
    setUpStep([&] {
        a = meshBox({0, 0, 0}, {100, 100, 100});
        b = meshBox({50, 0, 0}, {150, 100, 100});
        far = meshBox({500, 0, 0}, {600, 100, 100});
    });
    tool.setInsertionMode(2);
    // The two boxes lie 400 apart in x, from 100 to 500, so they share no volume.
    select({a, far});
    expectStep(nullptr, [&] { boolean.apply(); });
    EXPECT_EQ(readout.text(), QStringLiteral("Boolean 3D produced no solid"));
    EXPECT_EQ(readout.pos(), QPointF(320, 44));
    EXPECT_EQ(host.structureEdits, 0);
    EXPECT_TRUE(host.selectedByCommit.isEmpty());

    tool.setInsertionMode(0);
    select({a, b});
    // Marked as filled by hand, since no preview was drawn here. Otherwise the check at the end
    // would pass on a highlight that had been empty all along.
    highlight.setHasData(true);
    expectStep("Boolean 3D", [&] { boolean.apply(); });
    EXPECT_EQ(host.structureEdits, 1);
    // Must stop the test on failure, because first() below needs a list that is not empty.
    ASSERT_EQ(host.selectedByCommit.size(), 1);
    EXPECT_NE(byId<SceneObject3D>(host.selectedByCommit.first()), nullptr) << "the new solid";
    EXPECT_TRUE(readout.text().isEmpty());
    EXPECT_FALSE(highlight.hasData()) << "the preview goes with the commit";
}

// The Boolean 2D tool's status takes the canvas's selection only when the
// canvas hands one out.
TEST_F(Boolean3DTest, TheTwoDimensionalHintTakesTheSelectionTheCanvasHandsOut)
{
    RectangleObject *a = nullptr, *b = nullptr;
    setUpStep([&] {
        a = doc.addObject<RectangleObject>();
        a->setCorner2({100, 100, 0});
        b = doc.addObject<RectangleObject>();
        b->setCorner1({50, 0, 0});
        b->setCorner2({150, 100, 0});
    });
    Boolean2DTool flat;
    host.tool = &flat;
    select({a, b});
    // The selection is the same in both rounds and handsOut alone differs, so the count of
    // candidates, 0 and then 2, follows from that flag.
    for (const bool handsOut : {false, true}) {
        SCOPED_TRACE(handsOut ? "handed out" : "kept");
        host.handsOut = handsOut;
        // Empties the candidates first, so the count below comes from this call and not from the
        // round before.
        flat.setSelection({});
        boolean.show2DHint(true);
        EXPECT_EQ(flat.candidates.size(), handsOut ? 2 : 0);
        EXPECT_EQ(readout.text(), flat.statusHint()) << "the tool's own words";
        EXPECT_EQ(readout.pos(), QPointF(320, 44));
        flat.setSelection({});
        // In the second round the canvas does hand its selection out, yet passing false must still
        // leave the cleared candidates empty.
        boolean.show2DHint(false);
        EXPECT_TRUE(flat.candidates.isEmpty()) << "a hint that takes no selection leaves the tool's";
    }
}
