/*
 * Tests how asset instances and equipment become 2D records: from the children of a symbol asset,
 * from the projection of the assembly they belong to, or, with neither, from a glyph. The tests
 * build small scenes in a harness document and compare the provider's child records and the
 * instance's primary record with bounds worked out by hand. Differences between counter readings
 * show whether a change was translated, rebuilt at once or postponed to a later turn. The glyph
 * tests mostly skip the provider and compare the points of the generated path.
 */
#include "ProviderTestSupport.h"

#include "mesh/soup/MeshSoupCache.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/providers/AssetInstanceViewProvider.h"
#include "render2d/providers/EquipmentViewProvider.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/RigTestFixtures.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// The counts aren't tied to one harness, so tests read a value beforehand and compare against it
// plus the expected increase, not against an absolute number.
long long counter(const char *name)
{
    return lifecycle::counterSnapshot().value(QLatin1String(name)).count;
}

// Colours are written as 0xAARRGGBB, so 0xFFFF0000 is opaque red. The cast to int makes such
// values negative but keeps their bits. The stroke width of 10 doesn't show in the bounds the
// tests expect, which are those of the bare rectangle.
RectangleObject *rectangle(ProviderHarness &h, const QRectF &r, quint32 stroke, quint32 fill)
{
    auto *o = h.add<RectangleObject>();
    o->setCorner1({r.left(), r.top(), 0});
    o->setCorner2({r.right(), r.bottom(), 0});
    o->appearance().strokeColor.setValue(int(stroke));
    o->appearance().fillColor.setValue(int(fill));
    o->appearance().strokeWidth.setValue(10);
    return o;
}

// Rounds the four edges, not the width and height, to a thousandth. A turn by M_PI / 2 leaves tiny
// remainders, since its cosine isn't exactly zero in floating point, and these would spoil a
// comparison with whole numbers.
QRectF rounded(const QRectF &r)
{
    auto k = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    return QRectF(QPointF(k(r.left()), k(r.top())), QPointF(k(r.right()), k(r.bottom())));
}

// Every point the path passes through, in order (curves by their end points).
QList<QPointF> pathPoints(const QPainterPath &path)
{
    // Coordinates are rounded to a thousandth, so that the lists can be compared with literals
    // such as -15.625 and searched with contains().
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type != QPainterPath::CurveToDataElement || (i + 1 < path.elementCount() &&
                                                           path.elementAt(i + 1).type != QPainterPath::CurveToDataElement))
            points.append(QPointF(std::round(e.x * 1000) / 1000, std::round(e.y * 1000) / 1000));
    }
    return points;
}

// The harness is a member, so googletest gives each test a new one along with a new fixture. Only
// the counters carry over from one test to the next.
class AssetInstanceTest : public ::testing::Test
{
protected:
    // An asset holding two rectangles, a text and a group with one rectangle.
    Asset *symbol()
    {
        // The order of the links matters: child records come out in the same order, and the text
        // adds none. Four linked objects therefore give three records.
        auto *asset = h.add<Asset>();
        asset->childObjects().addLink(rectangle(h, QRectF(0, 0, 100, 50), 0xFFFF0000u, 0xFF00FF00u));
        asset->childObjects().addLink(rectangle(h, QRectF(-20, -20, 10, 10), 0xFF0000FFu, 0xFF000000u));
        asset->childObjects().addLink(h.add<TextObject>());
        auto *group = h.add<SceneGroup>();
        group->setLocation({1000, 0, 0});
        group->setRotation({0, 0, M_PI / 2});
        group->childrenLink().addLink(rectangle(h, QRectF(0, 0, 10, 20), 0xFF123456u, 0xFF654321u));
        asset->childObjects().addLink(group);
        return asset;
    }

    // A new instance showing the asset as its symbol.
    AssetInstance *symbolInstance(Asset *asset)
    {
        // The representation is chosen before the asset is linked, but the provider has to cope
        // with either order: the assembly test links first and switches afterwards.
        auto *instance = h.add<AssetInstance>();
        instance->setRepresentation2D(1);
        instance->symbolAsset().setLink(asset);
        return instance;
    }

    // Gives null if the instance has no provider or one of another class, so tests check it before
    // use or rely on the scene they built.
    AssetInstanceViewProvider *providerOf(AssetInstance *instance)
    {
        return qobject_cast<AssetInstanceViewProvider *>(h.provider(instance));
    }

    ProviderHarness h;
};

} // namespace

TEST_F(AssetInstanceTest, SymbolChildrenDrawWithTheirOwnColoursUnderOnePickableUnion)
{
    Asset *asset = symbol();
    auto *instance = h.add<AssetInstance>();
    instance->setRepresentation2D(1);
    instance->symbolAsset().setLink(asset);
    instance->setLocation({5000, 0, 0});
    auto *p = qobject_cast<AssetInstanceViewProvider *>(h.provider(instance));
    ASSERT_TRUE(p->symbolChildrenBuilt());
    ASSERT_EQ(p->extraRecordIds().size(), 3);
    struct Expected
    {
        QRectF bounds;
        QColor stroke;
        QColor fill;
    };
    // The last row traced: a quarter turn sends (x, y) to (-y, x), so the 10 by 20 rectangle
    // covers x -20 to 0 and y 0 to 10. The group's 1000 and the instance's 5000 move that to x
    // 5980 to 6000.
    const Expected expected[] = {
        {QRectF(5000, 0, 100, 50), QColor(255, 0, 0), QColor(0, 255, 0)},
        {QRectF(4980, -20, 10, 10), QColor(0, 0, 255), QColor(0, 0, 0)},
        {QRectF(5980, 0, 20, 10), QColor(0x12, 0x34, 0x56), QColor(0x65, 0x43, 0x21)}, // group turned 90°
    };
    for (int k = 0; k < 3; ++k) {
        const UniqueId id = p->extraRecordIds()[k];
        // A child's id is the instance's with its first field XORed with the child's index plus
        // one, so index 0 flips with 1. The ids are distinct and stay the same for the same index.
        EXPECT_EQ(id.toQUuid().data1, instance->id().toQUuid().data1 ^ quint32(k + 1));
        const Renderable2D *r = h.renderer.renderable(id, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(rounded(r->worldBounds), expected[k].bounds) << k;
        EXPECT_EQ(r->strokeColor, expected[k].stroke);
        EXPECT_EQ(r->fillColor, expected[k].fill);
        EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
        // The children are ink only. Picking and snapping pass them by, the owner id leads back to
        // the instance, and they share its z.
        EXPECT_TRUE(r->snapExcluded);
        EXPECT_TRUE(r->pickExcluded);
        EXPECT_FALSE(r->isChrome) << "the symbol's ink would be drawn without the contrast the drawing gets";
        EXPECT_TRUE(r->selectionHighlightSuppressed);
        EXPECT_EQ(r->hitOwnerId, instance->id());
        EXPECT_EQ(r->z, h.record(instance)->z);
    }
    const Renderable2D *primary = h.record(instance);
    // The primary record has neither fill nor stroke and carries the union of the three children:
    // x from 4980 (second) to 6000 (third), y from -20 (second) to 50 (first). Its centre point is
    // the instance's location, not the middle of that union.
    EXPECT_EQ(rounded(primary->worldBounds), QRectF(QPointF(4980, -20), QPointF(6000, 50)));
    EXPECT_EQ(primary->fillKind, Renderable2D::FillNone);
    EXPECT_FALSE(primary->hasStroke);
    EXPECT_TRUE(primary->hasCenterPoint);
    EXPECT_EQ(primary->centerPoint, QPointF(5000, 0));
    // A highlight does not recolour the children.
    p->setHighlighted(true);
    EXPECT_EQ(h.renderer.renderable(p->extraRecordIds()[0], false)->strokeColor, QColor(255, 0, 0));
}

TEST_F(AssetInstanceTest, SymbolsListingThemselvesDrawEachChildOnce)
{
    // Groups naming themselves or an ancestor, once or many times, a ladder
    // each listing the next twice (every placement drawn: 2^6 copies at its
    // foot), and actors of the symbol inside itself.
    struct Shape
    {
        const char *name;
        int selfEntries;
        int ladder;
        int selfActors;
        qsizetype records;
    };
    // The expected count is one for the asset's own rectangle plus one for each drawn copy of the
    // rectangle in the last group. Where every repeat is a loop that is 1 + 1. The ladder doubles
    // the copies at each of its six rungs, which gives 1 + 64.
    const Shape shapes[] = {{"[G, G]", 2, 0, 0, 2},
                            {"[G x 40]", 40, 0, 0, 2},
                            {"ladder of 6, each twice, looping to the top", 1, 6, 0, 1 + 64},
                            {"40 actors of the symbol itself", 0, 0, 40, 2}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto *asset = h.add<Asset>();
        asset->childObjects().addLink(rectangle(h, QRectF(0, 0, 100, 50), 0xFFFF0000u, 0xFF00FF00u));
        auto *top = h.add<SceneGroup>();
        asset->childObjects().addLink(top);
        for (int i = 0; i < shape.selfEntries; ++i)
            top->childrenLink().addLink(top);
        // Without a ladder this remains the top group, so the second rectangle then lies directly
        // in the group that lists itself.
        SceneGroup *current = top;
        for (int i = 0; i < shape.ladder; ++i) {
            auto *next = h.add<SceneGroup>();
            current->childrenLink().addLink(next);
            current->childrenLink().addLink(next);
            // Each rung also points back to the top, so the walk has to cut a loop at every level
            // while still following both entries to the next rung.
            next->childrenLink().addLink(top);
            current = next;
        }
        current->childrenLink().addLink(rectangle(h, QRectF(0, 0, 10, 20), 0xFF123456u, 0xFF654321u));
        for (int i = 0; i < shape.selfActors; ++i) {
            auto *actor = h.add<Actor>();
            actor->assetDef().setLink(asset);
            asset->childObjects().addLink(actor);
        }
        auto *instance = symbolInstance(asset);
        auto *p = providerOf(instance);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->symbolChildrenBuilt());
        EXPECT_EQ(p->extraRecordIds().size(), shape.records);
    }
}

// A nested asset or group placed twice is drawn twice: A = [Actor→B,
// Actor→B], B = [Group{rect}] gives two child records, and the primary
// record, which picking and the selection outline read, covers both.
TEST_F(AssetInstanceTest, EveryPlacementOfNestedContentIsDrawn)
{
    auto *inner = h.add<Asset>();
    auto *group = h.add<SceneGroup>();
    group->childrenLink().addLink(rectangle(h, QRectF(0, 0, 100, 50), 0xFF000000u, 0xFF00FF00u));
    inner->childObjects().addLink(group);
    auto *outer = h.add<Asset>();
    // The two actors share one inner asset and differ only in x, so an asset that was skipped
    // after its first visit would lose the second copy at 1000.
    for (const double x : {0.0, 1000.0}) {
        auto *actor = h.add<Actor>();
        actor->assetDef().setLink(inner);
        actor->setLocation({x, 0, 0});
        outer->childObjects().addLink(actor);
    }
    // The same group listed twice beside them is drawn twice as well.
    auto *twice = h.add<SceneGroup>();
    twice->setLocation({0, 500, 0});
    twice->childrenLink().addLink(rectangle(h, QRectF(0, 0, 10, 10), 0xFF000000u, 0xFF00FF00u));
    outer->childObjects().addLink(twice);
    outer->childObjects().addLink(twice);
    auto *p = providerOf(symbolInstance(outer));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->symbolChildrenBuilt());
    QList<QRectF> drawn;
    for (const UniqueId &id : p->extraRecordIds())
        drawn << rounded(h.renderer.renderable(id, false)->worldBounds);
    // The list is compared in order: records follow the order in which the content is linked, and
    // the group listed twice gives two equal rectangles.
    EXPECT_EQ(drawn, (QList<QRectF>{QRectF(0, 0, 100, 50), QRectF(1000, 0, 100, 50), QRectF(0, 500, 10, 10),
                                    QRectF(0, 500, 10, 10)}));
    // The union reaches x 1000 + 100 = 1100 and y 500 + 10 = 510.
    EXPECT_EQ(rounded(h.record(p->object())->worldBounds), QRectF(0, 0, 1100, 510));
}

// Content listed forty times at each of eight levels would be walked 40^8
// times: the walk stops within its budget, and what it drew stays drawn.
TEST_F(AssetInstanceTest, ContentListedManyTimesAtEveryLevelIsWalkedWithinABudget)
{
    // The rectangle is linked before the deep content, so it has been drawn by the time the budget
    // runs out. The content itself ends in a text, which gives no record, and so the expected
    // count is exactly one however far the walk gets.
    auto *asset = h.add<Asset>();
    asset->childObjects().addLink(rectangle(h, QRectF(0, 0, 100, 50), 0xFFFF0000u, 0xFF00FF00u));
    DocumentObject *content = h.add<TextObject>();
    // Eight groups put the text at level 8, which the depth limit still allows. Depth alone would
    // thus not shorten this walk of about 6.5 million million visits.
    for (int level = 0; level < 8; ++level) {
        auto *group = h.add<SceneGroup>();
        for (int i = 0; i < 40; ++i)
            group->childrenLink().addLink(content);
        content = group;
    }
    asset->childObjects().addLink(content);
    auto *p = providerOf(symbolInstance(asset));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->symbolChildrenBuilt());
    EXPECT_EQ(p->extraRecordIds().size(), 1);
}

TEST_F(AssetInstanceTest, SymbolContentIsReadNineLevelsDeep)
{
    // The asset's own objects are level 0; a rectangle inside n nested groups
    // is at level n.
    const struct
    {
        // Levels 0 to 8 are read, nine in all: eight groups put the rectangle at level 8, the last
        // one drawn, and nine groups put it just beyond.
        int groups;
        bool drawn;
    } cases[] = {{0, true}, {8, true}, {9, false}, {12, false}};
    for (const auto &c : cases) {
        auto *asset = h.add<Asset>();
        DocumentObject *content = rectangle(h, QRectF(0, 0, 100, 50), 0xFFFF0000u, 0xFF00FF00u);
        // Wraps from the inside out, so the last group made is the one the asset lists.
        for (int i = 0; i < c.groups; ++i) {
            auto *group = h.add<SceneGroup>();
            group->childrenLink().addLink(content);
            content = group;
        }
        asset->childObjects().addLink(content);
        auto *instance = symbolInstance(asset);
        auto *p = providerOf(instance);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->symbolChildrenBuilt(), c.drawn) << c.groups;
        EXPECT_EQ(p->extraRecordIds().size(), c.drawn ? 1 : 0) << c.groups;
        // Without content the instance falls back to its glyph.
        EXPECT_EQ(rounded(h.record(instance)->worldBounds),
                  c.drawn ? QRectF(0, 0, 100, 50) : QRectF(-500, -500, 1000, 1000))
            << c.groups;
    }
}

TEST_F(AssetInstanceTest, WithoutSymbolOrAssemblyTheFallbackGlyphIsDrawnInTheInstancesOwnStroke)
{
    auto *instance = h.add<AssetInstance>();
    instance->appearance().strokeColor.setValue(int(0xFF445566u));
    // The scale applies before the turn: the 1000 by 1000 glyph becomes 2000 wide and 1000 high,
    // and the quarter turn then makes it 1000 wide and 2000 high, still centred on the origin.
    instance->setScale({2, 1, 1});
    instance->setRotation({0, 0, M_PI / 2});
    const Renderable2D *r = h.record(instance);
    EXPECT_EQ(rounded(r->worldBounds), QRectF(-500, -1000, 1000, 2000));
    EXPECT_EQ(r->strokeColor, QColor(0x44, 0x55, 0x66));
    EXPECT_FALSE(r->projected);
    EXPECT_TRUE(qobject_cast<AssetInstanceViewProvider *>(h.provider(instance))->extraRecordIds().isEmpty());
}

TEST_F(AssetInstanceTest, InsideATransactionMovesTranslateAndEverythingElseWaitsOneTurn)
{
    Asset *asset = symbol();
    auto *instance = symbolInstance(asset);
    auto *p = providerOf(instance);
    // The child's id is taken before the moves and must still find its record after them, since a
    // translation doesn't build the children again.
    const UniqueId child = p->extraRecordIds().first();
    const long long builds = counter("vp.assetinstance.build");
    const long long moves = counter("vp.assetinstance.translate");

    h.doc.openTransaction(QStringLiteral("Move"));
    instance->setLocation({100, 0, 0});
    instance->setLocation({250, 30, 0});
    // Each move inside the transaction is applied at once and counted by itself, so two moves add
    // two translations and no build. The first child ends at (250, 30), the latest location, and
    // not at the sum of both.
    EXPECT_EQ(counter("vp.assetinstance.translate"), moves + 2);
    EXPECT_EQ(counter("vp.assetinstance.build"), builds);
    EXPECT_EQ(rounded(h.renderer.renderable(child, false)->worldBounds), QRectF(250, 30, 100, 50));
    EXPECT_EQ(h.record(instance)->centerPoint, QPointF(250, 30));

    // Not moved at all, or turned: postponed and coalesced.
    instance->setLabel(QStringLiteral("renamed"));
    instance->setRotation({0, 0, 0.5});
    instance->setScale({2, 2, 1});
    // Three changes of different kinds leave a single rebuild pending, and none of them builds by
    // itself.
    EXPECT_TRUE(p->rebuildPending());
    EXPECT_EQ(counter("vp.assetinstance.build"), builds);
    // The transaction is still open here, so the postponed build depends on the next turn and not
    // on the commit.
    h.processEvents();
    EXPECT_EQ(counter("vp.assetinstance.build"), builds + 1);
    EXPECT_FALSE(p->rebuildPending());
    h.doc.commitTransaction();
}

TEST_F(AssetInstanceTest, AnInstanceInAnAssemblyDrawsTheAssemblysProjection)
{
    auto *group = h.add<SceneGroup>();
    auto *mesh = h.add<SceneObject3D>();
    // The square is extruded from 0 to 50 into a closed box. It has six faces, and seen from above
    // it covers 100 by 100, which are the numbers checked below.
    mesh->setMesh(ExtrusionMesh::build({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0, 50, true), {});
    auto *instance = h.add<AssetInstance>();
    // Membership is set at both ends: the group lists the object, and the object names its group.
    // The casts give the two different classes a common element type.
    for (SceneObject *o : {static_cast<SceneObject *>(mesh), static_cast<SceneObject *>(instance)}) {
        group->childrenLink().addLink(o);
        o->parentGroupLink().setLink(group);
    }
    ASSERT_TRUE(instance->hasProjected2D());
    auto *p = qobject_cast<AssetInstanceViewProvider *>(h.provider(instance));
    ASSERT_TRUE(p->assemblyBuilt());
    const Renderable2D *r = h.record(instance);
    ASSERT_TRUE(r->projected);
    EXPECT_EQ(r->projected->faceIndices.size(), 6);
    EXPECT_EQ(rounded(r->worldBounds), QRectF(0, 0, 100, 100));

    // Only soups of the assembly's own assets rebuild it.
    auto *loading = h.add<SceneObject3D>();
    // This object has an asset id but no mesh yet. It stands for a part still waiting for its soup
    // and appears in the debug text with -1 faces and nothing drawable.
    loading->setMeshAssetId(QStringLiteral("used"));
    group->childrenLink().addLink(loading);
    loading->parentGroupLink().setLink(group);
    loading->setLabel(QStringLiteral("loading"));
    mesh->setLabel(QStringLiteral("box"));
    // The variable has to be set before the relabelling below, which gathers the assembly again at
    // once because no transaction is open. It is unset right after the capture, so later builds in
    // this process don't print.
    qputenv("VRO_PROJ_PART_DEBUG", "1");
    ::testing::internal::CaptureStderr();
    instance->setLabel(QStringLiteral("gather again"));
    const std::string debug = ::testing::internal::GetCapturedStderr();
    qunsetenv("VRO_PROJ_PART_DEBUG");
    // The text is compared with its column padding, so a change to the format of the debug line
    // has to be repeated here.
    EXPECT_NE(debug.find("[projpart] box                      faces     6  segs     4  drawable 1  "
                         "xy[0.0,0.0 .. 100.0,100.0]\n"),
              std::string::npos)
        << debug;
    EXPECT_NE(debug.find("[projpart] loading                  faces    -1  segs    -1  drawable 0  "
                         "xy[0.0,0.0 .. 0.0,0.0]\n"),
              std::string::npos)
        << debug;
    const long long builds = counter("vp.assetinstance.build");
    // No part of the assembly uses this asset, so the announcement must not even queue a turn.
    emit MeshSoupCache::instance()->soupReady(QStringLiteral("other"));
    EXPECT_EQ(turns::pending(), 0);
    // Taken on a later turn, once however often the soup is announced.
    emit MeshSoupCache::instance()->soupReady(QStringLiteral("used"));
    emit MeshSoupCache::instance()->soupReady(QStringLiteral("used"));
    // Two announcements have been made, but nothing is built until the queue runs. Draining it
    // then adds one build, not two.
    EXPECT_EQ(counter("vp.assetinstance.build"), builds);
    ASSERT_TRUE(test::waitUntil([&] { return turns::pending() == 0; }, 10000));
    EXPECT_EQ(counter("vp.assetinstance.build"), builds + 1);

    // Switching to the symbol source leaves no projected ink behind.
    instance->symbolAsset().setLink(symbol());
    // The link alone came first, and this switch makes the symbol the source. The pointer r was
    // fetched before all these rebuilds, so the check below also relies on the primary record
    // being updated in place and not replaced.
    instance->setRepresentation2D(1);
    EXPECT_TRUE(p->symbolChildrenBuilt());
    EXPECT_FALSE(r->projected);
}

// Equipment draws a glyph of its own where it has no symbol or assembly, so
// its provider builds again once it is made; in an assembly (a truss, which
// a rig holds by the hundred) that second build would redo the projection.
TEST_F(AssetInstanceTest, EquipmentInAnAssemblyGathersItsProjectionOnceWhenMade)
{
    auto *group = h.add<SceneGroup>();
    auto *mesh = h.add<SceneObject3D>();
    mesh->setMesh(ExtrusionMesh::build({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0, 50, true), {});
    group->childrenLink().addLink(mesh);
    mesh->parentGroupLink().setLink(group);
    // The equipment is linked into the group while it is still outside the document. Its provider
    // is made when it is added, and so it finds the assembly on its very first build.
    auto made = std::make_unique<EquipmentObject>();
    // Ownership moves to the document with addObject, so a plain pointer is kept for the checks
    // that follow.
    EquipmentObject *equipment = made.get();
    group->childrenLink().addLink(equipment);
    equipment->parentGroupLink().setLink(group);
    // Read after the links are made, so the difference covers only what adding the equipment
    // causes.
    const long long builds = counter("vp.assetinstance.build");
    h.doc.addObject(std::move(made));
    auto *p = qobject_cast<AssetInstanceViewProvider *>(h.provider(equipment));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->assemblyBuilt());
    // Built as it is made, and once more as its group's provider takes it.
    EXPECT_EQ(counter("vp.assetinstance.build"), builds + 2);
    ASSERT_TRUE(h.record(equipment)->projected);
    EXPECT_EQ(rounded(h.record(equipment)->worldBounds), QRectF(0, 0, 100, 100));
}

TEST(EquipmentGlyphs, GlyphsFollowTheTypeAndFootprint)
{
    // A bare document is enough, because the glyph builder is static and returns the path
    // directly. The name h below is a path, not a harness.
    Document doc;
    registerDocumentTypes();
    using VRO::testing::makeEquipment;
    using VRO::testing::setSchemaValue;

    EquipmentObject *hoist = makeEquipment(&doc, QStringLiteral("Hoist"), QString());
    const QPainterPath h = EquipmentViewProvider::buildGeneratedGlyph(hoist);
    const QList<QPointF> hp = pathPoints(h);
    // The chain is a zigzag of eight equal steps from -225 down to 1450, each (1450 + 225) / 8 =
    // 209.375 high, with x running through 0, 300, 0 and -300. The first bend is therefore at -225
    // + 209.375 = -15.625.
    const QList<QPointF> chain = {{0, -225},     {300, -15.625}, {0, 193.75},   {-300, 403.125}, {0, 612.5},
                                  {300, 821.875}, {0, 1031.25},  {-300, 1240.625}, {0, 1450}};
    // The chain is found by its first point, so parts drawn before or after it may change without
    // breaking the check. The order within the chain is fixed.
    const qsizetype at = hp.indexOf(chain.first());
    ASSERT_NE(at, -1);
    EXPECT_EQ(hp.mid(at, chain.size()), chain);
    EXPECT_TRUE(hp.contains(QPointF(-1250, -1237.5)));
    EXPECT_TRUE(hp.contains(QPointF(1250, -1237.5)));
    EXPECT_EQ(rounded(h.boundingRect()).top(), -2250.0);
    EXPECT_NEAR(h.boundingRect().bottom(), 2250.0, 1e-6); // the hook's lowest point

    EquipmentObject *device = makeEquipment(&doc, QStringLiteral("Lighting Device"), QString());
    const QList<QPointF> dp = pathPoints(EquipmentViewProvider::buildGeneratedGlyph(device));
    // Only these points are asked for, in any order; the overall size is checked separately by the
    // bounds.
    for (const QPointF &q : {QPointF(-1142.4, -216.8), QPointF(-1600, 2300), QPointF(1600, 2300),
                             QPointF(1142.4, -216.8), QPointF(0, 1748), QPointF(0, 2300)})
        EXPECT_TRUE(dp.contains(q)) << q.x() << "," << q.y();
    EXPECT_EQ(rounded(EquipmentViewProvider::buildGeneratedGlyph(device).boundingRect()),
              QRectF(QPointF(-1600, -2300), QPointF(1600, 2300)));

    struct Truss
    {
        double length;
        double width;
        QList<QPointF> lacing;
    };
    // The lacing starts at the left end and advances by the width, changing sides each time: from
    // -10000 in steps of 3000 to 8000. The next point, 11000, would lie beyond the end at 10000. A
    // truss as long as it is wide gets no lacing at all.
    const Truss trusses[] = {
        {20000, 3000,
         {{-10000, -1500}, {-7000, 1500}, {-4000, -1500}, {-1000, 1500}, {2000, -1500}, {5000, 1500}, {8000, -1500}}},
        {3000, 3000, {}},
    };
    for (const Truss &t : trusses) {
        EquipmentObject *truss = makeEquipment(&doc, QStringLiteral("Straight Truss"), QStringLiteral("Straight Truss"));
        setSchemaValue(truss, QStringLiteral("length"), t.length);
        setSchemaValue(truss, QStringLiteral("width"), t.width);
        const QPainterPath path = EquipmentViewProvider::buildGeneratedGlyph(truss);
        // For the square truss the list holds just the five rectangle points, and mid(5) then
        // gives an empty list, which equals the empty lacing.
        const QList<QPointF> points = pathPoints(path);
        // The rectangle first (five points), then the lacing.
        EXPECT_EQ(points.mid(5), t.lacing) << t.length;
        EXPECT_EQ(rounded(path.boundingRect()), QRectF(-t.length / 2, -t.width / 2, t.length, t.width));
    }

    // A footprint polygon replaces the hoist drawing altogether. The path is closed, so the first
    // corner appears again as a fourth point.
    EquipmentObject *custom = makeEquipment(&doc, QStringLiteral("Hoist"), QStringLiteral("Stage Plug"));
    custom->setFootprintPolygonLocal({{0, 0}, {100, 0}, {0, 100}});
    const QPainterPath triangle = EquipmentViewProvider::buildGeneratedGlyph(custom);
    EXPECT_EQ(pathPoints(triangle), (QList<QPointF>{{0, 0}, {100, 0}, {0, 100}, {0, 0}}));

    EquipmentObject *plain = makeEquipment(&doc, QString(), QString());
    // With no type to go by, the glyph is a 200 by 200 box around the origin: five elements for
    // the outline and four more that stay inside it.
    plain->objectTypeLink().clearLink();
    const QPainterPath box = EquipmentViewProvider::buildGeneratedGlyph(plain);
    EXPECT_EQ(rounded(box.boundingRect()), QRectF(-100, -100, 200, 200));
    EXPECT_EQ(box.elementCount(), 5 + 4);
    // A null object is allowed and gives an empty path.
    EXPECT_TRUE(EquipmentViewProvider::buildGeneratedGlyph(nullptr).isEmpty());
}

TEST(EquipmentGlyphs, TheProviderDrawsTheGlyphAtOnce)
{
    ProviderHarness h;
    auto *device = VRO::testing::makeEquipment(&h.doc, QStringLiteral("Lighting Device"), QString());
    // The move comes after the provider was made, and no events are processed before the check.
    // The glyph's half width of 1600 around x 10000 gives 8400 to 11600.
    device->setLocation({10000, 0, 0});
    EXPECT_EQ(rounded(h.record(device)->worldBounds), QRectF(QPointF(8400, -2300), QPointF(11600, 2300)));
}

// A symbol's actor inside a group is moved by that group once, not by the
// group and again by its own world transform.
TEST_F(AssetInstanceTest, AnActorInsideASymbolsGroupIsPlacedOnceByTheGroup)
{
    auto *inner = h.add<Asset>();
    inner->childObjects().addLink(rectangle(h, QRectF(0, 0, 100, 50), 0xFFFF0000u, 0xFF00FF00u));
    auto *nested = h.add<Actor>();
    nested->assetDef().setLink(inner);
    auto *group = h.add<SceneGroup>();
    group->setLocation({1000, 0, 0});
    group->childrenLink().addLink(nested);
    // This link makes the group part of the actor's own world transform. Applying that as well as
    // the group's placement would put the rectangle at x 2000 and not at 1000.
    nested->parentGroupLink().setLink(group);
    auto *asset = h.add<Asset>();
    asset->childObjects().addLink(group);
    auto *instance = symbolInstance(asset);
    auto *p = providerOf(instance);
    ASSERT_TRUE(p->symbolChildrenBuilt());
    ASSERT_EQ(p->extraRecordIds().size(), 1);
    const Renderable2D *r = h.renderer.renderable(p->extraRecordIds()[0], false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rounded(r->worldBounds), QRectF(1000, 0, 100, 50));
}
