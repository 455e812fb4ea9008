/*
 * Tests a drape run that keeps a footprint spline and a mesh as its 2D and 3D parts and can hang
 * by its two ends from other objects. The tests place or drag the ends, read them back in world
 * space and compare width, heading and height with worked values. Hanging goes through setEndHost,
 * which adds a connection to the document; followHosts then moves the run, and later moves of a
 * host carry it along without another call. Edits are grouped into transactions so that undo, redo
 * and abort can be checked too.
 */
#include "tests/scene/data/HoistTestFixtures.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SplineObject.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Holds one new document per test, so objects, connections and undo steps left by one test can't
// reach the next.
class SoftGoodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs once per test, so registering the types again in the same process has to
        // work.
        registerDocumentTypes();
        doc = std::make_unique<Document>();
    }

    // The cast gives null when the run has no spline as its 2D part. The first test asserts on
    // that; the others dereference the result directly.
    static const SplineObject *footprint(const SoftGoodsObject *run)
    {
        return qobject_cast<const SplineObject *>(run->twoD());
    }

    std::unique_ptr<Document> doc;
};

// Bad input for sizes and coordinates. The infinity below also seeds the search for the highest
// and lowest vertex.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Pins the counts for the default sizes. A width of 30000 makes nine folds: four footprint steps
// per fold give 9 * 4 + 1 = 37 points, and 32 mesh steps per fold with four triangles each give 9
// * 32 * 4 = 1152.
TEST_F(SoftGoodsTest, DefaultRunBuildsFootprintAndDrape)
{
    auto *run = doc->addObject<SoftGoodsObject>();
    EXPECT_EQ(run->goodsWidth(), 30000.0);
    EXPECT_EQ(run->drop(), 40000.0);
    EXPECT_EQ(run->fullness(), 50.0);
    run->buildChildren(doc.get());

    const SplineObject *spline = footprint(run);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->label(), "Drape Footprint");
    EXPECT_FALSE(spline->appearance().isClosed.value());
    EXPECT_EQ(spline->parentGroupLink().linkedObject(), run);
    const std::vector<glm::dvec3> &points = spline->fitPoints();
    ASSERT_EQ(points.size(), 37u);
    // The run is centred on its own origin, so half the width lies on either side: 30000 / 2 =
    // 15000.
    expectNear(points.front(), {-15000, 0, 0});
    expectNear(points.back(), {15000, 0, 0});
    // The largest distance from the straight line is the fold depth; taking the absolute value
    // lets folds to either side count.
    double swing = 0.0;
    for (const glm::dvec3 &p : points)
        swing = std::max(swing, std::abs(p.y));
    EXPECT_NEAR(swing, 1200.0, 1e-6);

    const SceneObject3D *mesh = run->threeD();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->meshVertices().size(), 1152u * 3);
    // Edges are stored as pairs of points: eight lines for each of the nine folds plus four for
    // the base, hence the factor of 2.
    EXPECT_EQ(mesh->meshEdges().size(), (72u + 4u) * 2);
    // The drape stands on the run's origin and rises to the drop.
    double top = -kInf, bottom = kInf;
    for (const glm::dvec3 &v : mesh->meshVertices()) {
        top = std::max(top, v.z);
        bottom = std::min(bottom, v.z);
    }
    EXPECT_EQ(bottom, 0.0);
    EXPECT_EQ(top, 40000.0);
    // The last four lines outline the 200-deep base rectangle.
    const auto &edges = mesh->meshEdges();
    // Four lines take up the last eight points, so size - 6 is where the second of them starts, a
    // corner on the side at y = -200.
    EXPECT_EQ(edges[edges.size() - 6], glm::dvec3(-15000, -200, 0));

    const QList<EditableAttribute> rows = run->editableAttributes();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].label, "Width");
    EXPECT_EQ(rows[1].label, "Drop");
    EXPECT_EQ(rows[2].label, "Fullness %");
    // Comparing the pointers shows that the row edits the run's own attribute and not a
    // stand-alone value.
    EXPECT_EQ(rows[0].attribute, run->attributeByName("GoodsWidth"));
    EXPECT_EQ(rows[0].hint, int(EditorHint::Length));
    EXPECT_TRUE(rows[2].hasRange);
    EXPECT_EQ(rows[2].maximum, 100.0);
}

// Both counts follow the number of folds, which can be a half: 5000 wide gives one and a half, so
// 4 * 1.5 + 1 = 7 footprint points and 32 * 1.5 = 48 mesh steps. A bad width or fullness empties
// both parts, while a bad drop empties just the mesh, as the footprint has no height. At the fold
// limit the footprint has 4 * 5000 + 1 = 20001 points.
TEST_F(SoftGoodsTest, SizesShapeFootprintAndMesh)
{
    struct Case
    {
        const char *name;
        double width, drop, fullness;
        std::size_t footprintPoints;
        std::size_t triangles;
        // Marks the row whose y values must be exactly 0. Without fullness the folds lose their
        // depth but not their points, so the count stays at 13.
        bool flat;
    };
    const Case cases[] = {
        {"one fold", 3000, 40000, 50, 5, 32 * 4, false},     // 9 knots, 33 samples
        {"one and a half folds", 5000, 40000, 50, 7, 48 * 4, false}, // 13 knots
        {"no fullness", 10000, 40000, 0, 13, 96 * 4, true},
        {"no drop", 10000, 0, 50, 13, 0, false},
        {"no width", 0, 40000, 50, 0, 0, false},
        {"non-finite width", kNaN, 40000, 50, 0, 0, false},
        {"infinite width", kInf, 40000, 50, 0, 0, false},
        {"non-finite drop", 10000, kInf, 50, 13, 0, false},
        {"non-finite fullness", 10000, 40000, kNaN, 0, 0, false},
        // Fold counts stop at 5000 so that the lists stay bounded.
        {"absurd width", 1e300, 40000, 50, 20001, 160000 * 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *run = doc->addObject<SoftGoodsObject>();
        run->setGoodsWidth(c.width);
        run->setDrop(c.drop);
        run->setFullness(c.fullness);
        run->buildChildren(doc.get());
        // Both parts are used without a null check, so even a run of no size must own a spline and
        // a mesh, if empty ones.
        const std::vector<glm::dvec3> &points = footprint(run)->fitPoints();
        const SceneObject3D *mesh = run->threeD();
        EXPECT_EQ(points.size(), c.footprintPoints);
        EXPECT_EQ(mesh->meshVertices().size(), c.triangles * 3);
        EXPECT_TRUE(allFinite(points));
        EXPECT_TRUE(allFinite(mesh->meshVertices()));
        EXPECT_TRUE(allFinite(mesh->meshEdges()));
        // Without triangles the outline has to go as well, base rectangle included, or a run with
        // no surface would still draw lines.
        if (c.triangles == 0) {
            EXPECT_TRUE(mesh->meshEdges().empty());
        }
        if (c.flat) {
            for (const glm::dvec3 &p : points)
                EXPECT_EQ(p.y, 0.0);
            for (const glm::dvec3 &v : mesh->meshVertices())
                EXPECT_EQ(v.y, 0.0);
        }
    }
}

// Two plan points fix the whole placement: their distance is the width, their midpoint the
// location and their direction the turn. From (0, 0) to (10000, 0) that is 10000, (5000, 0, 0) and
// 0.
TEST_F(SoftGoodsTest, PlacingAndDraggingEnds)
{
    auto *run = addRun(*doc, {0, 0}, {30000, 0});
    run->setRunEnds({0, 0}, {10000, 0});
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);
    expectNear(run->location(), {5000, 0, 0});
    EXPECT_DOUBLE_EQ(run->rotation().z, 0.0);
    // Placing the ends refits the footprint by itself: 13 points belong to the new width of 10000,
    // where 30000 had 37.
    EXPECT_EQ(footprint(run)->fitPoints().size(), 13u);

    // Ends closer than 1 never collapse the run.
    run->setRunEnds({0, 0}, {0.5, 0});
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);
    // A non-finite coordinate must leave width and location as they were, since it would otherwise
    // spread into both.
    run->setRunEnds({kNaN, 0}, {100, 0});
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);
    expectNear(run->location(), {5000, 0, 0});

    // End 0 is the fixed point of this drag, so the run becomes 8000 long and turns by a quarter
    // circle.
    run->dragEndpoint(1, {0, 8000});
    const QList<QPointF> ends = run->planEndpointsWorld();
    expectNear(ends[0], {0, 0});
    expectNear(ends[1], {0, 8000});
    EXPECT_NEAR(run->goodsWidth(), 8000.0, 1e-9);
    EXPECT_NEAR(run->rotation().z, M_PI / 2, 1e-12);
    // The ends are numbered 0 and 1, so a drag of end 2 changes nothing.
    run->dragEndpoint(2, {50000, 0});
    expectNear(run->planEndpointsWorld()[1], {0, 8000});

    const std::vector<RigConnectionPoint> points = run->rigConnectionPoints();
    ASSERT_EQ(points.size(), 2u);
    for (int end = 0; end < 2; ++end) {
        EXPECT_EQ(points[end].index, end);
        EXPECT_EQ(points[end].role, 1);
        // A null id marks an end that hangs on nothing; a hung end reports the id of its
        // connection instead.
        EXPECT_TRUE(points[end].connectionId.isNull());
        expectNear(QPointF(points[end].position.x, points[end].position.y), ends[end]);
    }
}

// Takes one run from free to one end hung, both hung, hung elsewhere and half unhooked. Each block
// starts from the state the one before it left, so their order matters.
TEST_F(SoftGoodsTest, EndsHangAndFollowTheirHosts)
{
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    EquipmentObject *left = addHost(*doc, {0, 0, 60000});
    EquipmentObject *right = addHost(*doc, {12000, 3000, 65000});

    // One end hung: the run shifts with it, keeping length and heading.
    inTransaction(*doc, [&] { run->setEndHost(0, targetOn(left)); });
    ASSERT_NE(run->endConnection(0), nullptr);
    EXPECT_EQ(run->endConnection(1), nullptr);
    EXPECT_EQ(run->endHost(0), left);
    // The point is stored in the run's own frame, where end 0 lies on the negative side of the
    // centre. In world space its x would be 0 and this check would fail.
    EXPECT_LT(run->endConnection(0)->fromPoint().x, 0.0);
    inTransaction(*doc, [&] { run->followHosts(); });
    // End 0 sits at the host, so the centre is half a length further along x: 0 + 10000 / 2 =
    // 5000.
    expectNear(run->location(), {5000, 0, 60000});
    inTransaction(*doc, [&] { left->setLocation({1000, 500, 60000}); });
    // The host moved by (1000, 500) and the run with it, although this step doesn't call
    // followHosts.
    expectNear(run->location(), {6000, 500, 60000});
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);

    // Both ends hung on trusses at different heights: the lower one wins.
    inTransaction(*doc, [&] {
        run->setEndHost(1, targetOn(right));
        run->followHosts();
    });
    ASSERT_NE(run->endConnection(0), nullptr);
    EXPECT_EQ(run->endHost(1), right);
    EXPECT_EQ(connectionCount(*doc), 2u);
    const QList<QPointF> ends = run->planEndpointsWorld();
    // Two hosts fix length and heading as well, so the run gives up its 10000 to reach from one to
    // the other.
    expectNear(ends[0], {1000, 500});
    expectNear(ends[1], {12000, 3000});
    EXPECT_NEAR(run->worldTransform().location.z, 60000.0, 1e-6);
    const std::vector<RigConnectionPoint> points = run->rigConnectionPoints();
    EXPECT_EQ(points[0].connectionId, run->endConnection(0)->id());
    EXPECT_EQ(points[1].connectionId, run->endConnection(1)->id());

    // The run's own id is refused; re-hanging one end keeps the other.
    run->setEndHost(0, targetOn(run));
    EXPECT_EQ(run->endHost(0), left);
    inTransaction(*doc, [&] { run->setEndHost(0, targetOn(right, {0, 1000, 0})); });
    EXPECT_EQ(run->endHost(0), right);
    EXPECT_EQ(run->endHost(1), right);
    EXPECT_EQ(connectionCount(*doc), 2u);

    // Both ends on one host still follow it.
    inTransaction(*doc, [&] { run->followHosts(); });
    inTransaction(*doc, [&] { right->setLocation({12000, 4000, 65000}); });
    // End 0 hangs 1000 further along y than the host's origin, and end 1 on the origin itself.
    // With the host at y = 4000 they land on 5000 and 4000.
    expectNear(run->planEndpointsWorld()[0], {12000, 5000});
    expectNear(run->planEndpointsWorld()[1], {12000, 4000});

    // Unhooking end 1 leaves end 0 hanging.
    inTransaction(*doc, [&] { run->setEndHost(1, freeSpace({0, 0, 0})); });
    EXPECT_EQ(run->endConnection(1), nullptr);
    EXPECT_EQ(run->endHost(0), right);
    EXPECT_EQ(connectionCount(*doc), 1u);
}

// The hook point is given in the hoist's own frame. The chain end starts 5000 below the hoist, so
// the run hangs at 80000 - 5000 = 75000.
TEST_F(SoftGoodsTest, HangsFromAHoistChainEnd)
{
    HoistObject *hoist = addHoist(*doc, {0, 0, 80000}, 3000);
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    inTransaction(*doc, [&] {
        run->setEndHost(0, targetOn(hoist, hoist->chainEndLocal()));
        run->followHosts();
    });
    expectNear(run->planEndpointsWorld()[0], {0, 0});
    EXPECT_NEAR(run->worldTransform().location.z, 75000.0, 1e-6);

    // Here the hoist stays put and just its chain end moves, which must still count as a change of
    // the host. The hook goes to x = 2000 and z = 80000 - 8000 = 72000, and the run shifts without
    // stretching.
    inTransaction(*doc, [&] { hoist->setChainEnd({2000, 0, -8000}); });
    expectNear(run->planEndpointsWorld()[0], {2000, 0});
    EXPECT_NEAR(run->worldTransform().location.z, 72000.0, 1e-6);
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);
}

// The last argument decides whether the end is merely placed at the target or also connected to
// it. Placing alone already stretches the run to 20000 and lifts it to the height of the truss.
TEST_F(SoftGoodsTest, DraggingAnEndOntoATarget)
{
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    EquipmentObject *truss = addHost(*doc, {20000, 0, 50000});
    run->moveRigConnectionPoint(1, targetOn(truss), false);
    EXPECT_DOUBLE_EQ(run->goodsWidth(), 20000.0);
    EXPECT_NEAR(run->worldTransform().location.z, 50000.0, 1e-6);
    EXPECT_EQ(run->endConnection(1), nullptr);

    inTransaction(*doc, [&] { run->moveRigConnectionPoint(1, targetOn(truss), true); });
    EXPECT_EQ(run->endHost(1), truss);
    // There is no connection point 5, so the call must not add a connection even though it asks
    // for one.
    run->moveRigConnectionPoint(5, targetOn(truss), true);
    EXPECT_EQ(connectionCount(*doc), 1u);
}

// Builds two steps of history: the first hangs both ends, the second moves end 1 over to the left
// host. Undoing one brings the right host back, undoing both leaves no connection.
TEST_F(SoftGoodsTest, HangingSurvivesUndoAndRedoWithoutDuplicates)
{
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    EquipmentObject *left = addHost(*doc, {0, 0, 60000});
    EquipmentObject *right = addHost(*doc, {10000, 0, 60000});
    inTransaction(*doc, [&] {
        run->setEndHost(0, targetOn(left));
        run->setEndHost(1, targetOn(right));
        run->followHosts();
    });
    inTransaction(*doc, [&] { run->setEndHost(1, targetOn(left, {0, 2000, 0})); });
    ASSERT_EQ(connectionCount(*doc), 2u);

    // A second round is needed because a connection that undo leaves behind, or redo adds twice,
    // would show as a count that grows from round to round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        doc->undo();
        EXPECT_EQ(run->endHost(1), right);
        doc->undo();
        EXPECT_EQ(connectionCount(*doc), 0u);
        EXPECT_EQ(run->endConnection(0), nullptr);
        doc->redo();
        doc->redo();
        EXPECT_EQ(connectionCount(*doc), 2u);
        EXPECT_EQ(hangingConnectionsOf(doc.get(), run).size(), 2u);
        EXPECT_EQ(run->endHost(0), left);
        EXPECT_EQ(run->endHost(1), left);
    }

    // Both ends now hang on the left host, 2000 apart along y, so moving it by -1000 in x has to
    // shift both by the same amount.
    run->syncHostConnections();
    inTransaction(*doc, [&] { left->setLocation({-1000, 0, 60000}); });
    expectNear(run->planEndpointsWorld()[0], {-1000, 0});
    expectNear(run->planEndpointsWorld()[1], {-1000, 2000});
}

// A run, or a host of it, that undo or redo brings back is a new object: the
// run follows its hosts again without being recomputed.
TEST_F(SoftGoodsTest, RunsBroughtBackByUndoOrRedoFollowTheirHosts)
{
    struct Case
    {
        const char *name;
        // Takes ids because pointers to the run and its host may not outlive the steps it
        // performs.
        std::function<void(const UniqueId &run, const UniqueId &host)> history;
    };
    const Case cases[] = {
        {"hanging step undone and redone",
         [&](const UniqueId &, const UniqueId &) {
             doc->undo();
             doc->redo();
         }},
        {"run removed and undone",
         [&](const UniqueId &run, const UniqueId &) {
             inTransaction(*doc, [&] { doc->removeObject(run); });
             doc->undo();
         }},
        {"host removed and undone",
         [&](const UniqueId &, const UniqueId &host) {
             inTransaction(*doc, [&] { doc->removeObject(host); });
             doc->undo();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UniqueId runId = UniqueId::createNull(), leftId = UniqueId::createNull();
        // Creating and hanging happen in one transaction, so the single undo of the first case
        // takes away the run together with its hosts.
        inTransaction(*doc, [&] {
            auto *run = addRun(*doc, {0, 0}, {10000, 0});
            EquipmentObject *left = addHost(*doc, {0, 0, 60000});
            EquipmentObject *right = addHost(*doc, {10000, 0, 60000});
            run->setEndHost(0, targetOn(left));
            run->setEndHost(1, targetOn(right));
            run->followHosts();
            runId = run->id();
            leftId = left->id();
        });
        c.history(runId, leftId);
        // Looked up afresh, since the pointers from the transaction above may refer to objects
        // that are gone.
        auto *run = qobject_cast<SoftGoodsObject *>(doc->objectById(runId));
        auto *left = qobject_cast<EquipmentObject *>(doc->objectById(leftId));
        ASSERT_TRUE(run && left);
        ASSERT_EQ(run->endHost(0), left);
        inTransaction(*doc, [&] { left->setLocation({-1000, 500, 60000}); });
        expectNear(run->planEndpointsWorld()[0], {-1000, 500});
        // End 1 still hangs on the right host, which didn't move, so the run stretches here
        // instead of shifting.
        expectNear(run->planEndpointsWorld()[1], {10000, 0});
    }
}

TEST_F(SoftGoodsTest, CancelledDragRestoresRunAndChildren)
{
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    // Kept as a copy, because the drag rewrites the points that the spline holds.
    const std::vector<glm::dvec3> fit = footprint(run)->fitPoints();
    const quint64 hash = run->threeD()->meshContentHash();

    doc->openTransaction(QStringLiteral("Drag End"));
    run->dragEndpoint(1, {20000, 5000});
    // Shows that the drag really rebuilt the mesh; without this the checks after the abort could
    // pass with nothing to restore.
    ASSERT_NE(run->threeD()->meshContentHash(), hash);
    doc->abortTransaction();

    EXPECT_DOUBLE_EQ(run->goodsWidth(), 10000.0);
    expectNear(run->location(), {5000, 0, 0});
    EXPECT_EQ(footprint(run)->fitPoints(), fit);
    EXPECT_EQ(run->threeD()->meshContentHash(), hash);
}

// Inside a turned and raised group the run's ends are still placed, read and
// followed in world space; only "Location" and "Rotation" are the group's.
TEST_F(SoftGoodsTest, InATurnedGroupTheEndsStayInWorldSpace)
{
    auto *run = addRun(*doc, {0, 0}, {10000, 0});
    auto *group = doc->addObject<SceneGroup>();
    group->setLocation({5000, -3000, 1000});
    group->setRotation({0, 0, 0.8});
    // The group's child list and the run's parent link are separate, so both are set for the two
    // to know each other.
    group->childrenLink().addLink(run);
    run->parentGroupLink().setLink(group);

    // The ends differ by 3000 and 4000, a 3-4-5 triangle, which gives the length of 5000 checked
    // below.
    inTransaction(*doc, [&] { run->setRunEnds({100, 200}, {3100, 4200}); });
    expectNear(run->planEndpointsWorld()[0], {100, 200});
    expectNear(run->planEndpointsWorld()[1], {3100, 4200});
    EXPECT_NEAR(run->goodsWidth(), 5000.0, 1e-6);
    EXPECT_NEAR(run->worldTransform().rotation.z, std::atan2(4000.0, 3000.0), 1e-9);

    inTransaction(*doc, [&] { run->dragEndpoint(1, {100, 8200}); });
    expectNear(run->planEndpointsWorld()[0], {100, 200});
    expectNear(run->planEndpointsWorld()[1], {100, 8200});

    EquipmentObject *host = addHost(*doc, {100, 200, 60000});
    inTransaction(*doc, [&] {
        run->setEndHost(0, targetOn(host));
        run->followHosts();
    });
    EXPECT_NEAR(run->worldTransform().location.z, 60000.0, 1e-6);
    inTransaction(*doc, [&] { host->setLocation({1100, 700, 60000}); });
    expectNear(run->planEndpointsWorld()[0], {1100, 700});
    // The host moved by (1000, 500), and the free end goes along from (100, 8200), keeping the
    // length of 8000.
    expectNear(run->planEndpointsWorld()[1], {1100, 8700});
    EXPECT_NEAR(run->goodsWidth(), 8000.0, 1e-6);
}
