// A drawing exported as DXF (the exporter and plotcast) and imported again
// (plotsift and the drawing importer) comes back where it was: every shape's
// world outline, every text's place, turn and lines, within 1e-6 scene units.
// ezdxf reads the file in between and finds nothing to report or repair.
#include "exchange/dwg/DwgExporter.h"
#include "exchange/dwg/DwgImporter.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "support/Ezdxf.h"

#include "PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cmath>
#include <vector>

using namespace VRO;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Besides distances in scene units, the text test uses this for angles in radians and for font
// sizes.
constexpr double kTolerance = 1e-6;

std::vector<glm::dvec2> worldOutline(const SceneObject2D &object)
{
    // Both sides of a comparison are moved into world coordinates, so a shape may come back with a
    // different location, rotation or local points and still match. World z is dropped: shapes are
    // compared in plan.
    const glm::dmat4 m = object.worldMatrix();
    std::vector<glm::dvec2> points;
    // Originals and imported shapes are sampled with the same argument. sameOutline() relies on
    // this, since it demands equal point counts.
    for (const QPointF &p : object.extrusionFootprintLocal(72)) {
        const glm::dvec4 w = m * glm::dvec4(p.x(), p.y(), 0.0, 1.0);
        points.emplace_back(w.x, w.y);
    }
    return points;
}

// Every point of one outline lies on a point of the other: the same shape,
// whichever point it starts from and whichever way it runs.
::testing::AssertionResult sameOutline(const SceneObject2D &a, const SceneObject2D &b)
{
    const std::vector<glm::dvec2> pa = worldOutline(a), pb = worldOutline(b);
    // Two empty outlines would otherwise match without a single point compared.
    if (pa.empty() || pa.size() != pb.size())
        return ::testing::AssertionFailure() << pa.size() << " points against " << pb.size();
    // One direction is not enough. With a = {A, A, B} and b = {A, B, C} the sizes agree and every
    // point of a has a partner in b; only the pass from b to a finds that C has none. Pointers
    // keep the vectors from being copied into the pairs.
    for (const auto &[from, to] : {std::pair{&pa, &pb}, std::pair{&pb, &pa}})
        for (const glm::dvec2 &p : *from) {
            // Larger than any real distance here, so the first candidate replaces it. A NaN
            // distance does not, because std::min keeps its first argument then, and the point is
            // reported as a mismatch.
            double nearest = 1e300;
            for (const glm::dvec2 &q : *to)
                nearest = std::min(nearest, glm::length(p - q));
            if (nearest > kTolerance)
                return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is " << nearest << " away";
        }
    return ::testing::AssertionSuccess();
}

// Takes a point in the object's own coordinates; its z is ignored, as in worldOutline().
glm::dvec2 world(const SceneObject2D &object, const glm::dvec3 &local)
{
    const glm::dvec4 w = object.worldMatrix() * glm::dvec4(local.x, local.y, 0.0, 1.0);
    return {w.x, w.y};
}

::testing::AssertionResult samePoint(const glm::dvec2 &a, const glm::dvec2 &b, const char *what)
{
    if (glm::length(a - b) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": (" << a.x << ", " << a.y << ") against (" << b.x << ", " << b.y
                                         << ")";
}

// Lines by their ends; arcs by centre and ends (their outlines are sampled
// by sweep, which the file's rounding may tip by one piece); the rest by
// their outlines.
::testing::AssertionResult sameShape(const SceneObject2D &a, const SceneObject2D &b)
{
    // The type of `a`, the original, picks the comparison. Start is held against start and end
    // against end, so a line that comes back reversed fails, unlike a shape judged by
    // sameOutline().
    if (const auto *la = qobject_cast<const LineObject *>(&a)) {
        const auto *lb = qobject_cast<const LineObject *>(&b);
        if (!lb)
            return ::testing::AssertionFailure() << "not a line";
        if (auto r = samePoint(world(*la, la->startPoint()), world(*lb, lb->startPoint()), "start"); !r)
            return r;
        return samePoint(world(*la, la->endPoint()), world(*lb, lb->endPoint()), "end");
    }
    // The local origin is the arc's centre, and the first and last outline points are its ends.
    // The two outlines may differ in point count, but not in direction.
    if (qobject_cast<const ArcObject *>(&a)) {
        const std::vector<glm::dvec2> pa = worldOutline(a), pb = worldOutline(b);
        if (pa.empty() || pb.empty())
            return ::testing::AssertionFailure() << "no outline";
        if (auto r = samePoint(world(a, {0, 0, 0}), world(b, {0, 0, 0}), "centre"); !r)
            return r;
        if (auto r = samePoint(pa.front(), pb.front(), "start"); !r)
            return r;
        return samePoint(pa.back(), pb.back(), "end");
    }
    return sameOutline(a, b);
}

class DxfRoundTrip : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    void SetUp() override
    {
        // The transaction stays open through the whole test body, so everything add() and the
        // setters do to `source` falls inside it; TearDown() commits it.
        source.openTransaction("setup");
        space = source.addObject<GeneralSceneDescription>();
        // add() names no parent, while roundTrip() exports `space`; making it the active container
        // is the fixture's link between the two.
        source.setActiveContainer(space);
    }
    void TearDown() override
    {
        source.commitTransaction();
    }

    // Rotation is in radians about z. The shape starts out stroked, open and unfilled, so a test
    // that needs a closed or filled one must set that after this call.
    template <class T> T *add(glm::dvec3 location, double rotation = 0)
    {
        auto *o = source.addObject<T>();
        o->setLocation(location);
        o->setRotation({0, 0, rotation});
        // The colour does not fit a signed int as a positive number; the cast keeps its 32 bits
        // and yields a negative value.
        o->appearance().strokeColor.setValue(int(0xFF336699u));
        o->appearance().strokeWidth.setValue(2.5);
        o->appearance().isClosed.setValue(false);
        o->appearance().fillOpacity.setValue(0.0);
        return o;
    }

    // Export, audit with ezdxf, import into `imported`; its 2D objects in order.
    std::vector<SceneObject2D *> roundTrip()
    {
        const QString dxf = dir.filePath("plan.dxf");
        // The same 10 goes to apply() below. The tests compare coordinates without any scaling of
        // their own, so the two calls have to agree.
        const DxfExportResult exported = DwgExporter().exportToDxf(space, dxf, 10, VRO_PLOTCAST_PATH, nullptr);
        // Checks here are EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value. A failed step is recorded and the rest still runs, so callers must
        // check the size of the result before indexing it.
        EXPECT_TRUE(exported.ok) << exported.error.toStdString();
        EXPECT_TRUE(test::auditClean(test::runEzdxf("", dxf)));
        const DwgScanResult scanned = DwgImporter().scan(dxf, VRO_PLOTSIFT_PATH);
        EXPECT_TRUE(scanned.ok) << scanned.error.toStdString();
        QString error;
        DwgImporter().apply(scanned, &imported, 10, nullptr, false, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        std::vector<SceneObject2D *> objects;
        // The document's own order is kept, and the tests match results to originals by index.
        // Objects that are not 2D are skipped. The pointers are borrowed from `imported` and must
        // not be deleted.
        for (const auto &o : imported.objects())
            if (auto *shape = qobject_cast<SceneObject2D *>(o.get()))
                objects.push_back(shape);
        return objects;
    }

    Document source;
    Document imported;
    GeneralSceneDescription *space = nullptr;
    QTemporaryDir dir;
    // Built from `dir`, so it must be declared after it; destruction then runs in reverse and
    // `dir` goes last.
    vro_test::PrivateTempFolder tmp{dir};
};

TEST_F(DxfRoundTrip, ShapesComeBackWithTheirOutlines)
{
    std::vector<SceneObject2D *> originals;
    auto *line = add<LineObject>({100, 50, 0}, 0.4);
    line->setStartPoint({-80, -20, 0});
    line->setEndPoint({120, 30, 0});
    originals.push_back(line);

    auto *circle = add<CircleObject>({-300, 200, 0});
    circle->setRadius(45);
    originals.push_back(circle);

    // The third arc runs past a full turn: 7.0 is 0.717 beyond 2π, so wrapping the end angle alone
    // would put it below the start. Its turn of -2.0 places it between 3.5 and 5.0 in the world.
    for (const auto &[start, end, theta] : {std::tuple{0.3, 1.2, 0.5}, std::tuple{kPi / 4, kPi / 2, 0.0},
                                            std::tuple{5.5, 7.0, -2.0}}) {
        auto *arc = add<ArcObject>({250, -120, 0}, theta);
        arc->setRadius(60);
        arc->setStartAngle(start);
        arc->setEndAngle(end);
        originals.push_back(arc);
    }

    // A wide ellipse and two tall ones: DXF keeps its ratio at 1 or below.
    for (const auto &[a, b, theta] : {std::tuple{80.0, 30.0, 0.3}, std::tuple{30.0, 80.0, 0.0},
                                      std::tuple{25.0, 70.0, -0.7}}) {
        // For 30 by 80 the plain ratio would be 80/30, about 2.67. With the longer axis taken as
        // the major one it is 0.375, and the ellipse needs an extra quarter turn; sameOutline()
        // accepts the different starting point this can bring.
        auto *ellipse = add<EllipseObject>({500, 400, 0}, theta);
        ellipse->setSemiMajor(a);
        ellipse->setSemiMinor(b);
        originals.push_back(ellipse);
    }

    auto *polyline = add<PolylineObject>({-50, -400, 0}, 0.25);
    polyline->setPoints({{0, 0, 0}, {200, 0, 0}, {200, 150, 0}, {-40, 150, 0}});
    // One bulge per point, the last for the closing segment. In DXF terms, the tangent of a
    // quarter of the arc's angle, 0.5 bends through about 106 degrees and -0.3 through about 67
    // the other way.
    polyline->setBulges({0.5, 0, -0.3, 0});
    polyline->appearance().isClosed.setValue(true);
    originals.push_back(polyline);

    auto *rectangle = add<RectangleObject>({700, -300, 0}, 0.6);
    // The middle of the rectangle is (10, 5), not the local origin, so turning it about the wrong
    // point would shift the outline and show up.
    rectangle->setCorner1({-40, -25, 0});
    rectangle->setCorner2({60, 35, 0});
    originals.push_back(rectangle);

    auto *spline = add<SplineObject>({-600, -100, 0}, 0.2);
    spline->setFitPoints({{0, 0, 0}, {100, 80, 0}, {220, -30, 0}, {330, 40, 0}});
    originals.push_back(spline);

    const std::vector<SceneObject2D *> back = roundTrip();
    // Listed in the order the shapes were added. The rectangle and the spline come back as
    // polylines, so the last three entries are alike and only their outlines tell them apart.
    const QStringList expected{"LineObject",     "CircleObject",   "ArcObject",      "ArcObject",
                               "ArcObject",      "EllipseObject",  "EllipseObject",  "EllipseObject",
                               "PolylineObject", "PolylineObject", "PolylineObject"};
    QStringList got;
    for (SceneObject2D *o : back)
        got << o->typeName();
    // Equal lists also mean equal lengths, which makes back[i] valid in the loop below.
    ASSERT_EQ(got, expected);
    for (size_t i = 0; i < originals.size(); ++i)
        EXPECT_TRUE(sameShape(*originals[i], *back[i])) << i << " " << originals[i]->typeName().toStdString();
}

TEST_F(DxfRoundTrip, FillsComeBackWithTheirPoints)
{
    // A filled rectangle without an outline is one SOLID.
    auto *solid = add<RectangleObject>({100, 100, 0}, 0.3);
    solid->setCorner1({0, 0, 0});
    solid->setCorner2({50, 30, 0});
    solid->appearance().isClosed.setValue(true);
    solid->appearance().fillOpacity.setValue(1.0);
    solid->appearance().strokeWidth.setValue(0.0);
    solid->appearance().fillColor.setValue(int(0xFF00AA00u));

    auto *hatch = add<HatchObject>({-200, 50, 0}, -0.4);
    hatch->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {20, 20, 0}, {60, 20, 0}, {40, 70, 0}});
    // The points form one flat list that the loop sizes cut up: the first 4 are the square, the
    // next 3 the triangle inside it. The sizes must add up to the 7 points.
    hatch->setLoopSizes({4, 3});
    hatch->appearance().fillColor.setValue(int(0xFFAA0000u));
    hatch->appearance().fillOpacity.setValue(1.0);

    const std::vector<SceneObject2D *> back = roundTrip();
    // The hatch's two boundary outlines stay in the drawing as polylines of their own.
    QStringList got;
    for (SceneObject2D *o : back)
        got << o->typeName();
    // The static_cast of back[3] below depends on this check having stopped the test if the type
    // differs.
    ASSERT_EQ(got, (QStringList{"PolylineObject", "PolylineObject", "PolylineObject", "HatchObject"}));
    EXPECT_TRUE(sameOutline(*solid, *back[0]));

    const auto worldPoints = [](const SceneObject2D &o, const std::vector<glm::dvec3> &local) {
        std::vector<glm::dvec2> out;
        for (const glm::dvec3 &p : local)
            out.push_back(world(o, p));
        return out;
    };
    auto *hatchBack = static_cast<HatchObject *>(back[3]);
    EXPECT_EQ(hatchBack->loopSizes(), (std::vector<double>{4, 3}));
    const std::vector<glm::dvec2> want = worldPoints(*hatch, hatch->points());
    const std::vector<glm::dvec2> have = worldPoints(*hatchBack, hatchBack->points());
    ASSERT_EQ(have.size(), want.size());
    // Points are compared index by index, so their order and the start of each loop must survive
    // too, which sameOutline() would not notice.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_LT(glm::length(have[i] - want[i]), kTolerance) << i;
}

TEST_F(DxfRoundTrip, TextsComeBackLineByLineAtTheirPlaces)
{
    struct Case {
        const char *html;
        double rotation;
        QStringList lines;
    };
    const Case cases[] = {
        {"<p>one</p><p>two</p><p>three</p>", 0.0, {"one", "two", "three"}},
        {"<p>Truss 1</p>", kPi / 6, {"Truss 1"}},
        {"<p>up</p><p>down</p>", -1.1, {"up", "down"}},
    };
    std::vector<TextObject *> texts;
    for (const Case &c : cases) {
        // texts.size() is the index of the text being added, giving x = 100, 600 and 1100.
        auto *text = add<TextObject>({100.0 + 500 * double(texts.size()), 200, 0}, c.rotation);
        text->setFontSize(12);
        text->setRichText(QString::fromUtf8(c.html));
        texts.push_back(text);
    }
    const std::vector<SceneObject2D *> back = roundTrip();
    // Runs on across all texts, since each line returns as an object of its own: 0 to 2 for the
    // first text, 3 for the second, 4 and 5 for the third. The final check rules out extra
    // objects.
    size_t next = 0;
    for (size_t t = 0; t < texts.size(); ++t) {
        const Case &c = cases[t];
        glm::dvec2 previous{};
        for (qsizetype line = 0; line < c.lines.size(); ++line, ++next) {
            ASSERT_LT(next, back.size());
            auto *text = qobject_cast<TextObject *>(back[next]);
            ASSERT_TRUE(text) << back[next]->typeName().toStdString();
            // Parsing the HTML reduces it to its text, so the markup around a line may change.
            QTextDocument plain;
            plain.setHtml(text->richText());
            EXPECT_EQ(plain.toPlainText(), c.lines[line]);
            EXPECT_NEAR(text->rotation().z, c.rotation, kTolerance) << c.html;
            EXPECT_NEAR(text->fontSize(), 12, kTolerance);
            const glm::dvec2 at(text->location().x, text->location().y);
            if (line == 0) {
                // The first line's box is where the text's box was.
                EXPECT_NEAR(at.x, texts[t]->location().x, kTolerance) << c.html;
                EXPECT_NEAR(at.y, texts[t]->location().y, kTolerance) << c.html;
            } else {
                // Each further line one line lower, along the text's turn.
                const glm::dvec2 step = at - previous;
                // Turning a downward step (0, d) by θ gives (-d sin θ, d cos θ), and atan2 with x
                // negated recovers θ. For -1.1 the step is d times (0.891, 0.454), and
                // atan2(-0.891, 0.454) is -1.1.
                EXPECT_NEAR(std::atan2(-step.x, step.y), c.rotation, kTolerance) << c.html;
                // Only a lower bound, 2743.2 scene units: it catches lines that fall on top of
                // each other without fixing the exact spacing.
                EXPECT_GT(glm::length(step), 12 * 254 * 0.9) << c.html;
            }
            previous = at;
        }
    }
    EXPECT_EQ(next, back.size());
}

} // namespace
