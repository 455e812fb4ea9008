// What the 3D view draws beside its baked records, without a scene: the
// instancing groups of repeated symbols, the converted model rows and the
// pick boxes of models and procedural meshes.
#include "tests/mesh/soup/FakeConverter.h"
#include "tests/render2d/providers/ProviderTestSupport.h"

#include "mesh/model/BalsamCache.h"
#include "render2d/providers/ActorViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/MeshPickBox.h"
#include "view3d/ModelScene.h"
#include "view3d/View3DParts.h"
#include "tests/support/WaitUntil.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/MeshModelList.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickView>
#include <QSignalSpy>
#include <QTimer>
#include <QtMessageHandler>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// A Qt message handler is a plain function pointer and cannot carry a fixture, so the captured
// warnings live here. The model fixture empties the list before a test, and the test of other file
// forms also empties it between its cases.
QStringList g_warnings;

// Nothing is passed on to the handler that was installed before, so while this one is in place
// messages of other types are dropped and warnings reach the output only where a test prints the
// list.
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

// Sets a variable for one scope. The destructor removes the variable rather than bringing back an
// earlier value, and only the pointer to the name is kept, so the name must outlive the object;
// the callers here pass string literals.
struct ScopedEnv
{
    ScopedEnv(const char *name, const QByteArray &value)
        : name(name)
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { qunsetenv(name); }
    const char *name;
};

// A document with its renderer and asset store, and helpers that fill it. Views from makeView hold
// pointers into this object, so a Scene has to outlive them: tests declare it, or inherit it from
// the fixture, before they make a view.
struct Scene
{
    Scene()
    {
        // The geometry cache is static and so outlives a single test; clearing it keeps symbol
        // geometry of an earlier scene out of this one.
        ActorViewProvider::invalidateGeometryCache();
        h.assetStore = &store;
    }

    // Builds a symbol from a 400 by 200 rectangle with a black outline. Each call adds a new
    // Asset, so placements of two calls can never share an instancing group, even when the symbols
    // look alike.
    Asset *asset(quint32 fill = 0xff20c040u, bool withText = false)
    {
        auto *rect = h.add<RectangleObject>();
        rect->setCorner1({0, 0, 0});
        rect->setCorner2({400, 200, 0});
        // Colours are ARGB values held in an int attribute. An opaque colour such as 0xff20c040
        // does not fit a positive int, hence the cast, which keeps the bits.
        rect->appearance().fillColor.setValue(int(fill));
        rect->appearance().strokeColor.setValue(int(0xff000000u));
        rect->appearance().strokeWidth.setValue(2);
        auto *a = h.add<Asset>();
        a->childObjects().addLink(rect);
        if (withText) {
            auto *text = h.add<TextObject>();
            text->setRichText(QStringLiteral("Seat"));
            a->childObjects().addLink(text);
        }
        return a;
    }

    // Places the symbol once. Angles are in radians, and with the default rotation and scale the
    // result is a plain placement that can be instanced.
    Actor *actor(Asset *a, const glm::dvec3 &at, const glm::dvec3 &rotation = {}, const glm::dvec3 &scale = {1, 1, 1})
    {
        auto *actor = h.add<Actor>();
        actor->setLocation(at);
        actor->setRotation(rotation);
        actor->setScale(scale);
        actor->assetDef().setLink(a);
        return actor;
    }

    // Adds count placements 1000 units apart along x, at the given y. They differ in location
    // alone, so they qualify for one group if there are enough of them.
    void row(Asset *a, int count, double y = 0)
    {
        for (int i = 0; i < count; ++i)
            actor(a, {i * 1000.0, y, 0});
    }

    // What the full rebuild does before its steps.
    void settle()
    {
        // Call this after objects are added or changed and before the groups are rebuilt. A test
        // that changes a provider after settling has to settle again, as the opacity test does.
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    }

    // The new view borrows the document, the store and the source. It has built nothing yet: the
    // tests call the rebuild they want to examine themselves.
    std::unique_ptr<Viewport3D> makeView()
    {
        auto v = std::make_unique<Viewport3D>();
        v->setDocument(&h.doc);
        v->setAssetStore(&store);
        v->setSceneSource(&source);
        return v;
    }

    // Stands in for the canvas: the view reads only its renderer.
    struct Source : QObject
    {
        explicit Source(Scene2DRenderer &r)
            : renderer(r)
        {
        }
        Scene2DRenderer &renderer;
    };

    // Declared before the harness, which is given a pointer to it, so that it is destroyed after
    // the harness.
    DocumentAssetStore store;
    ProviderHarness h;
    // Has to follow h, because members are built in order of declaration and this one binds a
    // reference to the renderer inside h.
    Source source{h.renderer};
};

int groupCount(const Viewport3D &v)
{
    return int(v.assetInstanceGroups().size());
}

// Checks two numbers per case: the groups made, and the actors the normal bake must skip because a
// group draws them. The two have to agree, or a placement would be drawn twice or not at all.
TEST(Viewport3DInstancing, OnlyLargeGroupsOfPlainTopLevelPlacementsAreInstanced)
{
    struct Case
    {
        const char *what;
        // A function rather than a finished scene, so that the loop can give each case a fresh
        // Scene to fill.
        std::function<void(Scene &)> build;
        int groups;
        int suppressed;
    };
    // With the default settings a group needs at least four placements and a view holds at most 32
    // groups. The counts below sit close to those limits on purpose.
    const Case cases[] = {
        {"three placements are too few", [](Scene &s) { s.row(s.asset(), 3); }, 0, 0},
        {"five placements are a group", [](Scene &s) { s.row(s.asset(), 5); }, 1, 5},
        {"two block colours split five into three and two",
         [](Scene &s) {
             // Placements of one symbol group together only if their block colour is equal too.
             // Three black and two red ones are both below four, so nothing is instanced although
             // five placements share the symbol.
             Asset *a = s.asset();
             for (int i = 0; i < 5; ++i)
                 static_cast<AttributeInt *>(s.actor(a, {i * 1000.0, 0, 0})->attributeByName(QStringLiteral("BlockColor")))
                     ->setValue(int(i < 3 ? 0xff000000u : 0xffff0000u));
         },
         0, 0},
        {"a hidden placement is left out",
         [](Scene &s) {
             // Four visible placements just reach the minimum. A count of five suppressed actors
             // would mean that the hidden one had been taken in.
             Asset *a = s.asset();
             s.row(a, 4);
             s.actor(a, {9000, 0, 0})->setVisible(false);
         },
         1, 4},
        {"placements inside a group are left out",
         [](Scene &s) {
             Asset *a = s.asset();
             // The five members would be enough for a group at top level. The membership is linked
             // in both directions, from the member to its group and from the group to its child.
             auto *group = s.h.add<SceneGroup>();
             for (int i = 0; i < 5; ++i) {
                 Actor *member = s.actor(a, {i * 1000.0, 0, 0});
                 member->parentGroupLink().setLink(group);
                 group->childrenLink().addLink(member);
             }
         },
         0, 0},
        {"inherited block colours are left out",
         [](Scene &s) {
             // The five placements differ from the accepted row of five only in this flag, so the
             // flag alone keeps them out.
             Asset *a = s.asset();
             for (int i = 0; i < 5; ++i)
                 static_cast<AttributeBool *>(
                     s.actor(a, {i * 1000.0, 0, 0})->attributeByName(QStringLiteral("BlockColorInherited")))
                     ->setValue(true);
         },
         0, 0},
        // The prototype's flat geometry would draw a tilted member flat.
        {"a member tilted about x is baked on its own",
         [](Scene &s) {
             // The four untilted placements still reach the minimum without the tilted one, so the
             // case shows that one odd member neither joins the group nor spoils it.
             Asset *a = s.asset();
             s.row(a, 4);
             s.actor(a, {9000, 0, 0}, {0.4, 0, 0});
         },
         1, 4},
        {"a symbol with a text image is not instanced", [](Scene &s) { s.row(s.asset(0xff20c040u, true), 5); }, 0, 0},
        {"forty groups of five give the largest thirty-two",
         [](Scene &s) {
             // Each row has a symbol of its own, which gives forty candidates. Row 7 has six
             // members, so the 32 kept groups hold 31 times 5 plus 6, or 161 placements. The other
             // eight rows are left to the normal bake.
             for (int g = 0; g < 40; ++g)
                 s.row(s.asset(), g == 7 ? 6 : 5, g * 1000.0);
         },
         32, 32 * 5 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that objects of one case do not count in the next.
        Scene s;
        c.build(s);
        s.settle();
        auto view = s.makeView();
        view->rebuildAssetInstanceGroups();
        EXPECT_EQ(groupCount(*view), c.groups);
        EXPECT_EQ(view->suppressedActorIds().size(), c.suppressed);
    }
}

TEST(Viewport3DInstancing, MembersAtAnotherOpacityFormAGroupOfTheirOwn)
{
    Scene s;
    Asset *a = s.asset();
    // Eight placements split into three at half opacity and five at full opacity. Without the
    // split, one group of eight would be drawn at a single opacity.
    s.row(a, 8);
    s.settle();
    int k = 0;
    // The counter goes up only after the cast has succeeded, so objects that are not actors do not
    // use it up. Exactly the first three actors get the override.
    for (const auto &owned : s.h.doc.objects())
        if (auto *actor = qobject_cast<Actor *>(owned.get()); actor && k++ < 3)
            qobject_cast<ActorViewProvider *>(s.h.provider(actor))->setVisibilityOverride(0.5);
    // The override came after the first settle, so the geometry has to be built again before the
    // groups are made.
    s.settle();
    auto view = s.makeView();
    view->rebuildAssetInstanceGroups();
    EXPECT_EQ(groupCount(*view), 1) << "five at full opacity; the three greyed ones are too few and baked";
    EXPECT_EQ(view->suppressedActorIds().size(), 5);
}

// Every member drawn from the base mesh through its pose lands where the
// normal bake puts its own records.
TEST(Viewport3DInstancing, TheBaseMeshPlacedByAPoseIsTheMembersOwnBake)
{
    Scene s;
    // The alpha of 0x80 sends the fill to the blended mesh, which is the one compared below.
    Asset *a = s.asset(0x80ff0000u);
    s.row(a, 4);
    // This member has a height, a turn about z and an unequal scale, and still belongs to the
    // group of the four plain ones. It therefore tests each part of the pose, which a plain
    // placement would not.
    Actor *odd = s.actor(a, {5000, 3000, 120}, {0, 0, 0.5}, {1, 2, 1});
    s.settle();
    auto view = s.makeView();
    // An origin other than zero shows that it is subtracted on both paths. The member at (5000,
    // 3000) ends up at 4900 and 3200 relative to it.
    view->bakeOrigin = QPointF(100, -200);
    view->rebuildAssetInstanceGroups();
    ASSERT_EQ(groupCount(*view), 1);
    // A group is a variant map meant for the scene, so the meshes come out as QObject pointers and
    // are null if the key or the type is wrong.
    auto *blend = qobject_cast<SceneGeometry3D *>(view->assetInstanceGroups()[0].toMap().value("blend").value<QObject *>());
    auto *opaque = qobject_cast<SceneGeometry3D *>(view->assetInstanceGroups()[0].toMap().value("opaque").value<QObject *>());
    ASSERT_TRUE(blend && opaque);
    EXPECT_TRUE(blend->hasData()) << "a half-transparent fill is blended";
    EXPECT_FALSE(opaque->hasData());

    // The member's own bake.
    std::vector<QVector3D> baked;
    // The records still exist for an instanced actor; only the normal bake leaves them out. Baking
    // them here by hand gives the reference positions.
    for (const Renderable2D *rec : std::as_const(s.h.renderer.records)) {
        if (rec->hitOwnerId != odd->id())
            continue;
        Viewport3DBakeEntry entry;
        view->bakeRecord3D(rec->id, *rec, entry);
        // A baked vertex takes ten floats, the first three of which are its position, so the loop
        // steps by ten and reads three.
        for (size_t i = 0; i < entry.fillsBlend.v.size(); i += 10)
            baked.emplace_back(entry.fillsBlend.v[i], entry.fillsBlend.v[i + 1], entry.fillsBlend.v[i + 2]);
    }
    // The base mesh through the member's pose: T · Ry(−rz) · S(sx, sz, sy).
    const Transform3D w = odd->worldTransform();
    // Baked space swaps the document's y and z. Swapping two axes mirrors the space, so a turn
    // about document z becomes the opposite turn about baked y. The scale (1, 2, 1) becomes (1, 1,
    // 2) in the same way.
    QMatrix4x4 m;
    m.translate(float(w.location.x - 100), float(w.location.z), float(w.location.y + 200));
    m.rotate(float(-w.rotation.z * 180 / std::numbers::pi), 0, 1, 0);
    m.scale(float(w.scale.x), float(w.scale.z), float(w.scale.y));
    const QByteArray bytes = blend->vertexData();
    const auto *f = reinterpret_cast<const float *>(bytes.constData());
    std::vector<QVector3D> placed;
    // The byte count divided by four is the number of floats. The bound stops before an incomplete
    // vertex.
    for (qsizetype i = 0; i + 10 <= bytes.size() / 4; i += 10)
        placed.push_back(m.map(QVector3D(f[i], f[i + 1], f[i + 2])));
    // Must be an ASSERT, because the loop below indexes both lists. The vertices are compared one
    // by one, so both paths also have to emit them in the same order.
    ASSERT_EQ(placed.size(), baked.size());
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_LT((placed[i] - baked[i]).length(), 0.05f) << i;
}

TEST(Viewport3DInstancing, SettingsAreReadFromTheEnvironment)
{
    struct Case
    {
        const char *name;
        QByteArray value;
        bool on;
        int min, max;
    };
    // Each case sets one variable and expects the defaults of 4 and 32 for the rest, so the other
    // two must not be set in the environment of the test run. Words, zero and negative numbers
    // fall back to the default.
    const Case cases[] = {
        {"VRO_3D_INSTANCING", " Off ", false, 4, 32},   {"VRO_3D_INSTANCING", "FALSE", false, 4, 32},
        {"VRO_3D_INSTANCING", "0", false, 4, 32},       {"VRO_3D_INSTANCING", "on", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "7", true, 7, 32},      {"VRO_3D_INSTANCE_MIN", "0", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "-3", true, 4, 32},     {"VRO_3D_INSTANCE_MIN", "many", true, 4, 32},
        {"VRO_3D_INSTANCE_MAXGROUPS", "2", true, 4, 2}, {"VRO_3D_INSTANCE_MAXGROUPS", "0", true, 4, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toStdString());
        // Declared before the view, so the value is in place when the view is built and is removed
        // only after the view is gone.
        ScopedEnv env(c.name, c.value);
        Viewport3D view;
        EXPECT_EQ(view.instancingEnabled(), c.on);
        EXPECT_EQ(view.minPlacements(), c.min);
        EXPECT_EQ(view.maxGroups(), c.max);
    }
    // Stays in force to the end of the test. Six placements would otherwise form a group; with
    // instancing off none may be suppressed either, since nothing else would draw them.
    ScopedEnv off("VRO_3D_INSTANCING", "off");
    Scene s;
    s.row(s.asset(), 6);
    s.settle();
    auto view = s.makeView();
    view->rebuildAssetInstanceGroups();
    EXPECT_EQ(groupCount(*view), 0);
    EXPECT_TRUE(view->suppressedActorIds().isEmpty());
}

TEST(Viewport3DInstancing, AnUnchangedRebuildKeepsTheListAndItsPlacements)
{
    Scene s;
    s.row(s.asset(), 5);
    s.settle();
    auto view = s.makeView();
    // Connected before the first rebuild, so that the one signal counted is the creation of the
    // group and the second rebuild adds none.
    QSignalSpy changed(view.get(), &Viewport3D::assetInstanceGroupsChanged);
    view->rebuildAssetInstanceGroups();
    view->rebuildAssetInstanceGroups();
    EXPECT_EQ(changed.count(), 1);
    // Clearing has to empty the suppressed actors along with the groups. If the ids stayed, the
    // placements would be drawn neither as instances nor by the bake.
    view->parts().models->clearAssetInstanceGroups();
    EXPECT_EQ(groupCount(*view), 0);
    EXPECT_TRUE(view->suppressedActorIds().isEmpty());
    EXPECT_EQ(changed.count(), 2);
}

// Fixture for tests that convert models. It resets the state shared by the whole process, the
// conversion cache and the message handler, around each test.
class Viewport3DModels : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, ahead of any conversion these tests start.
    static void SetUpTestSuite() { VRO::test::fakeConverterFolder(); }
    void SetUp() override
    {
        BalsamCache::instance().clear();
        g_warnings.clear();
        // The earlier handler is kept so that TearDown can put it back. The scene is destroyed
        // after TearDown, so its own messages already go to that handler again.
        previous = qInstallMessageHandler(recordWarning);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        BalsamCache::instance().clear();
    }
    // Stores the bytes as a binary glTF asset and returns its id. Tests that need two separate
    // models pass different bytes.
    QString model(const QByteArray &bytes = "CONV model")
    {
        return s.store.importRawData(bytes, QStringLiteral("model/gltf-binary"));
    }
    // An empty part key stands for the whole model, which loads the converted component; a key
    // such as meshes/a.mesh picks a single mesh file of it.
    SceneObject3D *meshObject(const QString &assetId, const char *part = "")
    {
        auto *o = s.h.add<SceneObject3D>();
        o->setMeshAssetId(assetId);
        static_cast<AttributeString *>(o->attributeByName(QStringLiteral("MeshPartKey")))
            ->setValue(QString::fromLatin1(part));
        return o;
    }
    // The first rebuild requests the conversion and the second makes the rows from its result. A
    // failed ASSERT in here leaves only this helper, so callers check the row count themselves
    // before they use a row.
    void convert(Viewport3D &view)
    {
        view.rebuildMeshModels();
        ASSERT_TRUE(test::waitUntil([] { return !BalsamCache::instance().hasPending(); }, 5000));
        view.rebuildMeshModels();
    }
    // As convert, with the model's box known before its rows are made.
    void convertBoxed(Viewport3D &view, const QString &assetId)
    {
        view.rebuildMeshModels();
        ASSERT_TRUE(test::waitUntil([] { return !BalsamCache::instance().hasPending(); }, 5000));
        // Has to come after the conversion and before the second rebuild, which then sees the box.
        // The box is in metres: 1 becomes 10000 document units.
        BalsamCache::instance().setBounds(assetId, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
        view.rebuildMeshModels();
    }
    // Counts warnings that contain the text anywhere, so a common beginning such as "[3d] part
    // mesh" sums the warnings of several keys.
    int warningsWith(const char *text) const
    {
        return int(std::count_if(g_warnings.begin(), g_warnings.end(),
                                 [&](const QString &w) { return w.contains(QLatin1String(text)); }));
    }

    QtMessageHandler previous = nullptr;
    Scene s;
};

TEST_F(Viewport3DModels, APendingModelHasNoRowAndNoWarningUntilItsConversionEnds)
{
    const QString id = model();
    SceneObject3D *o = meshObject(id);
    o->setLocation({1000, 2000, 300});
    auto view = s.makeView();
    // This rebuild only starts the conversion. An unfinished model must not be reported as
    // missing, or each first view of a drawing would warn.
    view->rebuildMeshModels();
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    convert(*view);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 1);
    const MeshModelList::Row &row = view->parts().models->meshModelList()->rows()[0];
    EXPECT_TRUE(row.url.endsWith(QLatin1String(".qml"))) << row.url.toStdString();
    // Document (x, y, z) maps to scene (x, z, y), so the height of 300 becomes the second
    // component.
    EXPECT_EQ(row.position, QVector3D(1000, 300, 2000));
    // Converted meshes are in metres and the document counts 10000 units to the metre, hence the
    // uniform scale.
    EXPECT_EQ(row.scale, QVector3D(10000, 10000, 10000));
    EXPECT_TRUE(row.rotation.isIdentity());
    EXPECT_EQ(row.objectId, o->id().toString());
    EXPECT_TRUE(view->meshModelObjectIds().contains(o->id()));
}

TEST_F(Viewport3DModels, MovingAnObjectChangesOnlyItsTransform)
{
    const QString id = model();
    std::vector<SceneObject3D *> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(meshObject(id));
        objects.back()->setLocation({i * 1000.0, 0, 0});
    }
    auto view = s.makeView();
    convert(*view);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 3);
    // The spies start after the three rows exist, so they count only what the move causes.
    QSignalSpy changed(view->parts().models->meshModelList(), &MeshModelList::dataChanged);
    QSignalSpy inserted(view->parts().models->meshModelList(), &MeshModelList::rowsInserted);
    QSignalSpy removed(view->parts().models->meshModelList(), &MeshModelList::rowsRemoved);
    objects[1]->setLocation({1000, 500, 0});
    view->rebuildMeshModels();
    // One report for three rows shows that rows with an unchanged transform are left alone. No
    // insert or remove means the moved row kept its place, and with it the node the scene made for
    // it.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    objects[2]->setVisible(false);
    view->rebuildMeshModels();
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 2) << "a hidden object has no row";
}

TEST_F(Viewport3DModels, TransformsFollowRotationAndPivot)
{
    const QString id = model();
    SceneObject3D *turned = meshObject(id);
    turned->setRotation({0, 0, std::numbers::pi / 2});
    SceneObject3D *pivoted = meshObject(id);
    pivoted->setLocation({0, 0, 200});
    pivoted->setPivotOffset({0, 0, 50});
    auto view = s.makeView();
    convert(*view);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 2);
    // A turn of +90 degrees about document z is a turn of -90 degrees about scene y, because the
    // swap of y and z mirrors the space.
    const QQuaternion expected = QQuaternion::fromAxisAndAngle(0, 1, 0, -90);
    const QQuaternion q = view->parts().models->meshModelList()->rows()[0].rotation;
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of the components.
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(q, expected)), 1.0f, 1e-5f);
    // The pivot is subtracted from the location: 200 minus 50 leaves a height of 150.
    EXPECT_EQ(view->parts().models->meshModelList()->rows()[1].position, QVector3D(0, 150, 0));
}

TEST_F(Viewport3DModels, MissingModelsAndPartsWarnOncePerView)
{
    auto *fixture = s.h.add<EquipmentObject>();
    fixture->setModel3DAssetId(QStringLiteral("no-such-asset"));
    const QString id = model();
    SceneObject3D *whole = meshObject(id);
    auto view = s.makeView();
    convert(*view);
    // A third rebuild on top of the two in convert. The warning about the missing asset must still
    // have been given only once.
    view->rebuildMeshModels();
    // The converter keeps the source bytes beside its output.
    ASSERT_TRUE(test::writeBytes(BalsamCache::instance().outDir(id) + QStringLiteral("/source.glb"), "import QtQuick3D"));
    EXPECT_EQ(warningsWith("[3d] no converted model for asset \"no-such-asset\" (ext \"glb\")"), 1)
        << g_warnings.join('\n').toStdString();

    // A part key naming anything but a mesh file of the meshes folder is a
    // missing part: the folder also holds the source bytes, which the scene
    // would load as QML.
    const char *hostile[] = {"source.glb", "Model.qml", "meshes/../source.glb", "meshes/a.mesh/../../x.mesh",
                             "meshes\\a.mesh", "/etc/passwd", "meshes/.mesh", "meshes/a.qml", "meshes/sub/a.mesh"};
    // Nine different keys, each on an object of its own. Over the two rebuilds below they must
    // give nine warnings in total and no row.
    for (const char *key : hostile)
        meshObject(id, key);
    SceneObject3D *part = meshObject(id, "meshes/a.mesh");
    SceneObject3D *samePart = meshObject(id, "meshes/a.mesh");
    view->rebuildMeshModels();
    view->rebuildMeshModels();
    // The rows are the whole model and the two valid parts. Two rows of one mesh are too few for
    // an instance table, so both keep their own row.
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 3);
    const auto &rows = view->parts().models->meshModelList()->rows();
    EXPECT_EQ(rows[0].objectId, whole->id().toString());
    EXPECT_EQ(rows[1].objectId, part->id().toString());
    EXPECT_EQ(rows[2].objectId, samePart->id().toString());
    for (size_t i = 1; i < 3; ++i)
        EXPECT_TRUE(rows[i].url.endsWith(QLatin1String("/meshes/a.mesh"))) << rows[i].url.toStdString();
    EXPECT_EQ(warningsWith("[3d] part mesh"), int(std::size(hostile))) << g_warnings.join('\n').toStdString();
}

// Inside an edited model group the first part must not win every pick:
// each part row is boxed by its own mesh.
TEST_F(Viewport3DModels, PartRowsTakeTheirOwnBoundsNotTheWholeModels)
{
    const QString id = model();
    SceneObject3D *whole = meshObject(id);
    SceneObject3D *part = meshObject(id, "meshes/b.mesh");
    part->setLocation({5000, 0, 0});
    auto view = s.makeView();
    convert(*view);
    // Gives the whole model a box of 1 metre to each side. If the part took this box it would span
    // -5000 to 15000 instead of its own range.
    BalsamCache::instance().setBounds(id, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
    view->rebuildMeshModels();
    ASSERT_EQ(view->meshPickBoxes().size(), 2u);
    EXPECT_EQ(view->meshPickBoxes()[0].id, whole->id());
    EXPECT_NEAR(view->meshPickBoxes()[0].max.x, 10000, 1e-3);
    const Viewport3D::MeshPickBox &box = view->meshPickBoxes()[1];
    EXPECT_EQ(box.id, part->id());
    // b.mesh spans x 1 to 3 metres.
    EXPECT_NEAR(box.min.x, 15000, 1e-2);
    EXPECT_NEAR(box.max.x, 35000, 1e-2);
    EXPECT_EQ(view->modelBakedBoxes().size(), 2u);
}

TEST_F(Viewport3DModels, BoundReportsAreCoalescedIntoOneRebuild)
{
    auto view = s.makeView();
    // The count is compared with this starting value, so rebuilds made while the view was set up
    // do not matter.
    const int before = view->parts().models->rebuildCount();
    view->reportModelBounds(QString(), {}, {1, 1, 1});
    view->reportModelBounds(QStringLiteral("a"), {}, {1, 1, 1});
    view->reportModelBounds(QStringLiteral("b"), {}, {1, 1, 1});
    view->reportModelBounds(QStringLiteral("b"), {}, {1, 1, 1});
    ASSERT_TRUE(test::waitUntil([&] { return view->parts().models->rebuildCount() > before; }, 2000));
    // Waiting on after the first rebuild gives a second one time to show up; without the wait the
    // next check could pass too early.
    ASSERT_TRUE(test::waitPast(60));
    EXPECT_EQ(view->parts().models->rebuildCount(), before + 1) << "one rebuild for the burst";
    view->reportModelBounds(QStringLiteral("b"), {}, {1, 1, 1});
    ASSERT_TRUE(test::waitPast(60));
    EXPECT_EQ(view->parts().models->rebuildCount(), before + 1) << "the same bounds again do nothing";
}

// Thousands of rows report their sizes as their files load: a row its file
// already boxes asks no rebuild, one without a box takes the measured one.
TEST_F(Viewport3DModels, OnlyARowItsFileCannotBoxRebuildsForItsMeasuredBounds)
{
    // The two models are converted from different bytes, so a box set for one does not apply to
    // the other.
    const QString boxedModel = model(), unboxedModel = model("CONV other");
    SceneObject3D *boxed = meshObject(boxedModel);
    SceneObject3D *unboxed = meshObject(unboxedModel);
    unboxed->setLocation({5000, 0, 0});
    auto view = s.makeView();
    convert(*view);
    BalsamCache::instance().setBounds(boxedModel, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
    view->rebuildMeshModels();
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 2);
    ASSERT_EQ(view->meshPickBoxes().size(), 1u) << "only the file gives a box";
    EXPECT_FALSE(view->measuresModelBounds(boxed->id().toString()));
    EXPECT_TRUE(view->measuresModelBounds(unboxed->id().toString()));

    // The report is larger than the box from the file, so taking it by mistake would show up as a
    // maximum of 20000 further down.
    view->reportModelBounds(boxed->id().toString(), {-2, -2, -2}, {2, 2, 2});
    EXPECT_FALSE(view->boundsRebuildPending()) << "the file's box stands";
    view->reportModelBounds(unboxed->id().toString(), {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(view->boundsRebuildPending());
    // The rebuild is delayed rather than done inside the report, so the new box can be read only
    // once nothing is pending.
    ASSERT_TRUE(test::waitUntil([&] { return !view->boundsRebuildPending(); }, 2000));
    ASSERT_EQ(view->meshPickBoxes().size(), 2u);
    EXPECT_EQ(view->meshPickBoxes()[0].id, boxed->id());
    EXPECT_NEAR(view->meshPickBoxes()[0].max.x, 10000, 1e-3) << "still the file's box, not the report";
    EXPECT_EQ(view->meshPickBoxes()[1].id, unboxed->id());
    // The reported maximum of 1 metre is scaled and moved with the object: 5000 + 10000 = 15000.
    EXPECT_NEAR(view->meshPickBoxes()[1].max.x, 15000, 1e-3);
}

// In hidden-line mode a row's node draws nothing: the scene makes the nodes
// only once one would draw (shaded) or measure (no box from its file), and
// keeps them from then on.
TEST_F(Viewport3DModels, ModelNodesAreMadeOnlyOnceARowDrawsOrMeasures)
{
    const QString boxedModel = model(), unboxedModel = model("CONV other");
    SceneObject3D *boxed = meshObject(boxedModel);
    auto view = s.makeView();
    // The test relies on a new view starting in hidden-line mode, so that is checked first.
    ASSERT_TRUE(view->hiddenLineMode());
    QSignalSpy wanted(view.get(), &Viewport3D::meshModelNodesWantedChanged);
    convertBoxed(*view, boxedModel);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 1);
    EXPECT_FALSE(view->meshModelNodesWanted()) << "a boxed row in hidden-line mode needs no node";

    SceneObject3D *unboxed = meshObject(unboxedModel);
    unboxed->setLocation({5000, 0, 0});
    // No box is set for the second model, so its row has to be measured by a loaded node.
    convert(*view);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 2);
    EXPECT_TRUE(view->meshModelNodesWanted()) << "a row to measure needs its node even in hidden-line mode";
    EXPECT_EQ(wanted.count(), 1);

    // Shaded mode wants them too; a fresh view of boxed rows gets them at
    // the switch and keeps them when it switches back.
    s.h.doc.removeObject(unboxed->id());
    auto fresh = s.makeView();
    convertBoxed(*fresh, boxedModel);
    ASSERT_EQ(fresh->parts().models->meshModelList()->rowCount(), 1);
    ASSERT_FALSE(fresh->meshModelNodesWanted());
    // Mode 0 is shaded and mode 1 is hidden-line.
    fresh->setRenderMode3D(0);
    EXPECT_TRUE(fresh->meshModelNodesWanted());
    fresh->setRenderMode3D(1);
    EXPECT_TRUE(fresh->meshModelNodesWanted()) << "made once, the nodes stay";
    EXPECT_FALSE(fresh->measuresModelBounds(boxed->id().toString()));
}

// What made the nodes wanted belongs to the rows shown: a shaded view with
// no rows yet, or an earlier drawing shown shaded, leaves the next drawing's
// boxed rows in hidden-line mode without nodes.
TEST_F(Viewport3DModels, NodesAreWantedForTheRowsShownNotForAnEarlierStateOfTheView)
{
    const QString boxedModel = model();
    meshObject(boxedModel);
    // Declared before the view, which holds a pointer to it, so it is destroyed after the view.
    Document other;
    auto view = std::make_unique<Viewport3D>();
    view->setAssetStore(&s.store);
    view->setSceneSource(&s.source);
    view->setDocument(&other);
    // Goes to shaded and back while no row exists. The mode alone must not leave a mark that later
    // rows would inherit.
    view->setRenderMode3D(0);
    view->setRenderMode3D(1);
    EXPECT_FALSE(view->meshModelNodesWanted()) << "a shaded view without rows wants no nodes";

    view->setDocument(&s.h.doc);
    view->setRenderMode3D(0);
    convertBoxed(*view, boxedModel);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 1);
    ASSERT_TRUE(view->meshModelNodesWanted());

    // The same rows in hidden-line mode after the view showed another
    // drawing: the shaded past of the view does not count.
    QSignalSpy wanted(view.get(), &Viewport3D::meshModelNodesWantedChanged);
    view->setDocument(&other);
    EXPECT_FALSE(view->meshModelNodesWanted());
    EXPECT_EQ(wanted.count(), 1);
    view->setRenderMode3D(1);
    view->setDocument(&s.h.doc);
    // One rebuild is enough here: the conversion and its box are still in the cache, so the row
    // appears without a wait.
    view->rebuildMeshModels();
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 1);
    EXPECT_FALSE(view->meshModelNodesWanted());
}

TEST_F(Viewport3DModels, ManyRowsOfOnePartMeshShareOneInstanceTable)
{
    const QString id = model();
    std::vector<SceneObject3D *> parts;
    for (int i = 0; i < 5; ++i) {
        // Five rows of one mesh file are enough for an instance table, while the single b.mesh row
        // added below is not.
        parts.push_back(meshObject(id, "meshes/a.mesh"));
        parts.back()->setLocation({i * 1000.0, 0, 0});
    }
    meshObject(id, "meshes/b.mesh");
    auto view = s.makeView();
    convert(*view);
    ASSERT_EQ(view->meshInstanceGroups().size(), 1);
    auto *table = qobject_cast<AssetInstanceTable *>(view->meshInstanceGroups()[0].toMap().value("table").value<QObject *>());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 5);
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 1) << "the single b.mesh row keeps its node";
    // Five instanced rows plus the b.mesh row. Picking relies on these boxes, not on nodes.
    EXPECT_EQ(view->meshPickBoxes().size(), 6u) << "instanced rows stay pickable";
    // The number of times the table was marked for upload. A rebuild without changes must not
    // raise it, and a move must raise it by one. The table pointer stays usable across the
    // rebuilds.
    const int marks = table->dirtyCount();
    view->rebuildMeshModels();
    EXPECT_EQ(table->dirtyCount(), marks);
    parts[2]->setLocation({2000, 700, 0});
    view->rebuildMeshModels();
    EXPECT_EQ(table->dirtyCount(), marks + 1);
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 1);
}

namespace {

// A converted file of the converter's one-model form over a.mesh.
QByteArray singleMeshComponent(const char *color)
{
    // Other tests edit this text by searching for "roughness: 0.25", "id: head", "meshes/a.mesh"
    // and the last closing brace. If the wording here changes, those edits find nothing and their
    // cases silently test the plain file.
    return QByteArray("import QtQuick\nimport QtQuick3D\n\nNode {\n    // Materials\n"
                      "    PrincipledMaterial {\n        id: body_material\n        baseColor: \"")
        + color
        + "\"\n        roughness: 0.25\n        cullMode: Material.NoCulling\n"
          "        alphaMode: PrincipledMaterial.Opaque\n    }\n    // end of Materials\n\n"
          "    Model {\n        id: head\n        source: \"meshes/a.mesh\"\n        materials: [\n"
          "            body_material\n        ]\n    }\n}\n";
}

QByteArray convertingTo(const QByteArray &component, const char *tag)
{
    // The component that the fake converter is to deliver follows the mark. The tag in front keeps
    // the bytes of different cases apart.
    return QByteArray("CONV ") + tag + test::kComponentMark + component;
}

AssetInstanceTable *tableOf(const QVariant &group)
{
    // Null if the entry has no table or holds another type, so callers assert it before they use
    // the result.
    return qobject_cast<AssetInstanceTable *>(group.toMap().value("table").value<QObject *>());
}

} // namespace

// A rig of fixtures whose converted files are one model on one mesh draws
// each file through one instance table, in that file's own material, and
// its fixtures still pick, show selected and move one at a time.
TEST_F(Viewport3DModels, ConvertedSingleMeshFilesDrawThroughOneInstanceTablePerFile)
{
    const QString red = model(convertingTo(singleMeshComponent("#ffcc2200"), "red"));
    const QString blue = model(convertingTo(singleMeshComponent("#ff0022cc"), "blue"));
    std::vector<SceneObject3D *> reds;
    // Five fixtures of one file and four of the other: both reach the minimum, and the different
    // counts let the test tell the two tables apart.
    for (int i = 0; i < 5; ++i) {
        reds.push_back(meshObject(red));
        reds.back()->setLocation({i * 1000.0, 0, 0});
    }
    for (int i = 0; i < 4; ++i)
        meshObject(blue)->setLocation({i * 1000.0, 3000, 0});
    auto view = s.makeView();
    view->rebuildMeshModels();
    ASSERT_TRUE(test::waitUntil([] { return !BalsamCache::instance().hasPending(); }, 5000));
    // The same steps as convertBoxed, written out because two models need a box before the rows
    // are made.
    for (const QString &id : {red, blue})
        BalsamCache::instance().setBounds(id, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
    view->rebuildMeshModels();

    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0) << "no fixture keeps a node of its own";
    ASSERT_EQ(view->meshInstanceGroups().size(), 2) << g_warnings.join('\n').toStdString();
    // Keyed by colour, so the test does not depend on the order in which the groups are listed.
    std::map<QString, std::pair<int, QColor>> drawn; // colour name -> placements, material colour
    for (const QVariant &group : view->meshInstanceGroups()) {
        const QVariantMap entry = group.toMap();
        EXPECT_TRUE(entry.value("url").toString().endsWith(".qml"));
        const QString mesh = entry.value("mesh").toString();
        EXPECT_TRUE(mesh.endsWith("/meshes/a.mesh")) << mesh.toStdString();
        // The material values read from the converted file. The enum names arrive as numbers:
        // NoCulling as 0 and Opaque as 3.
        const QVariantMap look = entry.value("look").toMap();
        EXPECT_DOUBLE_EQ(look.value("roughness").toDouble(), 0.25);
        EXPECT_EQ(look.value("cullMode").toInt(), 0);
        EXPECT_EQ(look.value("alphaMode").toInt(), 3);
        const QColor colour = look.value("baseColor").value<QColor>();
        ASSERT_NE(tableOf(group), nullptr);
        // The name of a QColor leaves out the alpha, so "#ffcc2200" from the file is found under
        // "#cc2200" below.
        drawn[colour.name()] = {tableOf(group)->count(), colour};
    }
    EXPECT_EQ(drawn["#cc2200"].first, 5);
    EXPECT_EQ(drawn["#0022cc"].first, 4);
    EXPECT_EQ(view->meshPickBoxes().size(), 9u) << "instanced fixtures stay pickable";

    // The selection mask still draws a selected fixture.
    view->onSourceSelectionChanged({reds[3]});
    const QAbstractItemModel *mask = view->selectedMeshModels();
    ASSERT_EQ(mask->rowCount(), 1);
    EXPECT_EQ(mask->index(0, 0).data(MeshModelList::ObjectIdRole).toString(), reds[3]->id().toString());

    // Moving one fixture moves its placement alone.
    AssetInstanceTable *redTable = nullptr;
    // The red table is found by its count of five; the blue one holds four. No table can be null
    // here, as the loop above asserted each one.
    for (const QVariant &group : view->meshInstanceGroups())
        if (tableOf(group)->count() == 5)
            redTable = tableOf(group);
    ASSERT_NE(redTable, nullptr);
    const int marks = redTable->dirtyCount();
    reds[2]->setLocation({2000, 700, 0});
    view->rebuildMeshModels();
    EXPECT_EQ(redTable->dirtyCount(), marks + 1);
    EXPECT_EQ(redTable->count(), 5);
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0);

    // A fixture hidden away leaves its file's table.
    reds[0]->setVisible(false);
    view->rebuildMeshModels();
    // Four placements still reach the minimum, so the same table stays in use with one entry less.
    EXPECT_EQ(redTable->count(), 4);
}

// Converted files of any other form keep a loaded node per fixture, or
// none where the loader refuses the file.
TEST_F(Viewport3DModels, ConvertedFilesOfOtherFormsKeepANodePerRow)
{
    const QByteArray single = singleMeshComponent("#ff808080");
    QByteArray twoModels = single;
    // Inserting before the last closing brace puts the second Model inside the root node, beside
    // the first.
    twoModels.insert(twoModels.lastIndexOf('}'), "    Model {\n        source: \"meshes/b.mesh\"\n"
                                                 "        materials: [body_material]\n    }\n");
    QByteArray textured = single;
    // Takes the place of the roughness line, so the file stays well formed and differs from the
    // plain one only in having a texture.
    textured.replace("roughness: 0.25", "baseColorMap: Texture { source: \"maps/skin.png\" }");
    QByteArray animated = single;
    animated.insert(animated.lastIndexOf('}'), "    Timeline {\n        startFrame: 0\n    }\n");
    QByteArray placed = single;
    // A position inside the file would be lost if only the bare mesh were drawn through a table,
    // so such a file needs its own node.
    placed.replace("id: head", "id: head\n        position: Qt.vector3d(0, 10, 0)");
    QByteArray noMesh = single;
    noMesh.replace("\"meshes/a.mesh\"", "\"#Cube\"");
    QByteArray outside = single;
    outside.replace("\"meshes/a.mesh\"", "\"../meshes/a.mesh\"");
    QByteArray missing = single;
    missing.replace("\"meshes/a.mesh\"", "\"meshes/gone.mesh\"");
    const struct
    {
        const char *name;
        QByteArray component;
        // Rows expected for five objects: 5 where each keeps a loaded node, 0 where the file is
        // refused. In neither case may there be an instance group.
        int rows; // the loader's own check refuses some files outright
    } cases[] = {
        {"two models", twoModels, 5},
        {"a texture", textured, 5},
        {"an animation", animated, 5},
        {"a transform of its own", placed, 5},
        {"a built-in shape, no mesh", noMesh, 0},
        {"a mesh outside its folder", outside, 0},
        {"a mesh file that is not there", missing, 5},
        {"a damaged file", single.left(single.size() / 2), 0},
        {"an empty node", test::kFakeComponent, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture does this once per test; here it is repeated so that conversions and printed
        // warnings belong to the current case.
        BalsamCache::instance().clear();
        g_warnings.clear();
        // A scene per case instead of the fixture's own, so the five objects of an earlier case do
        // not add to the row count.
        Scene scene;
        const QString id = scene.store.importRawData(convertingTo(c.component, c.name),
                                                     QStringLiteral("model/gltf-binary"));
        for (int i = 0; i < 5; ++i) {
            auto *o = scene.h.add<SceneObject3D>();
            o->setMeshAssetId(id);
            o->setLocation({i * 1000.0, 0, 0});
        }
        auto view = scene.makeView();
        view->rebuildMeshModels();
        ASSERT_TRUE(test::waitUntil([] { return !BalsamCache::instance().hasPending(); }, 5000));
        BalsamCache::instance().setBounds(id, ModelAabb{true, {-1, -1, -1}, {1, 1, 1}});
        view->rebuildMeshModels();
        EXPECT_TRUE(view->meshInstanceGroups().isEmpty());
        EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), c.rows) << g_warnings.join('\n').toStdString();
    }
}

TEST_F(Viewport3DModels, WithoutADocumentNoModelIsShownInstancedOrNot)
{
    const QString id = model();
    for (int i = 0; i < 5; ++i)
        meshObject(id, "meshes/a.mesh")->setLocation({i * 1000.0, 0, 0});
    // Adds a row with its own node beside the five instanced parts, so that both ways of drawing
    // are checked when the document goes away.
    meshObject(id);
    auto view = s.makeView();
    convert(*view);
    ASSERT_EQ(view->meshInstanceGroups().size(), 1);
    auto *table = qobject_cast<AssetInstanceTable *>(view->meshInstanceGroups()[0].toMap().value("table").value<QObject *>());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count(), 5);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 1);

    // Watches the change of document and the rebuild together: emptying the groups must be
    // announced once, not by each step.
    QSignalSpy groupsChanged(view.get(), &Viewport3D::meshInstanceGroupsChanged);
    view->setDocument(nullptr);
    view->rebuildMeshModels();
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0);
    EXPECT_TRUE(view->meshInstanceGroups().isEmpty());
    EXPECT_EQ(groupsChanged.count(), 1);
    // The table object outlives its group, so it must be emptied itself; a scene node still bound
    // to it would otherwise go on drawing five parts.
    EXPECT_EQ(table->count(), 0) << "the pooled table draws nothing any more";
    EXPECT_TRUE(view->meshPickBoxes().empty());
}

// A single triangle, not a cube, but its corners reach from 0 to size on all three axes, so its
// bounding box is a cube of that size.
SceneObject3D *cube(ProviderHarness &h, double size)
{
    auto *o = h.add<SceneObject3D>();
    o->setMesh({{0, 0, 0}, {size, 0, 0}, {0, size, size}}, {});
    return o;
}

TEST(Viewport3DPickBoxes, ProceduralMeshesGetBoxesThatFollowTheirPlacement)
{
    Scene s;
    SceneObject3D *moved = cube(s.h, 100);
    SceneObject3D *still = cube(s.h, 100);
    still->setLocation({1000, 0, 0});
    SceneObject3D *pivoted = cube(s.h, 100);
    // The pivot lowers the mesh by 100, so its box runs from -100 to 0 in z.
    pivoted->setPivotOffset({0, 0, 100});
    SceneObject3D *hidden = cube(s.h, 100);
    hidden->setVisible(false);
    auto *computed = s.h.add<ComputedGeometryObject>();
    SceneObject3D *inComputed = cube(s.h, 10);
    inComputed->parentGroupLink().setLink(computed);
    auto *plainGroup = s.h.add<SceneGroup>();
    SceneObject3D *inGroup = cube(s.h, 10);
    inGroup->parentGroupLink().setLink(plainGroup);
    SceneObject3D *model = cube(s.h, 10);
    // This object has both a mesh and a model asset. The asset takes precedence, and as the store
    // has no such asset there is no row and so no box.
    model->setMeshAssetId(QStringLiteral("blob"));

    auto view = s.makeView();
    view->rebuildMeshModels();
    // The returned pointer leads into the view's list of boxes, so the test looks a box up again
    // after a rebuild instead of keeping it.
    auto boxOf = [&](const UniqueId &id) -> const Viewport3D::MeshPickBox * {
        for (const auto &b : view->meshPickBoxes())
            if (b.id == id)
                return &b;
        return nullptr;
    };
    // The five are moved, still, pivoted, the computed object and the part in the plain group. The
    // hidden mesh and the model have none.
    EXPECT_EQ(view->meshPickBoxes().size(), 5u);
    ASSERT_TRUE(boxOf(pivoted->id()));
    EXPECT_EQ(boxOf(pivoted->id())->min.z, -100);
    EXPECT_EQ(boxOf(pivoted->id())->max.z, 0);
    EXPECT_TRUE(boxOf(computed->id())) << "a computed object's mesh picks as the group";
    EXPECT_TRUE(boxOf(inGroup->id())) << "a part of a plain group is drawn, so it picks as itself";
    EXPECT_FALSE(boxOf(plainGroup->id()));
    EXPECT_FALSE(boxOf(model->id())) << "a model's box comes from its row";
    // A hidden mesh is not drawn, so a click on it must find nothing.
    EXPECT_FALSE(boxOf(hidden->id()));

    // Taken as a copy, so that the later rebuild cannot change it before the comparison.
    const Viewport3D::ProcPickAabb stillBefore = view->procPickCache().value(still->id());
    moved->setLocation({0, 5000, 0});
    view->rebuildMeshModels();
    ASSERT_TRUE(boxOf(moved->id()));
    EXPECT_EQ(boxOf(moved->id())->min.y, 5000);
    // The mesh is 100 units deep and now starts at y 5000, so its centre lies at 5050.
    EXPECT_EQ(boxOf(moved->id())->center.y, 5050);
    const Viewport3D::ProcPickAabb stillAfter = view->procPickCache().value(still->id());
    EXPECT_EQ(stillAfter.min, stillBefore.min);
    // An unchanged stamp shows that the box of the mesh that did not move was taken from the cache
    // rather than computed again.
    EXPECT_EQ(stillAfter.stamp, stillBefore.stamp);
}

TEST(Viewport3DModelsPure, BakedRotationsTurnAboutTheBakedAxes)
{
    struct Case
    {
        glm::dvec3 rotation;
        glm::dvec3 docVector;
    };
    // One turn about z, one about x, and a mix of three angles that would expose a wrong order of
    // rotation. In the first case (1, 0, 0) becomes about (0.765, 0.644, 0) in the document and
    // (0.765, 0, 0.644) in baked space.
    const Case cases[] = {{{0, 0, 0.7}, {1, 0, 0}}, {{0.3, 0, 0}, {0, 1, 0}}, {{0.2, -0.4, 1.1}, {0.3, -1, 2}}};
    for (const Case &c : cases) {
        Transform3D t;
        t.rotation = c.rotation;
        // The fourth component is 0, so the vector is turned as a direction and a translation
        // would have no effect.
        const glm::dvec3 expect = glm::dvec3(t.toMatrix() * glm::dvec4(c.docVector, 0.0));
        const QVector3D got = Viewport3D::bakedRotationQuat(c.rotation)
                                  .rotatedVector(QVector3D(float(c.docVector.x), float(c.docVector.z),
                                                           float(c.docVector.y)));
        EXPECT_NEAR(got.x(), expect.x, 1e-5);
        // Baked y is compared with document z, and baked z with document y, because the input
        // vector was swapped in the same way.
        EXPECT_NEAR(got.y(), expect.z, 1e-5);
        EXPECT_NEAR(got.z(), expect.y, 1e-5);
    }
}

} // namespace

// A selected model highlights itself through its row; a copy left behind by
// the duplicate toggle in the middle of a drag is not selected.
TEST_F(Viewport3DModels, SelectedRowsFollowTheSelectionAndADuplicateToggleMidDrag)
{
    const QString id = model();
    SceneObject3D *a = meshObject(id);
    SceneObject3D *b = meshObject(id);
    b->setLocation({2000, 0, 0});
    auto view = s.makeView();
    convert(*view);
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 2);
    // Reads the flag on the main list's rows. The checks compare this with the mask, which must
    // hold the same ids in the same order.
    const auto selectedRows = [&] {
        QStringList ids;
        for (const MeshModelList::Row &row : view->parts().models->meshModelList()->rows())
            if (row.selected)
                ids << row.objectId;
        return ids;
    };
    // The selection mask makes nodes for these rows alone.
    const auto maskRows = [&] {
        QStringList ids;
        const QAbstractItemModel *mask = view->selectedMeshModels();
        for (int r = 0; r < mask->rowCount(); ++r)
            ids << mask->index(r, 0).data(MeshModelList::ObjectIdRole).toString();
        return ids;
    };
    EXPECT_TRUE(maskRows().isEmpty());
    view->onSourceSelectionChanged({a});
    EXPECT_EQ(selectedRows(), QStringList{a->id().toString()});
    EXPECT_EQ(maskRows(), selectedRows());
    view->onSourceSelectionChanged({a, b});
    EXPECT_EQ(selectedRows().size(), 2);
    EXPECT_EQ(maskRows(), selectedRows());
    view->onSourceSelectionChanged({});
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_TRUE(maskRows().isEmpty());

    MoveNudgeTool move;
    // Both the tool and the view have to know the selection: the tool for what it moves, the view
    // for which rows it marks.
    move.setSelection({b});
    view->setActiveTool(&move);
    view->onSourceSelectionChanged({b});
    view->resize(120, 80);
    // The drag and the key event need the view's Quick window, so the test shows the view and
    // waits until that window exists.
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->quickWindow() != nullptr; }));
    ASSERT_TRUE(view->beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {2000, -1000, 0}, {0, 1, 0}, {}));
    // Moves the pointer from x 2000, where b stands, to 2300, so the drag is really under way when
    // Alt is pressed.
    view->gizmoDrag(2300, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // Sent directly rather than posted, so the event has been handled when the call returns and
    // the copy can be counted at once.
    QCoreApplication::sendEvent(view->quickWindow(), &alt);
    // The three objects are a, b and the copy.
    ASSERT_EQ(s.h.doc.objects().size(), 3) << "the toggle left a copy";
    view->rebuildMeshModels();
    ASSERT_EQ(view->parts().models->meshModelList()->rowCount(), 3);
    EXPECT_EQ(selectedRows(), QStringList{b->id().toString()}) << "the moving original, not its copy";
    EXPECT_EQ(maskRows(), selectedRows());
    // The drag is ended and the tool taken away while the tool still exists. It is declared after
    // the view, so it is destroyed first and the view would be left with a dangling pointer.
    view->gizmoCancel();
    view->setActiveTool(nullptr);
}
