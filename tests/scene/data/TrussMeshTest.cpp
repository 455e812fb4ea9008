/*
 * Checks the rig mesh builders against counts, volumes and end points worked out independently
 * here. Expected sizes come from the chord and brace counts per shape multiplied by a fixed number
 * of points per tube, and volumes come from the prism formula, so a change in tessellation breaks
 * several tests at once. Meshes are triangle lists and edge lists are point pairs, with the member
 * running along x and centred on the origin. The cases go from single tubes through pipes to whole
 * trusses, then pin down the bay rule, the brace pattern and the minimum chord size.
 */
#include "scene/data/rig/RigMesh.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

using namespace VRO;
using namespace VRO::RigMesh;
using VRO::testing::isClosedAndConsistent;
using VRO::testing::signedVolume;

namespace {

// Volume of a prism over a regular n-gon inscribed in radius r.
double prismVolume(int n, double r, double length)
{
    // An n-gon is n triangles, each with two sides r and the angle 2*pi/n between them. For n = 4,
    // r = 10 the area is 0.5 * 4 * 100 * 1 = 200, less than the circle's 314, so comparing against
    // pi*r*r would fail.
    return 0.5 * n * r * r * std::sin(2.0 * std::numbers::pi / n) * length;
}

// Kept apart from chordLayout so that the expected mesh sizes don't depend on the code being
// tested.
int chordCount(Shape shape)
{
    switch (shape) {
    case Triangular:
        return 3;
    case Flat:
    case Ladder:
        return 2;
    default:
        return 4;
    }
}

int braceCount(Shape shape, int bays)
{
    switch (shape) {
    case Ladder:
        // Rungs stand at the bay boundaries, both ends included: 2 bays give 3 rungs.
        return bays + 1;
    case Flat:
        // A flat truss has one face, so one diagonal per bay; the triangular and four-chord shapes
        // repeat that on 3 and 4 faces.
        return bays;
    case Triangular:
        return 3 * bays;
    default:
        return 4 * bays;
    }
}

const Shape kShapes[] = {Square, Triangular, Flat, Circular, Ladder};

} // namespace

TEST(TrussMeshTest, ShapeNamesRoundTripAndUnknownIsSquare)
{
    // Matching ignores case but doesn't trim: "triangular " with its trailing space falls back to
    // Square, as does an unknown name such as "Box".
    const struct
    {
        const char *text;
        Shape shape;
    } cases[] = {{"Square", Square},   {"square", Square},         {"", Square},     {"Box", Square},
                 {"LADDER", Ladder},   {"ladder", Ladder},         {"Flat", Flat},   {"circular", Circular},
                 {"Triangular", Triangular}, {"triangular ", Square}};
    for (const auto &c : cases)
        EXPECT_EQ(shapeFromName(QString::fromLatin1(c.text)), c.shape) << c.text;
    for (Shape shape : kShapes)
        EXPECT_EQ(shapeFromName(shapeName(shape)), shape);
    // Values outside the enumeration must also map to a usable name, on both sides of the valid
    // range.
    EXPECT_EQ(shapeName(Shape(7)), QStringLiteral("Square"));
    EXPECT_EQ(shapeName(Shape(-1)), QStringLiteral("Square"));
}

TEST(TrussMeshTest, ChordLayoutsPerShape)
{
    // The circle's radius is the larger half-size, max(400, 300) / 2 = 200, and its chords sit on
    // the diagonals, so each coordinate is 200 / sqrt(2), about 141.4.
    const double s = 200.0 / std::sqrt(2.0);
    const struct
    {
        Shape shape;
        std::vector<glm::dvec2> chords;
    } cases[] = {
        {Square, {{-200, -150}, {200, -150}, {200, 150}, {-200, 150}}},
        {Shape(9), {{-200, -150}, {200, -150}, {200, 150}, {-200, 150}}},
        {Triangular, {{-200, -150}, {200, -150}, {0, 150}}},
        {Flat, {{-200, 0}, {200, 0}}},
        {Ladder, {{-200, 0}, {200, 0}}},
        // On the circle of the larger half-size, not at the box corners.
        {Circular, {{s, s}, {-s, s}, {-s, -s}, {s, -s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.shape));
        const std::vector<glm::dvec2> layout = chordLayout(c.shape, 400, 300);
        ASSERT_EQ(layout.size(), c.chords.size());
        // Compared index by index because the order matters: braces join consecutive chords, so a
        // reordered layout would move them.
        for (std::size_t i = 0; i < layout.size(); ++i) {
            EXPECT_NEAR(layout[i].x, c.chords[i].x, 1e-9);
            EXPECT_NEAR(layout[i].y, c.chords[i].y, 1e-9);
        }
    }
}

TEST(TrussMeshTest, TubesAreClosedOutwardAndSized)
{
    const struct
    {
        const char *name;
        glm::dvec3 a, b;
        int segments;
        bool caps;
        // A capped tube takes 12 points per segment: 6 for the two side triangles and 3 for one
        // triangle in each cap. So 24 segments give 288, 7 give 84 and 4 give 48; without caps 24
        // * 6 = 144 remain.
        std::size_t points;
    } cases[] = {
        {"along x", {-100, 0, 0}, {100, 0, 0}, 24, true, 288},
        {"vertical", {5, 5, -50}, {5, 5, 250}, 24, true, 288},
        {"vertical down", {0, 0, 300}, {0, 0, 0}, 24, true, 288},
        {"oblique", {0, 0, 0}, {30, -40, 120}, 7, true, 84},
        {"square brace", {0, 0, 0}, {100, 100, 0}, 4, true, 48},
        {"open", {-100, 0, 0}, {100, 0, 0}, 24, false, 144},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<glm::dvec3> tris{{1, 2, 3}}; // appended after what is there
        appendTube(tris, c.a, c.b, 10.0, c.segments, c.caps);
        ASSERT_EQ(tris.size(), c.points + 1);
        // The seed point has to go first, since 289 points are not a multiple of three and the
        // closedness check would reject the list for that alone.
        tris.erase(tris.begin());
        if (!c.caps) {
            // Without caps the edges of both end rings have no opposite neighbour.
            EXPECT_FALSE(isClosedAndConsistent(tris));
            continue;
        }
        EXPECT_TRUE(isClosedAndConsistent(tris));
        const double expected = prismVolume(c.segments, 10.0, glm::length(c.b - c.a));
        // The sign matters as much as the size: inward winding would give a negative volume. The
        // "vertical down" case shows that swapping the ends doesn't turn the faces inside out.
        EXPECT_NEAR(signedVolume(tris), expected, expected * 1e-9);
    }

    // Input that can't form a solid must append nothing. A radius of 1e-9 counts as zero, and the
    // NaN rows matter because NaN compares false with everything, so a test such as "radius <=
    // limit" would let it through.
    const struct
    {
        const char *name;
        glm::dvec3 b;
        double radius;
        int segments;
    } nothing[] = {{"two segments", {100, 0, 0}, 10, 2},
                   {"same points", {0, 0, 0}, 10, 24},
                   {"zero radius", {100, 0, 0}, 1e-9, 24},
                   {"NaN radius", {100, 0, 0}, std::nan(""), 24},
                   {"NaN end", {std::nan(""), 0, 0}, 10, 24}};
    for (const auto &c : nothing) {
        std::vector<glm::dvec3> tris;
        appendTube(tris, {0, 0, 0}, c.b, c.radius, c.segments, true);
        EXPECT_TRUE(tris.empty()) << c.name;
    }
}

TEST(TrussMeshTest, PipeMeshAndEdges)
{
    const std::vector<glm::dvec3> pipe = buildPipe(20000, 483);
    ASSERT_EQ(pipe.size(), 288u);
    EXPECT_TRUE(isClosedAndConsistent(pipe));
    // The volume is about 3.6e9, so this absolute tolerance allows a relative error of roughly
    // 3e-13.
    EXPECT_NEAR(signedVolume(pipe), prismVolume(24, 241.5, 20000), 1e-3);

    const std::vector<glm::dvec3> edges = buildPipeEdges(20000, 483);
    // One centre line (2 points) plus two end rings of 24 segments with 2 points each: 2 + 2 * 48
    // = 98. The ring at -10000 fills indices 2 to 49, the other 50 to 97.
    ASSERT_EQ(edges.size(), 98u);
    EXPECT_EQ(edges[0], glm::dvec3(-10000, 0, 0));
    EXPECT_EQ(edges[1], glm::dvec3(10000, 0, 0));
    for (std::size_t i = 2; i < edges.size(); ++i) {
        EXPECT_DOUBLE_EQ(edges[i].x, i < 50 ? -10000.0 : 10000.0);
        EXPECT_NEAR(std::hypot(edges[i].y, edges[i].z), 241.5, 1e-9);
    }
    // Each ring closes: the last segment ends where the first began.
    EXPECT_EQ(edges[49], edges[2]);
    EXPECT_EQ(edges[97], edges[50]);

    // Both builders have to refuse the same sizes, so that a pipe without a mesh doesn't leave
    // stray edges behind.
    for (auto [length, diameter] : {std::pair{0.0, 483.0}, {20000.0, 1e-9}, {-5.0, 483.0},
                                    {std::numeric_limits<double>::infinity(), 483.0}, {std::nan(""), 483.0}}) {
        EXPECT_TRUE(buildPipe(length, diameter).empty());
        EXPECT_TRUE(buildPipeEdges(length, diameter).empty());
    }
}

TEST(TrussMeshTest, TrussMeshesForEveryShape)
{
    const double length = 10000, width = 3000, height = 2000, chord = 500;
    const int bays = 2;
    for (Shape shape : kShapes) {
        SCOPED_TRACE(shapeName(shape).toStdString());
        const std::size_t chords = std::size_t(chordCount(shape));
        const std::size_t braces = std::size_t(braceCount(shape, bays));

        const std::vector<glm::dvec3> rails = buildTrussRails(shape, length, width, height, chord);
        ASSERT_EQ(rails.size(), chords * 288);
        EXPECT_TRUE(isClosedAndConsistent(rails));
        // The chord tubes are separate closed solids, so their volumes simply add up.
        EXPECT_NEAR(signedVolume(rails), chords * prismVolume(24, 250, length), 1e-2);

        const std::vector<glm::dvec3> braceMesh = buildTrussBraces(shape, length, width, height, chord);
        // Braces are four-sided capped tubes, 4 * 12 = 48 points each, against 288 for a chord.
        ASSERT_EQ(braceMesh.size(), braces * 48);
        EXPECT_GT(signedVolume(braceMesh), 0.0);

        const std::vector<glm::dvec3> whole = buildTruss(shape, length, width, height, chord);
        ASSERT_EQ(whole.size(), rails.size() + braceMesh.size());
        // The rails come first in the combined mesh and the braces follow.
        EXPECT_TRUE(std::equal(rails.begin(), rails.end(), whole.begin()));

        // With a chord size each chord has 4 lengthwise lines (8 points) and two 24-segment rings
        // (96 points), 104 in all. With size 0 it shrinks to its centre line, 2 points.
        EXPECT_EQ(buildTrussRailEdges(shape, length, width, height, 500).size(), chords * 104);
        EXPECT_EQ(buildTrussRailEdges(shape, length, width, height, 0).size(), chords * 2);
        EXPECT_EQ(buildTrussEdges(shape, length, width, height).size(), chords * 2 + braces * 2);

        // A flat or ladder truss needs a height although its chords do not.
        for (auto [l, w, h] : {std::tuple{0.0, width, height}, {length, 0.0, height}, {length, width, 0.0},
                               {std::nan(""), width, height}, {length, width, -1.0}}) {
            EXPECT_TRUE(buildTrussRails(shape, l, w, h, chord).empty());
            EXPECT_TRUE(buildTrussRailEdges(shape, l, w, h, chord).empty());
            EXPECT_TRUE(trussBraceInstances(shape, l, w, h, chord).empty());
            EXPECT_TRUE(buildTruss(shape, l, w, h, chord).empty());
            EXPECT_TRUE(buildTrussEdges(shape, l, w, h).empty());
        }
    }
}

TEST(TrussMeshTest, RailEdgesLieOnTheChordTubes)
{
    const std::vector<glm::dvec2> layout = chordLayout(Triangular, 3000, 3000);
    const std::vector<glm::dvec3> edges = buildTrussRailEdges(Triangular, 8000, 3000, 3000, 500);
    ASSERT_EQ(edges.size(), 3u * 104);
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < 104; ++i) {
            const glm::dvec3 &p = edges[c * 104 + i];
            // The layout's x and y become y and z in the model, so this measures the distance from
            // the chord's axis, half of the 500 diameter.
            EXPECT_NEAR(std::hypot(p.y - layout[c].x, p.z - layout[c].y), 250.0, 1e-9);
            EXPECT_DOUBLE_EQ(std::abs(p.x), 4000.0);
        }
        // Four lengthwise lines first, each spanning the member.
        for (std::size_t line = 0; line < 4; ++line) {
            EXPECT_DOUBLE_EQ(edges[c * 104 + 2 * line].x, -4000.0);
            EXPECT_DOUBLE_EQ(edges[c * 104 + 2 * line + 1].x, 4000.0);
        }
    }
    const std::vector<glm::dvec3> centre = buildTrussRailEdges(Triangular, 8000, 3000, 3000, 0);
    ASSERT_EQ(centre.size(), 6u);
    // Points 4 and 5 belong to the third chord, the apex at (0, 1500) for a 3000 high section.
    EXPECT_EQ(centre[4], glm::dvec3(-4000, 0, 1500));
    EXPECT_EQ(centre[5], glm::dvec3(4000, 0, 1500));
}

TEST(TrussMeshTest, BaysFollowTheLength)
{
    // These cases fit bays of 5000, rounded to the nearest count with halves going up and at least
    // one bay: 12499 gives 2, 12500 gives 3, and 2000 gives 1 instead of 0. The count is capped at
    // 20000, which keeps a huge length from exhausting memory.
    const struct
    {
        double length;
        int bays;
    } cases[] = {{3000, 1}, {7500, 2}, {2000, 1}, {10000, 2}, {12499, 2}, {12500, 3}, {1e12, 20000}};
    for (const auto &c : cases) {
        EXPECT_EQ(trussBraceInstances(Flat, c.length, 3000, 3000, 500).size(), std::size_t(c.bays)) << c.length;
        EXPECT_EQ(trussBraceInstances(Ladder, c.length, 3000, 3000, 500).size(), std::size_t(c.bays + 1))
            << c.length;
    }
}

TEST(TrussMeshTest, BracesZigZagBetweenConsecutiveChords)
{
    const double hw = 1500, hh = 1000;
    const std::vector<BraceInstance> square = trussBraceInstances(Square, 10000, 3000, 2000, 500);
    ASSERT_EQ(square.size(), 8u);
    EXPECT_EQ(square[0].from, glm::dvec3(-5000, -hw, -hh));
    EXPECT_EQ(square[0].to, glm::dvec3(0, hw, -hh));
    EXPECT_EQ(square[1].from, glm::dvec3(0, hw, -hh));
    EXPECT_EQ(square[1].to, glm::dvec3(5000, -hw, -hh));
    // The last face closes the section: from the fourth chord back to the first.
    EXPECT_EQ(square[6].from, glm::dvec3(-5000, -hw, hh));
    EXPECT_EQ(square[6].to, glm::dvec3(0, -hw, -hh));
    // A brace has 0.55 of the chord's radius: 0.55 * 250 = 137.5.
    for (const BraceInstance &brace : square)
        EXPECT_DOUBLE_EQ(brace.radius, 0.55 * 250);

    for (Shape shape : {Square, Triangular, Circular, Flat}) {
        SCOPED_TRACE(int(shape));
        const std::vector<glm::dvec2> layout = chordLayout(shape, 3000, 2000);
        // A flat truss has two chords but one face; wrapping round from the second chord to the
        // first would brace the same face twice.
        const int faces = shape == Flat ? 1 : int(layout.size());
        const int bays = 3;
        const std::vector<BraceInstance> braces = trussBraceInstances(shape, 15000, 3000, 2000, 500);
        ASSERT_EQ(braces.size(), std::size_t(faces * bays));
        for (int j = 0; j < faces; ++j) {
            const glm::dvec2 a = layout[std::size_t(j)];
            const glm::dvec2 b = layout[std::size_t(j + 1) % layout.size()];
            for (int i = 0; i < bays; ++i) {
                const BraceInstance &brace = braces[std::size_t(j * bays + i)];
                // Odd bays run the other way, so each brace starts on the chord where the previous
                // one ended.
                const glm::dvec2 from = i % 2 == 0 ? a : b;
                const glm::dvec2 to = i % 2 == 0 ? b : a;
                // Three bays over 15000 put the joints at x = -7500, -2500, 2500 and 7500.
                EXPECT_EQ(brace.from, glm::dvec3(i * 5000.0 - 7500, from.x, from.y));
                EXPECT_EQ(brace.to, glm::dvec3((i + 1) * 5000.0 - 7500, to.x, to.y));
            }
        }
    }

    const std::vector<BraceInstance> ladder = trussBraceInstances(Ladder, 10000, 3000, 2000, 500);
    ASSERT_EQ(ladder.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ladder[std::size_t(i)].from, glm::dvec3(-5000 + 5000 * i, -hw, 0));
        EXPECT_EQ(ladder[std::size_t(i)].to, glm::dvec3(-5000 + 5000 * i, hw, 0));
    }

    // Edge list: one segment per brace after the chord centre lines.
    const std::vector<glm::dvec3> edges = buildTrussEdges(Square, 10000, 3000, 2000);
    // Four centre lines give 8 points and eight braces give 16.
    ASSERT_EQ(edges.size(), 8u + 16u);
    for (std::size_t i = 0; i < square.size(); ++i) {
        EXPECT_EQ(edges[8 + 2 * i], square[i].from);
        EXPECT_EQ(edges[8 + 2 * i + 1], square[i].to);
    }
}

TEST(TrussMeshTest, ThinChordsAreRaisedToOneUnit)
{
    // A chord of 0.4 is built as if it were 1, hence the ring radius of 0.5 below and the brace
    // radius of 0.55 * 0.5 = 0.275.
    const std::vector<glm::dvec3> rails = buildTrussRails(Flat, 3000, 3000, 3000, 0.4);
    ASSERT_EQ(rails.size(), 2u * 288);
    // The first side triangle starts on the ring around the first chord.
    EXPECT_NEAR(std::hypot(rails[0].y + 1500, rails[0].z), 0.5, 1e-12);
    for (const BraceInstance &brace : trussBraceInstances(Flat, 3000, 3000, 3000, 0.4))
        EXPECT_DOUBLE_EQ(brace.radius, 0.275);
}
