/*
 * Feeds hand-written DXF groups for SPLINE and HATCH entities through the worker's conversion and
 * checks the JSON records, warnings and sample points that come out. Small builders put the groups
 * together, convertOne() wraps them in a drawing and converts it, and record() parses the one
 * record for tests that look into its fields. Tests that compare exact text, or expect no record,
 * read the Converted result directly. The last test checks how a trace switch value is read and
 * converts nothing.
 */
#include "AnnotationRecords.h"
#include "workers/plotsift/AnnotationRecords.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

using namespace VRO::test;

namespace {

// Parses the single record of a conversion. A wrong count or bad JSON is reported but does not
// stop the test; the caller then gets an empty object, or the first of several records, so callers
// assert array sizes before they index.
QJsonObject record(const Converted &c)
{
    EXPECT_EQ(c.records.size(), 1u);
    if (c.records.empty())
        return {};
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(c.records[0]), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << c.records[0];
    return o;
}

// Builds a SPLINE on layer Curves. The number of knots and points is not written, so the reader
// has to go by the groups themselves. std::to_string keeps six decimals and writes infinity and
// not-a-number as text, which the damaged cases use.
Groups spline(int flags, int degree, std::vector<double> knots, std::vector<std::array<double, 2>> ctrl,
              std::vector<double> weights = {}, std::vector<std::array<double, 2>> fit = {})
{
    Groups g = {{0, "SPLINE"}, {8, "Curves"}, {70, std::to_string(flags)}, {71, std::to_string(degree)}};
    for (double k : knots)
        g.push_back({40, std::to_string(k)});
    for (double w : weights)
        g.push_back({41, std::to_string(w)});
    for (const auto &p : ctrl) {
        g.push_back({10, std::to_string(p[0])});
        g.push_back({20, std::to_string(p[1])});
    }
    for (const auto &p : fit) {
        g.push_back({11, std::to_string(p[0])});
        g.push_back({21, std::to_string(p[1])});
    }
    return g;
}

// Compared as whole strings with the converter's warnings; the layer name in them is the one
// spline() puts in group 8.
const std::string kDegenerate = "Skipped degenerate SPLINE on layer Curves (no fit_pts and no ctrl_pts)";
const std::string kMalformed = "Skipped malformed SPLINE on layer Curves (num_knots < num_ctrl_pts + degree + 1)";

} // namespace

TEST(SplineRecords, FitPointForm)
{
    struct Case {
        const char *what;
        Groups entity;
        const char *record;
    };
    // Records are compared as text, so key order and number format count too. An entity without
    // group 8 lands on layer 0. A tangent is left out when its X and Y are both zero: (0,0,1)
    // gives no beg_tan, while (3,-4) is written as it is, not scaled to unit length.
    const Case cases[] = {
        {"three fit points, zero tangents",
         {{0, "SPLINE"}, {11, "0"}, {21, "0"}, {11, "5"}, {21, "3"}, {11, "10"}, {21, "0"}},
         "{\"type\":\"SPLINE\",\"layer\":\"0\",\"closed\":false,\"fit_pts\":[[0,0],[5,3],[10,0]]}"},
        {"start tangent along Z only, end tangent kept as stored",
         {{0, "SPLINE"}, {70, "1"}, {11, "0"}, {21, "0"}, {11, "1"}, {21, "1"}, {12, "0"}, {22, "0"}, {32, "1"},
          {13, "3"}, {23, "-4"}},
         "{\"type\":\"SPLINE\",\"layer\":\"0\",\"closed\":true,\"fit_pts\":[[0,0],[1,1]],\"end_tan\":[3,-4]}"},
        {"fit points win over control points",
         {{0, "SPLINE"}, {71, "3"}, {40, "0"}, {40, "1"}, {10, "9"}, {20, "9"}, {11, "0"}, {21, "0"}, {12, "1"},
          {22, "1"}},
         "{\"type\":\"SPLINE\",\"layer\":\"0\",\"closed\":false,\"fit_pts\":[[0,0]],\"beg_tan\":[1,1]}"},
    };
    for (const Case &c : cases) {
        const Converted r = convertOne(c.entity);
        ASSERT_EQ(r.records.size(), 1u) << c.what;
        EXPECT_EQ(r.records[0], c.record) << c.what;
    }
}

TEST(SplineRecords, ControlPointFormSamples)
{
    // The Y values are only 0 and 2, so that a blend of two neighbouring points, such as Y = 1,
    // shows up in the degree 0 check below.
    const std::vector<std::array<double, 2>> four = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    struct Case {
        const char *what;
        Groups entity;
        int count;
        std::array<double, 2> first, last;
    };
    // The last point is (9, 9 % 3) = (9, 0), the end expected in the table.
    std::vector<std::array<double, 2>> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({double(i), double(i % 3)});
    // Each knot list has points + degree + 1 entries: 4 + 3 + 1 = 8 and 10 + 3 + 1 = 14 for the
    // cubics, 4 + 0 + 1 = 5 for degree 0. The cubics repeat their end knots four times, so the
    // curve starts and ends on its outer control points. The last sample lies at the end of the
    // knot domain and must still give the last point.
    const Case cases[] = {
        {"clamped cubic", spline(0, 3, {0, 0, 0, 0, 1, 1, 1, 1}, four), 20, {0, 0}, {4, 0}},
        {"ten control points", spline(0, 3, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, ten), 40, {0, 0}, {9, 0}},
        {"degree 0 steps", spline(0, 0, {0, 1, 2, 3, 4}, four), 20, {0, 0}, {4, 0}},
        {"rational, weight 0 counts as 1", spline(4, 3, {0, 0, 0, 0, 1, 1, 1, 1}, four, {1, 0, 1, 1}), 20, {0, 0}, {4, 0}},
    };
    for (const Case &c : cases) {
        const QJsonObject o = record(convertOne(c.entity));
        const QJsonArray pts = o["fit_pts"].toArray();
        // Must stop the test on a mismatch, as the lines below index up to count - 1.
        ASSERT_EQ(pts.size(), c.count) << c.what;
        EXPECT_EQ(pts[0][0].toDouble(), c.first[0]) << c.what;
        EXPECT_EQ(pts[0][1].toDouble(), c.first[1]) << c.what;
        EXPECT_EQ(pts[c.count - 1][0].toDouble(), c.last[0]) << c.what;
        EXPECT_EQ(pts[c.count - 1][1].toDouble(), c.last[1]) << c.what;
        EXPECT_FALSE(o.contains("beg_tan")) << c.what;
    }
    // Degree 0: every sample is one of the control points.
    const QJsonArray steps = record(convertOne(spline(0, 0, {0, 1, 2, 3, 4}, four)))["fit_pts"].toArray();
    for (const QJsonValue &p : steps)
        EXPECT_TRUE(p[1].toDouble() == 0 || p[1].toDouble() == 2) << p[1].toDouble();
    // A weight of 0 is read as 1, so the curve equals the unweighted one.
    EXPECT_EQ(record(convertOne(spline(4, 3, {0, 0, 0, 0, 1, 1, 1, 1}, four, {1, 0, 1, 1})))["fit_pts"],
              record(convertOne(spline(4, 3, {0, 0, 0, 0, 1, 1, 1, 1}, four, {1, 1, 1, 1})))["fit_pts"]);
}

// Splines that cannot be evaluated give a warning and no record; none of
// them may read outside the knots or loop in the span search.
TEST(SplineRecords, DamagedSplines)
{
    const std::vector<std::array<double, 2>> six = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}};
    const std::vector<std::array<double, 2>> three = {{0, 0}, {1, 1}, {2, 0}};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        Groups entity;
        std::vector<std::string> warnings;
    };
    // Six points of degree 3 need 6 + 3 + 1 = 10 knots, so nine are too few. The malformed warning
    // also covers lists that are long enough but have unusable values: with three points of degree
    // 2 the domain runs from knot 2 to knot 3, which is 10 to 0 in the decreasing case. Equal
    // knots leave a domain of no length, which gives neither a record nor a warning.
    const Case cases[] = {
        {"nine knots for six points of degree 3", spline(0, 3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, six), {kMalformed}},
        {"no points at all", spline(0, 3, {}, {}), {kDegenerate}},
        {"control points without knots", spline(0, 3, {}, six), {kDegenerate}},
        {"all knots equal", spline(0, 2, {1, 1, 1, 1, 1, 1}, three), {}},
        {"fewer points than degree + 1", spline(0, 3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {{0, 0}, {1, 1}}), {kMalformed}},
        {"decreasing knots", spline(0, 2, {0, 0, 10, 0, 0, 0}, three), {kMalformed}},
        {"infinite domain end", spline(0, 2, {0, 0, 0, inf, inf, inf}, three), {kMalformed}},
        {"not-a-number knot", spline(0, 2, {0, 0, 0, NAN, 1, 1}, three), {kMalformed}},
        {"huge degree", spline(0, 65535, {0, 1}, three), {kMalformed}},
    };
    for (const Case &c : cases) {
        const Converted r = convertOne(c.entity);
        EXPECT_TRUE(r.records.empty()) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
}

TEST(HatchRecords, LoopsOfEveryEdgeKind)
{
    // Wraps boundary paths in a HATCH. The seed point (99,99) after them uses the same codes 10
    // and 20 as path vertices, so a reader that ran past the end of a path would get a point too
    // many. Group 91 stays at 1 even for the case with two loops.
    auto hatch = [](const Groups &paths, int solid = 1, const Groups &tail = {}) {
        Groups g = {{0, "HATCH"}, {70, std::to_string(solid)}, {91, "1"}};
        g.insert(g.end(), paths.begin(), paths.end());
        g.push_back({75, "0"});
        g.push_back({98, "1"});
        g.push_back({10, "99"});
        g.push_back({20, "99"});
        g.insert(g.end(), tail.begin(), tail.end());
        return g;
    };
    auto line = [](double x0, double y0, double x1, double y1) {
        return Groups{{72, "1"}, {10, std::to_string(x0)}, {20, std::to_string(y0)}, {11, std::to_string(x1)},
                      {21, std::to_string(y1)}};
    };
    auto arc = [](double a0, double a1, int ccw) {
        return Groups{{72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, std::to_string(a0)}, {51, std::to_string(a1)},
                      {73, std::to_string(ccw)}};
    };
    // Builds an edge-type path: group 93 holds the number of edges, and the closing 97 says that
    // no source objects follow.
    auto edges = [](std::vector<Groups> list) {
        Groups g = {{92, "1"}, {93, std::to_string(list.size())}};
        for (const Groups &e : list)
            g.insert(g.end(), e.begin(), e.end());
        g.push_back({97, "0"});
        return g;
    };
    auto joined = [](Groups a, const Groups &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Groups rectangle = edges({line(0, 0, 4, 0), line(4, 0, 4, 3), line(4, 3, 0, 3), line(0, 3, 0, 0)});
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. At 10
    // degrees a step each half gives 18 points; its end is the next vertex, hence 36 in all.
    const Groups twoHalves = {{92, "2"}, {72, "1"}, {73, "1"}, {93, "2"}, {10, "0"}, {20, "0"}, {42, "1"},
                              {10, "2"}, {20, "0"}, {42, "1"}};
    char b[32];
    // Seventeen digits keep the bulge exact; the six decimals of std::to_string would be too
    // coarse for the 1e-9 checks below. tan(pi/8) stands for a 90 degree arc.
    std::snprintf(b, sizeof b, "%.17g", std::tan(std::numbers::pi / 8));
    const Groups quarter = {{92, "2"}, {72, "1"}, {73, "1"}, {93, "2"}, {10, "0"}, {20, "0"},
                            {42, b}, {10, "2"}, {20, "0"}, {42, "0"}};
    // A bulge bends the segment that leaves its vertex. The last vertex of an open path has no
    // such segment, so three points remain.
    const Groups openPath = {{92, "2"}, {72, "1"}, {73, "0"}, {93, "3"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"},
                             {10, "1"}, {20, "1"}, {42, "1"}};
    const Groups noBulges = {{92, "2"}, {72, "0"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"}, {42, "1"},
                             {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}};
    struct Case {
        const char *what;
        Groups entity;
        std::vector<int> pointsPerLoop;
        bool solid;
    };
    // A full circle has 36 steps and so 37 points, a quarter 9 steps and 10 points. A sweep of
    // 1e11 degrees must be cut to one turn, or the number of points would explode. The gradient
    // case has solid flag 0 and still expects solid to be true.
    const Case cases[] = {
        {"rectangle of lines", hatch(rectangle), {5}, true},
        {"full circle", hatch(edges({arc(0, 360, 1)}), 0), {37}, false},
        {"five degrees", hatch(edges({arc(0, 5, 1), line(9, 9, 8, 8)})), {5}, true},
        {"clockwise quarter", hatch(edges({arc(0, 90, 0)})), {10}, true},
        {"two half circles", hatch(twoHalves), {36}, true},
        {"quarter bulge and a vertex", hatch(quarter), {10}, true},
        {"open path ignores the last bulge", hatch(openPath), {3}, true},
        {"bulges off", hatch(noBulges), {3}, true},
        {"gradient", hatch(rectangle, 0, {{450, "1"}}), {5}, true},
        {"two loops", hatch(joined(rectangle, edges({arc(0, 360, 1)}))), {5, 37}, true},
        {"endless sweep is one turn", hatch(edges({arc(0, 1e11, 1)})), {37}, true},
        {"spline edge by fit points", hatch(edges({{{72, "4"}, {94, "3"}, {10, "9"}, {20, "9"}, {97, "3"},
                                                   {11, "0"}, {21, "0"}, {11, "1"}, {21, "0"}, {11, "1"}, {21, "1"}}})),
         {3}, true},
    };
    for (const Case &c : cases) {
        const QJsonObject o = record(convertOne(c.entity));
        EXPECT_EQ(o["solid"].toBool(), c.solid) << c.what;
        const QJsonArray loops = o["loops"].toArray();
        ASSERT_EQ(loops.size(), qsizetype(c.pointsPerLoop.size())) << c.what;
        // A loop is one flat list x0, y0, x1, y1 and so on, hence twice as many numbers as points.
        for (size_t i = 0; i < c.pointsPerLoop.size(); ++i)
            EXPECT_EQ(loops[qsizetype(i)].toArray().size(), 2 * c.pointsPerLoop[i]) << c.what;
    }

    // Sample positions: the clockwise arc runs through negated angles; the
    // half circles below then above the chord; the quarter bulge below it.
    const QJsonArray cw = record(convertOne(hatch(edges({arc(0, 90, 0)}))))["loops"][0].toArray();
    // Indices 18 and 19 are point 9, the end of the arc: the angle runs from 0 to -90 degrees and
    // ends at (0,-1).
    EXPECT_NEAR(cw[18].toDouble(), 0, 1e-12);
    EXPECT_NEAR(cw[19].toDouble(), -1, 1e-12);
    const QJsonArray halves = record(convertOne(hatch(twoHalves)))["loops"][0].toArray();
    EXPECT_NEAR(halves[18].toDouble(), 1, 1e-12);
    EXPECT_NEAR(halves[19].toDouble(), -1, 1e-12);
    // The second half starts at point 18, index 36, so its middle lies 18 numbers further on.
    EXPECT_NEAR(halves[36 + 18].toDouble(), 1, 1e-12);
    EXPECT_NEAR(halves[36 + 19].toDouble(), 1, 1e-12);
    const QJsonArray q = record(convertOne(hatch(quarter)))["loops"][0].toArray();
    // The chord from (0,0) to (2,0) with a 90 degree arc has its centre at (1,1) and radius
    // sqrt(2). The samples run from -135 to -55 degrees; the next step, -45, is the vertex (2,0)
    // itself, which is checked exactly below.
    for (int i = 0; i < 9; ++i) {
        const double a = (-135.0 + 10.0 * i) * std::numbers::pi / 180;
        EXPECT_NEAR(q[2 * i].toDouble(), 1 + std::sqrt(2.0) * std::cos(a), 1e-9) << i;
        EXPECT_NEAR(q[2 * i + 1].toDouble(), 1 + std::sqrt(2.0) * std::sin(a), 1e-9) << i;
    }
    EXPECT_EQ(q[18].toDouble(), 2);
    EXPECT_EQ(q[19].toDouble(), 0);
}

TEST(HatchRecords, HatchesWithoutUsableLoops)
{
    // In turn: no paths, a single line, an unknown edge kind followed by an infinite angle, a
    // not-a-number angle, and a path that announces two vertices but holds one with a not-a-number
    // bulge. They are dropped without a warning, unlike damaged splines.
    const Groups cases[] = {
        {{0, "HATCH"}, {91, "0"}},
        {{0, "HATCH"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
        {{0, "HATCH"}, {91, "1"}, {92, "1"}, {93, "2"}, {72, "7"}, {72, "2"}, {10, "0"}, {50, "inf"}, {51, "0"}},
        {{0, "HATCH"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "2"}, {50, "nan"}, {51, "90"}},
        {{0, "HATCH"}, {91, "1"}, {92, "2"}, {72, "1"}, {73, "1"}, {93, "2"}, {10, "0"}, {20, "0"}, {42, "nan"}},
    };
    for (const Groups &g : cases) {
        const Converted r = convertOne(g);
        EXPECT_TRUE(r.records.empty()) << (r.records.empty() ? "" : r.records[0]);
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST(HatchRecords, TraceSwitch)
{
    // A leading space is not trimmed, so " 0" switches the trace on while "0" and "00" leave it
    // off.
    const std::pair<const char *, bool> cases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"00", false}, {"1", true}, {"yes", true}, {" 0", true},
    };
    for (const auto &[value, on] : cases)
        EXPECT_EQ(VRO::worker::hatchTraceWanted(value), on) << (value ? value : "unset");
}
