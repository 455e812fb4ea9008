/*
 * Tests picking through a whole Canvas2DView. The plain cases write records straight into the
 * view's renderer, style them and ask hitTest about a point in scene units; the document cases go
 * through CanvasDoc, so that layers, locks, groups and sheets decide the answer. Layer visibility
 * lives in the shared CategoryFilterSettings instance, so the tests that change its mode put
 * AllVisible back at their end. The band and mesh tests call the functions in hit directly.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasHitTests.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

// A record straight in the canvas's renderer, indexed at once.
Renderable2D &record(Canvas2DView &view, const QPainterPath &path, double z, const UniqueId &id = UniqueId())
{
    // The default id is a fresh one for each call, so records made without an id do not replace
    // one another. Callers set fill and stroke through the returned reference after touch, and
    // picks still see them, because only the path's place has to be indexed beforehand.
    Renderable2D *r = view.renderer.renderable(id, true);
    r->setWorldPath(path);
    r->z = z;
    view.renderer.touch(id);
    return *r;
}

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

QPainterPath linePath(QPointF a, QPointF b)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

// A canvas with its camera set by hand: 400 x 300 pixels at zoom 1 around (200, 150) shows the
// scene from (0, 0) to (400, 300). One scene unit is then one pixel until a test changes the zoom.
struct View
{
    View()
    {
        view.resize(400, 300);
        view.camera.viewportSize = QSizeF(400, 300);
        view.camera.center = QPointF(200, 150);
        view.camera.zoom = 1.0;
    }
    Canvas2DView view;
};

} // namespace

// The record's path is a square from 100 to 200 both ways, so (150, 150) is 50 units from every
// edge and can be hit only through the fill or the path's inside. How far outside a point may lie
// depends on the style, which each case applies to a new view.
TEST(CanvasPicking, PointTestsPerRecordKind)
{
    struct Case
    {
        const char *what;
        std::function<void(Renderable2D &)> style;
        QPointF at;
        double zoom;
        bool hit;
    };
    auto solid = [](Renderable2D &r) {
        r.fillKind = Renderable2D::FillSolid;
        r.fillColor = Qt::red;
    };
    // A fill with zero alpha counts as no ink, which leaves the outline as the only thing to hit.
    // Its reach is 4 px plus half of the 2 px stroke, 5 in all, so 4.9 outside the edge hits and
    // 5.2 misses.
    auto transparentFillWithStroke = [](Renderable2D &r) {
        r.fillKind = Renderable2D::FillSolid;
        r.fillColor = QColor(255, 0, 0, 0);
        r.hasStroke = true;
        r.strokeColor = Qt::black;
        r.strokeWidthPx = 2.0;
    };
    // Leaves the record as the renderer made it. With nothing visible to aim at, the path's inside
    // is what counts, and a point one unit outside already misses.
    auto bare = [](Renderable2D &) {};
    const Case cases[] = {
        {"filled inside", solid, QPointF(150, 150), 1.0, true},
        {"filled outside beyond tolerance", solid, QPointF(95, 150), 1.0, false},
        {"transparent fill: interior misses", transparentFillWithStroke, QPointF(150, 150), 1.0, false},
        {"transparent fill: 4 px plus half the stroke hits", transparentFillWithStroke, QPointF(100 - 4.9, 150), 1.0,
         true},
        {"transparent fill: beyond it misses", transparentFillWithStroke, QPointF(100 - 5.2, 150), 1.0, false},
        {"no fill, no visible stroke: inside the path", bare, QPointF(150, 150), 1.0, true},
        {"no fill, no visible stroke: outside", bare, QPointF(99, 150), 1.0, false},
    };
    for (const Case &c : cases) {
        View v;
        v.view.camera.zoom = c.zoom;
        Renderable2D &r = record(v.view, rectPath(QRectF(100, 100, 100, 100)), 1.0);
        c.style(r);
        EXPECT_EQ(!v.view.hitTest(c.at).isNull(), c.hit) << c.what;
    }
}

TEST(CanvasPicking, ThinLineToleranceFollowsTheZoom)
{
    for (double zoom : {1.0, 0.5, 4.0}) {
        View v;
        v.view.camera.zoom = zoom;
        Renderable2D &r = record(v.view, linePath(QPointF(0, 0), QPointF(1000, 0)), 1.0);
        r.hasStroke = true;
        r.strokeColor = Qt::black;
        r.strokeWidthPx = 1.0;
        // 4 px plus half the 1 px stroke, in scene units.
        const double reach = 4.5 / zoom;
        // At zoom 1 the camera shows x only up to 400, so a hit at x = 500 also shows that picking
        // is not limited to the visible part of the scene. The probes lie 2 % inside and 5 %
        // outside the reach.
        EXPECT_FALSE(v.view.hitTest(QPointF(500, reach * 0.98)).isNull()) << zoom;
        EXPECT_TRUE(v.view.hitTest(QPointF(500, reach * 1.05)).isNull()) << zoom;
    }
}

// The squares overlap from (50, 50) to (100, 100). (75, 75) lies in that overlap and (25, 25) only
// in low. Holding low while high is created relies on the renderer keeping a record at its address
// when another is added.
TEST(CanvasPicking, TopmostWinsAndEqualZKeepsTheFirst)
{
    View v;
    Renderable2D &low = record(v.view, rectPath(QRectF(0, 0, 100, 100)), 1.0);
    Renderable2D &high = record(v.view, rectPath(QRectF(50, 50, 100, 100)), 2.0);
    for (Renderable2D *r : {&low, &high}) {
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::blue;
    }
    EXPECT_EQ(v.view.hitTest(QPointF(75, 75)), high.id);
    EXPECT_EQ(v.view.hitTest(QPointF(25, 25)), low.id);
    high.z = 1.0;
    v.view.renderer.touch(high.id);
    // With equal z the winner is whichever record the spatial index returns first, so the expected
    // id is read from the index instead of being assumed. The query rectangle reaches 32 units to
    // each side of (75, 75) and so takes in both squares.
    const QList<UniqueId> order = v.view.renderer.spatialIndex.query(QRectF(43, 43, 64, 64));
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(v.view.hitTest(QPointF(75, 75)), order.first());
}

// Chrome is not picked under its own id: the hit is either dropped or handed to hitOwnerId. The
// owner has no record here, so the forwarded id is returned without one.
TEST(CanvasPicking, ChildRecordsForwardToTheirOwnerOnlyWhenAsked)
{
    View v;
    const UniqueId owner;
    Renderable2D &child = record(v.view, rectPath(QRectF(0, 0, 50, 50)), 1.0);
    child.isChrome = true;
    child.hitOwnerId = owner;
    EXPECT_TRUE(v.view.hitTest(QPointF(25, 25)).isNull());
    child.forwardsHitToOwner = true;
    EXPECT_EQ(v.view.hitTest(QPointF(25, 25)), owner);
    // Hidden records are never hit.
    child.opacityScale = 0.0;
    // The child still forwards its hits, so an opacity scale of zero is enough by itself to take
    // it out of picking.
    EXPECT_TRUE(v.view.hitTest(QPointF(25, 25)).isNull());
}

TEST(CanvasPicking, TextureInkAndInkQuads)
{
    // A 100 x 100 image, transparent but for a 10-pixel dot at its centre,
    // placed on the square (0, 0)-(100, 100): O, U and V are the quad's corners.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The dot covers pixels 45 to 54 both ways. Being central, it lies under (50, 50) whichever
    // way up the image is mapped, while (5, 5) falls on a transparent pixel either way.
    for (int y = 45; y < 55; ++y)
        for (int x = 45; x < 55; ++x)
            image.setPixelColor(x, y, Qt::black);
    // Quad and image are both 100 by 100, so one pixel covers one scene unit. The only difference
    // between the two views below is textureIsInk.
    auto textured = [&](View &v, bool ink) -> Renderable2D & {
        Renderable2D &r = record(v.view, rectPath(QRectF(0, 0, 100, 100)), 1.0);
        r.fillKind = Renderable2D::FillTexture;
        r.textureImage = image;
        r.hasTextureQuad = true;
        r.textureQuad[0] = QPointF(0, 0);
        r.textureQuad[1] = QPointF(100, 0);
        r.textureQuad[2] = QPointF(0, 100);
        r.textureQuad[3] = QPointF(100, 100);
        r.textureIsInk = ink;
        return r;
    };
    View v;
    // Without the ink flag the image's alpha decides: the dot is hit and the transparent corner is
    // not.
    textured(v, false);
    EXPECT_FALSE(v.view.hitTest(QPointF(50, 50)).isNull());
    EXPECT_TRUE(v.view.hitTest(QPointF(5, 5)).isNull());
    View inkQuad;
    // With the ink flag the whole quad takes the hit, even where the image is transparent.
    textured(inkQuad, true);
    EXPECT_FALSE(inkQuad.view.hitTest(QPointF(5, 5)).isNull());
}

// Both rectangles cover the same square, and above sits on a layer that is not active, which this
// mode leaves drawn but unselectable. Whether it then stops the pick or is passed over depends on
// whether the caller passes the out-parameter.
TEST(CanvasPicking, GreyedOutTopmostBlocksThePickBeneath)
{
    CanvasDoc t;
    auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    auto *faded = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    t.doc.setActiveDesignLayer(active);
    RectangleObject *below = t.rect(QRectF(0, 0, 100, 100));
    below->designLayerLink().setLink(active);
    RectangleObject *above = t.rect(QRectF(0, 0, 100, 100));
    above->designLayerLink().setLink(faded);
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::ActiveAndTranslucentOthers);
    for (RectangleObject *r : {below, above}) {
        // The second argument is false because CanvasDoc's canvas should already hold a record for
        // the object; the assertion ends the test if it does not, before the pointer is used.
        Renderable2D *rec = t.view->renderer.renderable(r->id(), false);
        ASSERT_NE(rec, nullptr);
        rec->fillKind = Renderable2D::FillSolid;
        rec->fillColor = Qt::gray;
    }
    t.view->renderer.renderable(below->id(), false)->z = 1.0;
    t.view->renderer.renderable(above->id(), false)->z = 2.0;
    ASSERT_TRUE(t.view->isBandUnselectable(above->id()));

    UniqueId blocked;
    EXPECT_TRUE(t.view->hitTest(QPointF(50, 50), &blocked).isNull());
    EXPECT_EQ(blocked, above->id());
    // Without the out-parameter greyed objects are passed over.
    EXPECT_EQ(t.view->hitTest(QPointF(50, 50)), below->id());
    // The topmost pickable object leaves nothing blocked.
    t.view->renderer.renderable(below->id(), false)->z = 3.0;
    // blocked still holds the id of above from the earlier call, so the null expected next shows
    // that hitTest resets it on a successful pick.
    EXPECT_EQ(t.view->hitTest(QPointF(50, 50), &blocked), below->id());
    EXPECT_TRUE(blocked.isNull());
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::AllVisible);
}

// A locked object drawn over an unlocked one does not take its click; where
// nothing unlocked lies under the point the locked one is picked. A greyed-out
// object blocks what lies under it, not a locked object above it.
TEST(CanvasPicking, AnUnlockedHitWinsOverALockedOneDrawnAboveIt)
{
    enum Kind { Free, Locked, Greyed };
    struct Case
    {
        const char *what;
        QList<std::pair<Kind, double>> drawn; // kind and z
        int picked;                           // index into drawn, or -1
        int blocked;                          // index into drawn, or -1
    };
    // The rows amount to a walk from the highest z downwards: the first free object wins at once,
    // the first locked one is remembered as a fallback, and a greyed one ends the walk. In "locked
    // over greyed over free" the walk stops at z 2 with the locked object remembered, so that is
    // picked and nothing is reported as blocked. In "greyed over locked" it stops before anything
    // is remembered, so the greyed one is reported.
    const Case cases[] = {
        {"locked over free", {{Locked, 2}, {Free, 1}}, 1, -1},
        {"free over locked", {{Free, 2}, {Locked, 1}}, 0, -1},
        {"locked alone", {{Locked, 1}}, 0, -1},
        {"two locked: the top one", {{Locked, 1}, {Locked, 2}}, 1, -1},
        {"locked over greyed over free", {{Locked, 3}, {Greyed, 2}, {Free, 1}}, 0, -1},
        {"greyed over locked", {{Greyed, 2}, {Locked, 1}}, -1, 0},
        {"free over greyed over locked", {{Free, 3}, {Greyed, 2}, {Locked, 1}}, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CanvasDoc t;
        auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        auto *faded = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        t.doc.setActiveDesignLayer(active);
        CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                    CategoryFilterSettings::ActiveAndTranslucentOthers);
        // Filled in the order of drawn, not by z, so that picked and blocked can index it
        // directly.
        QList<UniqueId> ids;
        for (const auto &[kind, z] : c.drawn) {
            RectangleObject *r = t.rect(QRectF(0, 0, 100, 100));
            // Locked and free objects both go on the active layer, so the lock is all that sets
            // them apart; only the greyed kind depends on the layer.
            r->designLayerLink().setLink(kind == Greyed ? faded : active);
            r->setLocked(kind == Locked);
            Renderable2D *rec = t.view->renderer.renderable(r->id(), false);
            ASSERT_NE(rec, nullptr);
            rec->fillKind = Renderable2D::FillSolid;
            rec->fillColor = Qt::gray;
            rec->z = z;
            ids << r->id();
        }
        UniqueId blocked;
        const UniqueId got = t.view->hitTest(QPointF(50, 50), &blocked);
        EXPECT_EQ(got, c.picked < 0 ? UniqueId::createNull() : ids[c.picked]);
        EXPECT_EQ(blocked, c.blocked < 0 ? UniqueId::createNull() : ids[c.blocked]);
        // Put back within the loop, so that the next case adds its layers and objects under the
        // default mode.
        CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                    CategoryFilterSettings::AllVisible);
    }
}

// An object with no parent group is its own target, which holds for the outer group and for the
// space as well. The links are set in both directions, since the way up runs through
// parentGroupLink.
TEST(CanvasPicking, SelectionTargetIsTheOutermostGroup)
{
    CanvasDoc t;
    RectangleObject *leaf = t.rect(QRectF(0, 0, 10, 10));
    auto inner = std::make_unique<SceneGroup>();
    inner->childrenLink().addLink(leaf);
    leaf->parentGroupLink().setLink(inner.get());
    SceneGroup *innerGroup = t.add(std::move(inner));
    auto outer = std::make_unique<SceneGroup>();
    outer->childrenLink().addLink(innerGroup);
    innerGroup->parentGroupLink().setLink(outer.get());
    SceneGroup *outerGroup = t.add(std::move(outer));
    EXPECT_EQ(t.view->selectionTargetFor(leaf), outerGroup);
    EXPECT_EQ(t.view->selectionTargetFor(outerGroup), outerGroup);
    EXPECT_EQ(t.view->selectionTargetFor(nullptr), nullptr);
    EXPECT_EQ(t.view->selectionTargetFor(t.space), t.space);
}

// The match is on the exact type name and respects case: "Viewport" is untaggable while "viewport"
// is not. The function is static, so no canvas is needed.
TEST(CanvasPicking, UntaggableTypes)
{
    for (const char *name : {"Viewport", "TitleBlock", "DimensionLinearObject", "ScaleBar", "LeaderObject"})
        EXPECT_TRUE(Canvas2DView::isUntaggableType(QLatin1String(name))) << name;
    for (const char *name : {"RectangleObject", "Actor", "viewport", "LightingDevice"})
        EXPECT_FALSE(Canvas2DView::isUntaggableType(QLatin1String(name))) << name;
}

// Two selection rules are compared on the same shape. The crossing test asks whether the band
// touches something drawn, while the window test asks whether the band contains the record's whole
// bounds.
TEST(CanvasPicking, BandInkTests)
{
    struct Case
    {
        const char *what;
        bool filled;
        QRectF band;
        bool crossingHit;
        bool windowHit;
    };
    const QRectF shape(100, 100, 100, 100);
    // The shape runs from 100 to 200 both ways. A band from 130 to 170 touches nothing of a bare
    // outline but does touch a fill. One from x = 80 to 120 cuts the left edge at 100 without
    // containing the shape, and one from 90 to 210 contains it and so passes both tests.
    const Case cases[] = {
        {"band inside the empty interior of a stroked outline", false, QRectF(130, 130, 40, 40), false, false},
        {"band across the outline", false, QRectF(80, 130, 40, 40), true, false},
        {"band inside a filled shape", true, QRectF(130, 130, 40, 40), true, false},
        {"band around everything", false, QRectF(90, 90, 120, 120), true, true},
        {"band apart", true, QRectF(300, 300, 10, 10), false, false},
    };
    for (const Case &c : cases) {
        View v;
        Renderable2D &r = record(v.view, rectPath(shape), 1.0);
        r.hasStroke = true;
        r.strokeColor = Qt::black;
        if (c.filled) {
            r.fillKind = Renderable2D::FillSolid;
            r.fillColor = Qt::green;
        }
        EXPECT_EQ(hit::bandHitsVisibleInk(r, c.band, 1.0), c.crossingHit) << c.what;
        EXPECT_EQ(hit::rectContainsRect(c.band, r.worldBounds), c.windowHit) << c.what;
    }
}

// Vertices are a flat list of x and y, here (0, 0), (10, 0) and (0, 10), and every three indices
// make a triangle. Index 7 is past the three vertices, so its triangle has to be dropped before
// any vertex is read, without losing the valid one after it.
TEST(CanvasPicking, SolidMeshTrianglesWithBadIndicesAreSkipped)
{
    SolidFillMesh mesh;
    mesh.vertices = {0, 0, 10, 0, 0, 10};
    mesh.indices = {0, 1, 7, 0, 1, 2};
    EXPECT_TRUE(hit::solidMeshContains(mesh, QPointF(2, 2)));
    // A point on an edge counts as inside. (8, 8) is beyond the slanted side, where x + y = 10.
    EXPECT_TRUE(hit::solidMeshContains(mesh, QPointF(5, 0)));
    EXPECT_FALSE(hit::solidMeshContains(mesh, QPointF(8, 8)));
    mesh.indices = {0, 1, 7};
    EXPECT_FALSE(hit::solidMeshContains(mesh, QPointF(2, 2)));
}

// ActiveOnly hides objects on other layers altogether, so the rectangle cannot be picked, unlike
// under the translucent mode, where it would be greyed. The first pick, made before the mode
// changes, shows that the record itself can be hit.
TEST(CanvasPicking, CategoryViewModesHideAndRestorePicks)
{
    CanvasDoc t;
    auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    auto *other = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    t.doc.setActiveDesignLayer(active);
    RectangleObject *r = t.rect(QRectF(0, 0, 100, 100));
    r->designLayerLink().setLink(other);
    Renderable2D *rec = t.view->renderer.renderable(r->id(), false);
    ASSERT_NE(rec, nullptr);
    rec->fillKind = Renderable2D::FillSolid;
    rec->fillColor = Qt::gray;
    ASSERT_EQ(t.view->hitTest(QPointF(50, 50)), r->id());
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::ActiveOnly);
    EXPECT_TRUE(t.view->hitTest(QPointF(50, 50)).isNull());
    // Making the layer active shows it again.
    t.doc.setActiveDesignLayer(other);
    // The test changes only the active layer here and refreshes nothing itself, so the canvas has
    // to notice the change on its own.
    EXPECT_EQ(t.view->hitTest(QPointF(50, 50)), r->id());
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::AllVisible);
}

// The steps build on one another: the viewport lookups come first, in paperwork mode, and the fill
// and actor lookups follow once that mode is off. The two viewports share the area from (0, 0) to
// (200, 100), and the shape and the line start at x = 300, clear of both.
TEST(CanvasPicking, SheetViewportsFillTargetsAndRepresentativeActors)
{
    CanvasDoc t;
    auto *paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
    auto *sheet = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    sheet->paperSetupLink().setLink(paper);
    Viewport *first = t.add(std::make_unique<Viewport>(), sheet);
    Viewport *second = t.add(std::make_unique<Viewport>(), sheet);
    RectangleObject *shape = t.rect(QRectF(300, 0, 50, 50), sheet);
    LineObject *line = t.line(QPointF(300, 100), QPointF(400, 100));
    sheet->addMember(line);
    t.view->setPaperworkMode(true);
    t.view->setContentContainer(sheet);
    for (Viewport *v : {first, second}) {
        Renderable2D *r = t.view->renderer.renderable(v->id(), true);
        r->setWorldPath(rectPath(QRectF(0, 0, 200, 100)));
        r->z = 5.0;
        t.view->renderer.touch(v->id());
    }
    // Equal z: the later one in document order, unless one is selected.
    EXPECT_EQ(t.view->viewportAtPaperPoint(QPointF(50, 50)), second);
    t.view->setSelectedObjects({first});
    EXPECT_EQ(t.view->viewportAtPaperPoint(QPointF(50, 50)), first);
    EXPECT_EQ(t.view->selectedViewportAt(QPointF(50, 50)), first);
    EXPECT_EQ(t.view->viewportAtPaperPoint(QPointF(250, 50)), nullptr);
    // A removed viewport leaves the cached list.
    t.view->setSelectedObjects({});
    // The id is taken before the removal, since second should not be used once its object has left
    // the document. The renderer's record is removed as well, so neither side still offers the
    // viewport.
    const UniqueId secondId = second->id();
    t.doc.removeObject(secondId);
    t.view->renderer.remove(secondId);
    EXPECT_EQ(t.view->viewportAtPaperPoint(QPointF(50, 50)), first);
    // Model canvases have no sheet viewports.
    t.view->setPaperworkMode(false);
    EXPECT_EQ(t.view->viewportAtPaperPoint(QPointF(50, 50)), nullptr);

    // The rectangle can take a fill. The line is under (350, 100) but gives null, just like the
    // empty spot at (500, 500).
    EXPECT_EQ(t.view->fillTargetAt(QPointF(325, 25)), shape);
    EXPECT_EQ(t.view->fillTargetAt(QPointF(350, 100)), nullptr);
    EXPECT_EQ(t.view->fillTargetAt(QPointF(500, 500)), nullptr);

    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto *otherAsset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto a1 = std::make_unique<Actor>();
    a1->assetDef().setLink(asset);
    // This actor is added to the document alone, not to the sheet. It is still the one chosen when
    // nothing is selected, ahead of the later actor on the sheet, so being on the shown sheet
    // gives no priority.
    Actor *firstActor = static_cast<Actor *>(t.doc.addObject(std::move(a1)));
    auto a2 = std::make_unique<Actor>();
    a2->assetDef().setLink(asset);
    Actor *secondActor = t.add(std::move(a2), sheet);
    EXPECT_EQ(t.view->pickRepresentativeActor(asset), firstActor);
    t.view->setSelectedObjects({secondActor});
    // Both actors use the asset, so the selected one is preferred over the first. An asset that no
    // actor uses gives null, as does a null asset.
    EXPECT_EQ(t.view->pickRepresentativeActor(asset), secondActor);
    EXPECT_EQ(t.view->pickRepresentativeActor(otherAsset), nullptr);
    EXPECT_EQ(t.view->pickRepresentativeActor(nullptr), nullptr);
}

// On a model canvas the picked object itself is returned. The line is found from one unit away, so
// the usual pick reach applies to tagging too.
TEST(CanvasPicking, TaggableObjectsExcludeAnnotationsAndUnrenderedViewports)
{
    CanvasDoc t;
    RectangleObject *shape = t.rect(QRectF(0, 0, 50, 50));
    LineObject *line = t.line(QPointF(100, 0), QPointF(200, 0));
    t.view->renderer.renderable(shape->id(), false)->fillKind = Renderable2D::FillSolid;
    t.view->renderer.renderable(shape->id(), false)->fillColor = Qt::gray;
    EXPECT_EQ(t.view->pickTaggableObjectAt(QPointF(25, 25)), shape);
    EXPECT_EQ(t.view->pickTaggableObjectAt(QPointF(150, 1)), line);
    EXPECT_EQ(t.view->pickTaggableObjectAt(QPointF(400, 400)), nullptr);

    // On a sheet, a viewport whose visible-object index was never built
    // offers nothing to tag.
    auto *paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
    auto *sheet = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    sheet->paperSetupLink().setLink(paper);
    Viewport *viewport = t.add(std::make_unique<Viewport>(), sheet);
    t.view->setPaperworkMode(true);
    t.view->setContentContainer(sheet);
    // The record is made by hand and covers (50, 50), so the viewport does lie under the point;
    // the null result comes from its having no visible objects to offer, and the viewport itself
    // is not returned in their place.
    Renderable2D *r = t.view->renderer.renderable(viewport->id(), true);
    r->setWorldPath(rectPath(QRectF(0, 0, 200, 100)));
    t.view->renderer.touch(viewport->id());
    EXPECT_EQ(t.view->pickTaggableObjectAt(QPointF(50, 50)), nullptr);
}
