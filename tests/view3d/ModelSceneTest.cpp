// The model scene alone, over a stand-in for the view it serves: what the
// port says is shown, where the bake's origin lies and whether a rebuild
// runs decide its rows, pick boxes and instance groups.
#include "tests/mesh/soup/FakeConverter.h"
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/support/WaitUntil.h"

#include "mesh/model/BalsamCache.h"
#include "render2d/providers/ActorViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/MeshModelList.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/ModelScene.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <QQuickItem>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Stands in for the 3D view: each answer is the test's to set.
struct FakeView final : ModelScenePort
{
    Document *document() const override { return withDocument ? doc : nullptr; }
    Scene2DRenderer *sourceRenderer() const override { return withRenderer ? renderer : nullptr; }
    DocumentAssetStore *assetStore() const override { return store; }
    bool shownInBake(const SceneObject *object) const override
    {
        // Both must hold: the object's own visibility and its absence from leftOut, with which a
        // test plays a capture that hides it.
        return object->isEffectivelyVisible() && !leftOut.contains(object->id());
    }
    QPointF bakeOrigin() const override { return origin; }
    bool hiddenLineMode() const override { return hiddenLine; }
    QColor background() const override { return {}; }
    bool rebuildRunning() const override { return running; }
    bool testExtrusion() const override { return extruding; }
    void bakePrototype(const Renderable2D &, Viewport3DBakeEntry &entry) override
    {
        // Counts the calls, so a test can tell whether the scene asked the view for a prototype at
        // all.
        ++prototypeBakes;
        // One opaque triangle: enough for the group to draw something.
        for (int i = 0; i < 3; ++i)
            entry.fillsOpaque.idx.push_back(entry.fillsOpaque.addV(float(i), 0, 0, 0, 1, 0, 1, 1, 1, 1));
    }
    AssetInstanceTable *rigBraceTable() const override { return braces; }

    Document *doc = nullptr;
    Scene2DRenderer *renderer = nullptr;
    DocumentAssetStore *store = nullptr;
    AssetInstanceTable *braces = nullptr;
    QSet<UniqueId> leftOut;
    QPointF origin;
    // These switches are read at each call, so a test may flip them after the scene is built. None
    // of them sends a signal: the scene learns of a change only when it next asks.
    bool withDocument = true, withRenderer = true, hiddenLine = false, running = false, extruding = false;
    int prototypeBakes = 0;
};

// A document with its renderer and asset store, and a port that points into them. A test adds
// objects, calls settle where it needs drawn records, and then builds its ModelScene on the port.
struct Fixture
{
    Fixture()
    {
        // The cache is reached through a static call and outlives a fixture, so it is emptied
        // before this document draws anything.
        ActorViewProvider::invalidateGeometryCache();
        h.assetStore = &store;
        port.doc = &h.doc;
        port.renderer = &h.renderer;
        port.store = &store;
    }

    // One filled rectangle of 400 by 200, linked as the asset's only child, gives each placement
    // something to draw.
    Asset *asset()
    {
        auto *rect = h.add<RectangleObject>();
        rect->setCorner1({0, 0, 0});
        rect->setCorner2({400, 200, 0});
        rect->appearance().fillColor.setValue(int(0xff20c040u));
        auto *a = h.add<Asset>();
        a->childObjects().addLink(rect);
        return a;
    }
    std::vector<Actor *> actors(Asset *a, int count)
    {
        std::vector<Actor *> out;
        for (int i = 0; i < count; ++i) {
            auto *actor = h.add<Actor>();
            // Document units are tenths of a millimetre, so the placements stand 10 cm apart: 0,
            // 1000, 2000 and so on.
            actor->setLocation({i * 1000.0, 0, 0});
            actor->assetDef().setLink(a);
            out.push_back(actor);
        }
        return out;
    }
    // A test that needs two different models passes other bytes for the second, so that a box set
    // for one is not the other's.
    QString model(const QByteArray &bytes = "CONV model")
    {
        return store.importRawData(bytes, QStringLiteral("model/gltf-binary"));
    }
    SceneObject3D *meshObject(const QString &assetId, const char *part = "")
    {
        auto *o = h.add<SceneObject3D>();
        o->setMeshAssetId(assetId);
        // The part key is reached by its attribute name, and the cast is unchecked: the attribute
        // has to exist and be a string.
        static_cast<AttributeString *>(o->attributeByName(QStringLiteral("MeshPartKey")))
            ->setValue(QString::fromLatin1(part));
        return o;
    }
    // Rows of converted models with the box their files give.
    void convertBoxed(ModelScene &scene, const QString &assetId)
    {
        // The first rebuild leaves conversions pending in the cache. Once none is left the box is
        // set by hand, and only the second rebuild can put it into the rows. A failed wait leaves
        // this helper alone, and the calling test goes on.
        scene.rebuildRows();
        ASSERT_TRUE(test::waitUntil([] { return !BalsamCache::instance().hasPending(); }, 5000));
        // The box is in the file's metres: 1 here becomes 10000 in the document.
        BalsamCache::instance().setBounds(assetId, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
        scene.rebuildRows();
    }
    void settle()
    {
        // Events still waiting from the edits are handled before the geometry is built.
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    }

    // Members are destroyed last to first, so the port goes before the harness and the harness
    // before the store it points to.
    DocumentAssetStore store;
    ProviderHarness h;
    FakeView port;
};

// BalsamCache is one instance for the whole process. It is cleared on both sides of each test, so
// a box set for one test's model reaches neither the next test nor another suite.
class ModelSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VRO::test::fakeConverterFolder(); }
    void SetUp() override { BalsamCache::instance().clear(); }
    void TearDown() override { BalsamCache::instance().clear(); }
};

// The pointer leads into the scene's own list, so it holds only until the boxes are made again;
// copy the box to compare it later. Null means that the object has no pick box.
const MeshPickBox *pickOf(const ModelScene &scene, const UniqueId &id)
{
    for (const MeshPickBox &box : scene.pickBoxes())
        if (box.id == id)
            return &box;
    return nullptr;
}

} // namespace

TEST_F(ModelSceneTest, WhatTheViewShowsDecidesTheInstanceGroupsAndTheirPrototypeBakes)
{
    struct Case
    {
        const char *what;
        // Runs after the geometry is built and before the scene exists, so the records are the
        // same in every case and only the port's answers differ.
        std::function<void(FakeView &, const std::vector<Actor *> &)> set;
        int groups;
        int suppressed;
        bool baked;
    };
    // The two middle counts mark the limit: five placements less one still make a group of four,
    // while five less two leave three, which are drawn one by one with nothing suppressed.
    const Case cases[] = {
        {"five shown placements are a group", [](FakeView &, const auto &) {}, 1, 5, true},
        {"one left out of a capture leaves four",
         [](FakeView &v, const auto &actors) { v.leftOut.insert(actors[4]->id()); }, 1, 4, true},
        {"two left out leave too few", [](FakeView &v, const auto &actors) {
             v.leftOut.insert(actors[0]->id());
             v.leftOut.insert(actors[1]->id());
         }, 0, 0, false},
        {"a test extrusion instances nothing", [](FakeView &v, const auto &) { v.extruding = true; }, 0, 0, false},
        {"no renderer", [](FakeView &v, const auto &) { v.withRenderer = false; }, 0, 0, false},
        {"no document", [](FakeView &v, const auto &) { v.withDocument = false; }, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const std::vector<Actor *> actors = f.actors(f.asset(), 5);
        f.settle();
        c.set(f.port, actors);
        ModelScene scene(f.port);
        QSignalSpy changed(&scene, &ModelScene::assetInstanceGroupsChanged);
        scene.rebuildAssetInstanceGroups();
        EXPECT_EQ(scene.assetInstanceGroups().size(), c.groups);
        EXPECT_EQ(scene.suppressedActorIds().size(), c.suppressed);
        // Only whether a bake took place is checked, not how many there were.
        EXPECT_EQ(f.port.prototypeBakes > 0, c.baked) << "the prototype is baked by the view";
        // Where no group comes out, the list goes from empty to empty, and that is not announced.
        EXPECT_EQ(changed.count(), c.groups > 0 ? 1 : 0);
        for (Actor *actor : actors) {
            const Renderable2D record(actor->id());
            // The record test and the id set must agree for every actor, also for one left out of
            // a group that the others form.
            EXPECT_EQ(scene.isSuppressedRecord(record), scene.suppressedActorIds().contains(actor->id()));
        }
        // The same drawing again publishes the same list: nothing to tell.
        scene.rebuildAssetInstanceGroups();
        EXPECT_EQ(changed.count(), c.groups > 0 ? 1 : 0);
        if (c.groups > 0) {
            scene.clearAssetInstanceGroups();
            EXPECT_TRUE(scene.assetInstanceGroups().isEmpty());
            EXPECT_TRUE(scene.suppressedActorIds().isEmpty());
            // One signal for the groups published and one for their removal; the repeated rebuild
            // between them added none.
            EXPECT_EQ(changed.count(), 2);
        }
    }
}

TEST_F(ModelSceneTest, ACaptureDrawsCopiesOfTheInstanceTables)
{
    Fixture f;
    f.actors(f.asset(), 6);
    f.settle();
    AssetInstanceTable braces;
    // The poses keep their default values, since only their number is compared later.
    braces.setPlacements(std::vector<InstancePose>(3));
    f.port.braces = &braces;
    ModelScene scene(f.port);
    scene.rebuildAssetInstanceGroups();
    ASSERT_EQ(scene.assetInstanceGroups().size(), 1);

    QQuickItem root;
    auto *captureBraces = new AssetInstanceTable();
    captureBraces->setObjectName(QStringLiteral("rigBraceInstanceTable"));
    // The root owns the table and deletes it. The scene is handed nothing but the root, so it has
    // to find the table from there.
    captureBraces->setParent(&root);
    scene.copyInstancingInto(&root);
    EXPECT_EQ(captureBraces->count(), 3);
    // A property that was never set reads as an empty list, so the size check also catches groups
    // that were not handed over.
    const QVariantList groups = root.property("instanceGroups").toList();
    ASSERT_EQ(groups.size(), 1);
    // The table travels in the map as a plain QObject pointer; a wrong type turns into null and
    // stops at the assert below.
    auto *shown = qobject_cast<AssetInstanceTable *>(scene.assetInstanceGroups()[0].toMap().value("table").value<QObject *>());
    auto *copy = qobject_cast<AssetInstanceTable *>(groups[0].toMap().value("table").value<QObject *>());
    ASSERT_TRUE(shown && copy);
    EXPECT_NE(copy, shown) << "the capture's scene draws its own objects";
    EXPECT_EQ(copy->count(), 6);
    EXPECT_TRUE(root.property("meshInstanceGroups").toList().isEmpty());
}

TEST_F(ModelSceneTest, RowsSitAboutTheBakesOriginWhilePickBoxesStayInTheDocument)
{
    Fixture f;
    const QString id = f.model();
    SceneObject3D *o = f.meshObject(id);
    o->setLocation({1000, 2000, 300});
    f.port.origin = QPointF(400, -600);
    ModelScene scene(f.port);
    f.convertBoxed(scene, id);
    ASSERT_EQ(scene.meshModelList()->rowCount(), 1);
    // The bake has y up. Its x is 1000 - 400 = 600, its y is the document's height 300, and its z
    // is the document's y less the origin's: 2000 + 600 = 2600.
    EXPECT_EQ(scene.meshModelList()->rows()[0].position, QVector3D(600, 300, 2600));
    const MeshPickBox *box = pickOf(scene, o->id());
    ASSERT_TRUE(box);
    // The file's box spans a metre each way about the object.
    EXPECT_NEAR(box->min.x, 1000 - 10000, 1e-2);
    // The origin is not taken off here: the box runs from -9000 in x to 12000 in y, in the
    // document's own axes.
    EXPECT_NEAR(box->max.y, 2000 + 10000, 1e-2);
    EXPECT_NEAR(box->center.z, 300, 1e-2);
    EXPECT_TRUE(scene.meshObjectIds().contains(o->id()));
    EXPECT_FALSE(scene.measuresBounds(o->id().toString())) << "its file gives its box";

    // What the view leaves out (a capture's hidden objects) has no row and
    // catches no pick.
    f.port.leftOut.insert(o->id());
    // The port does not announce what it leaves out, so the row and its pick box go only with a
    // rebuild.
    scene.rebuildRows();
    EXPECT_EQ(scene.meshModelList()->rowCount(), 0);
    EXPECT_TRUE(scene.pickBoxes().empty());
}

TEST_F(ModelSceneTest, MeasuredBoundsWaitForTheRunningRebuild)
{
    Fixture f;
    ModelScene scene(f.port);
    // Set before the report and left on until the wait is over, since the scene may ask the port
    // at any turn in between.
    f.port.running = true;
    const int before = scene.rebuildCount();
    scene.reportBounds(QStringLiteral("a"), {}, {1, 1, 1});
    ASSERT_TRUE(scene.boundsRebuildPending());
    // The pending mark falls while the events run, whether or not a rebuild of its own followed.
    ASSERT_TRUE(test::waitUntil([&] { return !scene.boundsRebuildPending(); }, 2000));
    EXPECT_EQ(scene.rebuildCount(), before) << "the running rebuild makes the rows";
    f.port.running = false;
    // The box differs from the first report's on purpose: the same box again would count as a
    // repeat and ask for nothing.
    scene.reportBounds(QStringLiteral("a"), {}, {2, 2, 2});
    ASSERT_TRUE(test::waitUntil([&] { return !scene.boundsRebuildPending(); }, 2000));
    EXPECT_EQ(scene.rebuildCount(), before + 1);
}

// What the scene measures of the models arrives from its files as they
// load: reports that name nothing, repeat, or concern a row its file boxes
// ask no rebuild; a box of no extent gives the row none.
TEST_F(ModelSceneTest, BoundsReportsAskARebuildOnlyWhereARowMayTakeThem)
{
    Fixture f;
    const QString boxedModel = f.model(), unboxedModel = f.model("CONV other");
    SceneObject3D *boxed = f.meshObject(boxedModel);
    SceneObject3D *unboxed = f.meshObject(unboxedModel);
    ModelScene scene(f.port);
    // Waits for both models to be converted but sets a box for the first alone, so the second row
    // depends on what is reported.
    f.convertBoxed(scene, boxedModel);
    ASSERT_EQ(scene.meshModelList()->rowCount(), 2);
    const QString unboxedId = unboxed->id().toString();
    struct Case
    {
        const char *what;
        QString objectId;
        QVector3D min, max;
        bool pending;
    };
    // The cases share one scene and their order matters: "the same again" is a repeat only because
    // the case before it reported that very box. An object that is not shown still asks for a
    // rebuild, as the scene has no file box for it.
    const Case cases[] = {
        {"no object named", QString(), {}, {1, 1, 1}, false},
        {"a row its file boxes", boxed->id().toString(), {-5, -5, -5}, {5, 5, 5}, false},
        {"a box of no extent", unboxedId, {2, 2, 2}, {2, 2, 2}, true},
        {"the same again", unboxedId, {2, 2, 2}, {2, 2, 2}, false},
        {"an object not shown", QStringLiteral("{00000000-0000-0000-0000-000000000001}"), {}, {1, 1, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scene.reportBounds(c.objectId, c.min, c.max);
        EXPECT_EQ(scene.boundsRebuildPending(), c.pending);
        // Each case waits its rebuild out, or the next one would find the mark still set.
        ASSERT_TRUE(test::waitUntil([&] { return !scene.boundsRebuildPending(); }, 2000));
    }
    EXPECT_FALSE(pickOf(scene, unboxed->id())) << "a box of no extent boxes nothing";
    // The reported box of -5 to 5 was not taken: the side is still one metre, 10000, from the
    // object's place.
    EXPECT_NEAR(pickOf(scene, boxed->id())->max.x, 10000, 1e-2) << "still the file's box";

    // Another store: what was measured of the old one's models goes.
    scene.reportBounds(unboxedId, {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(test::waitUntil([&] { return !scene.boundsRebuildPending(); }, 2000));
    // The measured box has to be in use first, or its absence after the store is replaced would
    // show nothing.
    ASSERT_TRUE(pickOf(scene, unboxed->id()));
    scene.storeReplaced();
    scene.rebuildRows();
    EXPECT_FALSE(pickOf(scene, unboxed->id()));
}

TEST_F(ModelSceneTest, AnEditsPatchesWriteOnlyTheirOwnSlots)
{
    Fixture f;
    const QString id = f.model();
    SceneObject3D *first = f.meshObject(id);
    SceneObject3D *second = f.meshObject(id);
    second->setLocation({5000, 0, 0});
    auto *generated = f.h.add<SceneObject3D>();
    generated->setMesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 100}}, {});
    ModelScene scene(f.port);
    f.convertBoxed(scene, id);
    // The generated mesh has no model file, so it counts among the pick boxes but has no baked
    // box: two against three.
    ASSERT_EQ(scene.bakedBoxes().size(), 2u);
    ASSERT_EQ(scene.pickBoxes().size(), 3u);
    const std::array<float, 6> firstBox = scene.bakedBoxes()[0];
    // Copied, because the patch below writes into the list this box lies in.
    const MeshPickBox firstPick = *pickOf(scene, first->id());

    // The second object moved by a metre in x.
    MeshRowMade made;
    // The numbers belong to no real row, so finding them in the second slot shows that the patch
    // wrote them and no rebuild did.
    made.made = made.mesh = made.fileBoxed = made.hasBox = made.hasPick = true;
    made.box = {1, 2, 3, 4, 5, 6};
    made.pickMin = {-1, -1, -1}, made.pickMax = {1, 1, 1}, made.pickCenter = {0.5, 0.5, 0.5};
    // The patch is given an id, not an index. The second object was added second, so its baked box
    // is slot 1.
    scene.patchRow(second->id(), made);
    EXPECT_EQ(scene.bakedBoxes()[1], made.box);
    EXPECT_EQ(scene.bakedBoxes()[0], firstBox);
    ASSERT_TRUE(pickOf(scene, second->id()));
    EXPECT_EQ(pickOf(scene, second->id())->center, made.pickCenter);
    EXPECT_EQ(pickOf(scene, first->id())->max, firstPick.max);

    generated->setLocation({0, 3000, 0});
    ProcPickAabb box;
    ASSERT_TRUE(scene.proceduralPickBox(generated, box));
    // The mesh's lowest y is 0, so the moved box begins at exactly 3000.
    EXPECT_EQ(box.min.y, 3000);
    EXPECT_NE(scene.procPickCache().value(generated->id()).min.y, 3000) << "asking alone writes nothing";
    // One patch has to reach two places, the cache and the list of pick boxes; the two checks
    // below look at each.
    scene.patchProceduralPick(generated->id(), box);
    EXPECT_EQ(scene.procPickCache().value(generated->id()).min.y, 3000);
    EXPECT_EQ(pickOf(scene, generated->id())->min.y, 3000);
    EXPECT_EQ(pickOf(scene, second->id())->center, made.pickCenter);

    std::vector<MeshModelListRow> rows = scene.memo().base.rows;
    ASSERT_EQ(rows.size(), 2u);
    // Only one of the two rows differs from what is shown, so a single dataChanged is due, and row
    // 0 is left alone.
    rows[1].position += QVector3D(1000, 0, 0);
    QSignalSpy changed(scene.meshModelList(), &MeshModelList::dataChanged);
    scene.showRows(rows);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scene.meshModelList()->rows()[1].position, rows[1].position);
}

TEST_F(ModelSceneTest, ANewDocumentWantsItsModelNodesAnew)
{
    Fixture f;
    const QString id = f.model();
    f.meshObject(id);
    f.port.hiddenLine = true;
    ModelScene scene(f.port);
    QSignalSpy wanted(&scene, &ModelScene::nodesWantedChanged);
    f.convertBoxed(scene, id);
    EXPECT_FALSE(scene.nodesWanted()) << "a boxed row in hidden-line mode needs no node";
    f.port.hiddenLine = false;
    // The port does not tell of the new mode; this call makes the scene look at it again.
    scene.followRenderMode();
    EXPECT_TRUE(scene.nodesWanted());
    EXPECT_EQ(wanted.count(), 1);
    f.port.hiddenLine = true;
    scene.followRenderMode();
    EXPECT_TRUE(scene.nodesWanted()) << "made once, the nodes stay";
    scene.documentReplaced();
    EXPECT_FALSE(scene.nodesWanted());
    // The second signal is the fall back to false. Going back to hidden-line mode sent none, as
    // the answer had not changed.
    EXPECT_EQ(wanted.count(), 2);
    // Hidden-line mode is still on, so a rebuild has no reason of its own to want nodes.
    scene.rebuildRows();
    EXPECT_FALSE(scene.nodesWanted()) << "the shaded past does not count";
}

// A large rig's rows are made a slice a turn: one object listed, row or
// pick box a slice at least, and the rows shown at the end are those made
// at once.
TEST_F(ModelSceneTest, RowsMadeOverSlicesAreTheRowsMadeAtOnce)
{
    Fixture f;
    const QString id = f.model();
    for (int i = 0; i < 3; ++i)
        f.meshObject(id)->setLocation({i * 1000.0, 0, 0});
    for (int i = 0; i < 2; ++i)
        f.h.add<SceneObject3D>()->setMesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 100}}, {});
    ModelScene scene(f.port);
    f.convertBoxed(scene, id);
    const std::vector<MeshModelListRow> atOnce = scene.meshModelList()->rows();
    const std::vector<MeshPickBox> picksAtOnce = scene.pickBoxes();
    ASSERT_EQ(atOnce.size(), 3u);
    // Three models and two generated meshes: five pick boxes but only three rows.
    ASSERT_EQ(picksAtOnce.size(), 5u);

    const int rebuilds = scene.rebuildCount();
    // Without this the slices could take the rows from the memo instead of making them.
    scene.memo().rows.clear();
    // Carries the progress from one slice to the next, so the same object must go into every call
    // and then into endRows.
    MeshRowsPass pass;
    // Starts at one because the call that finishes the pass ends the loop without reaching its
    // body.
    int slices = 1;
    int listing = 0;
    // Each slice takes one piece, as a slice whose time is up does.
    while (!scene.makeRowsSlice(pass, [first = true]() mutable { return std::exchange(first, false); })) {
        // The callback made anew for each call says yes once and no from then on. The limit of 100
        // ends the test if the pass never finishes.
        ASSERT_LT(++slices, 100);
        listing += pass.listed ? 0 : 1;
    }
    EXPECT_GE(slices, 3) << "a piece a slice";
    EXPECT_GE(listing, 3) << "the objects that carry a model are listed a piece a slice too";
    EXPECT_EQ(scene.rebuildCount(), rebuilds + 1) << "one rebuild, however many slices";
    EXPECT_EQ(scene.meshModelList()->rows().size(), atOnce.size()) << "nothing shown before the end";
    // The finished pass is shown only here, so the rows must be compared after this call.
    scene.endRows(pass);
    ASSERT_EQ(scene.meshModelList()->rows().size(), atOnce.size());
    for (size_t i = 0; i < atOnce.size(); ++i) {
        // Compared index by index, so the slices must keep the order too and not just the same set
        // of rows.
        EXPECT_EQ(scene.meshModelList()->rows()[i].objectId, atOnce[i].objectId);
        EXPECT_EQ(scene.meshModelList()->rows()[i].position, atOnce[i].position);
    }
    ASSERT_EQ(scene.pickBoxes().size(), picksAtOnce.size());
    for (size_t i = 0; i < picksAtOnce.size(); ++i) {
        EXPECT_EQ(scene.pickBoxes()[i].id, picksAtOnce[i].id);
        EXPECT_EQ(scene.pickBoxes()[i].max, picksAtOnce[i].max);
    }
}

// A generated mesh keeps its pick box while its stamp reads the same: the
// stamp must change with every input the box is made from.
TEST(ProcPickAabbStamp, ChangesWithEveryInputOfTheBox)
{
    // A plain translation, so the offsets given to glm::translate below simply add to it.
    const glm::dmat4 placed = glm::translate(glm::dmat4(1.0), glm::dvec3(1200.0, -400.0, 3000.0));
    const UniqueId picked = UniqueId::fromString(QStringLiteral("{6f1c0a52-3d1e-4f7b-9a55-0c2b7d9e1a11}"));
    const UniqueId other = UniqueId::fromString(QStringLiteral("{6f1c0a52-3d1e-4f7b-9a55-0c2b7d9e1a12}"));
    const quint64 base = ProcPickAabb::stampOf(0x1234abcdULL, 36, placed, picked);
    EXPECT_EQ(ProcPickAabb::stampOf(0x1234abcdULL, 36, placed, picked), base) << "the same inputs, the same stamp";
    struct Case
    {
        const char *what;
        quint64 content;
        qint64 vertices;
        glm::dmat4 matrix;
        UniqueId id;
    };
    // Each case changes one input and leaves the others at the base values, so an input missing
    // from the stamp shows up under its own name. The steps are small, such as a content value one
    // higher or a scale of 1.001, so a stamp of rounded values would fail.
    const Case cases[] = {
        {"other content", 0x1234abceULL, 36, placed, picked},
        {"more points", 0x1234abcdULL, 39, placed, picked},
        {"moved a tenth of a millimetre", 0x1234abcdULL, 36, glm::translate(placed, glm::dvec3(1.0, 0.0, 0.0)), picked},
        {"moved in height", 0x1234abcdULL, 36, glm::translate(placed, glm::dvec3(0.0, 0.0, -1.0)), picked},
        {"turned", 0x1234abcdULL, 36, glm::rotate(placed, 0.01, glm::dvec3(0.0, 0.0, 1.0)), picked},
        {"scaled", 0x1234abcdULL, 36, glm::scale(placed, glm::dvec3(1.0, 1.0, 1.001)), picked},
        {"mirrored", 0x1234abcdULL, 36, glm::scale(placed, glm::dvec3(-1.0, 1.0, 1.0)), picked},
        {"picked as another", 0x1234abcdULL, 36, placed, other},
    };
    // Begins with the base stamp, so the eight cases must bring the set to nine; two cases sharing
    // a stamp would leave it short.
    QSet<quint64> stamps{base};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 stamp = ProcPickAabb::stampOf(c.content, c.vertices, c.matrix, c.id);
        EXPECT_NE(stamp, base);
        stamps.insert(stamp);
    }
    EXPECT_EQ(stamps.size(), qsizetype(std::size(cases)) + 1) << "no two inputs share a stamp";
}
