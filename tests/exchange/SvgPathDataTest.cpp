// SVG path data into sub-paths: commands, implicit repetition, smooth
// curves, arcs and where a damaged path ends.
#include "exchange/svg/SvgParser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

struct Parsed
{
    // Runs parallel to closed: entry i of both lists describes the same sub-path, so the rows
    // below compare the two lists index by index.
    QList<QList<QPointF>> paths;
    QList<bool> closed;
};

Parsed parsePath(const char *d)
{
    Parsed p;
    // Three stale flags go in on purpose. A parser that merely appended would hand back four flags
    // for "M 10 20", and the comparison with the single expected flag would fail.
    p.closed = {true, true, true}; // emptied on entry
    p.paths = SvgParser::parsePathData(QString::fromLatin1(d), p.closed);
    return p;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    // The tolerance applies to x and y separately. A NaN coordinate compares false, so a broken
    // point never counts as near.
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

TEST(SvgPathData, SubPathsAndTheirClosedFlags)
{
    struct Row
    {
        const char *d;
        QList<int> sizes; // points per sub-path
        std::vector<bool> closed;
        QList<QPointF> ends; // last point of each sub-path
    };
    // Some rows pin down how damaged or terse input reads. In "m 10 20 5 5" the second pair is an
    // implied relative line, giving (15,25). In "L 10" the y is missing, so no point is added,
    // while in "L - 5" the lone minus counts as x = 0 and 5 becomes y. After Z the current point
    // is the sub-path's start again, so "m 5 5 l 1 0" ends at (6,5). Numbers straight after Z are
    // dropped, and an unknown letter ends the path but keeps what was read.
    const Row rows[] = {
        {"", {}, {}, {}},
        {" ,\t ", {}, {}, {}},
        {"M 10 20", {1}, {false}, {{10, 20}}},
        {"m 10 20 5 5", {2}, {false}, {{15, 25}}},
        {"M0,0 L10,0 10,10 Z", {3}, {true}, {{10, 10}}},
        {"M0 0 L10 0 Z m 5 5 l 1 0", {2, 2}, {true, false}, {{10, 0}, {6, 5}}},
        {"M0 0 L10 0 Z L 5 5", {2, 1}, {true, false}, {{10, 0}, {5, 5}}},
        {"M0 0 L10 0 Z Q 5 5 10 10", {2, 17}, {true, false}, {{10, 0}, {10, 10}}},
        {"M 0 0 Z 5 5", {1}, {true}, {{0, 0}}},
        {"M 0 0 L 10", {1}, {false}, {{0, 0}}},
        {"10 10 L 5 5", {}, {}, {}},
        {"M0 0 L 1 1 2 2 3 3", {4}, {false}, {{3, 3}}},
        {"M0 0 H 5 V 5 h -5 v -5", {5}, {false}, {{0, 0}}},
        {"M0 0 L 1 1 X 2 2", {2}, {false}, {{1, 1}}},
        {"M0 0 M 5 5 L 6 6", {1, 2}, {false, false}, {{0, 0}, {6, 6}}},
        {"M0 0 L - 5", {2}, {false}, {{0, 5}}},
        {"M0 0 L10 0 Z z M1 1", {2, 1}, {true, false}, {{10, 0}, {1, 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.d);
        const Parsed p = parsePath(row.d);
        std::vector<int> sizes;
        for (const auto &path : p.paths)
            sizes.push_back(int(path.size()));
        // As vectors: Qt's own comparison of empty lists trips the sanitizer.
        EXPECT_EQ(sizes, std::vector<int>(row.sizes.begin(), row.sizes.end()));
        EXPECT_EQ(std::vector<bool>(p.closed.begin(), p.closed.end()), row.closed);
        // The sizes were only expected, not asserted, so the loop stops at the shorter list and a
        // wrong count is reported instead of read out of range.
        for (qsizetype i = 0; i < std::min(p.paths.size(), row.ends.size()); ++i)
            EXPECT_TRUE(near(p.paths[i].last(), row.ends[i])) << i;
    }
    // After a close, a line begins its sub-path at its own end, a curve at
    // the start point the close returned to.
    const Parsed line = parsePath("M0 0 L10 0 Z L 5 5");
    const Parsed curve = parsePath("M0 0 L10 0 Z Q 5 5 10 10");
    ASSERT_EQ(line.paths.size(), 2);
    ASSERT_EQ(curve.paths.size(), 2);
    EXPECT_EQ(line.paths[1].first(), QPointF(5, 5));
    EXPECT_EQ(curve.paths[1].first(), QPointF(0, 0));
}

TEST(SvgPathData, CurvesGiveSixteenPointsAndSmoothOnesReflect)
{
    struct Row
    {
        const char *d;
        // Counts the start point too: one curve from M gives 1 + 16 = 17 points, and a second
        // curve adds 16 more for 33.
        int points;
        int probe;      // index of a point to check
        QPointF expect; // its position
    };
    // Cubic B(1/16) with c1 = (4,4), c2 = (5,5), from (3,3) to (6,6) runs
    // along the diagonal; with c1 = (3,3) it starts slower.
    auto cubic = [](QPointF p0, QPointF c1, QPointF c2, QPointF p1, double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p1;
    };
    // Probe 17 is the first point of the second curve, at t = 1/16, where the reflected control
    // point shows: (2,2) mirrored about (3,3) is (4,4). After a line there is nothing to mirror,
    // so S starts from the current point itself. For T, (1,1) mirrored about (2,0) is (3,-1), and
    // index 24 is t = 1/2, which gives y = 0.5 * -1 = -0.5.
    const Row rows[] = {
        {"M0 0 Q 5 10 10 0", 17, 16, {10, 0}},
        {"M0 0 C 0 5 10 5 10 0", 17, 16, {10, 0}},
        {"M0 0 C 1 1 2 2 3 3 S 5 5 6 6", 33, 17, cubic({3, 3}, {4, 4}, {5, 5}, {6, 6}, 1 / 16.0)},
        {"M0 0 L 3 3 S 5 5 6 6", 18, 2, cubic({3, 3}, {3, 3}, {5, 5}, {6, 6}, 1 / 16.0)},
        {"M0 0 Q 1 1 2 0 T 4 0", 33, 24, {3, -0.5}},
        {"M0 0 c 0 5 10 5 10 0 s 10 -5 10 0", 33, 32, {20, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.d);
        const Parsed p = parsePath(row.d);
        ASSERT_EQ(p.paths.size(), 1);
        ASSERT_EQ(p.paths[0].size(), row.points);
        EXPECT_TRUE(near(p.paths[0][row.probe], row.expect)) << p.paths[0][row.probe].x() << ", "
                                                             << p.paths[0][row.probe].y();
    }
    // The curve's end point is exact, not a sum of rounding.
    EXPECT_EQ(parsePath("M0 0 C 0 5 10 5 10 0").paths[0].last(), QPointF(10, 0));
}

TEST(SvgPathData, ArcsFlattenByTheirSweep)
{
    struct Row
    {
        const char *d;
        int points; // after the start point
        QList<QPointF> through;
    };
    // The counts follow the sweep at 22.5 degrees a step: 180 degrees give 8 points, 270 give 12
    // and 90 give 4. A zero radius or coinciding ends leave a single point at the end. Radii too
    // small for the distance grow until they fit, so radius 1 over a distance of 100 becomes 50.
    // In "0110,10" the two flags need no separators: 0, 1, then 10,10.
    const Row rows[] = {
        {"M0 0 A 10 10 0 0 1 20 0", 8, {{10, -10}, {20, 0}}},
        {"M0 0 A 10 10 0 1 1 10 10", 12, {{10, 10}}},
        {"M0 0 A 10 10 0 0 1 10 10", 4, {{10, 10}}},
        {"M0 0 A 0 10 0 0 1 20 0", 1, {{20, 0}}},
        {"M5 5 A 10 10 0 0 1 5 5", 1, {{5, 5}}},
        {"M0 0 A 1 1 0 0 1 100 0", 8, {{50, -50}, {100, 0}}},
        {"M0 0 a10,10 0 0110,10", 4, {{10, 10}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.d);
        const Parsed p = parsePath(row.d);
        ASSERT_EQ(p.paths.size(), 1);
        EXPECT_EQ(p.paths[0].size() - 1, row.points);
        // A listed point may match any vertex, so this checks that the arc passes through it but
        // not at which index.
        for (const QPointF &q : row.through) {
            bool found = false;
            for (const QPointF &point : p.paths[0])
                found = found || near(point, q, 1e-6);
            EXPECT_TRUE(found) << q.x() << ", " << q.y();
        }
    }
}

TEST(SvgPathData, APathPastItsPointBudgetStops)
{
    QString d = QStringLiteral("M0 0");
    // The moveto and the hundred lines would make 101 points, about twice the budget of 50 passed
    // below.
    for (int i = 0; i < 100; ++i)
        d += QStringLiteral(" L %1 0").arg(i);
    QList<bool> closed;
    bool truncated = false;
    const auto paths = SvgParser::parsePathData(d, closed, 50, &truncated);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(truncated);
    EXPECT_LE(paths[0].size(), 50);
    EXPECT_GE(paths[0].size(), 30);
    // truncated still holds true from the call above, so the parser has to write false itself when
    // the path fits.
    SvgParser::parsePathData(d, closed, SvgParser::kPointBudget, &truncated);
    EXPECT_FALSE(truncated);
}
