// The points 3D drawing acquires, on their own: the dwell, at most two
// oldest first, no point twice, and the points of an object that changes
// dropped, with a resolver standing in for the view's records.
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/AcquiredPoints3D.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// The map doesn't own its objects; the test's unique_ptrs do. The resolver keeps a pointer to this
// struct, so a test declares its Sources before the AcquiredPoints3D that uses it, and locals are
// destroyed in reverse order.
struct Sources
{
    QHash<UniqueId, DocumentObject *> objects;
    int asked = 0;
    AcquiredPoints3D::SourceObject resolver()
    {
        return [this](const UniqueId &id) -> DocumentObject * {
            ++asked;
            // An id missing from the map resolves to nullptr, which is how a test gets a source
            // without an object.
            return objects.value(id, nullptr);
        };
    }
};

std::vector<glm::dvec3> positions(const AcquiredPoints3D &points)
{
    std::vector<glm::dvec3> out;
    for (const AcquiredPoint3D &q : points.points())
        out.push_back(q.position);
    return out;
}

// Ends the dwell by calling dwellElapsed() directly, so tests of what is kept need no real
// waiting. The pixel is just x and y cut to whole numbers: {2, 0, 5e-7} is armed at pixel (2, 0).
void acquire(AcquiredPoints3D &points, const glm::dvec3 &p, const UniqueId &source = UniqueId::createNull())
{
    points.arm(QPoint(int(p.x), int(p.y)), p, 100, source);
    points.dwellElapsed();
}

TEST(AcquiredPoints3D, KeepsTwoOldestFirstAndNoPointTwice)
{
    Sources sources;
    AcquiredPoints3D points(sources.resolver());
    QSignalSpy changed(&points, &AcquiredPoints3D::changed);
    // The rows run in order on one object, so each starts from what the rows before it left. The
    // last field is the running total of changed signals, so a repeated point must leave it as it
    // was.
    const struct
    {
        const char *what;
        glm::dvec3 point;
        std::vector<glm::dvec3> kept;
        int told;
    } steps[] = {
        {"the first", {1, 0, 0}, {{1, 0, 0}}, 1},
        {"the second", {2, 0, 0}, {{1, 0, 0}, {2, 0, 0}}, 2},
        {"the first again", {1, 0, 0}, {{1, 0, 0}, {2, 0, 0}}, 2},
        {"within a millionth of the second", {2, 0, 5e-7}, {{1, 0, 0}, {2, 0, 0}}, 2},
        {"a third pushes the oldest out", {3, 0, 0}, {{2, 0, 0}, {3, 0, 0}}, 3},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        acquire(points, s.point);
        // The comparison is exact, so the row with z = 5e-7 also shows that the kept point stays
        // at z = 0 and isn't replaced by its near twin.
        EXPECT_EQ(positions(points), s.kept);
        EXPECT_EQ(changed.count(), s.told);
        // Holds for refused duplicates too: a dwell that has run out is used up whether or not it
        // added a point.
        EXPECT_FALSE(points.armed());
    }
    EXPECT_DOUBLE_EQ(points.points().first().weight, 100.0);
    points.dwellElapsed();
    EXPECT_EQ(points.points().size(), 2) << "a dwell with nothing armed acquires nothing";
    points.arm({0, 0}, {9, 9, 9}, 1, UniqueId());
    EXPECT_TRUE(points.armed());
    points.clear();
    EXPECT_TRUE(points.points().isEmpty());
    EXPECT_FALSE(points.armed());
    points.dwellElapsed();
    EXPECT_TRUE(points.points().isEmpty()) << "a cleared dwell never acquires";
    points.arm({0, 0}, {9, 9, 9}, 1, UniqueId());
    points.disarm();
    points.dwellElapsed();
    EXPECT_TRUE(points.points().isEmpty()) << "a disarmed dwell never acquires";
}

TEST(AcquiredPoints3D, TheDwellRunsFromTheLastMoveOffThePoint)
{
    Sources sources;
    AcquiredPoints3D points(sources.resolver());
    QElapsedTimer rest;
    rest.start();
    points.arm({100, 100}, {5, 5, 0}, 100, UniqueId());
    // The 5000 is only a ceiling for slow machines. The lower bound below does the timing check,
    // set 30 ms under the full rest so that a timer firing slightly early still passes.
    ASSERT_TRUE(test::waitUntil([&] { return !points.points().isEmpty(); }, 5000));
    EXPECT_GE(rest.elapsed(), 420) << "a rest of 450 ms";
    // Resting within 3 pixels on the same point keeps the dwell that runs,
    // and what it will acquire.
    points.arm({200, 200}, {6, 6, 0}, 100, UniqueId());
    // The two calls differ in weight, 100 against 5, so the weight of the acquired point tells
    // which call it came from.
    points.arm({202, 201}, {6, 6, 0}, 5, UniqueId());
    ASSERT_TRUE(test::waitUntil([&] { return points.points().size() == 2; }, 5000));
    EXPECT_DOUBLE_EQ(points.points().back().weight, 100.0);
    // A move of 4 pixels arms anew.
    points.arm({200, 200}, {6.5, 6, 0}, 100, UniqueId());
    points.arm({204, 200}, {6.5, 6, 0}, 5, UniqueId());
    // Two points are already held and a third pushes one out, so the size can't show that the
    // dwell ended. The weight can: the last point had 100 until this one arrives with 5.
    ASSERT_TRUE(test::waitUntil([&] { return points.points().size() == 2 && points.points().back().weight == 5.0; },
                                5000));
    QElapsedTimer again;
    points.arm({300, 300}, {7, 7, 0}, 100, UniqueId());
    again.start();
    // Lets 200 ms of the first rest pass. Were that dwell still running after the next arm, its
    // point would come about 250 ms later, well short of the 420 checked below.
    ASSERT_TRUE(test::waitUntil([&] { return again.elapsed() >= 200; }, 5000));
    points.arm({300, 300}, {8, 8, 0}, 100, UniqueId());
    again.restart();
    // back() needs a list that isn't empty; two points are held from the steps above.
    ASSERT_TRUE(test::waitUntil([&] { return positions(points).back() == glm::dvec3(8, 8, 0); }, 5000));
    EXPECT_GE(again.elapsed(), 420) << "another point under the pointer rests anew";
}

TEST(AcquiredPoints3D, AChangeOfTheSourceObjectDropsItsPointsAlone)
{
    Sources sources;
    auto a = std::make_unique<RectangleObject>();
    auto b = std::make_unique<RectangleObject>();
    sources.objects.insert(a->id(), a.get());
    sources.objects.insert(b->id(), b.get());
    AcquiredPoints3D points(sources.resolver());
    acquire(points, {0, 0, 0}, a->id());
    acquire(points, {100, 0, 0}, a->id());
    // Created after both acquires, so it counts only what the notifications cause: two points
    // dropped together give one signal.
    QSignalSpy changed(&points, &AcquiredPoints3D::changed);
    b->notifyChanged();
    EXPECT_EQ(points.points().size(), 2) << "an unrelated change keeps them";
    a->notifyChanged();
    EXPECT_TRUE(points.points().isEmpty()) << "both points of the changed object go";
    EXPECT_EQ(changed.count(), 1);

    acquire(points, {0, 0, 0}, b->id());
    // This id was never put into the map, so the resolver returns nullptr for it.
    const UniqueId gone;
    acquire(points, {1, 0, 0}, gone);
    b->notifyChanged();
    ASSERT_EQ(points.points().size(), 1);
    EXPECT_EQ(points.points().first().source, gone) << "a source with no object stays, followed by nothing";

    // Points pushed out, or cleared, no longer follow their objects.
    acquire(points, {2, 0, 0}, a->id());
    // Before this call the list is {1, 0, 0}, {2, 0, 0}. The two null-source points push both out,
    // so nothing from a is left when it notifies.
    acquire(points, {3, 0, 0}, UniqueId::createNull());
    acquire(points, {4, 0, 0}, UniqueId::createNull());
    const int told = changed.count();
    a->notifyChanged();
    EXPECT_EQ(changed.count(), told);
    EXPECT_EQ(points.points().size(), 2);
    acquire(points, {5, 0, 0}, b->id());
    points.clear();
    b->notifyChanged();
    // The one extra signal belongs to the acquire, so clear() itself emits none, and b's later
    // change finds nothing to drop.
    EXPECT_EQ(changed.count(), told + 1) << "only the acquire itself was told";
    EXPECT_TRUE(points.points().isEmpty());

    // A resolver that finds nothing, or none at all, still acquires.
    AcquiredPoints3D unresolved(nullptr);
    // The point carries a's id, but without a resolver there is no object to follow, so a's change
    // leaves it in place.
    acquire(unresolved, {0, 0, 0}, a->id());
    a->notifyChanged();
    EXPECT_EQ(unresolved.points().size(), 1);
}

} // namespace
