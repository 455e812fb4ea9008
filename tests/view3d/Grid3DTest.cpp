// The 3D view's reference grid: spacing, fades, plane and colour.
#include "view3d/Grid3D.h"

#include "scene/data/document/SceneUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// At distance 100000 and height 900 this gives 0.828 * 100000 / 900 = 92 world units per pixel,
// the figure the tests below count on. The width stays at 1200, and changing viewSize afterwards
// leaves cameraWpp as computed here.
Grid3DInput camera(double dist, int height, double pitch, double yaw)
{
    Grid3DInput in;
    in.distance = dist;
    in.cameraWpp = 0.828 * dist / height;
    in.viewSize = QSize(1200, height);
    in.unit = SceneUnits::Millimetres;
    in.pitchDeg = pitch;
    in.yawDeg = yaw;
    in.background = QColor(43, 45, 49);
    return in;
}

// A vertex is ten floats with its colour at 6 to 8 and its alpha at 9, so the walk starts at 9 and
// strides by 10. An empty mesh gives 0.
float maxAlpha(const Grid3DMesh &m)
{
    float a = 0;
    for (size_t i = 9; i < m.vertices.size(); i += 10)
        a = std::max(a, m.vertices[i]);
    return a;
}

TEST(Grid3D, MajorLinesFallOnA125StepOfSixtyPixels)
{
    const Grid3DMesh m = buildGrid3D(camera(100000, 900, -35.264, 45));
    EXPECT_NEAR(m.wpp, 92, 1e-9);
    // The mesh's step is that of the minor lines and five of them make a major one, so the
    // sixty-pixel rule is checked on step * 5: at 92 units a pixel, at least 5520 units.
    EXPECT_DOUBLE_EQ(m.step * 5, SceneUnits::niceTickStepSu(92, 60, SceneUnits::Millimetres));
    EXPECT_GE(m.step * 5 / m.wpp, 60);
    EXPECT_FALSE(m.indices.empty());
    // Indices come in pairs, one pair for each line segment, so an odd count would leave a line
    // without its end.
    EXPECT_EQ(m.indices.size() % 2, 0u);
    EXPECT_LT(*std::max_element(m.indices.begin(), m.indices.end()), m.vertices.size() / 10);
}

TEST(Grid3D, MinorLinesFadeInBetweenFourAndTwelvePixels)
{
    struct Case
    {
        double px, alpha;
    };
    // Between the two limits the alpha rises linearly: 8 pixels is halfway from 4 to 12, hence
    // half of 0.06. Outside them it holds at 0 or 0.06.
    for (const Case &c : {Case{3, 0}, Case{4, 0}, Case{8, 0.03}, Case{12, 0.06}, Case{40, 0.06}}) {
        SCOPED_TRACE(c.px);
        EXPECT_NEAR(gridMinorAlpha(c.px), c.alpha, 1e-12);
    }
}

TEST(Grid3D, ThePlaneFollowsTheViewAndFadesEdgeOn)
{
    struct Case
    {
        const char *what;
        double pitch, yaw;
        int workAxis;
        int plane;
        double fade;
    };
    const Case cases[] = {
        {"the default view: ground, whatever the working plane", -35.264, 45, 1, 0, 1.0},
        {"straight along y: the working plane", 0, 0, 1, 1, 1.0},
        {"top down", -90, 0, 0, 0, 1.0},
        {"almost edge-on to the ground", -0.5, 30, 0, 0, 0.1},
        {"twenty degrees over the ground", -20, 30, 0, 0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Grid3DInput in = camera(100000, 900, c.pitch, c.yaw);
        // The working plane decides only when the ground is seen edge-on: the first case asks for
        // axis 1 and still gets the ground, while the level view along y gets axis 1 at full
        // strength.
        in.workPlaneAxis = c.workAxis;
        const Grid3DMesh m = buildGrid3D(in);
        EXPECT_EQ(m.planeAxis, c.plane);
        EXPECT_NEAR(m.grazingFade, c.fade, 1e-9);
        // 0.55 is the ceiling for an unfaded grid, so the case with fade 0.1 may reach no more
        // than 0.055. The small addition absorbs float rounding.
        EXPECT_LE(maxAlpha(m), float(0.55 * c.fade + 1e-6)) << "every alpha carries the fade";
    }
}

TEST(Grid3D, TheExtentIsBoundedAndTheInkFollowsTheBackground)
{
    Grid3DInput tiny = camera(100000, 900, -35, 45);
    tiny.viewSize = QSize(1, 1);
    const Grid3DMesh small = buildGrid3D(tiny);
    EXPECT_GE(small.halfLines, 60);
    EXPECT_LE(small.halfLines, 260);
    Grid3DInput grazing = camera(100000, 900, -2, 45);
    // A large view at two degrees over the plane would need more lines than the cap permits, so
    // the count must land exactly on 260.
    grazing.viewSize = QSize(4000, 4000);
    EXPECT_EQ(buildGrid3D(grazing).halfLines, 260);

    Grid3DInput light = camera(100000, 900, -35, 45);
    light.background = QColor(240, 240, 240);
    EXPECT_EQ(buildGrid3D(light).lineColor, QColor(Qt::black));
    const Grid3DMesh dark = buildGrid3D(camera(100000, 900, -35, 45));
    EXPECT_EQ(dark.lineColor, QColor(Qt::white));
    // The grid's material blends premultiplied colour: a white line at 14 % must
    // be written as 14 % grey, or it covers a dark background at full strength.
    float brightest = 0;
    for (size_t i = 6; i + 3 < dark.vertices.size(); i += 10) {
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(dark.vertices[i + k], dark.vertices[i + 3] + 1e-6f) << "vertex " << i / 10;
        brightest = std::max(brightest, dark.vertices[i]);
    }
    // A mesh written all black would pass the channel check above, so some colour must be present.
    EXPECT_GT(brightest, 0.0f);
    EXPECT_LT(brightest, 0.6f) << "only the axes go above a major line's 14 %";
}

TEST(Grid3D, TheWorkingPlaneFacingAViewIsChosenByItsLargestComponent)
{
    struct Case
    {
        double pitch, yaw;
        int axis;
    };
    // Pitch -60 with yaw 10 gives axis 0 because sin 60 = 0.87 outweighs cos 60 * cos 10 = 0.49.
    // At yaw 45 the two horizontal components are practically equal, and axis 1 must win.
    for (const Case &c : {Case{-89.99, 0, 0}, Case{0, 0, 1}, Case{0, 90, 2}, Case{0, 45, 1}, Case{-60, 10, 0}}) {
        SCOPED_TRACE(c.yaw);
        EXPECT_EQ(workPlaneFacingView(c.pitch, c.yaw), c.axis);
    }
}

} // namespace

// A camera framing a scene beyond what the grid's cells can count (a target
// or origin that is huge, infinite or not a number) builds no grid at all,
// and a sound camera after it builds one again.
TEST(Grid3D, ACameraBeyondCountableCellsBuildsNoGrid)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        double distance;
        QVector3D target;
        QPointF origin;
    };
    // Some of these values are finite: 1e300 fits a double but not a float, and 3e38f still fits a
    // float. A check for infinity and NaN on the inputs alone would therefore let them through to
    // the cell count.
    const Case cases[] = {
        {"distance past the float range", 1e300, {}, {}},
        {"infinite distance", inf, {}, {}},
        {"target not a number", 100000, QVector3D(nanf(""), 0, 0), {}},
        {"infinite target", 100000, QVector3D(0, std::numeric_limits<float>::infinity(), 0), {}},
        {"huge bake origin", 100000, {}, QPointF(1e300, -1e300)},
        {"bake origin not a number", 100000, {}, QPointF(nan, 0)},
        {"target past the cell count", 100000, QVector3D(3e38f, 3e38f, 0), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid3DInput in = camera(c.distance, 900, -35, 45);
        in.sceneRadius = c.distance;
        in.targetBaked = c.target;
        in.bakeOrigin = c.origin;
        const Grid3DMesh mesh = buildGrid3D(in);
        // A step of zero together with empty buffers is how a mesh says that there is no grid.
        EXPECT_EQ(mesh.step, 0.0);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.indices.empty());
    }
    const Grid3DMesh sound = buildGrid3D(camera(100000, 900, -35, 45));
    EXPECT_GT(sound.step, 0.0);
    EXPECT_FALSE(sound.vertices.empty());
}
