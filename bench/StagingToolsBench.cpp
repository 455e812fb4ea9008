/*
 * Times two editing gestures: the snap search while a stage deck is placed among many others, and
 * the repeated update of an edge drag on a closed polyline. The deck field is built once and kept
 * between runs. Each edge run instead makes its own document and outline, begins a drag, updates
 * it in the timed loop and cancels it. The edge benchmarks share one routine and differ only in
 * outline and offset.
 */
#include "BenchApplication.h"

#include "ops/DimensionOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/PolylineObject.h"
#include "tools/PlacementTools.h"
#include "tools/PushPullTool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// 2 000 decks of 2 m × 1 m in a 50 × 40 grid with 0.5 m gaps.
struct DeckField
{
    DeckField()
    {
        for (int i = 0; i < 2000; ++i) {
            // Column and row come from the remainder and the integer quotient: deck 53 is in
            // column 3 of row 1, at (75000, 15000).
            const QPointF at((i % 50) * 25000.0, (i / 50) * 15000.0);
            VRO::Ops::placeStageDeck(&doc, VRO::Ops::StageDeckParams{}, at);
        }
        tool.setNumericOption(QStringLiteral("width"), 10000);
        tool.setNumericOption(QStringLiteral("depth"), 4000);
        tool.viewScale = 0.05;
        tool.snappingEnabled = true;
    }

    // Tools are actions: the application comes first.
    bool ready = [] {
        // Member initialisers run in declaration order, so this finishes before doc and tool are
        // constructed. Moving the member below them would break that.
        ensureBenchApplication();
        VRO::registerDocumentTypes();
        return true;
    }();
    VRO::Document doc;
    VRO::StageDeckTool tool;
};

void BM_DeckEdgeSnapOneMouseMove(benchmark::State &state)
{
    static DeckField field;
    int i = 0;
    for (auto _ : state) {
        // Beside a deck in the middle of the field, a little different each move.
        const QPointF cursor(25 * 25000.0 + 12000.0 + (i % 7) * 10.0, 20 * 15000.0 - 1000.0);
        // The cursor's x runs from 637000 to 637060, and its y is 299000, which is 1000 short of
        // the placement points of row 20 at 300000.
        field.tool.cursorPoint = cursor;
        benchmark::DoNotOptimize(field.tool.snapPlacement(cursor, &field.doc));
        ++i;
    }
}
BENCHMARK(BM_DeckEdgeSnapOneMouseMove)->Unit(benchmark::kMicrosecond);

// A closed 256-gon (a whole loop) or a 256-facet quarter arc between two
// straight walls (ends fitted onto them).
VRO::PolylineObject *makeOutline(VRO::Document &doc, bool arc)
{
    std::vector<glm::dvec3> points;
    const double R = 100000.0;
    if (arc) {
        points.emplace_back(0.0, 0.0, 0.0);
        // Both ends are included, so 257 points give 256 facets. With the corner at the origin
        // first, edge 0 is a straight wall, edges 1 to 256 are the arc and edge 257 is the other
        // wall.
        for (int i = 0; i <= 256; ++i) {
            const double t = i * std::numbers::pi / 2.0 / 256.0;
            points.emplace_back(R * std::cos(t), R * std::sin(t), 0.0);
        }
    } else {
        // Stops before 256 because that point would repeat the first one; closing the polyline
        // supplies the last edge.
        for (int i = 0; i < 256; ++i) {
            const double t = 2.0 * std::numbers::pi * i / 256.0;
            points.emplace_back(R * std::cos(t), R * std::sin(t), 0.0);
        }
    }
    auto *poly = doc.addObject<VRO::PolylineObject>();
    poly->setPoints(points);
    poly->setClosed(true);
    return poly;
}

void runEdgeUpdate(benchmark::State &state, bool arc, double offset)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    VRO::Document doc;
    VRO::PolylineObject *poly = makeOutline(doc, arc);
    VRO::PushPullTool tool;
    tool.activate(&doc);
    tool.setSelection({poly});
    const QList<QLineF> edges = poly->editEdgesLocal();
    // Edge 128 lies in the middle of the arc, away from both walls. In the loop the edges are
    // alike, so any index would do.
    const int edge = arc ? 128 : 5;
    const QLineF e = edges.at(edge);
    // Both outlines run counter-clockwise, so this normal points outwards: an edge going towards
    // +y gets (1, 0). Positive offsets therefore grow the shape.
    const QPointF normal = QPointF(e.dy(), -e.dx()) / e.length();
    if (!tool.beginEdgeDrag(poly, edge, e.p1(), e.p2(), normal, &doc)) {
        state.SkipWithError("the drag did not begin");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Alternates between two offsets, such as 2000 and 2010, so successive updates never ask
        // for the same one.
        tool.updateFaceDrag(offset + (i % 2) * 10.0);
        ++i;
    }
    state.counters["applied"] = tool.appliedOffset;
    tool.cancelFaceDrag(&doc);
}

void BM_PushPullEdgeRun256Loop(benchmark::State &state)
{
    runEdgeUpdate(state, false, 2000.0);
}
BENCHMARK(BM_PushPullEdgeRun256Loop)->Unit(benchmark::kMillisecond);

void BM_PushPullEdgeRun256ArcFittedEnds(benchmark::State &state)
{
    runEdgeUpdate(state, true, 2000.0);
}
BENCHMARK(BM_PushPullEdgeRun256ArcFittedEnds)->Unit(benchmark::kMillisecond);

// Too deep inwards: the validity search runs its whole bisection.
void BM_PushPullEdgeRun256LoopBisected(benchmark::State &state)
{
    // The offset is three times the outline's radius of 100000, so the edge is asked to go far
    // past the centre.
    runEdgeUpdate(state, false, -300000.0);
}
BENCHMARK(BM_PushPullEdgeRun256LoopBisected)->Unit(benchmark::kMillisecond);

} // namespace
