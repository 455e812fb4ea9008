/*
 * Covers a viewport crop from its stored JSON text to the outline on the sheet. Paths are encoded
 * to one canonical text and decoded leniently, while validation is a separate step that reports a
 * message. Storing a path goes through validation and raises a revision, whereas setting the text
 * directly does not, which lets the tests plant old or damaged texts. The last tests edit the
 * outline through grips, which change a buffer until the edit is committed.
 */
#include "tests/scene/data/ViewportSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace VRO;

namespace {

// The kind keeps its default of 0, which the encoder writes as a rectangle. Sizes are not checked
// here, so zero and negative ones can be built for the refusal cases.
Viewport::CropPath rectangle(double w, double h)
{
    Viewport::CropPath p;
    p.width = w;
    p.height = h;
    return p;
}

// Side 100, centred on the origin and counter-clockwise with y up. Edge 0 is the bottom one, from
// (-50,-50) to (50,-50), so the first bulge in a list belongs to it.
const QList<QPointF> kSquare{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

} // namespace

TEST(ViewportCropPath, TheCanonicalTextIsCompactSortedAndReadsBack)
{
    // Keys are in alphabetical order, there is no white space, and whole numbers carry no decimal
    // point. Stored crops are compared as text further down, so a change of format would show up
    // as a changed crop.
    EXPECT_EQ(Viewport::encodeCropPath(rectangle(400, 300)),
              QStringLiteral("{\"closed\":true,\"height\":300,\"kind\":\"rectangle\",\"version\":2,\"width\":400}"));
    EXPECT_EQ(Viewport::encodeCropPath(test::cropPolyline({{0, 0}, {10, 0}, {5, 8}})),
              QStringLiteral("{\"bulges\":[],\"closed\":true,\"kind\":\"polyline\",\"points\":[[0,0],[10,0],[5,8]],"
                             "\"version\":2}"));
    Viewport::CropPath spline;
    spline.kind = 2;
    spline.fitPoints = {{0, 0}, {10, 0}, {5, 8}};
    spline.beginTangent = {1, 0};
    spline.endTangent = {0, -1};
    // The polyline has three bulges for four points; the short list must come back as it is, not
    // padded to the number of edges.
    for (const Viewport::CropPath &path : {rectangle(400, 300), test::cropPolyline(kSquare, {0.5, 0, -1}), spline}) {
        const QString text = Viewport::encodeCropPath(path);
        const Viewport::CropPath back = Viewport::decodeCropPath(text);
        EXPECT_EQ(back.kind, path.kind) << text.toStdString();
        EXPECT_EQ(back.points, path.points);
        EXPECT_EQ(back.bulges, path.bulges);
        EXPECT_EQ(back.fitPoints, path.fitPoints);
        EXPECT_EQ(back.beginTangent, path.beginTangent);
        EXPECT_EQ(back.endTangent, path.endTangent);
        EXPECT_EQ(Viewport::encodeCropPath(back), text) << "one text per path";
    }
}

TEST(ViewportCropPath, TheReaderTakesEveryFormDocumentsHoldAndSurvivesDamagedText)
{
    // The decoder has no error result, so each case spells out the whole path expected from a
    // damaged text. Broken parts fall back to zero: the point [7] becomes (0,0), ["a",3] becomes
    // (0,3), and the third number of [1,2,3] is dropped. A list that is missing or is not an array
    // comes back empty.
    const struct
    {
        const char *text;
        int kind;
        QList<QPointF> points;
        QList<double> bulges;
        QList<QPointF> fitPoints;
        double width, height;
    } cases[] = {
        // The forms written before texts carried a version and a kind.
        {R"({"points":[[0,0],[10,0],[5,8]],"bulges":[0.5,0,0]})", 1, {{0, 0}, {10, 0}, {5, 8}}, {0.5, 0, 0}, {}, 0, 0},
        {R"({"pts":[[0,0],[100,0],[100,50]]})", 1, {{0, 0}, {100, 0}, {100, 50}}, {}, {}, 0, 0},
        {R"({"pts":[[0,0],[100,0],[100,50]],"bulges":[1]})", 1, {{0, 0}, {100, 0}, {100, 50}}, {1}, {}, 0, 0},
        {R"({"fitPoints":[[0,0],[10,0],[5,8]],"beginTangent":[1,0],"endTangent":[0,1]})", 2, {}, {}, {{0, 0}, {10, 0}, {5, 8}}, 0, 0},
        // The point list wins over a kind; case is ignored.
        {R"({"pts":[[0,0],[100,0],[100,50]],"kind":"spline"})", 1, {{0, 0}, {100, 0}, {100, 50}}, {}, {}, 0, 0},
        {R"({"kind":"Spline","fitPoints":[[0,0],[10,0],[5,8]]})", 2, {}, {}, {{0, 0}, {10, 0}, {5, 8}}, 0, 0},
        {R"({"kind":"rectangle","width":400,"height":"tall"})", 0, {}, {}, {}, 400, 0},
        // Short points, non-numbers and missing arrays.
        {R"({"kind":"polyline","points":[[7],["a",3],[1,2,3]],"bulges":["x",2]})", 1, {{0, 0}, {0, 3}, {1, 2}}, {0, 2}, {}, 0, 0},
        {R"({"kind":"polyline"})", 1, {}, {}, {}, 0, 0},
        {R"({"kind":"polyline","points":{"0":[1,2]}})", 1, {}, {}, {}, 0, 0},
        // Not an object: an empty rectangle.
        {"", 0, {}, {}, {}, 0, 0},
        {"[1,2,3]", 0, {}, {}, {}, 0, 0},
        {"{\"kind\":", 0, {}, {}, {}, 0, 0},
        {"\xff\xfe garbage", 0, {}, {}, {}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Viewport::CropPath path = Viewport::decodeCropPath(QString::fromUtf8(c.text));
        EXPECT_EQ(path.kind, c.kind);
        EXPECT_EQ(path.points, c.points);
        EXPECT_EQ(path.bulges, c.bulges);
        EXPECT_EQ(path.fitPoints, c.fitPoints);
        EXPECT_EQ(path.width, c.width);
        EXPECT_EQ(path.height, c.height);
    }
    // A point list longer than any drawn crop is not read at all.
    QString huge = QStringLiteral("{\"pts\":[");
    for (int i = 0; i < 20001; ++i)
        huge += QStringLiteral("[%1,0],").arg(i);
    // Drops the trailing comma so that the text is valid JSON; the empty result then comes from
    // the length limit and not from a parse error.
    huge.chop(1);
    huge += QStringLiteral("]}");
    EXPECT_TRUE(Viewport::decodeCropPath(huge).points.isEmpty());
}

TEST(ViewportCropPath, ValidationGivesTheFirstFailingRulesMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Viewport::CropPath spline;
    spline.kind = 2;
    spline.fitPoints = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The same four corners in crossing order: a spline is checked for self-intersection too.
    Viewport::CropPath bowTieSpline = spline;
    bowTieSpline.fitPoints = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // Order of the rules matters where a shape breaks several. The bow tie's shoelace terms are 0,
    // -100, 100 and 0, a signed area of zero, yet it must be reported as crossing and not as
    // lacking area. The twice closed square fails on its closing edge, which runs from (0,0) to
    // (0,0). In the vertex case (5,0) lies on the first edge, so touching counts as crossing.
    const struct
    {
        const char *name;
        Viewport::CropPath path;
        const char *message; // empty: accepted
    } cases[] = {
        {"rectangle", rectangle(10, 5), ""},
        {"flat rectangle", rectangle(10, 0), "Crop rectangle must have positive size."},
        {"negative rectangle", rectangle(-10, 5), "Crop rectangle must have positive size."},
        {"two points", test::cropPolyline({{0, 0}, {10, 0}}), "Crop must be one closed path with at least three points."},
        {"square twice closed", test::cropPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), "Crop contains a degenerate segment."},
        {"nan point", test::cropPolyline({{0, 0}, {nan, 0}, {5, 5}}), "Crop contains a degenerate segment."},
        {"collinear", test::cropPolyline({{0, 0}, {10, 0}, {20, 0}}), "Crop has no non-zero winding area."},
        {"bow tie", test::cropPolyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), "Crop path self-intersects."},
        {"vertex on an edge", test::cropPolyline({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}), "Crop path self-intersects."},
        {"counter-clockwise square", test::cropPolyline(kSquare), ""},
        {"clockwise square", test::cropPolyline({{-50, 50}, {50, 50}, {50, -50}, {-50, -50}}), ""},
        {"concave L", test::cropPolyline({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}), ""},
        {"bulges do not count", test::cropPolyline(kSquare, {1, 1, 1, 1}), ""},
        {"spline", spline, ""},
        {"crossing spline", bowTieSpline, "Crop path self-intersects."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a marker to show that an accepted path leaves the caller's text alone.
        QString reason = QStringLiteral("untouched");
        const bool ok = Viewport::validateCropPath(c.path, &reason);
        EXPECT_EQ(ok, *c.message == '\0');
        EXPECT_EQ(reason, ok ? QStringLiteral("untouched") : QString::fromUtf8(c.message));
    }
    // The crossing test is quadratic: an outline no one drew is refused
    // before it runs.
    QList<QPointF> many;
    // The points lie on an arc of radius 1e6, 1e-4 radians or about 100 units apart, sweeping 2
    // radians in all. None coincide and the outline does not cross itself, so only the count of
    // 20001 can be the reason for refusal.
    for (int i = 0; i < 20001; ++i)
        many.append(QPointF(std::cos(i * 1e-4), std::sin(i * 1e-4)) * 1e6);
    QString reason;
    EXPECT_FALSE(Viewport::validateCropPath(test::cropPolyline(many), &reason));
    EXPECT_EQ(reason, QStringLiteral("Crop has too many points."));
}

TEST(ViewportCropPath, StoringValidatesRaisesTheRevisionOnceAndAnUnchangedCropWritesNothing)
{
    test::ViewportSheet s;
    const QStringList steps = s.doc.undoStackNames();
    QString error;
    // The frame as a crop is what the viewport already has.
    EXPECT_TRUE(s.viewport->setCropPath(rectangle(2000, 1500), &error));
    EXPECT_TRUE(s.shape().isEmpty());
    EXPECT_EQ(s.revision(), 0);

    // The refused crop is tried inside a transaction that is still committed, to show that a
    // refusal writes neither the text nor the revision.
    s.doc.openTransaction(QStringLiteral("Refused"));
    EXPECT_FALSE(s.viewport->setCropPath(test::cropPolyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), &error));
    s.doc.commitTransaction();
    EXPECT_EQ(error, QStringLiteral("Crop path self-intersects."));
    EXPECT_TRUE(s.shape().isEmpty());
    EXPECT_EQ(s.revision(), 0);

    s.doc.openTransaction(QStringLiteral("Crop"));
    ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline(kSquare), &error));
    s.doc.commitTransaction();
    EXPECT_EQ(s.shape(), Viewport::encodeCropPath(test::cropPolyline(kSquare)));
    EXPECT_EQ(s.revision(), 1);
    // Taken after the real crop, so that the repeated one can be shown to leave the undo stack
    // exactly as it was.
    const QStringList afterCrop = s.doc.undoStackNames();
    EXPECT_EQ(afterCrop.last(), QStringLiteral("Crop"));

    s.doc.openTransaction(QStringLiteral("Same again"));
    EXPECT_TRUE(s.viewport->setCropPath(test::cropPolyline(kSquare), &error));
    s.doc.commitTransaction();
    EXPECT_EQ(s.revision(), 1);
    EXPECT_EQ(s.doc.undoStackNames(), afterCrop) << "an unchanged crop records no step";
    EXPECT_TRUE(s.viewport->isCropValid(&error));
    (void)steps;
}

TEST(ViewportCropPath, StoredTextsAreJudgedHolesIncluded)
{
    test::ViewportSheet s;
    // An empty text means no crop and is valid. Texts that are not a JSON object decode to a
    // rectangle of zero size, which explains why they fail with the size message. Holes are
    // refused only when the list has entries.
    const struct
    {
        const char *text;
        bool valid;
        const char *message;
    } cases[] = {
        {"", true, ""},
        {R"({"kind":"polyline","points":[[0,0],[10,0],[5,8]],"holes":[[[1,1],[2,1],[2,2]]]})", false, "Crop holes are not supported."},
        {R"({"kind":"polyline","points":[[0,0],[10,0],[5,8]],"holes":[]})", true, ""},
        {R"({"kind":"polyline","points":[[0,0],[10,10],[10,0],[0,10]]})", false, "Crop path self-intersects."},
        {R"({"kind":"rectangle","width":0,"height":5})", false, "Crop rectangle must have positive size."},
        {"not json", false, "Crop rectangle must have positive size."},
        {"[1,2]", false, "Crop rectangle must have positive size."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Stores the text unchecked; judging it is left to isCropValid.
        s.viewport->setCropShape(QString::fromUtf8(c.text));
        QString error;
        EXPECT_EQ(s.viewport->isCropValid(&error), c.valid);
        EXPECT_EQ(error, QString::fromUtf8(c.message));
    }
    // A text that is no JSON object keeps the frame on the sheet.
    s.viewport->setCropShape(QStringLiteral("not json"));
    // The frame is centred on the origin, so 2000 by 1500 starts at (-1000,-750). A damaged text
    // must not make the viewport's content area vanish.
    EXPECT_EQ(s.viewport->cropLocalBoundingRect(), QRectF(-1000, -750, 2000, 1500));
}

TEST(ViewportCropPath, RecomputeRewritesAValidPointListWithoutANewRevision)
{
    test::ViewportSheet s;
    // An older form without version or kind. Recomputing turns it into the canonical text, but the
    // shape is the same, so the revision stays at 0.
    s.viewport->setCropShape(QStringLiteral(R"({"pts":[[-50,-50],[50,-50],[50,50],[-50,50]]})"));
    s.viewport->recompute();
    EXPECT_EQ(s.shape(), Viewport::encodeCropPath(test::cropPolyline(kSquare)));
    EXPECT_EQ(s.revision(), 0);
    const QString invalid = QStringLiteral(R"({"pts":[[0,0],[10,10],[10,0],[0,10]]})");
    s.viewport->setCropShape(invalid);
    s.viewport->recompute();
    // An invalid outline is left exactly as written, so recomputing never loses what the document
    // held.
    EXPECT_EQ(s.shape(), invalid);
}

TEST(ViewportCropPath, CornersAndBoundsFollowTheDrawnOutline)
{
    test::ViewportSheet s;
    EXPECT_TRUE(s.viewport->cropPolygonLocal().isEmpty());
    EXPECT_EQ(s.viewport->cropLocalBoundingRect(), QRectF(-1000, -750, 2000, 1500));
    ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline(kSquare, {1, 0, 0, 0}), nullptr));
    // The polygon holds only the corner points even though the first edge is a half circle, so it
    // cannot stand in for the bounds.
    EXPECT_EQ(s.viewport->cropPolygonLocal(), QPolygonF(kSquare)) << "arcs are not flattened";

    // Bounds and outline come from the one bulge rule the outline is drawn
    // with: a positive bulge on the bottom edge, run left to right, bows
    // outward (down), the half circle included; a negative one bows inward.
    const struct
    {
        double bulge;
        // An arc rises from its chord by the bulge times half the chord. For 0.5 on the edge of
        // length 100 that is 25, so the top of the bounds moves from -50 to -75 and the height
        // grows to 125. For 1 it is 50, giving -100 and 150. Negative bulges stay inside the
        // square and leave its bounds unchanged.
        QRectF bounds;
    } arcs[] = {
        {0.5, QRectF(-50, -75, 100, 125)},
        {1.0, QRectF(-50, -100, 100, 150)},
        {-1.0, QRectF(-50, -50, 100, 100)},
        {-0.5, QRectF(-50, -50, 100, 100)},
    };
    for (const auto &arc : arcs) {
        SCOPED_TRACE(arc.bulge);
        // One bulge for four edges: those without an entry are straight, as the unchanged width of
        // 100 shows.
        ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline(kSquare, {arc.bulge}), nullptr));
        const QRectF bounds = s.viewport->cropLocalBoundingRect();
        const QRectF drawn = Viewport::cropOutline(s.viewport->cropPath()).boundingRect();
        // The drawing's arcs are cubic spans, a few thousandths off the circle.
        for (const auto &[got, want, tolerance] :
             {std::tuple{bounds, drawn, 1e-9}, std::tuple{bounds, arc.bounds, 1e-2}}) {
            // Runs twice: against the drawn outline almost exactly, since both must follow the
            // same rule, and against the ideal circle with room for the cubic approximation.
            EXPECT_NEAR(got.left(), want.left(), tolerance);
            EXPECT_NEAR(got.top(), want.top(), tolerance);
            EXPECT_NEAR(got.width(), want.width(), tolerance);
            EXPECT_NEAR(got.height(), want.height(), tolerance);
        }
    }
    // A spline that collapses to one point has no outline.
    s.viewport->setCropShape(QStringLiteral(R"({"kind":"spline","fitPoints":[[5,5],[5,5],[5,5]]})"));
    // The text is a JSON object with a kind, so the bounds are empty here and do not fall back to
    // the frame.
    EXPECT_EQ(s.viewport->cropLocalBoundingRect(), QRectF(0, 0, 0, 0));
}

TEST(ViewportCropPath, GripsExistOnlyDuringAnEditAndEveryGripEditIsValidated)
{
    test::ViewportSheet s;
    EXPECT_TRUE(s.viewport->editHandles().isEmpty());
    EXPECT_TRUE(s.viewport->editEdgesLocal().isEmpty());
    // Without an open edit the grip calls fail and there is nothing to grab.
    EXPECT_FALSE(s.viewport->moveEditVertex(0, QPointF(1, 1)));
    EXPECT_FALSE(s.viewport->insertEditVertex(0, QPointF(1, 1)));

    s.viewport->beginCropEdit();
    // The uncropped frame is offered as four corners. Edge i runs from corner i to the next, so
    // edge 3 closes the outline from the last corner back to the first.
    const QList<SceneObject2D::EditHandle> handles = s.viewport->editHandles();
    ASSERT_EQ(handles.size(), 4);
    EXPECT_EQ(handles[0].position, QPointF(-1000, -750));
    EXPECT_EQ(handles[2].position, QPointF(1000, 750));
    EXPECT_TRUE(handles[3].removable);
    const QList<QLineF> edges = s.viewport->editEdgesLocal();
    ASSERT_EQ(edges.size(), 4);
    EXPECT_EQ(edges[3], QLineF(QPointF(-1000, 750), QPointF(-1000, -750)));

    int changed = 0;
    QStringList rejected;
    QObject::connect(s.viewport, &Viewport::cropEditChanged, [&changed] { ++changed; });
    QObject::connect(s.viewport, &Viewport::cropEditRejected, [&rejected](const QString &why) { rejected << why; });
    // The steps run in order on one buffer, each starting from what the previous one left. An
    // empty message with ok false means a silent refusal: a bad index or a triangle's last corners
    // emit no rejection signal, while a failed validation does.
    struct Step
    {
        const char *name;
        std::function<bool()> edit;
        bool ok;
        const char *message;
        int points;
    };
    // Dragging corner 2 to (-1500,0) makes the edge from (1000,-750) pass x = -1000 at y = -150,
    // across the closing edge, so it is refused. Inserting on edge 3 adds index 4, which makes 5
    // the first edge index out of range.
    const Step steps[] = {
        {"drag a corner: the rectangle becomes a polygon", [&] { return s.viewport->moveEditVertex(2, QPointF(500, 600)); }, true, "", 4},
        {"onto its neighbour", [&] { return s.viewport->moveEditVertex(2, QPointF(1000, -750)); }, false, "Crop contains a degenerate segment.", 4},
        {"across the opposite edge", [&] { return s.viewport->moveEditVertex(2, QPointF(-1500, 0)); }, false, "Crop path self-intersects.", 4},
        {"insert on the closing edge appends", [&] { return s.viewport->insertEditVertex(3, QPointF(-1200, 0)); }, true, "", 5},
        {"insert past the last edge", [&] { return s.viewport->insertEditVertex(5, QPointF(0, 0)); }, false, "", 5},
        {"move an edge", [&] { return s.viewport->moveEditEdge(0, QPointF(-1000, -800), QPointF(1000, -800)); }, true, "", 5},
        {"remove a vertex", [&] { return s.viewport->removeEditVertex(4); }, true, "", 4},
        {"remove another", [&] { return s.viewport->removeEditVertex(3); }, true, "", 3},
        {"a triangle keeps its three", [&] { return s.viewport->removeEditVertex(0); }, false, "", 3},
        {"negative index", [&] { return s.viewport->moveEditVertex(-1, QPointF()); }, false, "", 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const Viewport::CropPath before = s.viewport->cropEditPath();
        // Counts are taken before each edit, so a step must add exactly one change when accepted
        // and none when refused.
        const int changes = changed, refusals = int(rejected.size());
        EXPECT_EQ(step.edit(), step.ok);
        EXPECT_EQ(s.viewport->cropEditPath().kind, 1);
        EXPECT_EQ(s.viewport->cropEditPath().points.size(), step.points);
        EXPECT_EQ(changed, changes + (step.ok ? 1 : 0));
        EXPECT_EQ(rejected.size(), refusals + (*step.message ? 1 : 0));
        // The check for an empty list avoids calling last() on it when the expected signal did not
        // arrive.
        if (*step.message && !rejected.isEmpty()) {
            EXPECT_EQ(rejected.last(), QString::fromUtf8(step.message));
        }
        if (!step.ok) {
            EXPECT_EQ(s.viewport->cropEditPath().points, before.points) << "a refused edit keeps the outline";
        }
    }
    EXPECT_TRUE(s.shape().isEmpty()) << "grips edit the buffer only";
    ASSERT_TRUE(s.viewport->finishCropEdit(true, nullptr));
    EXPECT_TRUE(s.shape().contains(QLatin1String("\"kind\":\"polyline\"")));
    EXPECT_TRUE(s.shape().contains(QLatin1String("\"bulges\":[]")));
    // Six accepted grip edits add up to a single revision, because only the commit stores the
    // crop.
    EXPECT_EQ(s.revision(), 1);
}

TEST(ViewportCropPath, AGripEditStraightensArcsAndASplineKeepsItsKind)
{
    test::ViewportSheet s;
    ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline(kSquare, {0.5, 0.5, 0.5, 0.5}), nullptr));
    s.viewport->beginCropEdit();
    ASSERT_TRUE(s.viewport->moveEditVertex(0, QPointF(-60, -60)));
    // Moving one corner drops all four bulges, not just those of the two edges that meet there.
    EXPECT_TRUE(s.viewport->cropEditPath().bulges.isEmpty());
    s.viewport->finishCropEdit(false, nullptr);

    Viewport::CropPath spline;
    spline.kind = 2;
    spline.fitPoints = kSquare;
    spline.beginTangent = QPointF(1, 0);
    ASSERT_TRUE(s.viewport->setCropPath(spline, nullptr));
    s.viewport->beginCropEdit();
    // For a spline the vertex index addresses the fit points, and the begin tangent survives the
    // move.
    ASSERT_TRUE(s.viewport->moveEditVertex(1, QPointF(70, -50)));
    EXPECT_EQ(s.viewport->cropEditPath().kind, 2);
    EXPECT_EQ(s.viewport->cropEditPath().fitPoints.at(1), QPointF(70, -50));
    EXPECT_EQ(s.viewport->cropEditPath().beginTangent, QPointF(1, 0));
    s.viewport->finishCropEdit(false, nullptr);
}
