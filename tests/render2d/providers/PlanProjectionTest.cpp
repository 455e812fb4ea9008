/*
 * Builds small scenes and checks what they look like from straight above, mostly through the
 * projected geometry in a Renderable2D record. Changes to an object update its record in place, so
 * a test can fetch the record once and read it again after each change. The middle tests follow
 * the hand-over between an object's flat ink and its projection. The footprint, assembly, part and
 * rig tests call the free helpers directly, without reading a record. The projection route is
 * shared static state, which the test class sets before and after each test.
 */
#include "ProviderTestSupport.h"

#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/HiddenSegmentRemoval.h"
#include "render2d/providers/MeshPartClassification.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/RigTestFixtures.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// The square has a corner at the origin, not its centre, so turning the box about its placement
// moves its outline sideways as well.
std::vector<glm::dvec3> boxSoup(double side, double height)
{
    return ExtrusionMesh::build({{0, 0}, {side, 0}, {side, side}, {0, side}}, 0.0, height, true);
}

// Whether the plan segment lies on one side of the axis-aligned square.
bool onSquareOutline(const Renderable2D::ProjectedGeometry::Segment &s, const QRectF &square)
{
    // The tolerance absorbs the rounding of projected coordinates; the scenes use sizes of 1000,
    // so 1e-3 cannot confuse two sides.
    auto on = [](double v, double w) { return std::fabs(v - w) < 1e-3; };
    // Only the line a segment lies on is tested, not how far it runs along it. The caller's sum of
    // lengths covers the extent.
    const bool vertical = on(s.x0, s.x1) && (on(s.x0, square.left()) || on(s.x0, square.right()));
    const bool horizontal = on(s.y0, s.y1) && (on(s.y0, square.top()) || on(s.y0, square.bottom()));
    return vertical || horizontal;
}

// Height is left out, since only the length seen from above counts.
double planLength(const Renderable2D::ProjectedGeometry::Segment &s)
{
    return std::hypot(double(s.x1) - s.x0, double(s.y1) - s.y0);
}

// The route is static and would leak from one test into the next. TearDown also runs after a
// failed ASSERT, so a test that stops while on route 1 or 2 still leaves 3 behind.
class PlanProjectionTest : public ::testing::Test
{
protected:
    void SetUp() override { SceneObject3DViewProvider::setRoute(3); }
    void TearDown() override { SceneObject3DViewProvider::setRoute(3); }
};

} // namespace

// Hidden and inner edges must leave no ink: the lower square, the uprights and the diagonals
// between triangles are all absent from the result.
TEST_F(PlanProjectionTest, ABoxSeenFromAboveDrawsExactlyItsOutline)
{
    struct Case
    {
        double turn;
        QRectF outline;
    };
    // A quarter turn maps (x, y) to (-y, x), so the box covers x from -1000 to 0 before it is
    // placed. Adding 5000 gives 4000 to 5000, while y stays 0 to 1000.
    const Case cases[] = {
        {0.0, QRectF(5000, 0, 1000, 1000)},
        {M_PI / 2, QRectF(4000, 0, 1000, 1000)}, // turned about its placement
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        auto *mesh = h.add<SceneObject3D>();
        mesh->setMesh(boxSoup(1000, 500), {});
        mesh->setLocation({5000, 0, 0});
        mesh->setRotation({0, 0, c.turn});
        const Renderable2D *r = h.record(mesh);
        ASSERT_TRUE(r->projected);
        const auto &g = *r->projected;
        double length = 0.0;
        for (const auto &s : g.segments) {
            EXPECT_TRUE(onSquareOutline(s, c.outline)) << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
            EXPECT_TRUE(s.primary);
            EXPECT_FLOAT_EQ(s.width, 1.1f);
            length += planLength(s);
        }
        // Four sides of 1000 each. Together with the outline check this rules out gaps and edges
        // drawn twice, which would each change the sum.
        EXPECT_NEAR(length, 4000.0, 1e-3);
        // Six indices are two triangles. That their vertices all lie at z = 500 shows that the
        // lower face and the walls were dropped.
        ASSERT_EQ(g.faceIndices.size(), 6); // the top, two triangles
        for (const auto &v : g.faceVertices)
            EXPECT_FLOAT_EQ(v.z, 500.0f);
        EXPECT_EQ(r->worldBounds.toAlignedRect(), c.outline.toAlignedRect());
        // The projection carries ink and fill itself, so the record's own path, stroke and fill
        // stay empty. A path here would draw the box a second time.
        EXPECT_TRUE(r->worldPath.isEmpty());
        EXPECT_FALSE(r->hasStroke);
        EXPECT_EQ(r->fillKind, Renderable2D::FillNone);
        // A standalone object takes the theme's ink.
        EXPECT_EQ(g.fillColor, ThemeManager::instance().palette().surface);
        EXPECT_DOUBLE_EQ(g.fillOpacity, 0.85);
        EXPECT_EQ(g.segments.first().color, ThemeManager::instance().palette().text);

        // Neither another asset's soup nor the same store rebuilds; a new store does.
        auto *p = qobject_cast<SceneObject3DViewProvider *>(h.provider(mesh));
        // The address of the projected geometry serves as its identity: an unchanged pointer means
        // nothing was rebuilt. The harness was made without a store, so nullptr is what the
        // provider already has.
        const auto *before = r->projected.get();
        emit MeshSoupCache::instance()->soupReady(QStringLiteral("another"));
        p->setAssetStore(nullptr);
        EXPECT_EQ(r->projected.get(), before);
        DocumentAssetStore store;
        p->setAssetStore(&store);
        EXPECT_NE(r->projected.get(), before);
    }
}

// Routes 1 and 2 fill the triangles in the mesh's own record and stroke the edges in a second
// record, each route with its own fixed colours, opacity and edge width.
TEST_F(PlanProjectionTest, FilledRoutesDrawTrianglesAndAnEdgeRecordUnderADerivedId)
{
    struct Case
    {
        int route;
        QColor fill;
        double opacity;
        QColor edge;
        double edgeWidth;
    };
    const Case cases[] = {{1, QColor(150, 155, 160), 0.85, QColor(70, 74, 80), 1.0},
                          {2, QColor(205, 208, 214), 0.82, QColor(35, 35, 40), 3.0}};
    for (const Case &c : cases) {
        SceneObject3DViewProvider::setRoute(c.route);
        EXPECT_EQ(SceneObject3DViewProvider::route(), c.route);
        ProviderHarness h;
        auto *mesh = h.add<SceneObject3D>();
        // The soup is read three points at a time, so these four give one triangle and the
        // leftover point starts no second one.
        mesh->setMesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {7, 7, 0}}, {}); // a stray trailing point
        auto *p = qobject_cast<SceneObject3DViewProvider *>(h.provider(mesh));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->extraRecordIds().size(), 1);
        const UniqueId edgeId = p->extraRecordIds().first();
        // The edge record's id is the mesh's id with its first field XORed by a constant. It
        // therefore differs from the mesh's id, yet comes out the same each time it is derived.
        EXPECT_EQ(edgeId.toQUuid().data1, mesh->id().toQUuid().data1 ^ 0x9E3779B9u);
        EXPECT_EQ(edgeId.toQUuid().data4[7], mesh->id().toQUuid().data4[7]);
        const Renderable2D *primary = h.record(mesh);
        const Renderable2D *edge = h.renderer.renderable(edgeId, false);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(primary->fillColor, c.fill);
        EXPECT_DOUBLE_EQ(primary->fillOpacity, c.opacity);
        EXPECT_EQ(primary->worldBounds, QRectF(0, 0, 100, 100));
        EXPECT_EQ(edge->strokeColor, c.edge);
        EXPECT_EQ(edge->strokeWidthPx, c.edgeWidth);
        // Without edges the triangle outlines are stroked.
        EXPECT_EQ(edge->worldPath, primary->worldPath);
        EXPECT_TRUE(edge->snapExcluded);
        EXPECT_TRUE(edge->isChrome);
        // A move updates the records, and it must find the edge record under its old id rather
        // than add another one.
        mesh->setLocation({1, 0, 0});
        EXPECT_EQ(p->extraRecordIds(), QList<UniqueId>{edgeId}); // the same record again
    }
    // The loop above ends on route 2, so reading 3 after the first value here proves that
    // setRoute(0) fell back to 3 and did not just leave the route alone.
    for (int value : {0, 3, 7}) {
        SceneObject3DViewProvider::setRoute(value);
        EXPECT_EQ(SceneObject3DViewProvider::route(), 3);
    }
}

// While a transaction is open, an object's final parent may not be known yet. Waiting until after
// the commit lets a provider see that its mesh has ended up inside a composite and leave the
// drawing to it.
TEST_F(PlanProjectionTest, AProviderMadeInsideATransactionWaitsOneTurnAndYieldsToComposites)
{
    ProviderHarness h;
    h.doc.openTransaction(QStringLiteral("Add"));
    auto *free = h.add<SceneObject3D>();
    free->setMesh(boxSoup(100, 100), {});
    auto *owned = h.add<SceneObject3D>();
    owned->setMesh(boxSoup(100, 100), {});
    ASSERT_TRUE(qobject_cast<SceneObject3DViewProvider *>(h.provider(owned))->isDeferred());
    // The composite is created after the mesh's provider already exists, so the provider cannot
    // have known its owner when it was made.
    auto *pair = h.add<ComputedGeometryObject>();
    pair->addChild(h.add<RectangleObject>());
    pair->addChild(owned);
    EXPECT_FALSE(h.record(free)->projected);
    h.doc.commitTransaction();
    // The commit alone is not relied on: the deferred work gets its turn of the event loop here,
    // and the free mesh is projected by the time it returns.
    h.processEvents();
    EXPECT_TRUE(h.record(free)->projected);
    EXPECT_FALSE(h.record(owned)->projected);
}

TEST_F(PlanProjectionTest, FlatFootprintsGetFacesAndOutlineSegments)
{
    ProviderHarness h;
    auto *rect = h.add<RectangleObject>();
    rect->setCorner2({100, 50, 0});
    rect->appearance().isClosed.setValue(true);
    rect->setLocation({10, 20, 0});
    // A closed rectangle becomes two triangles, hence six face points, and one segment for each
    // side.
    const ClassifiedPart closed = classifyFlatFootprint(rect);
    ASSERT_TRUE(closed.art);
    EXPECT_EQ(closed.art->frontFaces.size(), 6u);
    EXPECT_EQ(closed.art->segments.size(), 4);
    double area = 0.0;
    for (std::size_t t = 0; t < closed.art->frontFaces.size(); t += 3) {
        const glm::dvec3 &a = closed.art->frontFaces[t], &b = closed.art->frontFaces[t + 1],
                         &c = closed.art->frontFaces[t + 2];
        // Half the absolute cross product is a triangle's area whatever its winding. The triangles
        // must sum to 100 × 50 = 5000, so they neither overlap nor leave a hole.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
        // The art holds placed coordinates: with the rectangle at (10, 20), no corner may lie
        // nearer to the origin than that.
        EXPECT_GE(a.x, 10.0);
        EXPECT_GE(a.y, 20.0);
    }
    EXPECT_NEAR(area, 5000.0, 1e-6);

    struct Case
    {
        std::vector<glm::dvec3> points;
        bool closed;
        // Counted in points, three to a triangle.
        std::size_t faces;
        // A value of -1 stands for no art at all, as opposed to art without segments.
        int segments;
    };
    // In the first case the closing edge has no length and adds no segment, while the faces still
    // count two triangles although three distinct corners span only one. The open line gets no
    // faces. Two closed points give one segment, not a second one running back over it.
    const Case cases[] = {
        {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}, true, 6, 3}, // repeats its first point
        {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false, 0, 2},
        {{{0, 0, 0}, {10, 0, 0}}, true, 0, 1},
        {{{0, 0, 0}}, true, 0, -1},
    };
    for (const Case &c : cases) {
        auto *poly = h.add<PolylineObject>();
        poly->setPoints(c.points);
        poly->setClosed(c.closed);
        const ClassifiedPart part = classifyFlatFootprint(poly);
        if (c.segments < 0) {
            EXPECT_FALSE(part.art);
            continue;
        }
        ASSERT_TRUE(part.art);
        EXPECT_EQ(part.art->frontFaces.size(), c.faces);
        EXPECT_EQ(part.art->segments.size(), c.segments);
    }
    EXPECT_FALSE(classifyFlatFootprint(nullptr).art);
}

TEST_F(PlanProjectionTest, TiltedObjectsAndPairsProjectTheirPlan)
{
    ProviderHarness h;
    // A rectangle stood up about X keeps its ink and adds its footprint.
    auto *rect = h.add<RectangleObject>();
    rect->setCorner2({100, 50, 0});
    rect->appearance().isClosed.setValue(true);
    // A quarter turn about X carries the 50 of depth into height, which vanishes when seen from
    // above.
    rect->setRotation({M_PI / 2, 0, 0});
    SceneObject2DViewProvider *p = h.flat(rect);
    const Renderable2D *r = h.record(rect);
    // Despite its name, pairActive also holds for a lone object whose footprint is projected.
    // Whether the projection takes the place of the flat ink is told by pairReplacesInk.
    EXPECT_TRUE(p->pairActive());
    EXPECT_FALSE(p->pairReplacesInk());
    ASSERT_TRUE(r->projected);
    EXPECT_FALSE(r->snapExcluded);
    EXPECT_TRUE(r->hasStroke);
    EXPECT_EQ(r->fillKind, Renderable2D::FillSolid);
    // Seen from above it is a line along x at y = 0.
    for (const auto &s : r->projected->segments) {
        EXPECT_NEAR(s.y0, 0.0, 1e-3);
        EXPECT_NEAR(s.y1, 0.0, 1e-3);
    }
    rect->setRotation({0, 0, 0});
    EXPECT_FALSE(p->pairActive());
    EXPECT_FALSE(r->projected);

    // The 2D half of a pair is drawn by its 3D half alone.
    auto *pair = h.add<ComputedGeometryObject>();
    auto *flat = h.add<RectangleObject>();
    flat->setCorner2({10, 10, 0});
    flat->appearance().isClosed.setValue(true);
    // The value is ARGB: full alpha, then blue, which is the colour expected on the projected
    // segments below.
    flat->appearance().strokeColor.setValue(int(0xFF0000FFu));
    auto *solid = h.add<SceneObject3D>();
    solid->setMesh(boxSoup(10, 10), {});
    pair->setPair(flat, solid);
    // The tilt is what brings in the 3D half: its projection now replaces the flat ink, so stroke
    // and fill go off and the record is excluded from snapping.
    flat->setRotation({0.5, 0, 0});
    SceneObject2DViewProvider *fp = h.flat(flat);
    const Renderable2D *fr = h.record(flat);
    ASSERT_TRUE(fp->pairActive());
    EXPECT_TRUE(fp->pairReplacesInk());
    EXPECT_TRUE(fr->snapExcluded);
    EXPECT_FALSE(fr->hasStroke);
    EXPECT_EQ(fr->fillKind, Renderable2D::FillNone);
    ASSERT_FALSE(fr->projected->segments.isEmpty());
    EXPECT_EQ(fr->projected->segments.first().color, QColor(0, 0, 255));

    // A new stroke colour redraws the ink from the kept parts.
    const ClassifiedPart kept = fp->pairParts().first();
    flat->appearance().strokeColor.setValue(int(0xFF00FF00u));
    EXPECT_EQ(fr->projected->segments.first().color, QColor(0, 255, 0));
    EXPECT_EQ(fp->pairParts().first().art.get(), kept.art.get());

    // Dropping a projection that stood in for the ink gives the ink back.
    flat->setRotation({0, 0, 0});
    EXPECT_FALSE(fp->pairActive());
    EXPECT_FALSE(fr->projected);
    EXPECT_FALSE(fr->snapExcluded);
    EXPECT_TRUE(fr->hasStroke);
    // The colour was changed while the projection stood in for the ink, so the restored stroke
    // must show green and not the blue from before.
    EXPECT_EQ(fr->strokeColor, QColor(0, 255, 0));
    EXPECT_EQ(fr->fillKind, Renderable2D::FillSolid);

    // So does a footprint projection taking over from the 3D half's.
    flat->setRotation({0.5, 0, 0});
    ASSERT_TRUE(fp->pairReplacesInk());
    // Without a mesh the 3D half has nothing to project. The flat half is still tilted, so its own
    // footprint takes over, and that kind of projection leaves the ink on.
    solid->setMesh({}, {});
    EXPECT_TRUE(fp->pairActive());
    EXPECT_FALSE(fp->pairReplacesInk());
    EXPECT_TRUE(fr->hasStroke);
    EXPECT_EQ(fr->fillKind, Renderable2D::FillSolid);
}

// An object that is flat itself starts no projection because of its group's tilt, but a projection
// that already stands is kept while the group's tilt remains.
TEST_F(PlanProjectionTest, AnInheritedTiltProjectsOnlyWhereAProjectionAlreadyStands)
{
    ProviderHarness h;
    auto *group = h.add<SceneGroup>();
    group->setRotation({M_PI / 2, 0, 0});
    auto *rect = h.add<RectangleObject>();
    rect->setCorner2({100, 50, 0});
    group->childrenLink().addLink(rect);
    rect->parentGroupLink().setLink(group);
    SceneObject2DViewProvider *p = h.flat(rect);
    const Renderable2D *r = h.record(rect);
    // Makes sure the tilt does reach the rectangle; otherwise the first step would pass without
    // testing anything.
    ASSERT_FALSE(rect->worldTransform().rotation.x == 0.0);

    struct Step
    {
        const char *name;
        glm::dvec3 own;
        bool projected;
    };
    // The order matters, as each step starts from the state the last one left. The first and third
    // set the same rotation and differ only in whether a projection was standing.
    const Step steps[] = {
        {"flat itself in a tilted group", {0, 0, 0}, false},
        {"tilted itself", {0.3, 0, 0}, true},
        {"flat itself again: the standing projection follows the group's tilt", {0, 0, 0}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        rect->setRotation(s.own);
        rect->setCorner2({100, 60, 0}); // a change the rotation step may not have made
        EXPECT_EQ(p->pairActive(), s.projected);
        EXPECT_EQ(r->projected != nullptr, s.projected);
    }
    // Once the group lies flat the next rebuild drops it.
    group->setRotation({0, 0, 0});
    // Flattening the group is followed by a change to the rectangle itself, and the new depth of
    // 70 makes it a real change that triggers the rebuild.
    rect->setCorner2({100, 70, 0});
    EXPECT_FALSE(p->pairActive());
    EXPECT_FALSE(r->projected);
}

TEST_F(PlanProjectionTest, AssemblyHelpersFindPartsTopsCarriersAndTicks)
{
    ProviderHarness h;
    auto *top = h.add<SceneGroup>();
    auto *sub = h.add<SceneGroup>();
    auto *a = h.add<SceneObject3D>();
    a->setMesh(boxSoup(1, 1), {});
    // Has neither soup nor asset id, so it counts as no part. The next mesh has only an asset id,
    // and that is enough to be one.
    auto *empty = h.add<SceneObject3D>();
    auto *b = h.add<SceneObject3D>();
    b->setMeshAssetId(QStringLiteral("asset"));
    auto *inner2d = h.add<RectangleObject>();
    auto *outer2d = h.add<RectangleObject>();
    // Membership is stored at both ends: walks down read the group's children, and climbs to the
    // top need the parent link.
    auto link = [](SceneGroup *g, SceneObject *o) {
        g->childrenLink().addLink(o);
        o->parentGroupLink().setLink(g);
    };
    link(top, sub);
    link(sub, a);
    link(sub, inner2d);
    link(top, empty);
    link(top, b);
    link(top, outer2d);
    // Parts come in depth-first child order: a is reached through sub, which is listed before b.
    EXPECT_EQ(collectMeshParts(top), (QList<SceneObject3D *>{a, b}));
    EXPECT_TRUE(collectMeshParts(empty).isEmpty());
    EXPECT_EQ(collectMeshParts(a), QList<SceneObject3D *>{a});
    EXPECT_EQ(topOfAssembly(a), top);
    EXPECT_EQ(topOfAssembly(top), top);
    EXPECT_EQ(topOfAssembly(nullptr), nullptr);
    // The nested rectangle wins over the one directly in top, because sub comes earlier in top's
    // list.
    EXPECT_EQ(findAppearanceCarrier(top, 0), inner2d);
    EXPECT_EQ(findAppearanceCarrier(top, 17), nullptr);

    // Groups listing themselves or an ancestor, once or many times, are
    // opened once: each part is found once and the walks end at once.
    struct Loop
    {
        const char *name;
        int selfEntries;
        int subEntries;
    };
    const Loop loops[] = {{"[G, G]", 2, 1}, {"[G x 40]", 40, 1}, {"sub listed 40 times, naming top", 1, 40}};
    for (const Loop &loop : loops) {
        SCOPED_TRACE(loop.name);
        auto *looped = h.add<SceneGroup>();
        auto *inner = h.add<SceneGroup>();
        auto *mesh = h.add<SceneObject3D>();
        mesh->setMesh(boxSoup(1, 1), {});
        for (int i = 0; i < loop.selfEntries; ++i)
            looped->childrenLink().addLink(looped);
        for (int i = 0; i < loop.subEntries; ++i)
            looped->childrenLink().addLink(inner);
        // Each round adds another entry for the group itself and one for its parent. A walk that
        // reopened groups would never reach an end here.
        for (int level = 0; level < 16; ++level) {
            inner->childrenLink().addLink(inner);
            inner->childrenLink().addLink(looped);
        }
        // The mesh is listed last, behind all the looping entries, so it is found only by a walk
        // that gets past them.
        inner->childrenLink().addLink(mesh);
        EXPECT_EQ(collectMeshParts(looped), QList<SceneObject3D *>{mesh});
        EXPECT_EQ(findAppearanceCarrier(looped, 0), nullptr);
        auto *flat = h.add<RectangleObject>();
        inner->childrenLink().addLink(flat);
        EXPECT_EQ(findAppearanceCarrier(looped, 0), flat);
    }

    struct Carrier
    {
        double width;
        int fillType;
        double px;
        bool ownFill;
    };
    // A width of 10 gives 3.7795 pixels. The same factor would turn 1 into about 0.38, but the
    // result is 1, so thin strokes are raised to one pixel; 0 stays 0. With fill type 1 neither
    // the carrier's colour nor its opacity of 0.5 is taken, and 0.85 applies.
    const Carrier carriers[] = {{1.0, 0, 1.0, true}, {10.0, 0, 3.7795275590551186, true}, {0.0, 1, 0.0, false}};
    for (const Carrier &c : carriers) {
        inner2d->appearance().strokeWidth.setValue(c.width);
        inner2d->appearance().fillType.setValue(c.fillType);
        inner2d->appearance().fillColor.setValue(int(0xFF112233u));
        inner2d->appearance().fillOpacity.setValue(0.5);
        const ProjectionAppearance appearance = appearanceFromCarrier(inner2d);
        EXPECT_NEAR(appearance.strokeWidthPx, c.px, 1e-12);
        EXPECT_EQ(appearance.fillColor == QColor(0x11, 0x22, 0x33), c.ownFill);
        EXPECT_DOUBLE_EQ(appearance.fillOpacity, c.ownFill ? 0.5 : 0.85);
    }
    inner2d->appearance().strokeColor.setValue(0); // transparent: the theme's
    EXPECT_EQ(appearanceFromCarrier(inner2d).strokeColor, ThemeManager::instance().palette().text);
}

// Each mesh part appended to a fixture's art keeps its faces' range, its plan
// box over all its ink, its top and its ink, and every edge of it names it,
// also once the symbol's outline has cut the edges along the edge of the top
// view (the outline's own edges are of no part): the renderer draws a part
// too small to show its art as that box.
TEST_F(PlanProjectionTest, AppendedPartsKeepTheirBoxesAndTheirEdgesNameThem)
{
    auto art = std::make_shared<ProjectedLineArtCache::Art>();
    // The faces cover a square of 100 at height 10, while the crease reaches y = 120 at height 30.
    // Box and top must therefore come from the ink too, not from the faces alone.
    art->frontFaces = {{0, 0, 10}, {100, 0, 10}, {100, 100, 10}, {0, 0, 10}, {100, 100, 10}, {0, 100, 10}};
    art->segments = {{{0, 0, 10}, {100, 0, 10}, MeshLineArt::EdgeClass::Silhouette},
                     {{100, 0, 10}, {100, 100, 10}, MeshLineArt::EdgeClass::Silhouette},
                     {{20, 20, 30}, {80, 120, 30}, MeshLineArt::EdgeClass::Crease}};
    ClassifiedPart first;
    first.art = art;
    ClassifiedPart second = first;
    // With cosine 0 and sine 1 a point (x, y) lands at (500 - y, x). The ink's y of 0 to 120
    // becomes x from 380 to 500, and its x of 0 to 100 becomes y. The top rises by 5, from 30 to
    // 35.
    second.offset = {500, 0, 5};
    second.cosZ = 0.0;
    second.sinZ = 1.0;
    ProjectionAppearance appearance;
    appearance.strokeColor = QColor(10, 20, 30);
    appearance.fillColor = QColor(200, 200, 200);
    Renderable2D::ProjectedGeometry g;
    QPainterPath path;
    appendClassifiedPart(g, path, first, appearance);
    appendClassifiedPart(g, path, second, appearance);
    ASSERT_EQ(g.parts.size(), 2);
    struct Want
    {
        QRectF box;
        float top;
    };
    const Want want[2] = {{QRectF(QPointF(0, 0), QPointF(100, 120)), 30.0f},
                          {QRectF(QPointF(380, 0), QPointF(500, 100)), 35.0f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Renderable2D::ProjectedGeometry::Part &p = g.parts[i];
        EXPECT_EQ(p.faceIndexStart, 6 * i);
        EXPECT_EQ(p.faceIndexEnd, 6 * i + 6);
        EXPECT_NEAR(p.x0, want[i].box.left(), 1e-3);
        EXPECT_NEAR(p.y0, want[i].box.top(), 1e-3);
        EXPECT_NEAR(p.x1, want[i].box.right(), 1e-3);
        EXPECT_NEAR(p.y1, want[i].box.bottom(), 1e-3);
        EXPECT_FLOAT_EQ(p.top, want[i].top);
        EXPECT_EQ(p.ink, appearance.strokeColor);
        EXPECT_FLOAT_EQ(p.width, kOutlineInkPx);
    }
    ASSERT_EQ(g.segments.size(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(g.segments[k].part, k / 3);

    const qsizetype before = g.segments.size();
    ASSERT_TRUE(appendSymbolOutline(g, appearance.strokeColor));
    ASSERT_GT(g.segments.size(), before);
    int outline = 0;
    for (const Renderable2D::ProjectedGeometry::Segment &s : std::as_const(g.segments)) {
        // The two parts cover x from 0 to 100 and from 380 to 500, so the midpoint's x alone is
        // enough to tell whether a cut edge still names the right part.
        const float x = (s.x0 + s.x1) / 2.0f;
        if (s.part < 0) {
            ++outline;
            continue;
        }
        // Has to stop the test, because the part number indexes the list on the next line.
        ASSERT_LT(s.part, 2);
        const Renderable2D::ProjectedGeometry::Part &p = g.parts[s.part];
        EXPECT_GE(x, p.x0 - 1e-3f);
        EXPECT_LE(x, p.x1 + 1e-3f);
    }
    EXPECT_GT(outline, 0);
}

TEST_F(PlanProjectionTest, PipesGetStationTicksAndTrussesTheirBraces)
{
    Document doc;
    registerDocumentTypes();
    const ProjectionAppearance appearance = appearanceFromCarrier(nullptr);
    struct Case
    {
        double length;
        int ticks;
    };
    // A pipe of exactly 5000 gets no tick and one of 5000.1 gets its first, so the limit itself
    // still counts as short.
    const Case cases[] = {{5000.0, 0}, {5000.1, 1}, {9999.0, 1}, {20000.0, 5}};
    for (const Case &c : cases) {
        RigMemberObject *pipe = VRO::testing::makePipe(&doc, c.length, 483);
        Renderable2D::ProjectedGeometry g;
        appendPipeStationTicks(g, pipe, appearance);
        EXPECT_EQ(g.segments.size(), c.ticks) << c.length;
        for (const auto &s : g.segments) {
            EXPECT_FLOAT_EQ(s.width, 0.605f);
            EXPECT_FALSE(s.primary);
            // A tick crosses the whole pipe, so its extent in y equals the 483 the pipe was made
            // with.
            EXPECT_NEAR(std::fabs(s.y1 - s.y0), 483.0, 1e-2);
        }
        EXPECT_FALSE(classifyRigBraces(pipe->threeD(), false).art);
    }
    Renderable2D::ProjectedGeometry none;
    appendPipeStationTicks(none, nullptr, appearance);
    EXPECT_TRUE(none.segments.isEmpty());

    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 6000);
    const ClassifiedPart braces = classifyRigBraces(truss->threeD(), false);
    ASSERT_TRUE(braces.hasInk());
    // Same size, different place: sharing one art shows that placement is kept outside the art, so
    // equal trusses need to be classified only once.
    RigMemberObject *twin = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 6000, {0, 50000, 0});
    EXPECT_EQ(classifyRigBraces(twin->threeD(), false).art.get(), braces.art.get()); // one art for both
    EXPECT_FALSE(classifyRigBraces(nullptr, false).art);
}
