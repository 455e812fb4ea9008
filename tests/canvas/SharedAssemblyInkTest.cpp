/*
 * Checks that placements of one assembly share a single ink, and that it picks and draws as a
 * separate copy for each placement would. The fixture puts the same two parts at different places
 * and turns, and builds the separate copies in a second renderer to compare against. Sharing is
 * checked by comparing pointers, likeness by points and pixels, and release through a weak
 * pointer. The ink store is one instance for all tests, so it is cleared before each, and events
 * are processed after a change before records are read.
 */
#include "render2d/providers/ProviderTestSupport.h"

#include "canvas/CanvasHitTests.h"
#include "render2d/providers/AssetInstanceViewProvider.h"
#include "render2d/providers/HiddenSegmentRemoval.h"
#include "render2d/providers/MeshPartClassification.h"
#include "render2d/providers/SharedAssemblyInk.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VRO;
using VRO::hit::recordContainsPoint;
using VRO::test::ProviderHarness;

namespace {

// Where the group goes and its turn about the vertical axis, in radians.
struct Placement
{
    double x, y, turn;
};

// Turned by quarters, by odd angles and not at all, near and far from the origin.
const Placement kPlacements[] = {
    {0, 0, 0.0}, {4000, 0, M_PI / 2}, {0, 4000, M_PI}, {-4000, 0, 0.4}, {4000, 4000, -1.1}, {120000, -90000, 2.5},
};

class SharedAssemblyInkTest : public ::testing::Test
{
protected:
    void SetUp() override { SharedAssemblyInk::instance().clear(); }

    // An assembly of two parts, the second shifted, raised and turned within
    // it, so that a wrong turn or order of the parts shows.
    AssetInstance *place(const Placement &at)
    {
        // Place and turn go on the group alone; the parts keep the same local values in each
        // placement, which is what lets the placements count as copies.
        auto *group = h.add<SceneGroup>();
        group->setLocation({at.x, at.y, 0});
        group->setRotation({0, 0, at.turn});
        auto *body = h.add<SceneObject3D>();
        // An L with legs of unequal length has no symmetry, so a wrong turn or a mirrored outline
        // moves its points.
        body->setMesh(ExtrusionMesh::build({{0, 0}, {1200, 0}, {1200, 300}, {300, 300}, {300, 900}, {0, 900}}, 0, 400,
                                           true),
                      {});
        auto *head = h.add<SceneObject3D>();
        head->setMesh(ExtrusionMesh::build({{0, 0}, {500, 0}, {250, 700}}, 0, 200, true), {});
        head->setLocation({700, 400, 600});
        head->setRotation({0, 0, 0.3});
        auto *instance = h.add<AssetInstance>();
        for (SceneObject *o : {static_cast<SceneObject *>(body), static_cast<SceneObject *>(head),
                               static_cast<SceneObject *>(instance)}) {
            // Both directions are set: the group lists the member and the member names its group.
            group->childrenLink().addLink(o);
            o->parentGroupLink().setLink(group);
        }
        h.processEvents();
        return instance;
    }

    // What each placement drew before its ink was shared: its own copy of
    // the parts in document space.
    Renderable2D *unsharedCopy(AssetInstance *instance)
    {
        auto *p = qobject_cast<AssetInstanceViewProvider *>(h.provider(instance));
        const Renderable2D *shared = h.record(instance);
        const UniqueId id;
        Renderable2D *r = reference.renderable(id, true);
        auto geometry = std::make_shared<Renderable2D::ProjectedGeometry>();
        QPainterPath path;
        // Under Qt's default odd-even rule an area covered twice would become a hole; with the
        // winding rule, outlines running the same way stay filled where they overlap.
        path.setFillRule(Qt::WindingFill);
        // Parts are added in the provider's order, on which the later comparison element by
        // element depends.
        for (const ClassifiedPart &part : p->assemblyParts())
            appendClassifiedPart(*geometry, path, part, appearanceFromCarrier(instance));
        appendSymbolOutline(*geometry, appearanceFromCarrier(instance).strokeColor);
        r->projected = geometry;
        r->setWorldPath(path);
        // Taken from the shared record, so that a difference in picking or drawing points to the
        // geometry.
        r->fillKind = shared->fillKind;
        r->hasStroke = shared->hasStroke;
        r->z = shared->z;
        reference.touch(id);
        return r;
    }

    ProviderHarness h;
    // Kept apart from the harness's renderer, so it holds the copies and nothing else.
    Scene2DRenderer reference;
};

} // namespace

TEST_F(SharedAssemblyInkTest, PlacementsOfOneAssemblyHoldOneInk)
{
    // The pointers are kept while more placements are added, so a record must not move when others
    // join it.
    std::vector<const Renderable2D *> records;
    for (const Placement &at : kPlacements) {
        const AssetInstance *instance = place(at);
        ASSERT_TRUE(qobject_cast<AssetInstanceViewProvider *>(h.provider(instance))->assemblyBuilt());
        records.push_back(h.record(instance));
        ASSERT_TRUE(records.back()->hasProjectedContent());
    }
    // One geometry however many placements: its size is one assembly's.
    EXPECT_EQ(SharedAssemblyInk::instance().liveCount(), 1);
    const Renderable2D::ProjectedGeometry *first = records.front()->projected.get();
    const qsizetype faces = first->faceVertices.size();
    const qsizetype segments = first->segments.size();
    // Nor does any placement keep an outline of its own: they read the shared one.
    const QPainterPath *outline = records.front()->sharedHitPath.get();
    ASSERT_NE(outline, nullptr);
    for (const Renderable2D *r : records) {
        EXPECT_TRUE(r->worldPath.isEmpty());
        EXPECT_EQ(r->sharedHitPath.get(), outline);
        EXPECT_EQ(r->projected.get(), first);
        EXPECT_EQ(r->projected->faceVertices.size(), faces);
        EXPECT_EQ(r->projected->segments.size(), segments);
    }
    // A placement that is not a copy of the others gets an ink of its own.
    auto *other = place({0, -4000, 0.0});
    // The colour is what sets this placement apart: the ones above differ in place and turn and
    // still share.
    other->appearance().strokeColor.setValue(int(0xFF00FF00u));
    h.processEvents();
    EXPECT_NE(h.record(other)->projected.get(), first);
    EXPECT_EQ(SharedAssemblyInk::instance().liveCount(), 2);
}

TEST_F(SharedAssemblyInkTest, SharedInkPicksAndDrawsAsEachPlacementsOwnCopy)
{
    // Limits the harness's drawing to the instances, leaving out the groups and parts that stand
    // in the same scene.
    QSet<UniqueId> ids;
    QRectF world;
    for (const Placement &at : kPlacements) {
        AssetInstance *instance = place(at);
        const Renderable2D *shared = h.record(instance);
        const Renderable2D *own = unsharedCopy(instance);
        ASSERT_TRUE(shared->hasProjectedContent());
        EXPECT_EQ(shared->worldBounds.toAlignedRect(), own->worldBounds.toAlignedRect());
        // The outline picking, snapping and chrome read, point by point.
        const QPainterPath outline = shared->hitPath();
        // Must hold before the loop, which uses one path's count to index both.
        ASSERT_EQ(outline.elementCount(), own->worldPath.elementCount());
        for (int i = 0; i < outline.elementCount(); ++i) {
            const QPainterPath::Element a = outline.elementAt(i), e = own->worldPath.elementAt(i);
            ASSERT_EQ(a.type, e.type) << i;
            ASSERT_NEAR(a.x, e.x, 1e-6) << i;
            ASSERT_NEAR(a.y, e.y, 1e-6) << i;
        }

        // A grid over the placement and its margin, off the parts' edges.
        int hits = 0, misses = 0;
        // The margin gives the grid points that lie outside the drawing.
        const QRectF b = own->worldBounds.adjusted(-60, -60, 60, 60);
        // The odd start and step keep points off round coordinates: for bounds that begin at 0 the
        // first rows are -59.63, -36.53 and -13.43.
        for (double y = b.top() + 0.37; y < b.bottom(); y += 23.1) {
            for (double x = b.left() + 0.61; x < b.right(); x += 23.1) {
                const QPointF p(x, y);
                const bool expected = recordContainsPoint(*own, p, 2.0, 1.0);
                ASSERT_EQ(recordContainsPoint(*shared, p, 2.0, 1.0), expected)
                    << "at " << x << "," << y << " of the placement turned " << at.turn;
                ASSERT_EQ(outline.contains(p), own->worldPath.contains(p)) << x << "," << y;
                (expected ? hits : misses) += 1;
            }
        }
        // Both outcomes must occur often, or the grid could agree by lying wholly inside or wholly
        // outside.
        EXPECT_GT(hits, 100);
        EXPECT_GT(misses, 100);
        ids.insert(shared->id);
        // The far placement is left out of the picture: some 124000 units over 600 pixels is over
        // 200 units a pixel, which would shrink a body 1200 units wide to about six pixels.
        if (at.x < 10000)
            world |= own->worldBounds;
    }

    // Drawn: the same pixels as the unshared copies.
    const QSize size(600, 600);
    const QImage drawn = h.renderer.rasterize(world, size, Qt::white, &ids);
    const QImage expected = reference.rasterize(world, size, Qt::white, nullptr);
    ASSERT_EQ(drawn.size(), expected.size());
    int inked = 0, differing = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor a = drawn.pixelColor(x, y), e = expected.pixelColor(x, y);
            inked += e != QColor(Qt::white) ? 1 : 0;
            // The largest difference among the three channels decides. Against white at 255, a
            // channel of 210 counts as differing and one of 220 does not.
            const int d = std::max({std::abs(a.red() - e.red()), std::abs(a.green() - e.green()),
                                    std::abs(a.blue() - e.blue())});
            differing += d > 40 ? 1 : 0;
        }
    }
    // More than 3600 of the 360000 pixels must be inked, so two blank pictures cannot pass as
    // equal.
    EXPECT_GT(inked, size.width() * size.height() / 100);
    // Whole-number division: 4000 inked pixels allow 8 that differ.
    EXPECT_LE(differing, inked / 500) << differing << " of " << inked << " inked pixels differ";
}

TEST_F(SharedAssemblyInkTest, AnInkNoPlacementDrawsIsLetGo)
{
    AssetInstance *a = place(kPlacements[0]);
    AssetInstance *b = place(kPlacements[1]);
    ASSERT_EQ(SharedAssemblyInk::instance().liveCount(), 1);
    // A weak pointer, because a shared one would itself keep the ink alive.
    const std::weak_ptr<const Renderable2D::ProjectedGeometry> held = h.record(a)->projected;
    // Only the first placement changes, so the second still holds the old ink and two are live.
    a->appearance().strokeColor.setValue(int(0xFF0000FFu));
    h.processEvents();
    EXPECT_FALSE(held.expired());
    EXPECT_EQ(SharedAssemblyInk::instance().liveCount(), 2);
    // With the same colour as the first it joins that ink, and the old one loses its last holder.
    b->appearance().strokeColor.setValue(int(0xFF0000FFu));
    h.processEvents();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(h.record(a)->projected, h.record(b)->projected);
    EXPECT_EQ(SharedAssemblyInk::instance().liveCount(), 1);
}
