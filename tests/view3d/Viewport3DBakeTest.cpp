// What the 3D view bakes from plan shapes, records and meshes: winding in
// baked space, translucent volumes facing out, the hidden-line edges of a
// solid, and the scene metrics that frame the camera.
#include "render2d/InkContrast.h"
#include "render2d/PathTessellator.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/HlModelInstances.h"
#include "view3d/Viewport3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"
#include "CornerReuse.h"
#include "view3d/BakePipeline.h"
#include "view3d/View3DParts.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>

using namespace VRO;
using namespace VRO::v3d_detail;

namespace {

QVector3D pos(const Accum &a, uint32_t i) { return {a.v[i * 10], a.v[i * 10 + 1], a.v[i * 10 + 2]}; }
QVector3D nrm(const Accum &a, uint32_t i) { return {a.v[i * 10 + 3], a.v[i * 10 + 4], a.v[i * 10 + 5]}; }

// Every triangle counter-clockwise about its stored normal, in baked space.
void expectWindingFollowsNormals(const Accum &a)
{
    ASSERT_EQ(a.idx.size() % 3, 0u);
    for (size_t t = 0; t < a.idx.size(); t += 3) {
        const QVector3D p0 = pos(a, a.idx[t]), p1 = pos(a, a.idx[t + 1]), p2 = pos(a, a.idx[t + 2]);
        const QVector3D cross = QVector3D::crossProduct(p1 - p0, p2 - p0);
        EXPECT_GT(QVector3D::dotProduct(cross, nrm(a, a.idx[t])), 0.0f) << "triangle " << t / 3;
    }
}

// Every normal points away from the centre of the triangles.
void expectFacingOut(const Accum &a, const QVector3D &centre)
{
    for (size_t t = 0; t < a.idx.size(); t += 3) {
        const QVector3D mid = (pos(a, a.idx[t]) + pos(a, a.idx[t + 1]) + pos(a, a.idx[t + 2])) / 3;
        EXPECT_GT(QVector3D::dotProduct(mid - centre, nrm(a, a.idx[t])), 0.0f) << "triangle " << t / 3;
    }
}

// A cube of side s at the origin, counter-clockwise seen from outside.
std::vector<glm::dvec3> cube(double s, bool reversed = false)
{
    const glm::dvec3 p[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<glm::dvec3> out;
    for (const auto &f : faces) {
        out.insert(out.end(), {p[f[0]], p[f[1]], p[f[2]], p[f[0]], p[f[2]], p[f[3]]});
    }
    if (reversed)
        for (size_t t = 0; t < out.size(); t += 3)
            std::swap(out[t + 1], out[t + 2]);
    return out;
}

std::vector<glm::dvec3> shifted(std::vector<glm::dvec3> soup, const glm::dvec3 &by)
{
    for (glm::dvec3 &p : soup)
        p += by;
    return soup;
}

std::vector<glm::dvec3> join(std::vector<glm::dvec3> a, const std::vector<glm::dvec3> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

SolidFillMesh squareMesh(double s, bool clockwise = false)
{
    SolidFillMesh m;
    m.vertices = {0, 0, float(s), 0, float(s), float(s), 0, float(s)};
    m.indices = clockwise ? QList<quint32>{0, 2, 1, 0, 3, 2} : QList<quint32>{0, 1, 2, 0, 2, 3};
    return m;
}

// A 100 x 100 filled square record with a black outline.
void makeSquareRecord(Renderable2D &rec, const QColor &fill, double fillOpacity = 1.0, bool stroke = true)
{
    QPainterPath path;
    path.addRect(0, 0, 100, 100);
    rec.setWorldPath(path);
    rec.worldBounds = QRectF(0, 0, 100, 100);
    rec.fillKind = Renderable2D::FillSolid;
    rec.fillColor = fill;
    rec.fillOpacity = fillOpacity;
    rec.fineFillStore = squareMesh(100);
    rec.hasStroke = stroke;
    rec.strokeColor = Qt::black;
}

// A text record whose picture fills a quad of its bounds.
void makeTextRecord(Renderable2D &rec, const QImage &picture, double width, double height, bool ink)
{
    rec.worldBounds = QRectF(0, 0, width, height);
    rec.hasTextureQuad = true;
    rec.textureQuad[0] = QPointF(0, 0);
    rec.textureQuad[1] = QPointF(width, 0);
    rec.textureQuad[2] = QPointF(0, height);
    rec.textureQuad[3] = QPointF(width, height);
    rec.fillKind = Renderable2D::FillTexture;
    rec.setTextureImage(picture);
    rec.textureIsInk = ink;
}

QPolygonF squarePolygon(double s)
{
    return QPolygonF({{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}});
}

TEST(Viewport3DBake, WallsAndCapsWindAboutTheirNormalsAndWallsFaceOut)
{
    struct Case
    {
        const char *what;
        double a, b;
        bool reverseOutline;
    };
    const Case cases[] = {
        {"counter-clockwise, rising", 0, 100, false},
        {"counter-clockwise, heights swapped", 100, 0, false},
        {"clockwise outline", 0, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QPolygonF poly = squarePolygon(100);
        if (c.reverseOutline)
            std::reverse(poly.begin(), poly.end());
        Accum walls;
        addWalls(walls, poly, QPointF(0, 0), c.a, c.b, Qt::red, 1.0);
        EXPECT_EQ(walls.idx.size(), 4u * 6u);
        expectWindingFollowsNormals(walls);
        expectFacingOut(walls, QVector3D(50, 50, 50));
    }
    for (bool clockwise : {false, true})
        for (float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "clockwise " << clockwise << " side " << side);
            Accum cap;
            addCap(cap, squareMesh(100, clockwise), QPointF(0, 0), 10, Qt::blue, 1.0, 1.0, side);
            ASSERT_EQ(cap.idx.size(), 6u);
            expectWindingFollowsNormals(cap);
            EXPECT_EQ(nrm(cap, 0).y(), side);
        }
}

TEST(Viewport3DBake, RingsVerticalsAndMirrorsAddWhatTheShapeAsks)
{
    struct Case
    {
        const char *what;
        QPolygonF poly;
        size_t ringSegments;
        size_t verticals;
    };
    QPolygonF polygon24;
    for (int i = 0; i <= 24; ++i)
        polygon24 << QPointF(std::cos(i * M_PI / 12) * 100, std::sin(i * M_PI / 12) * 100);
    polygon24.last() = polygon24.first();
    const Case cases[] = {
        {"one point", QPolygonF({{0, 0}}), 0, 0},
        {"two points", QPolygonF(QList<QPointF>{{0, 0}, {1, 0}}), 1, 0},
        {"closed square", squarePolygon(10), 4, 4},
        {"24-gon turns too little", polygon24, 24, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Accum ring, verticals;
        addRing(ring, c.poly, QPointF(), 0, 1, 1, 1, 1);
        addSharpVerticals(verticals, c.poly, QPointF(), 0, 5, 1, 1, 1, 1);
        EXPECT_EQ(ring.idx.size() / 2, c.ringSegments);
        EXPECT_EQ(verticals.idx.size() / 2, c.verticals);
    }

    Accum a;
    const AccumMark mark = AccumMark::of(a);
    addCap(a, squareMesh(10), QPointF(), 0, Qt::red, 1, 0.5, 1);
    mirrorSince(a, mark);
    ASSERT_EQ(a.vertexCount(), 8u);
    ASSERT_EQ(a.idx.size(), 12u);
    expectWindingFollowsNormals(a);
    EXPECT_EQ(nrm(a, 4), -nrm(a, 0));
    Accum lines;
    addRing(lines, QPolygonF(QList<QPointF>{{0, 0}, {1, 0}}), QPointF(), 0, 1, 1, 1, 1);
    mirrorSince(lines, AccumMark());
    EXPECT_EQ(lines.idx.size(), 2u) << "line segments are not mirrored";
}

TEST(Viewport3DBake, ClosedSoupsAreToldFromOpenOnes)
{
    std::vector<glm::dvec3> flipped = cube(10);
    std::swap(flipped[1], flipped[2]);
    std::vector<glm::dvec3> missing = cube(10);
    missing.resize(missing.size() - 3);
    std::vector<glm::dvec3> eleven = cube(10);
    eleven.resize(11);
    struct Case
    {
        const char *what;
        std::vector<glm::dvec3> soup;
        bool closed;
    };
    const Case cases[] = {
        {"cube", cube(10), true},
        {"reversed cube", cube(10, true), true},
        {"one face flipped", flipped, false},
        {"one triangle missing", missing, false},
        {"eleven corners", eleven, false},
        {"empty", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isClosedTriangleSoup(c.soup), c.closed);
    }
    EXPECT_GT(signedVolume6(cube(10)), 0.0);
    EXPECT_LT(signedVolume6(cube(10, true)), 0.0);
}

// A soup's back faces may be culled only where its own front faces hide
// them from anywhere outside: closed, and every piece turned the same way.
TEST(Viewport3DBake, ASoupIsTurnedOnlyWhenEachOfItsPiecesIsClosedAndTurnedAlike)
{
    std::vector<glm::dvec3> flipped = cube(10);
    std::swap(flipped[1], flipped[2]);
    // A square sheet and its back-facing copy: every edge is met both ways,
    // yet it encloses nothing.
    const std::vector<glm::dvec3> sheet = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0},
                                           {0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}};
    std::vector<glm::dvec3> openCube = cube(10);
    openCube.resize(openCube.size() - 6);
    const struct
    {
        const char *what;
        std::vector<glm::dvec3> soup;
        int turn;
    } cases[] = {
        {"cube", cube(10), 1},
        {"reversed cube", cube(10, true), -1},
        {"far from the origin", shifted(cube(10), {1e6, -2e6, 5e5}), 1},
        {"two cubes apart", join(cube(10), shifted(cube(10), {50, 0, 0})), 1},
        {"two reversed cubes", join(cube(10, true), shifted(cube(10, true), {50, 0, 0})), -1},
        {"a cube and a reversed one", join(cube(10), shifted(cube(10, true), {50, 0, 0})), 0},
        {"a hollow: a cube in a larger one, turned inwards", join(cube(30), shifted(cube(10, true), {10, 10, 10})), 0},
        {"one face flipped", flipped, 0},
        {"a face missing", openCube, 0},
        {"a sheet with its back", sheet, 0},
        {"a cube beside an open sheet", join(cube(10), shifted({sheet.begin(), sheet.begin() + 6}, {50, 0, 0})), 0},
        {"empty", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(closedSoupTurn(c.soup), c.turn);
    }
}

// Of a part open somewhere, the pieces that are closed and wound outwards
// are told from the rest, each triangle as it came: their back faces are
// hidden by their own fronts as a closed part's are. A piece wound the other
// way (a hollow's inside), flat, open, torn or holding a place that is no
// number stays with the rest, and so does every triangle of a soup that is
// no whole triangles.
TEST(Viewport3DBake, TheClosedPiecesOfAPartOpenElsewhereAreToldFromItsOpenOnes)
{
    using Soup = std::vector<glm::dvec3>;
    const Soup sheet = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const Soup away = shifted(sheet, {0, 0, 50});
    Soup openCube = cube(10);
    openCube.resize(openCube.size() - 6);
    Soup flipped = cube(10);
    std::swap(flipped[1], flipped[2]);
    // A sliver whose two corners meet within the corners' rounding: it joins
    // the cube by its other edges and leaves it closed.
    Soup sliver = cube(10);
    sliver.insert(sliver.end(), {{0, 0, 0}, {10, 0, 0}, {0.001, 0, 0}});
    // A fin: one edge of the cube met by a third triangle.
    const Soup fin = join(cube(10), {{0, 0, 0}, {10, 0, 0}, {5, -5, 0}});
    Soup nan = cube(10);
    nan[4].y = std::numeric_limits<double>::quiet_NaN();
    Soup infinite = cube(10);
    infinite[7].x = std::numeric_limits<double>::infinity();
    const Soup far = shifted(cube(10), {50, 0, 0});
    const Soup hollowInside = shifted(cube(10, true), {10, 10, 10});
    const Soup whole = cube(10);
    const struct
    {
        const char *what;
        Soup soup;
        Soup closed;
    } cases[] = {
        {"a cube beside an open sheet", join(cube(10), away), cube(10)},
        {"an open sheet beside a cube", join(away, cube(10)), cube(10)},
        {"two cubes and a sheet", join(join(cube(10), away), far), join(cube(10), far)},
        {"a cube touching another at a corner", join(cube(10), shifted(cube(10), {10, 10, 10})),
         join(cube(10), shifted(cube(10), {10, 10, 10}))},
        {"a hollow's outside and its inside", join(cube(30), hollowInside), cube(30)},
        {"a cube wound the other way", join(cube(10, true), away), {}},
        {"an open cube beside a closed one", join(openCube, far), far},
        {"a face flipped", join(flipped, away), {}},
        {"a sliver of meeting corners", join(sliver, away), sliver},
        {"a fin on an edge", join(fin, far), far},
        {"a sheet with its back", join({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0},
                                        {0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}},
                                       away),
         {}},
        {"a place that is no number", join(nan, far), far},
        {"an infinite place", join(infinite, far), far},
        {"a whole cube", cube(10), cube(10)},
        {"no whole triangles", Soup(whole.begin(), whole.end() - 1), {}},
        {"three triangles", Soup(whole.begin(), whole.begin() + 9), {}},
        {"empty", {}, {}},
    };
    const auto same = [](const Soup &a, const Soup &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const glm::dvec3 &p, const glm::dvec3 &q) {
                   return std::memcmp(&p, &q, sizeof p) == 0;
               });
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SoupSplit split = splitOutwardClosedPieces(c.soup);
        EXPECT_TRUE(same(split.outwardClosed, c.closed));
        // The rest is every other triangle, in its order.
        Soup rest;
        for (size_t t = 0; t + 2 < c.soup.size(); t += 3) {
            const Soup triangle(c.soup.begin() + std::ptrdiff_t(t), c.soup.begin() + std::ptrdiff_t(t + 3));
            bool inClosed = false;
            for (size_t k = 0; k + 2 < c.closed.size() && !inClosed; k += 3)
                inClosed = same(triangle, Soup(c.closed.begin() + std::ptrdiff_t(k), c.closed.begin() + std::ptrdiff_t(k + 3)));
            if (!inClosed)
                rest.insert(rest.end(), triangle.begin(), triangle.end());
        }
        if (c.soup.size() % 3 != 0)
            rest = c.soup;
        EXPECT_TRUE(same(split.rest, rest));
    }
}

// A shared part that is open somewhere draws its closed pieces with the
// fills whose back faces are culled, facing out, and the rest as before:
// together the same triangles, wound and lit as its open fills were.
TEST(Viewport3DBake, ASharedPartsClosedPiecesGoWithTheCulledFills)
{
    Viewport3D view;
    view.setRenderMode3D(1);
    std::vector<glm::dvec3> part = cube(100);
    const std::vector<glm::dvec3> sheet = {{0, 0, 300}, {100, 0, 300}, {100, 100, 300},
                                           {0, 0, 300}, {100, 100, 300}, {0, 100, 300}};
    part.insert(part.end(), sheet.begin(), sheet.end());
    const auto art = view.buildHlAssetArt(part, view.parts().bake->hlLineArtOptions(10.0, -1.0));
    ASSERT_TRUE(art && art->topology);
    ASSERT_EQ(art->closedTurn, 0) << "the part as a whole is open";
    const HlInstanceGeometry g = view.parts().bake->buildHlInstanceGeometry(part, art, true, false, true);
    ASSERT_EQ(g.fillsClosed.idx.size(), 36u) << "the cube";
    EXPECT_EQ(g.fillsOpaque.idx.size(), 6u) << "the sheet";
    expectWindingFollowsNormals(g.fillsClosed);
    expectFacingOut(g.fillsClosed, QVector3D(50, 50, 50));
    expectWindingFollowsNormals(g.fillsOpaque);
    // Every triangle of the part once, as its open fills held it: in baked
    // space, wound as the bake winds a part that is not turned inside out,
    // white and opaque.
    const auto cornersOf = [](const std::vector<const Accum *> &accs) {
        std::multiset<std::array<float, 9>> out;
        for (const Accum *acc : accs)
            for (size_t t = 0; t < acc->idx.size(); t += 3) {
                std::array<float, 9> tri{};
                for (size_t k = 0; k < 3; ++k) {
                    const QVector3D p = pos(*acc, acc->idx[t + k]);
                    tri[3 * k] = p.x(), tri[3 * k + 1] = p.y(), tri[3 * k + 2] = p.z();
                }
                out.insert(tri);
            }
        return out;
    };
    std::multiset<std::array<float, 9>> expected;
    for (size_t t = 0; t < part.size(); t += 3) {
        const QVector3D a = bakedPoint(part[t], QPointF()), b = bakedPoint(part[t + 1], QPointF()),
                        c = bakedPoint(part[t + 2], QPointF());
        expected.insert({a.x(), a.y(), a.z(), c.x(), c.y(), c.z(), b.x(), b.y(), b.z()});
    }
    EXPECT_EQ(cornersOf({&g.fillsClosed, &g.fillsOpaque}), expected);
    for (const Accum *acc : {&g.fillsClosed, &g.fillsOpaque})
        for (size_t f = 6; f < acc->v.size(); f += 10)
            EXPECT_EQ(std::vector<float>(acc->v.begin() + std::ptrdiff_t(f), acc->v.begin() + std::ptrdiff_t(f + 4)),
                      (std::vector<float>{1, 1, 1, 1}));
}

TEST(Viewport3DBake, SceneMetricsLeaveFarOutliersOut)
{
    struct Case
    {
        const char *what;
        int clustered;
        bool outlier;
        float radiusBelow;
        float radiusAbove;
    };
    const Case cases[] = {
        {"nothing", 0, false, 0.001f, -1},
        {"eight: the plain union", 7, true, 1e7f, 4e5f},
        {"eight clustered and one far out", 8, true, 100, 10},
        {"twenty clustered and one far out", 20, true, 100, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ObjBound> bounds;
        for (int i = 0; i < c.clustered; ++i)
            bounds.push_back({QVector3D(float(i % 3) * 10, 0, float(i / 3) * 10), QVector3D(5, 5, 5)});
        if (c.outlier)
            bounds.push_back({QVector3D(1e6f, 0, 0), QVector3D(1, 1, 1)});
        QVector3D centre;
        float radius = -1;
        robustSceneMetrics(bounds, centre, radius);
        EXPECT_LT(radius, c.radiusBelow);
        EXPECT_GT(radius, c.radiusAbove);
    }
}

struct MeshCase
{
    const char *what;
    bool reversed;
    glm::dvec3 scale;
    double opacity;
    bool expectBlend;
    size_t triangles;
};

TEST(Viewport3DBake, MeshesBakeOutwardFacingTrianglesUnderAnyPlacement)
{
    const MeshCase cases[] = {
        {"opaque cube", false, {1, 1, 1}, 1.0, false, 12},
        {"opaque reversed cube", true, {1, 1, 1}, 1.0, false, 12},
        {"translucent cube", false, {1, 1, 1}, 0.5, true, 12},
        {"translucent reversed cube", true, {1, 1, 1}, 0.5, true, 12},
        {"opaque cube mirrored by its scale", false, {-1, 1, 1}, 1.0, false, 12},
        {"translucent cube mirrored by its scale", false, {-1, 1, 1}, 0.5, true, 12},
    };
    // Hidden-line placements draw from art shared between them: a mirrored
    // one turns its fills as the mirror does.
    for (int mode : {0, 1})
    for (const MeshCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (mode == 0 ? ", shaded" : ", hidden line"));
        Viewport3D view;
        view.setRenderMode3D(mode);
        view.bakeOrigin = QPointF(1000, 2000);
        SceneObject3D mesh;
        mesh.setMesh(cube(100, c.reversed), {});
        mesh.setLocation({1000, 2000, 0});
        mesh.setScale(c.scale);
        Viewport3DBakeEntry entry;
        view.bakeSceneMesh3D(&mesh, QColor(200, 10, 10), Qt::black, 1.0, c.opacity, entry, 0.0);
        // An opaque closed solid goes with the fills whose back faces are culled.
        const Accum &target = c.expectBlend ? entry.fillsBlend : entry.fillsClosed;
        EXPECT_TRUE((c.expectBlend ? entry.fillsClosed : entry.fillsBlend).empty());
        EXPECT_TRUE(entry.fillsOpaque.empty());
        ASSERT_EQ(target.idx.size(), c.triangles * 3);
        expectWindingFollowsNormals(target);
        const float cx = c.scale.x < 0 ? -50.0f : 50.0f;
        expectFacingOut(target, QVector3D(cx, 50, 50));
    }

    // An open translucent sheet shows from both sides.
    Viewport3D view;
    view.setRenderMode3D(0);
    SceneObject3D sheet;
    sheet.setMesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                  {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}});
    Viewport3DBakeEntry entry;
    view.bakeSceneMesh3D(&sheet, QColor(0, 0, 255), Qt::black, 1.0, 0.5, entry, 0.0);
    EXPECT_EQ(entry.fillsBlend.idx.size(), 12u);
    expectWindingFollowsNormals(entry.fillsBlend);
    EXPECT_EQ(entry.edges.idx.size(), 4u) << "five edge points are two segments";
}

TEST(Viewport3DBake, OnlyARotationOrMirrorTimesOneScaleIsUniformRigid)
{
    struct Case
    {
        const char *what;
        glm::dvec3 c0, c1, c2;
        bool rigid;
        double scale, handedness;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"identity", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true, 1, 1},
        {"scaled by two", {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2, 1},
        {"mirrored in x", {-2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2, -1},
        {"turned about z", {r, r, 0}, {-r, r, 0}, {0, 0, 1}, true, 1, 1},
        {"one axis longer by 5e-6", {2, 0, 0}, {0, 2.00001, 0}, {0, 0, 2}, false, 0, 0},
        {"a zero column", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, 0, 0},
        {"sheared", {1, 0, 0}, {0.01, 1, 0}, {0, 0, 1}, false, 0, 0},
        {"not a number", {std::nan(""), 0, 0}, {0, 1, 0}, {0, 0, 1}, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        glm::dmat4 m(1.0);
        m[0] = glm::dvec4(c.c0, 0);
        m[1] = glm::dvec4(c.c1, 0);
        m[2] = glm::dvec4(c.c2, 0);
        m[3] = glm::dvec4(500, -20, 7, 1);
        double scale = 0, handedness = 0;
        EXPECT_EQ(uniformRigidLinear(m, scale, handedness), c.rigid);
        EXPECT_NEAR(scale, c.scale, 1e-12);
        EXPECT_EQ(handedness, c.handedness);
    }
}

// A stretch is what is left of a map once its turn or mirror is taken off:
// maps that differ only by those name the same stretch, to the last bit.
TEST(Viewport3DBake, TurnedOrMirroredMapsOfOneStretchNameTheSameStretch)
{
    const auto turned = [](double angle, const glm::dvec3 &axis) {
        const glm::dvec3 a = glm::normalize(axis);
        const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        return glm::dmat3(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y,
                          t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x,
                          t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c);
    };
    const auto placed = [](const glm::dmat3 &linear) {
        glm::dmat4 m(linear);
        m[3] = glm::dvec4(12000, -3500, 800, 1);
        return m;
    };
    const glm::dmat3 stretch(glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 2.5));
    glm::dmat3 first(0.0);
    QString firstName;
    ASSERT_TRUE(roundedStretchOf(placed(stretch), first, firstName));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(first[c][r], stretch[c][r], 1e-8);
    const glm::dmat3 mirror(glm::dvec3(-1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 1));
    const struct
    {
        const char *what;
        glm::dmat3 linear;
    } same[] = {
        {"turned about z", turned(0.7, {0, 0, 1}) * stretch},
        {"tipped", turned(1.9, {1, 0.3, -0.2}) * stretch},
        {"mirrored", mirror * stretch},
        {"mirrored and turned", turned(-2.4, {0.2, 1, 0.5}) * mirror * stretch},
    };
    for (const auto &c : same) {
        SCOPED_TRACE(c.what);
        glm::dmat3 got(0.0);
        QString name;
        ASSERT_TRUE(roundedStretchOf(placed(c.linear), got, name));
        EXPECT_EQ(name, firstName);
        EXPECT_TRUE(got == first);
        // What is left to place the stretch is a turn or a mirror.
        double scale = 0, handedness = 0;
        EXPECT_TRUE(uniformRigidLinear(glm::dmat4(c.linear * glm::inverse(got)), scale, handedness));
        EXPECT_NEAR(scale, 1.0, 1e-9);
    }
    glm::dmat3 other(0.0);
    QString otherName;
    ASSERT_TRUE(roundedStretchOf(placed(glm::dmat3(glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 2.6))),
                                 other, otherName));
    EXPECT_NE(otherName, firstName) << "another stretch";
    const glm::dmat3 singular(glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 0));
    EXPECT_FALSE(roundedStretchOf(placed(singular), other, otherName));
    const glm::dmat3 notANumber(glm::dvec3(std::nan(""), 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 1));
    EXPECT_FALSE(roundedStretchOf(placed(notANumber), other, otherName));
}

TEST(Viewport3DBake, TranslatingBakedArraysMovesVerticesBoundsAndBothEdgeEnds)
{
    Accum fills;
    fills.addV(1, 2, 3, 0, 1, 0, 1, 1, 1, 1);
    fills.addV(4, 5, 6, 0, 1, 0, 1, 1, 1, 1);
    fills.idx = {0, 1, 0};
    const QVector3D d(10, 5, -2);
    translateAccum(fills, d);
    EXPECT_EQ(pos(fills, 0), QVector3D(11, 7, 1));
    EXPECT_EQ(pos(fills, 1), QVector3D(14, 10, 4));
    EXPECT_EQ(nrm(fills, 0), QVector3D(0, 1, 0)) << "normals stay";
    EXPECT_EQ(fills.bounds.minimum(), QVector3D(11, 7, 1));
    EXPECT_EQ(fills.bounds.maximum(), QVector3D(14, 10, 4));

    Accum none;
    translateAccum(none, d);
    EXPECT_EQ(none.bounds.minimum(), Accum().bounds.minimum()) << "no vertices, no bounds to move";

    EdgeQuadAccum quads;
    quads.addV({1, 1, 1}, {2, 2, 2}, {0, 0, 1}, {0, 1, 0}, 1, 2, 0, 100, 0, 0, 0, 1);
    quads.idx = {0};
    translateEdgeQuads(quads, d);
    const float *v = quads.v.data();
    EXPECT_EQ(QVector3D(v[0], v[1], v[2]), QVector3D(11, 6, -1));
    EXPECT_EQ(QVector3D(v[3], v[4], v[5]), QVector3D(12, 7, 0));
    EXPECT_EQ(QVector3D(v[6], v[7], v[8]), QVector3D(0, 0, 1)) << "face normals stay";
    EXPECT_EQ(quads.bounds.maximum(), QVector3D(12, 7, 0));
}

namespace {

// One edge's quad as the bake adds it: four corners, two triangles.
void addEdgeQuad(EdgeQuadAccum &acc, float at, float diagonal, float width)
{
    const QVector3D p(at, 0, 0), q(at, 1, 0), n;
    const uint32_t k0 = acc.addV(p, q, n, n, -1, width, 0, diagonal, at, 0, 0, 1);
    acc.addV(p, q, n, n, 1, width, 0, diagonal, at, 0, 0, 1);
    acc.addV(q, p, n, n, -1, width, 0, diagonal, at, 0, 0, 1);
    acc.addV(q, p, n, n, 1, width, 0, diagonal, at, 0, 0, 1);
    acc.idx.insert(acc.idx.end(), {k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3});
}

// The x of each quad of a merged edge-quad array, in order, after checking
// that its indices make each quad of its own four corners.
std::vector<float> quadsOfMerged(const Viewport3DBakeCache::Merged &merged)
{
    const auto *v = reinterpret_cast<const float *>(merged.vertices.constData());
    const auto *idx = reinterpret_cast<const uint32_t *>(merged.indices.constData());
    const size_t quads = size_t(merged.vertices.size()) / (sizeof(float) * EdgeQuadAccum::kQuadFloats);
    EXPECT_EQ(size_t(merged.indices.size()), quads * 6 * sizeof(uint32_t));
    std::vector<float> xs;
    for (size_t q = 0; q < quads; ++q) {
        const uint32_t k0 = uint32_t(4 * q);
        const std::array<uint32_t, 6> want{k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3};
        EXPECT_TRUE(std::equal(want.begin(), want.end(), idx + 6 * q)) << "quad " << q;
        xs.push_back(v[size_t(k0) * EdgeQuadAccum::kFloats]);
    }
    return xs;
}

} // namespace

// Edge quads go in classes by their part's size, the box diagonal times the
// band width (at most 10 pixels), in steps of four.
TEST(Viewport3DBake, EdgeQuadsAreClassedByTheSizeTheirPartsDrawAt)
{
    const struct
    {
        float diagonal, width;
        int cls;
    } cases[] = {
        {1023, 1, 0}, {1024, 1, 1}, {4095, 1, 1}, {4096, 1, 2}, {16383, 1, 2}, {16384, 1, 3}, {1e9f, 1, 3},
        {300, 3, 0},  {300, 4, 1},  {200, 50, 1}, {100, 50, 0}, {0, 1, 0},     {5000, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(edgeClassOf(c.diagonal, c.width), c.cls) << c.diagonal << " x " << c.width;
    ASSERT_EQ(kEdgeClasses, SceneBindings::kEdgeQuadClasses);

    // Sorted by class, each class in the order its quads came.
    EdgeQuadAccum quads;
    addEdgeQuad(quads, 1, 500, 1);
    addEdgeQuad(quads, 2, 20000, 1);
    addEdgeQuad(quads, 3, 2000, 1);
    addEdgeQuad(quads, 4, 600, 1);
    addEdgeQuad(quads, 5, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_FALSE(quads.sorted());
    quads.sortByClass();
    ASSERT_TRUE(quads.sorted());
    std::vector<float> xs;
    for (uint32_t q = 0; q < quads.quadCount(); ++q) {
        for (int corner = 1; corner < 4; ++corner)
            EXPECT_EQ(quads.v[(4 * q + corner) * EdgeQuadAccum::kFloats + 16], quads.v[4 * q * EdgeQuadAccum::kFloats])
                << "a quad keeps its own corners";
        xs.push_back(quads.v[4 * q * EdgeQuadAccum::kFloats]);
    }
    EXPECT_EQ(xs, (std::vector<float>{1, 4, 3, 2, 5}));
    const std::array<uint32_t, 6> corners{0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < quads.idx.size(); ++i)
        EXPECT_EQ(quads.idx[i], 4 * (i / 6) + corners[i % 6]);
    EXPECT_EQ(quads.classes[0].end, 2u);
    EXPECT_EQ(quads.classes[1].end, 3u);
    EXPECT_EQ(quads.classes[2].end, 3u);
    EXPECT_EQ(quads.classes[3].end, 5u);
    EXPECT_EQ(quads.classes[0].keyMax, 600);
    EXPECT_EQ(quads.classes[1].keyMax, 2000);
    EXPECT_TRUE(std::isinf(quads.classes[3].keyMax)) << "a size that is no number never hides its class";
    // By their edges' own lengths (1, in parts wider): the keys the scene
    // hides a class by, with the widest part it holds.
    EXPECT_EQ(quads.classes[0].edgeKeyMax, 1);
    EXPECT_EQ(quads.classes[0].spanMax, 600);
    EXPECT_EQ(quads.classes[1].spanMax, 2000);
    EXPECT_TRUE(std::isinf(quads.classes[3].edgeKeyMax));
    EXPECT_EQ(quads.classes[0].bounds.minimum(), QVector3D(1, 0, 0));
    EXPECT_EQ(quads.classes[0].bounds.maximum(), QVector3D(4, 1, 0));
    translateEdgeQuads(quads, {10, 0, 0});
    EXPECT_EQ(quads.classes[0].bounds.maximum(), QVector3D(14, 1, 0)) << "the classes move with their quads";
}

// A part's edge quads go in classes by how long their edges are against its
// longest, in steps of four, longest first: an edge is measured by its
// length, at most its part's diagonal, times its width. Each class holds its
// own corners, indices and box, and its largest key.
TEST(Viewport3DBake, APartsEdgeQuadsAreClassedByTheLengthOfTheirEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float length, diagonal, width;
        int cls;
    } cases[] = {
        {100, 200, 1, 0},  // the longest
        {26, 200, 1, 0},   // over a quarter of it
        {25, 200, 1, 1},   // a quarter: the next class
        {7, 200, 1, 1},    {6, 200, 1, 2},   {1.6f, 200, 1, 2}, {1.5f, 200, 1, 3},
        {0.01f, 200, 1, 3}, {0, 200, 1, 3},   // a point draws with the shortest
        {300, 1, 1, 3},    // no longer than its part is across
        {20, 200, 4, 0},   // a wider band weighs as a longer one
        {50, 200, 0, 3},   // a band of no width
        {nan, 200, 1, 0},  // a length that is no number draws with the longest
    };
    EdgeQuadAccum all;
    for (const auto &c : cases) {
        const QVector3D p(0, float(all.quadCount()), 0), q = p + QVector3D(c.length, 0, 0), n;
        const float at = float(all.quadCount());
        const uint32_t k0 = all.addV(p, q, n, n, -1, c.width, 0, c.diagonal, at, 0, 0, 1);
        all.addV(p, q, n, n, 1, c.width, 0, c.diagonal, at, 0, 0, 1);
        all.addV(q, p, n, n, -1, c.width, 0, c.diagonal, at, 0, 0, 1);
        all.addV(q, p, n, n, 1, c.width, 0, c.diagonal, at, 0, 0, 1);
        all.idx.insert(all.idx.end(), {k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3});
    }
    const EdgeLengthClasses split = edgeQuadsByLength(all);
    EXPECT_EQ(split.diagonalMax, 200);
    std::array<std::vector<float>, kEdgeClasses> want;
    for (size_t i = 0; i < std::size(cases); ++i)
        want[size_t(cases[i].cls)].push_back(float(i));
    for (size_t c = 0; c < size_t(kEdgeClasses); ++c) {
        SCOPED_TRACE(c);
        const EdgeQuadAccum &quads = split.classes[c];
        std::vector<float> got;
        for (uint32_t q = 0; q < quads.quadCount(); ++q) {
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(quads.v[(4 * q + corner) * EdgeQuadAccum::kFloats + 16], quads.v[4 * q * EdgeQuadAccum::kFloats + 16])
                    << "a quad keeps its own corners";
            got.push_back(quads.v[4 * q * EdgeQuadAccum::kFloats + 16]);
        }
        EXPECT_EQ(got, want[c]);
        ASSERT_EQ(quads.idx.size(), 6 * size_t(quads.quadCount()));
        const std::array<uint32_t, 6> corners{0, 1, 2, 0, 2, 3};
        for (uint32_t i = 0; i < quads.idx.size(); ++i)
            EXPECT_EQ(quads.idx[i], 4 * (i / 6) + corners[i % 6]);
    }
    EXPECT_TRUE(std::isinf(split.classes[0].classes[0].keyMax)) << "a key that is no number never hides its class";
    EXPECT_EQ(split.classes[1].classes[0].keyMax, 25);
    EXPECT_EQ(split.classes[2].classes[0].keyMax, 6);
    EXPECT_EQ(split.classes[3].classes[0].keyMax, 1.5f);
    EXPECT_EQ(split.classes[1].bounds.minimum(), QVector3D(0, 2, 0));
    EXPECT_EQ(split.classes[1].bounds.maximum(), QVector3D(25, 3, 0));

    // Damaged arrays (indices that are not six a quad) give no classes.
    EdgeQuadAccum torn = all;
    torn.idx.pop_back();
    for (const EdgeQuadAccum &quads : edgeQuadsByLength(torn).classes)
        EXPECT_TRUE(quads.empty());
    EXPECT_TRUE(edgeQuadsByLength(EdgeQuadAccum()).classes[0].empty());
}

// A chunk merges each class of its entries' edge quads into an array of
// its own, an entry's quads after those of the entries before it, and
// patches them in place while every class keeps its size.
TEST(Viewport3DBake, AChunkMergesEachClassOfEdgeQuadsApartAndPatchesThemInPlace)
{
    Viewport3DBakeCache cache;
    Viewport3DBakeEntry a, b, late;
    addEdgeQuad(a.edgeQuads, 1, 500, 1);
    addEdgeQuad(a.edgeQuads, 2, 20000, 1);
    addEdgeQuad(a.edgeQuads, 3, 600, 1);
    a.edgeQuads.sortByClass();
    addEdgeQuad(b.edgeQuads, 10, 5000, 1);
    addEdgeQuad(b.edgeQuads, 11, 100, 1);
    b.edgeQuads.sortByClass();
    // A closed solid's fills go to an array of their own.
    for (float x : {7.0f, 8.0f, 9.0f})
        b.fillsClosed.idx.push_back(b.fillsClosed.addV(x, 0, 0, 0, 1, 0, 1, 1, 1, 1));
    // Quads added after their sort are drawn always, in the last class.
    addEdgeQuad(late.edgeQuads, 20, 100, 1);
    const std::vector<const Viewport3DBakeEntry *> list{&a, &b, &late};
    cache.mergeChunk(0, list);
    const auto &arrays = cache.chunks[0].arrays;
    // The merged array of each class of quads.
    const auto quads = [&](int c) -> const Viewport3DBakeCache::Merged & {
        return arrays[size_t(Viewport3DBakeCache::kFirstEdgeQuads + c)];
    };
    EXPECT_EQ(quadsOfMerged(quads(0)), (std::vector<float>{1, 3, 11}));
    const Viewport3DBakeCache::Merged &closed = arrays[Viewport3DBakeCache::kClosedFills];
    ASSERT_EQ(closed.vertices.size(), qsizetype(3 * Accum::kFloats * sizeof(float)));
    EXPECT_EQ(reinterpret_cast<const float *>(closed.vertices.constData())[2 * Accum::kFloats], 9.0f);
    EXPECT_EQ(closed.indices.size(), qsizetype(3 * sizeof(uint32_t)));
    EXPECT_EQ(closed.bounds.maximum(), QVector3D(9, 0, 0));
    EXPECT_TRUE(arrays[0].empty()) << "nothing of it in the open fills";
    EXPECT_TRUE(quadsOfMerged(quads(1)).empty());
    EXPECT_EQ(quadsOfMerged(quads(2)), (std::vector<float>{10}));
    EXPECT_EQ(quadsOfMerged(quads(3)), (std::vector<float>{2, 20}));
    EXPECT_EQ(quads(0).keyMax, 600);
    EXPECT_EQ(quads(2).keyMax, 5000);
    EXPECT_TRUE(std::isinf(quads(3).keyMax));
    EXPECT_EQ(quads(0).bounds.minimum(), QVector3D(1, 0, 0));
    EXPECT_EQ(quads(0).bounds.maximum(), QVector3D(11, 1, 0));

    // The same sizes: written over in place, as a merge anew would be.
    translateEdgeQuads(a.edgeQuads, {100, 0, 0});
    EXPECT_TRUE(std::all_of(cache.chunks[0].written.begin(), cache.chunks[0].written.end(), [](bool w) { return w; }))
        << "a merge writes every array";
    ASSERT_TRUE(cache.patchChunk(0, list, {0}));
    std::array<bool, Viewport3DBakeCache::kArrays> written{};
    written[size_t(Viewport3DBakeCache::kFirstEdgeQuads)] = written[size_t(Viewport3DBakeCache::kFirstEdgeQuads + 3)] =
        true;
    EXPECT_EQ(cache.chunks[0].written, written) << "a patch writes only the arrays of the entries it writes";
    EXPECT_EQ(quadsOfMerged(quads(0)), (std::vector<float>{101, 103, 11}));
    EXPECT_EQ(quadsOfMerged(quads(3)), (std::vector<float>{102, 20}));
    EXPECT_EQ(quads(0).bounds.maximum(), QVector3D(103, 1, 0));
    const Viewport3DBakeCache::Chunk patched = cache.chunks[0];
    cache.mergeChunk(0, list);
    for (size_t i = 0; i < arrays.size(); ++i) {
        EXPECT_EQ(patched.arrays[i].vertices, arrays[i].vertices) << "array " << i;
        EXPECT_EQ(patched.arrays[i].indices, arrays[i].indices) << "array " << i;
    }

    // A quad that changes class changes two arrays' sizes: no patch.
    b.edgeQuads = {};
    addEdgeQuad(b.edgeQuads, 10, 5000, 1);
    addEdgeQuad(b.edgeQuads, 11, 2000, 1);
    b.edgeQuads.sortByClass();
    EXPECT_FALSE(cache.patchChunk(0, list, {1}));
}

namespace {

// A 100 mm cube baked in hidden-line mode, white with black lines.
Viewport3DBakeEntry hiddenLineCube()
{
    Viewport3D view;
    view.setRenderMode3D(1);
    SceneObject3D mesh;
    mesh.setMesh(cube(100), {});
    Viewport3DBakeEntry entry;
    view.bakeSceneMesh3D(&mesh, Qt::white, Qt::black, 2.0, 1.0, entry, 0.0);
    return entry;
}

} // namespace

TEST(Viewport3DBake, AClosedCubeInHiddenLineModeGivesItsTwelveEdges)
{
    const Viewport3DBakeEntry entry = hiddenLineCube();
    Viewport3D view;
    view.setRenderMode3D(1);
    ASSERT_EQ(entry.edgeSources.size(), 1u);
    const Viewport3DHlAssetArt &art = *entry.edgeSources.front().art;
    EXPECT_EQ(art.edges.size(), 12u);
    for (const auto &e : art.edges) {
        EXPECT_EQ(e.widthFactor, 1.0f);
        EXPECT_EQ(e.fade, 1.0f);
        EXPECT_FALSE(e.aDangling || e.bDangling);
    }
    EXPECT_TRUE(entry.edges.empty()) << "no shaded edge lines in hidden-line mode";
    EXPECT_EQ(entry.fillsClosed.idx.size(), 36u);
    EXPECT_TRUE(entry.fillsOpaque.empty());

    EdgeQuadAccum quads;
    view.emitHiddenLineEdgeQuads(entry.edgeSources.front(), quads);
    EXPECT_EQ(quads.vertexCount(), 48u);
    EXPECT_EQ(quads.idx.size(), 72u);

    // An open square: four boundary edges, wider, its diagonal dropped.
    SceneObject3D sheet;
    sheet.setMesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {});
    Viewport3DBakeEntry sheetEntry;
    view.bakeSceneMesh3D(&sheet, Qt::white, Qt::black, 2.0, 1.0, sheetEntry, 0.0);
    ASSERT_EQ(sheetEntry.edgeSources.size(), 1u);
    EXPECT_EQ(sheetEntry.edgeSources.front().art->edges.size(), 4u);
    for (const auto &e : sheetEntry.edgeSources.front().art->edges)
        EXPECT_FLOAT_EQ(e.widthFactor, 1.2f);
}

// Baked space is y up about the bake origin; the conversions back take
// either form of a point or direction.
TEST(Viewport3DBake, PointsAndDirectionsConvertBetweenDocumentAndBakedSpace)
{
    Viewport3D view;
    view.bakeOrigin = QPointF(1e6, -2.5e6);
    const glm::dvec3 doc(1e6 + 1, -2.5e6 + 2, 3);
    EXPECT_EQ(view.bakedFromDoc(doc), QVector3D(1, 3, 2));
    EXPECT_EQ(view.docFromBakedPoint(QVector3D(1, 3, 2)), doc);
    EXPECT_EQ(view.docFromBakedPoint(1.0, 3.0, 2.0), doc);
    EXPECT_EQ(Viewport3D::docFromBakedDir(1.0, 2.0, 3.0), glm::dvec3(1, 3, 2));
    EXPECT_EQ(Viewport3D::docFromBakedDir(QVector3D(1, 2, 3)), glm::dvec3(1, 3, 2));
    EXPECT_EQ(view.docFromBakedPoint(0.25, -7.0, 1e-3), glm::dvec3(1e6 + 0.25, -2.5e6 + 1e-3, -7.0))
        << "doubles keep what floats would round away";
}

TEST(Viewport3DBake, UniformRigidPlacementsAreToldFromStretchedOnes)
{
    const double c = std::cos(0.7), s = std::sin(0.7);
    const struct
    {
        const char *what;
        glm::dvec3 c0, c1, c2;
        bool accepted;
        double scale;
        double handedness;
    } cases[] = {
        {"uniform scale", {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2, 1},
        {"mirrored", {-2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2, -1},
        {"turned", {c, s, 0}, {-s, c, 0}, {0, 0, 1}, true, 1, 1},
        {"stretched by more than a millionth", {2, 0, 0}, {0, 2.00001, 0}, {0, 0, 2}, false, 0, 0},
        {"sheared", {1, 0, 0}, {0.01, 1, 0}, {0, 0, 1}, false, 0, 0},
        {"a zero column", {0, 0, 0}, {0, 2, 0}, {0, 0, 2}, false, 0, 0},
        {"not a number", {std::nan(""), 0, 0}, {0, 1, 0}, {0, 0, 1}, false, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        glm::dmat4 m(1.0);
        m[0] = glm::dvec4(k.c0, 0), m[1] = glm::dvec4(k.c1, 0), m[2] = glm::dvec4(k.c2, 0);
        m[3] = glm::dvec4(123, -456, 789, 1);
        double scale = 0, handedness = 0;
        EXPECT_EQ(uniformRigidLinear(m, scale, handedness), k.accepted);
        if (k.accepted) {
            EXPECT_NEAR(scale, k.scale, 1e-12);
            EXPECT_EQ(handedness, k.handedness);
        }
    }
}

namespace {

// A closed 48-sided prism: its sides meet at 7.5 degrees, smooth edges
// whose face normals the edge quads carry.
std::vector<glm::dvec3> prism48(double r, double h)
{
    std::vector<glm::dvec3> out;
    const int n = 48;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
        const glm::dvec3 p0(r * std::cos(a0), r * std::sin(a0), 0), p1(r * std::cos(a1), r * std::sin(a1), 0);
        const glm::dvec3 up(0, 0, h);
        out.insert(out.end(), {p0, p1, p1 + up, p0, p1 + up, p0 + up});
        out.insert(out.end(), {glm::dvec3(0, 0, 0), p1, p0, up, p0 + up, p1 + up});
    }
    return out;
}

std::vector<glm::dvec3> placedSoup(const SceneObject3D &mesh)
{
    std::vector<glm::dvec3> out;
    for (const glm::dvec3 &v : mesh.meshVertices())
        out.push_back(glm::dvec3(mesh.worldMatrix() * glm::dvec4(v - mesh.pivotOffset(), 1.0)));
    return out;
}

EdgeQuadAccum quadsOf(const Viewport3D &view, const Viewport3DBakeEntry &entry)
{
    EdgeQuadAccum quads;
    for (const Viewport3DHlEdgeSource &source : entry.edgeSources)
        view.emitHiddenLineEdgeQuads(source, quads);
    return quads;
}

} // namespace

// The line art of a mesh is extracted once and shared by every placement
// that keeps the mesh's shape, and once more by every placement that
// stretches it alike; each placement still draws the very edge quads it
// would draw from art of its own.
TEST(Viewport3DBake, PlacementsThatKeepAMeshsShapeShareOneArtAndDrawAsTheirOwnWould)
{
    Viewport3D view;
    view.setRenderMode3D(1);
    view.bakeOrigin = QPointF(1000, 2000);
    const std::vector<glm::dvec3> shape = prism48(300, 500);
    const struct
    {
        const char *what;
        glm::dvec3 location, rotation, scale, pivot;
        int art; // 0: the mesh's own frame; 1: stretched
    } cases[] = {
        {"in place", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0},
        {"moved", {1500, 2500, 300}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0},
        {"turned", {1000, 2000, 0}, {0, 0, 0.5}, {1, 1, 1}, {0, 0, 0}, 0},
        {"tipped over", {1000, 2000, 0}, {1.2, 0.35, 0.1}, {1, 1, 1}, {0, 0, 0}, 0},
        {"about a pivot", {1000, 2000, 0}, {0.3, 0, 0.8}, {1, 1, 1}, {100, -50, 250}, 0},
        {"mirrored", {800, 2200, 0}, {0, 0, 0.2}, {-1, 1, 1}, {0, 0, 0}, 0},
        {"scaled", {1000, 2000, 0}, {0, 0, 0}, {2.5, 2.5, 2.5}, {0, 0, 0}, 0},
        {"stretched", {1000, 2000, 0}, {0, 0, 0}, {1, 2, 1}, {0, 0, 0}, 1},
        {"stretched and tipped", {1500, 2500, 300}, {1.2, 0.35, 0.1}, {1, 2, 1}, {100, -50, 250}, 1},
        {"stretched and mirrored", {800, 2200, 0}, {0, 0, 0.2}, {-1, 2, 1}, {0, 0, 0}, 1},
    };
    const Viewport3DHlAssetArt *firsts[2] = {nullptr, nullptr};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject3D mesh;
        mesh.setMesh(shape, {});
        mesh.setLocation(c.location);
        mesh.setRotation(c.rotation);
        mesh.setScale(c.scale);
        mesh.setPivotOffset(c.pivot);
        Viewport3DBakeEntry entry;
        view.bakeSceneMesh3D(&mesh, Qt::white, Qt::black, 2.0, 1.0, entry, 0.0);
        ASSERT_EQ(entry.edgeSources.size(), 1u);
        const Viewport3DHlAssetArt *art = entry.edgeSources.front().art.get();
        ASSERT_NE(art, nullptr);
        if (!firsts[c.art])
            firsts[c.art] = art;
        EXPECT_EQ(art, firsts[c.art]);
        EXPECT_NE(art, firsts[1 - c.art]);

        Viewport3DBakeEntry own;
        const bool mirrored = c.scale.x * c.scale.y * c.scale.z < 0;
        view.bakeHiddenLineMesh(placedSoup(mesh), 10.0, Qt::white, Qt::black, 2.0, 1.0, own, !mirrored, -1.0,
                                nullptr, false);
        const EdgeQuadAccum got = quadsOf(view, entry), expected = quadsOf(view, own);
        ASSERT_GT(expected.vertexCount(), 0u);
        ASSERT_EQ(got.v.size(), expected.v.size());
        EXPECT_EQ(got.idx, expected.idx);
        int differing = 0;
        for (size_t i = 0; i < got.v.size(); ++i) {
            // Positions to a hundredth of a scene unit, normals, width,
            // flags and colour closer still.
            const size_t f = i % EdgeQuadAccum::kFloats;
            const double tolerance = f < 6 ? 1e-2 : f == 15 ? 1e-3 : 1e-4;
            differing += std::abs(got.v[i] - expected.v[i]) > tolerance;
        }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_EQ(view.parts().bake->cache().hlAssetArt.size(), 2u) << "one art for the mesh, one for its stretch";
    const Viewport3DHlAssetArt *first = firsts[0];

    // Other settings of the line art are other art.
    view.setContourThresholdDeg(60.0);
    SceneObject3D mesh;
    mesh.setMesh(shape, {});
    Viewport3DBakeEntry entry;
    view.bakeSceneMesh3D(&mesh, Qt::white, Qt::black, 2.0, 1.0, entry, 0.0);
    ASSERT_EQ(entry.edgeSources.size(), 1u);
    EXPECT_NE(entry.edgeSources.front().art.get(), first);
    ASSERT_EQ(view.parts().bake->cache().hlAssetArt.size(), 1u) << "a changed setting drops the old art";
    EXPECT_EQ(view.parts().bake->cache().hlAssetArt.begin()->second.get(), entry.edgeSources.front().art.get());
}

TEST(Viewport3DBake, ASoupsTrianglesShareTheCornersOfTheirFaceAndKeepTheirShape)
{
    // Shaded and hidden-line fills both come from a soup: a face's two
    // triangles share two corners; faces meeting at a corner do not, their
    // normals differ.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "render mode " << mode);
        Viewport3D view;
        view.setRenderMode3D(mode);
        view.bakeOrigin = QPointF(20, -30);
        SceneObject3D mesh;
        const std::vector<glm::dvec3> soup = cube(100);
        mesh.setMesh(soup, {});
        Viewport3DBakeEntry entry;
        view.bakeSceneMesh3D(&mesh, Qt::white, Qt::black, 2.0, 1.0, entry, 0.0);
        const Accum &fills = entry.fillsClosed;
        ASSERT_EQ(fills.idx.size(), 36u);
        EXPECT_EQ(fills.vertexCount(), 24u) << "four corners a face";
        expectWindingFollowsNormals(fills);
        QVector3D centre;
        for (uint32_t i = 0; i < fills.vertexCount(); ++i)
            centre += pos(fills, i) / float(fills.vertexCount());
        expectFacingOut(fills, centre);
        // Each triangle keeps its soup triangle's corners, in the soup's order.
        const glm::dmat4 w = mesh.worldMatrix();
        const auto key = [](const QVector3D &p) { return std::array<float, 3>{p.x(), p.y(), p.z()}; };
        for (size_t t = 0; t < 12; ++t) {
            std::vector<std::array<float, 3>> got, want;
            for (size_t k = 0; k < 3; ++k) {
                got.push_back(key(pos(fills, fills.idx[3 * t + k])));
                const glm::dvec3 d(w * glm::dvec4(soup[3 * t + k] - mesh.pivotOffset(), 1.0));
                want.push_back(key(bakedPoint(d, view.bakeOrigin)));
            }
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << "triangle " << t;
        }
    }
}

// Drawn without light the fills' normals are not read: a cube's corners
// then serve every face meeting there (8 for 24), each triangle keeping its
// corners' places, colours and winding; corners of another colour or alpha
// stay apart, and -0 meets 0.
TEST(Viewport3DBake, FillsWeldedForTheUnlitViewShareCornersAcrossFacesAndKeepEverythingElse)
{
    const Viewport3DBakeEntry entry = hiddenLineCube();
    const Accum &lit = entry.fillsClosed;
    ASSERT_EQ(lit.vertexCount(), 24u);
    const Accum unlit = weldedForUnlit(lit);
    EXPECT_EQ(unlit.vertexCount(), 8u);
    ASSERT_EQ(unlit.idx.size(), lit.idx.size());
    for (size_t i = 0; i < lit.idx.size(); ++i) {
        const float *a = lit.v.data() + size_t(lit.idx[i]) * Accum::kFloats;
        const float *b = unlit.v.data() + size_t(unlit.idx[i]) * Accum::kFloats;
        EXPECT_TRUE(std::equal(a, a + 3, b) && std::equal(a + 6, a + 10, b + 6)) << "corner " << i;
    }
    EXPECT_EQ(unlit.bounds.minimum(), lit.bounds.minimum());
    EXPECT_EQ(unlit.bounds.maximum(), lit.bounds.maximum());

    struct Case
    {
        const char *what;
        std::array<float, 10> a, b;
        uint32_t vertices;
    };
    const Case cases[] = {
        {"another normal", {1, 2, 3, 0, 1, 0, 1, 1, 1, 1}, {1, 2, 3, 0, 0, 1, 1, 1, 1, 1}, 1},
        {"minus zero", {0, 2, 3, 0, 1, 0, 1, 1, 1, 0}, {-0.0f, 2, 3, 0, 1, 0, 1, 1, 1, -0.0f}, 1},
        {"another colour", {1, 2, 3, 0, 1, 0, 1, 1, 1, 1}, {1, 2, 3, 0, 1, 0, 1, 0, 1, 1}, 2},
        {"another alpha", {1, 2, 3, 0, 1, 0, 1, 1, 1, 1}, {1, 2, 3, 0, 1, 0, 1, 1, 1, 0.5f}, 2},
        {"another place", {1, 2, 3, 0, 1, 0, 1, 1, 1, 1}, {1, 2, 3.001f, 0, 1, 0, 1, 1, 1, 1}, 2},
        {"no number, alike", {NAN, 2, 3, 0, 1, 0, 1, 1, 1, 1}, {NAN, 2, 3, 0, 0, 1, 1, 1, 1, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Accum two;
        for (const auto &f : {c.a, c.b})
            two.addV(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
        two.idx = {0, 1, 1};
        const Accum w = weldedForUnlit(two);
        EXPECT_EQ(w.vertexCount(), c.vertices);
        EXPECT_EQ(w.idx, (c.vertices == 1 ? std::vector<uint32_t>{0, 0, 0} : std::vector<uint32_t>{0, 1, 1}));
    }
    // Damaged: an index past the corners is kept as it was, nothing read
    // from it; an empty array stays empty.
    Accum torn = lit;
    torn.idx.push_back(999);
    EXPECT_EQ(weldedForUnlit(torn).idx.back(), 999u);
    EXPECT_TRUE(weldedForUnlit(Accum()).empty());
}

// Fills read in no order reuse a corner only where its triangles happen to
// be drawn close together; ordered, each next triangle touches the last,
// so a shuffled grid shades under 0.7 of a corner a triangle (it
// shaded over two), keeping every triangle, wound as it was, with its
// corners' floats, and numbering corners by first use. A fan about one
// corner (in order or not), a strip, degenerate triangles and corners no
// triangle uses are kept too; damaged arrays are given back as they came.
TEST(Viewport3DBake, FillsOrderedForCornerReuseShadeFewerCornersAndKeepEveryTriangle)
{
    using test::cornersShadedByRuns;
    using test::trianglesOf;
    const Accum grid = test::shuffledGrid(48);
    const double triangles = double(grid.idx.size() / 3);
    ASSERT_GT(double(cornersShadedByRuns(grid.idx)) / triangles, 2.0) << "the shuffled grid reuses little";
    const Accum ordered = orderedForCornerReuse(grid);
    EXPECT_LT(double(cornersShadedByRuns(ordered.idx)) / triangles, 0.7);
    EXPECT_EQ(ordered.vertexCount(), grid.vertexCount());
    EXPECT_EQ(trianglesOf(ordered), trianglesOf(grid));
    EXPECT_EQ(ordered.bounds.minimum(), grid.bounds.minimum());
    EXPECT_EQ(ordered.bounds.maximum(), grid.bounds.maximum());
    uint32_t next = 0;
    for (uint32_t i : ordered.idx) {
        ASSERT_LE(i, next) << "corners are numbered as they are first used";
        next = std::max(next, i + 1);
    }

    struct Case
    {
        const char *what;
        Accum acc;
    };
    Accum fan, strip, degenerate, spare;
    fan.addV(0, 0, 0, 0, 1, 0, 1, 1, 1, 1);
    for (int k = 0; k <= 3000; ++k) {
        const float a = float(k) * 0.002f;
        fan.addV(std::cos(a), 0, std::sin(a), 0, 1, 0, 1, 1, 1, 1);
        if (k > 0)
            fan.idx.insert(fan.idx.end(), {0, uint32_t(k + 1), uint32_t(k)});
    }
    // A corner of a hundred thousand triangles in no order: each step still
    // looks at a few of them only.
    Accum hub;
    hub.addV(0, 0, 0, 0, 1, 0, 1, 1, 1, 1);
    constexpr uint32_t kSpokes = 100000;
    for (uint32_t k = 0; k < kSpokes; ++k) {
        const float a = float(k) * 6.2831853f / float(kSpokes);
        hub.addV(std::cos(a), 0, std::sin(a), 0, 1, 0, 1, 1, 1, 1);
    }
    std::vector<uint32_t> spokes(kSpokes);
    for (uint32_t k = 0; k < kSpokes; ++k)
        spokes[k] = (k * 7919u) % kSpokes;
    for (uint32_t k : spokes)
        hub.idx.insert(hub.idx.end(), {0, (k + 1) % kSpokes + 1, k + 1});
    for (int k = 0; k < 40; ++k) {
        strip.addV(float(k / 2), 0, float(k % 2), 0, 1, 0, 1, 1, 1, 1);
        if (k >= 2)
            strip.idx.insert(strip.idx.end(), {uint32_t(k - 2), uint32_t(k - 1), uint32_t(k)});
    }
    degenerate = test::shuffledGrid(4);
    degenerate.idx.insert(degenerate.idx.end(), {3, 3, 3, 5, 5, 6});
    spare = test::shuffledGrid(3);
    spare.addV(9, 9, 9, 0, 1, 0, 0.5f, 0.5f, 0.5f, 1);
    const Case kept[] = {{"a fan about one corner", fan},
                         {"a hub in no order", hub},
                         {"a strip", strip},
                         {"degenerate triangles", degenerate},
                         {"a corner no triangle uses", spare}};
    for (const Case &c : kept) {
        SCOPED_TRACE(c.what);
        const Accum o = orderedForCornerReuse(c.acc);
        EXPECT_EQ(trianglesOf(o), trianglesOf(c.acc));
        EXPECT_EQ(o.vertexCount(), c.acc.vertexCount());
        EXPECT_LE(cornersShadedByRuns(o.idx), cornersShadedByRuns(c.acc.idx));
        // Every corner's floats stay, a corner no triangle uses among them.
        std::vector<std::vector<float>> before, after;
        for (uint32_t i = 0; i < c.acc.vertexCount(); ++i) {
            before.emplace_back(c.acc.v.begin() + i * 10, c.acc.v.begin() + (i + 1) * 10);
            after.emplace_back(o.v.begin() + i * 10, o.v.begin() + (i + 1) * 10);
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }

    Accum tornIndex = test::shuffledGrid(3), tornTriangle = test::shuffledGrid(3),
          tornCorners = test::shuffledGrid(3), farIndex = test::shuffledGrid(3), nan = test::shuffledGrid(3);
    tornIndex.idx[4] = tornIndex.vertexCount();
    tornTriangle.idx.pop_back();
    tornCorners.v.pop_back();
    farIndex.idx[0] = std::numeric_limits<uint32_t>::max();
    nan.v[0] = nan.v[11] = std::numeric_limits<float>::quiet_NaN();
    const Case damaged[] = {{"an index past the corners", tornIndex},
                            {"no whole triangles", tornTriangle},
                            {"a torn corner array", tornCorners},
                            {"the largest index", farIndex},
                            {"empty", Accum()}};
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.what);
        const Accum o = orderedForCornerReuse(c.acc);
        EXPECT_EQ(o.idx, c.acc.idx);
        EXPECT_EQ(o.v.size(), c.acc.v.size());
        EXPECT_TRUE(std::equal(o.v.begin(), o.v.end(), c.acc.v.begin(), [](float a, float b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
        }));
    }
    // Places that are no number are only carried: the order reads indices.
    const Accum o = orderedForCornerReuse(nan);
    EXPECT_EQ(o.idx.size(), nan.idx.size());
    EXPECT_EQ(std::count_if(o.v.begin(), o.v.end(), [](float f) { return std::isnan(f); }), 2);
}

// Instanced quads of sharp white edges, all of one part, go slim: a
// triangle an edge, each corner P, Q, the width factor, its role and the
// alphas at both ends. A smooth edge, another part's diagonal, a colour the
// row does not give, a quad not laid out as the bake lays one, or a torn
// array keep the full layout.
TEST(Viewport3DBake, SharpEdgeQuadsOfOnePartPackIntoTheSlimLayoutAndOthersDoNot)
{
    const QVector3D p(1, 2, 3), q(4, 5, 6), n1(0, 1, 0), n2(1, 0, 0);
    const auto quadOf = [&](float flag, float diagonal, float red, float side, float width) {
        EdgeQuadAccum acc;
        const uint32_t k = acc.addV(p, q, n1, n2, -side, width, flag, diagonal, red, 1, 1, 0.25f);
        acc.addV(p, q, n1, n2, side, width, flag, diagonal, red, 1, 1, 0.25f);
        acc.addV(q, p, n1, n2, -side, width, flag, diagonal, red, 1, 1, 0.75f);
        acc.addV(q, p, n1, n2, side, width, flag, diagonal, red, 1, 1, 0.75f);
        acc.idx = {k, k + 1, k + 2, k, k + 2, k + 3};
        return acc;
    };
    EdgeQuadAccum two = quadOf(0, 7, 1, 1, 1.2f);
    const EdgeQuadAccum second = quadOf(0, 7, 1, 1, 1.2f);
    two.v.insert(two.v.end(), second.v.begin(), second.v.end());
    for (uint32_t i : second.idx)
        two.idx.push_back(i + 4);
    const SlimEdges slim = slimEdgeQuads(two, 7);
    ASSERT_EQ(slim.v.size(), size_t(2 * 3 * kSlimEdgeFloats));
    EXPECT_EQ(kSlimEdgeFloats * sizeof(float), size_t(SceneGeometry3D::kSlimEdgeQuadStride));
    EXPECT_EQ(slim.idx, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5})) << "three corners and one triangle an edge";
    for (int role = 0; role < 3; ++role) {
        const std::vector<float> corner(slim.v.begin() + role * kSlimEdgeFloats,
                                        slim.v.begin() + (role + 1) * kSlimEdgeFloats);
        EXPECT_EQ(corner, (std::vector<float>{1, 2, 3, 4, 5, 6, 1.2f, float(role), 0.25f, 0.75f}));
    }

    struct Case
    {
        const char *what;
        EdgeQuadAccum quads;
        float diagonal;
    };
    EdgeQuadAccum torn = quadOf(0, 7, 1, 1, 1), tornIndices = quadOf(0, 7, 1, 1, 1),
                  movedEnd = quadOf(0, 7, 1, 1, 1), twoAlphas = quadOf(0, 7, 1, 1, 1),
                  twoWidths = quadOf(0, 7, 1, 1, 1);
    torn.v.pop_back();
    tornIndices.idx.pop_back();
    movedEnd.v[EdgeQuadAccum::kFloats + 1] = 9;
    twoAlphas.v[EdgeQuadAccum::kFloats + 19] = 0.5f;
    twoWidths.v[3 * EdgeQuadAccum::kFloats + 13] = 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case refused[] = {
        {"a smooth edge", quadOf(1, 7, 1, 1, 1), 7},
        {"a silhouette snapped", quadOf(2, 7, 1, 1, 1), 7},
        {"another diagonal", quadOf(0, 7, 1, 1, 1), 8},
        {"no number for a diagonal", quadOf(0, nan, 1, 1, 1), nan},
        {"a colour", quadOf(0, 7, 0.5f, 1, 1), 7},
        {"a side of two", quadOf(0, 7, 1, 2, 1), 7},
        {"sides the other way", quadOf(0, 7, 1, -1, 1), 7},
        {"a negative width", quadOf(0, 7, 1, 1, -1), 7},
        {"no number for a width", quadOf(0, 7, 1, 1, nan), 7},
        {"two widths", twoWidths, 7},
        {"a corner off its end", movedEnd, 7},
        {"two alphas at one end", twoAlphas, 7},
        {"a torn array", torn, 7},
        {"torn indices", tornIndices, 7},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(slimEdgeQuads(c.quads, c.diagonal).empty());
    }
    // One smooth quad among sharp ones refuses them all.
    EdgeQuadAccum mixed = quadOf(0, 7, 1, 1, 1);
    const EdgeQuadAccum smooth = quadOf(1, 7, 1, 1, 1);
    mixed.v.insert(mixed.v.end(), smooth.v.begin(), smooth.v.end());
    for (uint32_t i : smooth.idx)
        mixed.idx.push_back(i + 4);
    EXPECT_TRUE(slimEdgeQuads(mixed, 7).empty());
    EXPECT_TRUE(slimEdgeQuads(EdgeQuadAccum(), 7).empty());
}

struct RecordCase
{
    const char *what;
    double fillAlpha;
    bool stroke;
    double extrude;
    size_t opaqueTriangles;
    size_t blendTriangles;
    size_t edgeSegments;
};

TEST(Viewport3DBake, RecordsBecomeCapsWallsAndRings)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    const RecordCase cases[] = {
        {"flat opaque fill", 1.0, false, 0, 2, 0, 0},
        {"flat half-opaque fill, both sides", 0.5, false, 0, 0, 4, 0},
        {"flat fill with its outline", 1.0, true, 0, 2, 0, 4},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.what);
        Viewport3D view;
        Renderable2D rec{UniqueId()};
        makeSquareRecord(rec, QColor(255, 0, 0), c.fillAlpha, c.stroke);
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(rec.id, rec, entry);
        EXPECT_EQ(entry.fillsOpaque.idx.size() / 3, c.opaqueTriangles);
        EXPECT_EQ(entry.fillsBlend.idx.size() / 3, c.blendTriangles);
        EXPECT_EQ(entry.edges.idx.size() / 2, c.edgeSegments);
        expectWindingFollowsNormals(entry.fillsOpaque);
        expectWindingFollowsNormals(entry.fillsBlend);
        if (c.opaqueTriangles) {
            EXPECT_EQ(nrm(entry.fillsOpaque, 0), QVector3D(0, 1, 0));
        }
    }
}

TEST(Viewport3DBake, LinesAndTextsReadOnTheViewsBackground)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    for (const char *theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::instance().setTheme(theme);
        const QColor background = ThemeManager::instance().palette().background;
        Viewport3D view;
        // Black and white ink: one of them would vanish on either background.
        for (const QColor &ink : {QColor(Qt::black), QColor(Qt::white)}) {
            SCOPED_TRACE(ink.name().toStdString());
            Renderable2D line{UniqueId()};
            makeSquareRecord(line, QColor(255, 0, 0), 1.0, true);
            line.fillKind = Renderable2D::FillNone;
            line.strokeColor = ink;
            Viewport3DBakeEntry lineEntry;
            view.bakeRecord3D(line.id, line, lineEntry);
            ASSERT_FALSE(lineEntry.edges.v.empty());
            const float *c = lineEntry.edges.v.data() + 6;
            EXPECT_GE(InkContrast::ratio(QColor::fromRgbF(c[0], c[1], c[2]), background), 3.0) << "the line";
            EXPECT_EQ(line.strokeColor, ink) << "the record keeps its colour";

            QImage glyphs(8, 8, QImage::Format_RGBA8888);
            glyphs.fill(Qt::transparent);
            glyphs.setPixelColor(3, 3, ink);
            Renderable2D text{UniqueId()};
            makeTextRecord(text, glyphs, 100, 100, true);
            Viewport3DBakeEntry textEntry;
            view.bakeRecord3D(text.id, text, textEntry);
            ASSERT_TRUE(textEntry.hasTexQuad);
            EXPECT_GE(InkContrast::ratio(textEntry.texPixels.pixelColor(3, 3), background), 3.0) << "the text";
            EXPECT_EQ(textEntry.texPixels.pixelColor(0, 0).alpha(), 0) << "clear stays clear";
        }
    }
}

TEST(Viewport3DBake, ATestExtrusionMakesPrismsAndClosedSoupsForHiddenLines)
{
    qputenv("VRO_3D_TEST_EXTRUDE", "500");
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "shaded" : "hidden line");
        Viewport3D view;
        view.setRenderMode3D(mode);
        Renderable2D rec{UniqueId()};
        makeSquareRecord(rec, QColor(0, 128, 0));
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(rec.id, rec, entry);
        EXPECT_FLOAT_EQ(entry.boundsHalf.y(), 250.0f);
        // The prism is a closed solid: its fills are those whose back faces are culled.
        EXPECT_TRUE(entry.fillsOpaque.empty());
        expectWindingFollowsNormals(entry.fillsClosed);
        expectFacingOut(entry.fillsClosed, QVector3D(50, 250, 50));
        EXPECT_FLOAT_EQ(entry.fillsClosed.bounds.maximum().y(), 500.0f);
        if (mode == 0) {
            EXPECT_EQ(entry.fillsClosed.idx.size() / 3, 12u) << "two caps and four walls";
            EXPECT_EQ(entry.edges.idx.size() / 2, 12u) << "two rings and four verticals";
        } else {
            // The closed path repeats its first point: no zero-length wall,
            // so the prism is a closed solid with its 12 edges.
            EXPECT_EQ(entry.fillsClosed.idx.size() / 3, 12u);
            ASSERT_EQ(entry.edgeSources.size(), 1u);
            EXPECT_EQ(entry.edgeSources.front().art->edges.size(), 12u);
            EXPECT_TRUE(entry.edges.empty());
        }
    }

    // Translucent, the prism must still count as closed: no mirrored copies.
    Viewport3D view;
    view.setRenderMode3D(1);
    Renderable2D rec{UniqueId()};
    makeSquareRecord(rec, QColor(0, 128, 0, 128), 1.0, false);
    Viewport3DBakeEntry entry;
    view.bakeRecord3D(rec.id, rec, entry);
    EXPECT_EQ(entry.fillsBlend.idx.size() / 3, 12u);
    expectFacingOut(entry.fillsBlend, QVector3D(50, 250, 50));
    qunsetenv("VRO_3D_TEST_EXTRUDE");
}

} // namespace

namespace {

void expectSameGeometry(const Accum &plain, const Accum &tilted, bool colours)
{
    ASSERT_EQ(plain.v.size(), tilted.v.size());
    EXPECT_EQ(plain.idx, tilted.idx) << "the same corner order";
    for (size_t i = 0; i < plain.v.size(); ++i) {
        if (!colours && i % Accum::kFloats >= 6)
            continue;
        EXPECT_NEAR(plain.v[i], tilted.v[i], 1e-3) << "float " << i;
    }
}

} // namespace

TEST(Viewport3DBake, TheTiltedRoutinesOfAnUnturnedObjectGiveThePlainGeometry)
{
    RectangleObject object;
    object.setLocation({30, 40, 25});
    const TiltedXf xf = TiltedXf::from(&object);
    ASSERT_TRUE(xf.valid);
    const QPointF origin(10, -20);
    const QPolygonF poly = squarePolygon(100).translated(30, 40);
    SolidFillMesh mesh = squareMesh(100);
    for (qsizetype i = 0; i < mesh.vertices.size(); i += 2)
        mesh.vertices[i] += 30, mesh.vertices[i + 1] += 40;

    for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        Accum plain, tilted;
        addCap(plain, mesh, origin, 25 + 10, Qt::blue, 0.8, 1.0, float(side));
        addCapTilted(tilted, mesh, origin, xf, 10, Qt::blue, 0.8, 1.0, side);
        expectSameGeometry(plain, tilted, true);
    }
    {
        SCOPED_TRACE("walls, shaded by a light of their own");
        Accum plain, tilted;
        addWalls(plain, poly, origin, 25, 125, Qt::red, 1.0);
        addWallsTilted(tilted, poly, origin, xf, 100, Qt::red, 1.0);
        expectSameGeometry(plain, tilted, false);
    }
    {
        SCOPED_TRACE("rings and verticals");
        Accum plain, tilted;
        addRing(plain, poly, origin, 125, 0, 0, 0, 1);
        addSharpVerticals(plain, poly, origin, 25, 125, 0, 0, 0, 1);
        addRingTilted(tilted, poly, origin, xf, 100, 0, 0, 0, 1);
        addSharpVerticalsTilted(tilted, poly, origin, xf, 100, 0, 0, 0, 1);
        expectSameGeometry(plain, tilted, true);
        Accum none;
        addSharpVerticalsTilted(none, poly, origin, xf, 0, 0, 0, 0, 1);
        EXPECT_TRUE(none.v.empty()) << "no height, no verticals";
    }
    RectangleObject flattened;
    flattened.setScale({0, 1, 1});
    EXPECT_FALSE(TiltedXf::from(&flattened).valid) << "a plan scaled to nothing cannot be inverted";
}

TEST(Viewport3DBake, ATurnedUpRecordBakesInItsOwnPlane)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    struct Case
    {
        const char *what;
        double extrude;
        size_t opaqueTriangles;
    };
    const Case cases[] = {{"flat", 0, 2}, {"extruded 30", 30, 2 + 2 + 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        auto *rect = doc.addObject<RectangleObject>();
        // Stood up on its front edge: its local y runs up the document's z.
        rect->setRotation({std::numbers::pi / 2, 0, 0});
        rect->setExtrudeHeight(c.extrude);
        Viewport3D view;
        view.setDocument(&doc);
        view.setRenderMode3D(0);
        Renderable2D rec{rect->id()};
        makeSquareRecord(rec, QColor(255, 0, 0));
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(rec.id, rec, entry);
        // Flat, it is an open sheet; extruded, a closed solid.
        const Accum &fills = c.extrude != 0 ? entry.fillsClosed : entry.fillsOpaque;
        EXPECT_TRUE((c.extrude != 0 ? entry.fillsOpaque : entry.fillsClosed).empty());
        ASSERT_EQ(fills.idx.size() / 3, c.opaqueTriangles);
        expectWindingFollowsNormals(fills);
        // The top cap faces along the object's up axis, document -y.
        EXPECT_LT((nrm(fills, 0) - QVector3D(0, 0, -1)).length(), 1e-5);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pos(fills, i).z(), -c.extrude, 1e-3) << "in the plane y = -extrusion";
        if (c.extrude != 0)
            expectFacingOut(fills, QVector3D(50, 50, float(-c.extrude / 2)));
        EXPECT_NEAR(entry.boundsCenter.y(), 50, 1e-3) << "it stands 100 high";
        EXPECT_NEAR(entry.boundsHalf.y(), 50, 1e-3);
    }
}

// A text the plan painted at its own zoom: the scene bakes a copy painted
// for it, and the plan's texture stays as the plan painted it.
TEST(Viewport3DBake, ATextsOwnPictureIsBakedAndThePlansTextureKept)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    ThemeManager::instance().setTheme("Light");
    Viewport3D view;
    QImage planPicture(4, 2, QImage::Format_RGBA8888);
    planPicture.fill(Qt::transparent);
    QImage scenePicture(40, 20, QImage::Format_RGBA8888);
    scenePicture.fill(QColor(200, 30, 30));
    struct Case
    {
        const char *what;
        bool pictureGiven; // the callback paints one, or leaves the record's to serve
        QSize baked;
        int repaints;      // record repaints asked
    };
    const Case cases[] = {
        {"a picture of its own", true, QSize(40, 20), 0},
        {"the record's serves", false, QSize(4, 2), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Renderable2D text{UniqueId()};
        makeTextRecord(text, planPicture, 100, 50, false);
        int repaints = 0;
        double askedScale = -1.0;
        text.rasterCallback = [&](double) { ++repaints; };
        text.pictureCallback = [&](double scale) {
            askedScale = scale;
            return c.pictureGiven ? scenePicture : QImage();
        };
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(text.id, text, entry);
        ASSERT_TRUE(entry.hasTexQuad);
        EXPECT_EQ(entry.texPixels.size, c.baked);
        EXPECT_EQ(askedScale, 0.0) << "asked at the base size";
        EXPECT_EQ(repaints, c.repaints);
        EXPECT_EQ(text.textureImage.cacheKey(), planPicture.cacheKey()) << "the plan's texture is untouched";
    }
}

TEST(Viewport3DBake, TextAndPictureQuadsStandInTheirObjectsPlane)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    const QPointF quad[4] = {{10, 20}, {60, 20}, {10, 50}, {60, 50}};
    struct Case
    {
        const char *what;
        bool turnedUp;
        bool picture;
        // Baked corner 0 and 3 of the quad, and the placeholder's normal.
        QVector3D first, last, normal;
        // The plan half of a plan/mesh pair, whose mesh is drawn as well.
        bool meshPart = false;
        // Placed at corners of its own, or filling the record's bounds.
        bool placed = true;
    };
    // Lying flat at elevation 25 the quad floats one unit above it; stood up
    // about x its plan y runs up the document's z, and "above" is -y.
    const Case cases[] = {
        {"flat picture", false, true, {10, 26, 20}, {60, 26, 50}, {}},
        {"flat placeholder", false, false, {10, 25, 20}, {60, 25, 50}, {0, 1, 0}},
        {"stood-up picture", true, true, {10, 20, -1}, {60, 50, -1}, {}},
        {"stood-up placeholder", true, false, {10, 20, 0}, {60, 50, 0}, {0, 0, -1}},
        {"picture of a plan/mesh pair", false, true, {10, 26, 20}, {60, 26, 50}, {}, true},
        {"picture filling its bounds", false, true, {10, 25, 20}, {60, 25, 50}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        auto *rect = doc.addObject<RectangleObject>();
        if (c.turnedUp)
            rect->setRotation({std::numbers::pi / 2, 0, 0});
        else
            rect->setLocation({0, 0, 25});
        if (c.meshPart) {
            auto *mesh = doc.addObject<SceneObject3D>();
            mesh->setMesh(cube(10), {});
            doc.addObject<ComputedGeometryObject>()->setPair(rect, mesh);
        }
        Viewport3D view;
        view.setDocument(&doc);
        Renderable2D rec{rect->id()};
        rec.fillKind = Renderable2D::FillTexture;
        rec.hasTextureQuad = c.placed;
        if (c.placed)
            std::copy(quad, quad + 4, rec.textureQuad);
        rec.worldBounds = QRectF(10, 20, 50, 30);
        if (c.picture) {
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            rec.setTextureImage(image);
        }
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(rec.id, rec, entry);
        if (c.picture) {
            ASSERT_TRUE(entry.hasTexQuad);
            EXPECT_LT((entry.texQuad.value("tl").value<QVector3D>() - c.first).length(), 1e-3);
            EXPECT_LT((entry.texQuad.value("br").value<QVector3D>() - c.last).length(), 1e-3);
            EXPECT_EQ(entry.fillsOpaque.empty() && entry.fillsClosed.empty(), !c.meshPart)
                << "the pair's mesh is drawn with its picture";
            EXPECT_TRUE(entry.fillsBlend.empty());
        } else {
            EXPECT_FALSE(entry.hasTexQuad);
            ASSERT_EQ(entry.fillsBlend.vertexCount(), 8u) << "four corners and their back-facing copies";
            EXPECT_LT((pos(entry.fillsBlend, 0) - c.first).length(), 1e-3);
            EXPECT_LT((pos(entry.fillsBlend, 3) - c.last).length(), 1e-3);
            EXPECT_LT((nrm(entry.fillsBlend, 0) - c.normal).length(), 1e-5);
            expectWindingFollowsNormals(entry.fillsBlend);
        }
        if (c.turnedUp) {
            EXPECT_NEAR(entry.boundsCenter.y(), 35, 1e-3) << "the quad stands from 20 to 50 high";
            EXPECT_NEAR(entry.boundsHalf.y(), 15, 1e-3);
        }
    }
}

// A data tag on the plan names its target by plan position alone; in 3D it
// stands at its target's height, not on the floor under a hung fixture.
TEST(Viewport3DBake, AModelSpaceTagStandsAtItsTargetsHeight)
{
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    struct Case
    {
        const char *what;
        bool legacy;
        bool viaViewport;
        bool child;
        double expectedHeight;
        // 0: the tag's own record; 1, 2: its leader's stroke and arrowhead,
        // records of their own that name no owner.
        int leaderPart = 0;
    };
    // The target hangs at 6000 and the tag was placed at 0 (or 100 for its child).
    const Case cases[] = {
        {"the tag's own records", false, false, false, 6000},
        {"a child of the tag (its text)", false, false, true, 6100},
        {"a single-field tag", true, false, false, 6000},
        {"a tag seen through a viewport keeps its own height", false, true, false, 0},
        {"the leader's stroke runs at the tag's height", false, false, false, 6000, 1},
        {"the leader's arrowhead too", false, false, false, 6000, 2},
        {"a single-field tag's leader", true, false, false, 6000, 1},
        {"a leader through a viewport keeps its tag's height", false, true, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        auto *fixture = doc.addObject<RectangleObject>();
        fixture->setLocation({500, 500, 6000});
        SceneObject *tag = nullptr;
        if (c.legacy) {
            auto *single = doc.addObject<DataTag>();
            single->targetLink().setLink(fixture);
            if (c.viaViewport)
                single->viewportLink().setLink(doc.addObject<Viewport>());
            tag = single;
        } else {
            auto *placed = doc.addObject<DataTagInstance>();
            placed->targetLink().setLink(fixture);
            if (c.viaViewport)
                placed->viewportLink().setLink(doc.addObject<Viewport>());
            tag = placed;
        }
        SceneObject *drawn = tag;
        if (c.child) {
            auto *text = doc.addObject<RectangleObject>();
            text->setLocation({0, 0, 100});
            text->parentGroupLink().setLink(tag);
            drawn = text;
        }
        Viewport3D view;
        view.setDocument(&doc);
        const UniqueId recordId = c.leaderPart == 1   ? LeaderChrome::strokeId(drawn->id())
                                  : c.leaderPart == 2 ? LeaderChrome::fillId(drawn->id())
                                                      : drawn->id();
        Renderable2D rec{recordId};
        makeSquareRecord(rec, QColor(0, 0, 0));
        if (c.leaderPart != 0) {
            rec.isChrome = true;
            rec.forwardsHitToOwner = true;
        }
        Viewport3DBakeEntry entry;
        view.bakeRecord3D(rec.id, rec, entry);
        ASSERT_FALSE(entry.fillsOpaque.empty());
        EXPECT_NEAR(pos(entry.fillsOpaque, 0).y(), c.expectedHeight, 1e-3);
        EXPECT_NEAR(entry.boundsCenter.y(), c.expectedHeight, 1e-3);
    }
}
