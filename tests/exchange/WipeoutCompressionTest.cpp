// Folding imported wipeout fills onto the shapes they cover.
#include "exchange/dwg/WipeoutCompression.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace VRO;

namespace {

constexpr double kPi = 3.141592653589793;

// Holds a document with the two lists compressWipeoutFills works on. The lists point to objects
// that live in the document, so after a merge the entry of the removed wipeout must not be
// dereferenced; the tests note its id beforehand and ask alive() instead.
struct Scene
{
    Document document;
    QList<PolylineObject *> wipeouts;
    QList<SceneObject2D *> candidates;

    // Opens a step at once, so the tests can add and edit objects straight away. A test that needs
    // a second step has to commit this one first.
    Scene() { document.openTransaction("test"); }

    PolylineObject *wipeout(const std::vector<QPointF> &world, quint32 fill = 0xff112233u)
    {
        auto *polyline = document.addObject<PolylineObject>();
        std::vector<glm::dvec3> points;
        for (const QPointF &p : world)
            points.emplace_back(p.x(), p.y(), 0.0);
        polyline->setPoints(points);
        polyline->setClosed(true);
        // The colour property holds an int, and a value with alpha 0xff doesn't fit a positive
        // one. It is cast here and cast back to quint32 wherever a test compares it.
        polyline->appearance().fillColor.setValue(int(fill));
        // 0.75 marks a wipeout's fill: the circles below start at 0.0, so reading 0.75 from a
        // shape means that it took the fill over.
        polyline->appearance().fillOpacity.setValue(0.75);
        wipeouts.append(polyline);
        return polyline;
    }
    CircleObject *circle(double x, double y, double r)
    {
        auto *circle = document.addObject<CircleObject>();
        circle->setLocation({x, y, 0});
        circle->setRadius(r);
        circle->appearance().fillOpacity.setValue(0.0);
        candidates.append(circle);
        return circle;
    }
    // Asked by identifier: a merged wipeout is gone and must not be touched.
    bool alive(const UniqueId &id) const { return document.objectById(id) != nullptr; }
};

// Gives n points counted from angle 0, without repeating the first at the end. The polygon's sides
// run slightly inside the circle: with 64 points and radius 1000 they miss it by about 1.2 units
// in the middle.
std::vector<QPointF> onCircle(double cx, double cy, double r, int n)
{
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(cx + r * std::cos(i * 2 * kPi / n), cy + r * std::sin(i * 2 * kPi / n));
    return points;
}

} // namespace

class WipeoutCompression : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }
};

TEST_F(WipeoutCompression, RectangleTracedCornerByCornerTakesTheFill)
{
    // The outline may or may not repeat its first corner at the end, and both forms have to match.
    for (const bool repeatFirst : {false, true}) {
        Scene scene;
        auto *rectangle = scene.document.addObject<RectangleObject>();
        // The corners are relative to the location, so the rectangle covers x from 300 to 700 and
        // y from 200 to 400 in the plan, which is what the wipeout's corners trace.
        rectangle->setLocation({500, 300, 0});
        rectangle->setCorner1({-200, -100, 0});
        rectangle->setCorner2({200, 100, 0});
        // Starts open, so the closed flag checked below can only come from the merge.
        rectangle->appearance().isClosed.setValue(false);
        scene.candidates.append(rectangle);
        std::vector<QPointF> corners{{300, 200}, {700, 200}, {700, 400}, {300, 400}};
        if (repeatFirst)
            corners.push_back(corners.front());
        // The id is taken before the merge, because the wipeout's pointer is no longer valid after
        // it.
        const UniqueId wipeoutId = scene.wipeout(corners)->id();
        EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
        EXPECT_EQ(quint32(rectangle->appearance().fillColor.value()), 0xff112233u);
        EXPECT_DOUBLE_EQ(rectangle->appearance().fillOpacity.value(), 0.75);
        EXPECT_TRUE(rectangle->appearance().isClosed.value());
        EXPECT_FALSE(scene.alive(wipeoutId));
    }
}

TEST_F(WipeoutCompression, OutlinesMatchWithinTheirTolerances)
{
    struct Row
    {
        const char *name;
        QPointF circleCentre;
        double circleRadius;
        QPointF wipeoutCentre;
        double wipeoutRadius;
        int merged;
    };
    // A match needs both place and size to agree: centres 1.5 apart still merge at radius 50,
    // while a radius of 1300 against 1000 doesn't, even with the same centre.
    const Row rows[] = {
        {"polygon on the circle", {0, 0}, 1000, {0, 0}, 1000, 1},
        {"across a cell border", {255.5, 100}, 50, {257, 100}, 50, 1},
        {"too large a size difference", {0, 0}, 1000, {0, 0}, 1300, 0},
        {"far away", {0, 0}, 100, {5000, 0}, 100, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        CircleObject *circle = scene.circle(row.circleCentre.x(), row.circleCentre.y(), row.circleRadius);
        const UniqueId wipeoutId =
            scene.wipeout(onCircle(row.wipeoutCentre.x(), row.wipeoutCentre.y(), row.wipeoutRadius, 64))->id();
        EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), row.merged);
        // A wipeout goes exactly when its fill has found a shape; one without a match stays, so
        // its cover isn't lost.
        EXPECT_EQ(scene.alive(wipeoutId), row.merged == 0);
        EXPECT_DOUBLE_EQ(circle->appearance().fillOpacity.value(), row.merged ? 0.75 : 0.0);
    }
}

TEST_F(WipeoutCompression, AShapeTakesOneFillOnly)
{
    Scene scene;
    scene.circle(0, 0, 1000);
    // Both wipeouts have the same outline, so only their order in the list decides. The first is
    // merged; the second finds the circle already filled and has to remain as an object.
    const UniqueId firstId = scene.wipeout(onCircle(0, 0, 1000, 64), 0xff000001u)->id();
    const UniqueId secondId = scene.wipeout(onCircle(0, 0, 1000, 64), 0xff000002u)->id();
    EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
    EXPECT_FALSE(scene.alive(firstId));
    EXPECT_TRUE(scene.alive(secondId));
    EXPECT_EQ(quint32(static_cast<CircleObject *>(scene.candidates[0])->appearance().fillColor.value()), 0xff000001u);
}

TEST_F(WipeoutCompression, ArcsTakeSectorOrChordFill)
{
    struct Row
    {
        const char *name;
        bool centre, chordPoint;
        int mode;
    };
    // The sector is tried first, so vertices on the arc alone fill the sector.
    for (const Row &row : {Row{"pie", true, false, 0}, Row{"chord", false, true, 1}, Row{"on the arc only", false, false, 0}}) {
        SCOPED_TRACE(row.name);
        Scene scene;
        auto *arc = scene.document.addObject<ArcObject>();
        arc->setRadius(1000);
        arc->setStartAngle(0);
        arc->setEndAngle(kPi / 2);
        // 7 is neither of the expected modes, so a result of 0 or 1 shows that the merge chose it.
        arc->setFillMode(7);
        scene.candidates.append(arc);
        std::vector<QPointF> vertices;
        if (row.centre)
            vertices.emplace_back(0, 0);
        // Seventeen points from 0 to 90 degrees. The sine is negated because the plan's Y runs the
        // other way: the arc goes from (1000,0) to (0,-1000).
        for (int i = 0; i <= 16; ++i)
            vertices.emplace_back(1000 * std::cos(i * kPi / 32), -1000 * std::sin(i * kPi / 32));
        if (row.chordPoint)
            vertices.emplace_back(500, -500);
        scene.wipeout(vertices);
        EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
        EXPECT_EQ(arc->fillMode(), row.mode);
    }
}

TEST_F(WipeoutCompression, TwoPointPolylineMergesByItsPathAndCloses)
{
    Scene scene;
    auto *segment = scene.document.addObject<PolylineObject>();
    // The wipeout below touches both ends of this diagonal, but its third corner (400,0) lies
    // about 283 units off it.
    segment->setPoints({{0, 0, 0}, {400, 400, 0}});
    scene.candidates.append(segment);
    scene.wipeout({{0, 0}, {400, 0}, {400, 400}});
    EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
    // The segment was never closed here, so the merge has to do it for the fill to have an
    // outline.
    EXPECT_TRUE(segment->isClosed());
}

TEST_F(WipeoutCompression, NothingToDoChangesNothing)
{
    Scene scene;
    scene.circle(0, 0, 100);
    // Has the circle's own centre and radius, so the zero results below come from the missing
    // input and not from a poor match.
    const UniqueId wipeoutId = scene.wipeout(onCircle(0, 0, 100, 16))->id();
    EXPECT_EQ(compressWipeoutFills(nullptr, scene.wipeouts, scene.candidates), 0);
    EXPECT_EQ(compressWipeoutFills(&scene.document, {}, scene.candidates), 0);
    EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, {}), 0);
    EXPECT_TRUE(scene.alive(wipeoutId));
}

TEST_F(WipeoutCompression, BulgeArcs)
{
    struct Row
    {
        // The ends and bulge go in; centre, radius and the two angles in radians are expected
        // back.
        double x1, y1, x2, y2, bulge, cx, cy, r, start, end;
    };
    // The bulge is the tangent of a quarter of the arc's angle: 1 is a half circle and 0.4142 =
    // tan(22.5 degrees) a quarter circle. From start to end the angle falls for a positive bulge
    // and rises for a negative one, which is why the second row ends at 2 pi and not 0. Wrapped to
    // 0, the middle angle would be pi / 2 and the arc would lie on the other side.
    const Row rows[] = {
        // A half circle turns the way the bulge sign says, as a smaller arc does.
        {0, 0, 2, 0, 1, 1, 0, 1, kPi, 0},
        {0, 0, 2, 0, -1, 1, 0, 1, kPi, 2 * kPi},
        {0, 0, 2, 0, 0.41421356237309503, 1, 1, std::sqrt(2.0), 3 * kPi / 4, kPi / 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bulge);
        double cx, cy, r, start, end;
        arcFromBulge(row.x1, row.y1, row.x2, row.y2, row.bulge, cx, cy, r, start, end);
        EXPECT_NEAR(cx, row.cx, 1e-9);
        EXPECT_NEAR(cy, row.cy, 1e-9);
        EXPECT_NEAR(r, row.r, 1e-9);
        EXPECT_NEAR(start, row.start, 1e-9);
        EXPECT_NEAR(end, row.end, 1e-9);
        // Both ends lie on the circle, read with the plan's flipped Y.
        EXPECT_NEAR(cx + r * std::cos(end), row.x2, 1e-9);
        EXPECT_NEAR(cy - r * std::sin(end), row.y2, 1e-9);
        // The arc's middle stands the bulge times half the chord off it, on
        // the side the plan's polyline draws (every chord here runs along x).
        EXPECT_NEAR(cy - r * std::sin((start + end) / 2), -row.bulge * (row.x2 - row.x1) / 2, 1e-9);
    }
}

TEST_F(WipeoutCompression, EachFillableKindTakesAWipeoutOverItsOutline)
{
    struct Row
    {
        const char *name;
        // A function rather than an object, because each row runs in a document of its own and the
        // shape has to be created there.
        std::function<SceneObject2D *(Document &)> shape;
        std::vector<QPointF> wipeout;
        int merged;
    };
    // Points between the ones the outline is built from: only the outline
    // test can match them.
    const auto onEllipse = [](double a, double b, bool turned) {
        std::vector<QPointF> points;
        for (int i = 0; i < 48; ++i) {
            // The half step keeps the points off the multiples of 7.5 degrees, so none of them
            // falls on an end of an axis.
            const double t = (i + 0.5) * 2 * kPi / 48;
            // A quarter turn is written by swapping the two half axes, so these points don't
            // depend on the rotation code being tested.
            points.emplace_back(turned ? b * std::cos(t) : a * std::cos(t), turned ? a * std::sin(t) : b * std::sin(t));
        }
        return points;
    };
    const auto ellipse = [](bool turned) {
        // Captures the flag by value, since the outer call has returned by the time a row runs
        // this function.
        return [turned](Document &document) -> SceneObject2D * {
            auto *e = document.addObject<EllipseObject>();
            e->setSemiMajor(1000);
            e->setSemiMinor(500);
            if (turned)
                e->setRotation({0, 0, kPi / 2});
            return e;
        };
    };
    // A square whose top side bulges 50 units: a wipeout along the bulge is
    // off the straight side by more than the tolerance.
    const auto bulgedSquare = [](Document &document) -> SceneObject2D * {
        auto *p = document.addObject<PolylineObject>();
        p->setPoints({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}});
        // A bulge belongs to the segment that starts at its vertex, so the third one bends the
        // side from (1000,1000) to (0,1000). Its height is 0.1 * 500 = 50.
        p->setBulges({0, 0, 0.1, 0});
        return p;
    };
    // Listed in the order of the outline: three corners, seven points along the bulge, then the
    // last corner.
    std::vector<QPointF> alongBulge = {{0, 0}, {1000, 0}, {1000, 1000}};
    {
        double cx, cy, r, start, end;
        arcFromBulge(1000, 1000, 0, 1000, 0.1, cx, cy, r, start, end);
        // The first and last of the eight steps are left out, because the arc's ends are the
        // corners already in the list.
        for (int j = 1; j < 8; ++j) {
            const double a = start + j * (end - start) / 8;
            alongBulge.emplace_back(cx + r * std::cos(a), cy - r * std::sin(a));
        }
    }
    alongBulge.emplace_back(0, 1000);
    const auto spline = [](Document &document) -> SceneObject2D * {
        auto *s = document.addObject<SplineObject>();
        s->setFitPoints({{0, 0, 0}, {1000, 0, 0}, {1000, 600, 0}, {0, 600, 0}});
        s->setClosed(true);
        return s;
    };
    // The wipeout across the turned ellipse has the same centre and the same size and differs only
    // in direction, so that row fails if the rotation is ignored.
    const Row rows[] = {
        {"ellipse", ellipse(false), onEllipse(1000, 500, false), 1},
        {"turned ellipse", ellipse(true), onEllipse(1000, 500, true), 1},
        {"turned ellipse, wipeout across it", ellipse(true), onEllipse(1000, 500, false), 0},
        {"closed polyline along its bulge", bulgedSquare, alongBulge, 1},
        {"spline by its fit points", spline, {{0, 0}, {1000, 0}, {1000, 600}, {0, 600}}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        SceneObject2D *shape = row.shape(scene.document);
        scene.candidates.append(shape);
        // Shapes may start open or closed depending on their kind. The check below therefore asks
        // for closed after a merge and for no change otherwise.
        const bool closedBefore = shape->appearance().isClosed.value();
        const UniqueId wipeoutId = scene.wipeout(row.wipeout)->id();
        EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), row.merged);
        EXPECT_EQ(scene.alive(wipeoutId), row.merged == 0);
        EXPECT_EQ(shape->appearance().isClosed.value(), row.merged == 1 || closedBefore);
        // The exact comparison is sound because 0.75 has an exact binary form and is copied, not
        // computed.
        EXPECT_EQ(shape->appearance().fillOpacity.value() == 0.75, row.merged == 1);
    }
}

// The covered shape takes the wipeout's whole fill and closes; its stroke,
// geometry and organisation stay, and undoing the import's step undoes both.
TEST_F(WipeoutCompression, AMergeTakesTheWholeFillAndUndoesWithTheStep)
{
    Scene scene;
    auto *rectangle = scene.document.addObject<RectangleObject>();
    rectangle->setCorner1({0, 0, 0});
    rectangle->setCorner2({400, 200, 0});
    // This reference is read again after the merge and after the undo, which works because the
    // rectangle outlives both.
    Appearance2D &look = rectangle->appearance();
    look.strokeColor.setValue(int(0xff445566u));
    look.strokeWidth.setValue(3);
    look.isClosed.setValue(false);
    // The fill properties from here on are given values that differ from the wipeout's, so that
    // each one copied by the merge can be seen, and seen again when undone.
    look.fillColor.setValue(int(0xffffffffu));
    look.fillOpacity.setValue(0.0);
    look.fillType.setValue(0);
    look.fillTextureId.setValue(QString());
    look.fillTextureFit.setValue(0);
    look.useClassFillColor.setValue(false);
    scene.candidates.append(rectangle);
    // Puts the rectangle into a step of its own. Otherwise the undo below would take back its
    // creation too.
    scene.document.commitTransaction();

    // The wipeout's creation and the merge share this step, as they do in an import.
    scene.document.openTransaction("Import DWG");
    PolylineObject *wipeout = scene.wipeout({{0, 0}, {400, 0}, {400, 200}, {0, 200}}, 0xff102030u);
    // Used only before the merge, since it refers to an object the merge removes.
    Appearance2D &fill = wipeout->appearance();
    fill.fillType.setValue(1);
    fill.fillTextureId.setValue(QStringLiteral("texture-id"));
    fill.fillTextureFit.setValue(2);
    fill.useClassFillColor.setValue(true);
    const UniqueId wipeoutId = wipeout->id();
    EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
    EXPECT_EQ(quint32(look.fillColor.value()), 0xff102030u);
    EXPECT_DOUBLE_EQ(look.fillOpacity.value(), 0.75);
    EXPECT_EQ(look.fillType.value(), 1);
    EXPECT_EQ(look.fillTextureId.value(), QStringLiteral("texture-id"));
    EXPECT_EQ(look.fillTextureFit.value(), 2);
    EXPECT_TRUE(look.useClassFillColor.value());
    EXPECT_TRUE(look.isClosed.value());
    // The stroke must keep its own colour and width: a merge hands over the fill and nothing else
    // of the wipeout's look.
    EXPECT_EQ(quint32(look.strokeColor.value()), 0xff445566u);
    EXPECT_DOUBLE_EQ(look.strokeWidth.value(), 3);
    EXPECT_EQ(rectangle->corner2(), glm::dvec3(400, 200, 0));
    EXPECT_FALSE(scene.alive(wipeoutId));
    scene.document.commitTransaction();

    scene.document.undo();
    // Added and removed within the same step, the wipeout doesn't exist before it either, so undo
    // must not bring it back.
    EXPECT_FALSE(scene.alive(wipeoutId)) << "the wipeout came with the step";
    EXPECT_DOUBLE_EQ(look.fillOpacity.value(), 0.0);
    EXPECT_EQ(look.fillType.value(), 0);
    EXPECT_TRUE(look.fillTextureId.value().isEmpty());
    EXPECT_FALSE(look.useClassFillColor.value());
    EXPECT_FALSE(look.isClosed.value());
    scene.document.openTransaction("after");
}

// A wipeout through an arc's centre and ends matches by fingerprint, which
// chooses no fill mode.
TEST_F(WipeoutCompression, AnArcMatchedByItsKeyPointsKeepsItsFillMode)
{
    Scene scene;
    auto *arc = scene.document.addObject<ArcObject>();
    arc->setLocation({2000, 1000, 0});
    arc->setRadius(1000);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    // Here 7 has to survive, where in the sector and chord test it had to be replaced.
    arc->setFillMode(7);
    scene.candidates.append(arc);
    // The centre, the start and the end at 90 degrees, which is (2000, 1000 - 1000) with the
    // flipped Y. No vertex lies along the arc between its ends.
    scene.wipeout({{2000, 1000}, {3000, 1000}, {2000, 0}});
    EXPECT_EQ(compressWipeoutFills(&scene.document, scene.wipeouts, scene.candidates), 1);
    EXPECT_EQ(arc->fillMode(), 7);
    // Though the fill mode stays, the rest of the merge still happens: the arc closes and takes
    // the opacity.
    EXPECT_TRUE(arc->appearance().isClosed.value());
    EXPECT_DOUBLE_EQ(arc->appearance().fillOpacity.value(), 0.75);
}
