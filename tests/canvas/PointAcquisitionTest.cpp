/*
 * Checks how a snap the cursor dwells on becomes an acquired point in the snap engine, and how
 * that point is lost again. Arming stores a snap and starts the dwell, and acquiring the pending
 * snap adds a weighted point to the engine's list. Watches on the source objects then drop points
 * when a source is edited. The tests run no event loop, so they call acquirePending themselves
 * instead of waiting for the timer.
 */
#include "canvas/PointAcquisition.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Without a source the snap carries a null id, so it belongs to no object in a document.
SnapEngine::SnapResult snapAt(QPointF point, int kind, UniqueId source = UniqueId::createNull())
{
    SnapEngine::SnapResult r;
    r.point = point;
    r.kind = kind;
    r.sourceId = source;
    return r;
}

} // namespace

// No canvas: a dwell over the same point survives a small jitter only, and
// each kind of snap becomes a point of its own weight.
TEST(PointAcquisition, TheDwellAndTheWeightOfEachKind)
{
    SnapEngine engine;
    PointAcquisition acquisition(engine);
    const SnapEngine::SnapResult end = snapAt(QPointF(100, 0), SnapEngine::Endpoint);
    acquisition.arm(QPoint(10, 10), end);
    ASSERT_TRUE(acquisition.dwellTimer()->isActive());
    acquisition.arm(QPoint(12, 12), end);
    EXPECT_EQ(acquisition.pendingAt(), QPoint(10, 10)) << "a jitter restarted the dwell";
    // The jitter is measured from where the dwell began, not from the last position: (13, 13) is
    // one pixel each way from (12, 12) but three from (10, 10), and so restarts it.
    acquisition.arm(QPoint(13, 13), end);
    EXPECT_EQ(acquisition.pendingAt(), QPoint(13, 13)) << "a move past the jitter kept the dwell";
    acquisition.arm(QPoint(13, 13), snapAt(QPointF(50, 0), SnapEngine::Midpoint));
    EXPECT_EQ(acquisition.pendingAt(), QPoint(13, 13));
    acquisition.cancel();
    EXPECT_FALSE(acquisition.dwellTimer()->isActive());
    EXPECT_FALSE(acquisition.acquirePending(nullptr)) << "a cancelled dwell acquired";

    struct Case
    {
        const char *name;
        int kind;
        double weight;
    };
    // Weights are read from the engine, so tuning a strength leaves the test valid. A centre
    // shares the endpoint's strength.
    const Case cases[] = {
        {"endpoint", SnapEngine::Endpoint, engine.endpointStrength},
        {"centre", SnapEngine::Center, engine.endpointStrength},
        {"midpoint", SnapEngine::Midpoint, engine.midpointStrength},
        {"intersection", SnapEngine::Intersection, engine.intersectionStrength},
        {"on a line", SnapEngine::OnLine, engine.onLineStrength},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that size 1 and first() speak of this kind alone.
        engine.acquired.clear();
        acquisition.arm(QPoint(0, 0), snapAt(QPointF(7, 8), c.kind));
        ASSERT_TRUE(acquisition.acquirePending(nullptr));
        ASSERT_EQ(engine.acquired.size(), 1);
        EXPECT_EQ(engine.acquired.first().point, QPointF(7, 8));
        EXPECT_EQ(engine.acquired.first().weight, c.weight);
        EXPECT_FALSE(acquisition.acquirePending(nullptr)) << "one dwell acquired twice";
    }
}

// A point goes when its source changes or goes, and only its source is
// watched; clearing drops every point and watch.
TEST(PointAcquisition, PointsFollowTheirSource)
{
    registerDocumentTypes();
    Document doc;
    LineObject *a = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    LineObject *b = Ops::drawLine(&doc, QPointF(0, 50), QPointF(100, 50));
    ASSERT_TRUE(a && b);
    SnapEngine engine;
    PointAcquisition acquisition(engine);
    QSignalSpy dropped(&acquisition, &PointAcquisition::sourceDropped);

    acquisition.arm(QPoint(0, 0), snapAt(QPointF(100, 0), SnapEngine::Endpoint, a->id()));
    ASSERT_TRUE(acquisition.acquirePending(&doc));
    // This point names a source that no object in doc has, so it gets no watch and must outlive
    // the change of a.
    engine.acquirePoint({QPointF(9, 9), 100.0, UniqueId(), UniqueId::createNull()});
    acquisition.watchSources(&doc);
    EXPECT_EQ(acquisition.watchCount(), 1) << "a source the document lacks is watched";
    EXPECT_TRUE(acquisition.watches(a->id()));

    a->setEndPoint({120, 0, 0});
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(engine.acquired.size(), 1);
    // With its last point gone the source is no longer watched, so the second edit of a stays
    // unheard.
    EXPECT_EQ(acquisition.watchCount(), 0);
    a->setEndPoint({130, 0, 0});
    EXPECT_EQ(dropped.count(), 1) << "a source without points still heard";
    b->setEndPoint({105, 50, 0});
    EXPECT_EQ(dropped.count(), 1) << "an unwatched object dropped points";

    engine.acquirePoint({QPointF(0, 50), 100.0, b->id(), UniqueId::createNull()});
    acquisition.watchSources(&doc);
    ASSERT_TRUE(acquisition.watches(b->id()));
    // The result tells whether the source had points: a lost its own above, b has one. A direct
    // drop sends no sourceDropped, as the count is still 1 at the end.
    EXPECT_FALSE(acquisition.dropSource(a->id()));
    EXPECT_TRUE(acquisition.dropSource(b->id()));
    EXPECT_EQ(acquisition.watchCount(), 0);

    engine.acquirePoint({QPointF(0, 50), 100.0, b->id(), UniqueId::createNull()});
    acquisition.watchSources(&doc);
    // Leaves a dwell pending as well, so clear() has points, a watch and a running timer to take
    // away.
    acquisition.arm(QPoint(0, 0), snapAt(QPointF(1, 1), SnapEngine::Endpoint));
    acquisition.clear();
    EXPECT_TRUE(engine.acquired.isEmpty());
    EXPECT_EQ(acquisition.watchCount(), 0);
    EXPECT_FALSE(acquisition.dwellTimer()->isActive());
    b->setEndPoint({110, 50, 0});
    EXPECT_EQ(dropped.count(), 1);
}
