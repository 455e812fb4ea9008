/*
 * Times document operations on geometry and paperwork: uniting outlines and solids, evaluating and
 * laying out schedules, tagging fixtures and finding room on a sheet. Each benchmark takes an
 * empty document from freshDocument and fills it, often through shared helpers for outlines,
 * fixtures, meshes and tag styles. The unions and the tagging runs build a new document in every
 * pass with the timer paused, so no pass meets the results of the one before. The schedule and
 * sheet runs keep one document for the whole loop. Counters and a final check, taken after the
 * loop, show how much work a pass really had.
 */
#include "BenchApplication.h"

#include "ops/BooleanOps.h"
#include "ops/DataTagOps.h"
#include "ops/DrawingOps.h"
#include "ops/ScheduleOps.h"
#include "ops/SheetOps.h"
#include "ops/SheetRoom.h"
#include "ops/SolidOps.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "tools/PaperworkTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace VRO;

namespace {

// Undo is suppressed so that filling the document records no steps; BM_TagAllThroughTool lifts
// this once its setup is done. The caller owns the document, and the raw pointers that addObject
// returns last no longer than it does.
std::unique_ptr<Document> freshDocument()
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    doc->setUndoSuppressed(true);
    return doc;
}

// A closed outline of n points around a centre: a circle, or with
// `ripple` a star whose points alternate between two radii.
QList<QPointF> starOutline(int n, const QPointF &centre, bool ripple)
{
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Stops one step short of the full turn, so the first point is not repeated at the end;
        // the caller has to ask for the closing edge.
        const double t = 2.0 * std::numbers::pi * i / n;
        // Even points stand at 1000 and odd ones at 900; without `ripple` all are at 900. With an
        // odd n the first and last points, which are neighbours, both stand at 1000.
        const double r = (ripple && i % 2 == 0) ? 1000.0 : 900.0;
        points.append(centre + QPointF(r * std::cos(t), r * std::sin(t)));
    }
    return points;
}

// Fixtures on a grid, classified as lighting devices.
std::vector<LightingDevice *> addFixtures(Document *doc, int count)
{
    ObjectType *type = ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device"));
    std::vector<LightingDevice *> fixtures;
    fixtures.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto *device = doc->addObject<LightingDevice>(nullptr, type);
        device->applySchemaFromType(type);
        // Fifty to a row, 400 apart: fixture 120 is in column 20 of row 2, at (8000, 800).
        device->setLocation({(i % 50) * 400.0, (i / 50) * 400.0, 0.0});
        // The cast gives null for a missing attribute as well as for one of another type, and the
        // fixture then goes without a purpose.
        auto *purpose = dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("purpose")));
        if (purpose)
            purpose->setValue(i % 3 == 0 ? QStringLiteral("Wash") : QStringLiteral("Spot"));
        fixtures.push_back(device);
    }
    return fixtures;
}

// Two 5 000-point outlines overlapping, united; the second argument makes
// them stars whose edges cross thousands of times.
void BM_Boolean2DUnion(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool ripple = state.range(1) != 0;
    for (auto _ : state) {
        // Drawing the outlines and dropping the document are kept out of the timing; only the
        // boolean between the two pauses counts.
        state.PauseTiming();
        auto doc = freshDocument();
        // The centres are 800 apart and the radii at least 900, so each outline reaches past the
        // other's centre and the union is a single overlapping shape.
        QList<SceneObject2D *> shapes{Ops::drawPolyline(doc.get(), starOutline(n, {0, 0}, ripple), true),
                                      Ops::drawPolyline(doc.get(), starOutline(n, {800, 0}, ripple), true)};
        state.ResumeTiming();
        benchmark::DoNotOptimize(Ops::boolean2D(doc.get(), shapes, Ops::Union, UniqueId::createNull()));
        state.PauseTiming();
        doc.reset();
        // The timer has to run again before the pass ends, because the benchmark loop itself stops
        // a running timer after the last pass.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Boolean2DUnion)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// A closed sphere-like soup of about `triangles` triangles.
std::vector<glm::dvec3> sphereSoup(int triangles, const glm::dvec3 &centre, double radius)
{
    // Two triangles per cell but one at each pole: 2 b (b - 1) in all.
    int bands = 2;
    // Finds the fewest bands that reach the requested number, so the result may be a little over
    // it: for 10 000, 71 bands give 9 940 and 72 give 10 224. Two bands, or 4 triangles, is the
    // least it makes.
    while (2 * bands * (bands - 1) < triangles)
        ++bands;
    const int slices = bands;
    std::vector<glm::dvec3> soup;
    // `b` runs from the pole at +z (0) to the one at -z (`bands`), `s` once around the axis.
    // Corners are computed again for each triangle, since a soup has no shared indices.
    auto point = [&](int b, int s) {
        const double phi = std::numbers::pi * b / bands, theta = 2.0 * std::numbers::pi * s / slices;
        return centre + radius * glm::dvec3(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
    };
    for (int b = 0; b < bands; ++b) {
        for (int s = 0; s < slices; ++s) {
            // The cell's corners in order around it: `a` and `e` on the upper ring, `c` and `d` on
            // the lower. Both triangles below run counter-clockwise seen from outside, so their
            // normals point outwards.
            const glm::dvec3 a = point(b, s), c = point(b + 1, s), d = point(b + 1, s + 1), e = point(b, s + 1);
            // At the first pole `a` and `e` are the same point, and this triangle would have no
            // area.
            if (b != 0) {
                soup.push_back(a);
                soup.push_back(c);
                soup.push_back(e);
            }
            // At the last pole `c` and `d` meet in the same way, so the other triangle is left
            // out.
            if (b != bands - 1) {
                soup.push_back(e);
                soup.push_back(c);
                soup.push_back(d);
            }
        }
    }
    return soup;
}

// Unites two equal spheres in a new document each pass; building the meshes and dropping the
// document are not timed.
void BM_SolidUnion(benchmark::State &state)
{
    const int triangles = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = freshDocument();
        auto *a = doc->addObject<SceneObject3D>();
        a->setMesh(sphereSoup(triangles, {0, 0, 0}, 1000.0), {});
        auto *b = doc->addObject<SceneObject3D>();
        // The centres are about 709 apart and the radii 1000, so the surfaces cut through each
        // other instead of lying apart or one inside the other.
        b->setMesh(sphereSoup(triangles, {700, 100, 50}, 1000.0), {});
        state.ResumeTiming();
        benchmark::DoNotOptimize(Ops::booleanSolids(doc.get(), {a, b}, Ops::Union));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // Reports the real size of each mesh, 10 224 for an argument of 10 000. The count depends on
    // the request alone, so a radius of 1 will do; three corners make one triangle.
    state.counters["triangles_each"] = double(sphereSoup(triangles, {0, 0, 0}, 1).size() / 3);
}
BENCHMARK(BM_SolidUnion)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds the text grid of a two-column schedule, sorted on purpose, over the fixtures. The second
// argument is passed on as the schedule's row mode, so both modes run on the same data.
void BM_ScheduleGrid(benchmark::State &state)
{
    auto doc = freshDocument();
    addFixtures(doc.get(), int(state.range(0)));
    auto *schedule = doc->addObject<ScheduleObject>();
    schedule->setScheduleObjectType(QStringLiteral("Lighting Device"));
    ScheduleTableColumn purpose, name;
    purpose.key = QStringLiteral("purpose");
    purpose.sort = 1;
    name.key = QStringLiteral("@name");
    schedule->setTableColumnList({purpose, name});
    schedule->setRowMode(int(state.range(1)));
    for (auto _ : state) {
        // New lists in every pass, so that no pass starts with the rows of an earlier one.
        QList<QString> headers;
        QList<QList<QString>> rows;
        QList<double> widths;
        benchmark::DoNotOptimize(Ops::scheduleGrid(schedule, doc.get(), headers, rows, widths));
    }
}
BENCHMARK(BM_ScheduleGrid)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// Numbers the fixtures in their order in the vector. An attribute that is missing or of another
// type is skipped, but the count still moves on, so later fixtures keep their numbers.
void setFixtureNumbers(const std::vector<LightingDevice *> &fixtures)
{
    int i = 0;
    for (LightingDevice *device : fixtures) {
        // Unit numbers are text and start again after 97 fixtures, so in a large set many fixtures
        // share one.
        if (auto *unit = dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("unitNumber"))))
            unit->setValue(QString::number(i % 97));
        if (auto *channel = dynamic_cast<AttributeInt *>(device->attributeByName(QStringLiteral("channel"))))
            channel->setValue(i);
        // Universes and addresses count from 1, with 512 addresses to a universe: fixture 511 is
        // 1/512, fixture 512 is 2/1 and fixture 600 is 2/89.
        if (auto *universe = dynamic_cast<AttributeInt *>(device->attributeByName(QStringLiteral("universe"))))
            universe->setValue(1 + i / 512);
        if (auto *address = dynamic_cast<AttributeInt *>(device->attributeByName(QStringLiteral("address"))))
            address->setValue(1 + i % 512);
        ++i;
    }
}

// The Instrument Schedule's eight columns over 10 000 fixtures, grouped by
// purpose and sorted by unit, behind a filter expression.
void BM_ScheduleEvaluateTable(benchmark::State &state)
{
    auto doc = freshDocument();
    setFixtureNumbers(addFixtures(doc.get(), int(state.range(0))));
    auto *schedule = doc->addObject<ScheduleObject>();
    SchedulePresets::applyInstrumentSchedule(schedule);
    // Set after the preset, so that the preset cannot overwrite the grouping and the filter.
    schedule->setGroupKey(QStringLiteral("purpose"));
    // Channels run from 0 and both purposes are listed, so the filter turns away just the first
    // ten fixtures, yet both conditions have to be evaluated for nearly all of them.
    schedule->setFilterExpr(QStringLiteral("channel >= 10 and purpose in ['Spot', 'Wash']"));
    qsizetype rows = 0;
    for (auto _ : state) {
        const ScheduleTableResult result = ScheduleQuery::evaluateTable(schedule, doc.get());
        rows = result.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ScheduleEvaluateTable)->Arg(10000)->Unit(benchmark::kMillisecond);

// One object leaving and one joining a 10 000-object candidate set.
void BM_ScheduleCandidateUpdate(benchmark::State &state)
{
    auto doc = freshDocument();
    auto *stage = qobject_cast<DesignLayer *>(doc->addDesignLayer(QStringLiteral("Stage")));
    auto *other = qobject_cast<DesignLayer *>(doc->addDesignLayer(QStringLiteral("Other")));
    std::vector<RectangleObject *> decks;
    for (int i = 0; i < int(state.range(0)); ++i)
        decks.push_back(doc->addObject<RectangleObject>(stage));
    auto *schedule = doc->addObject<ScheduleObject>();
    schedule->setSourceKind(1);
    schedule->setSourceValue(QStringLiteral("Stage"));
    ScheduleCandidateSet set;
    // Seeded once, outside the loop; from here on the set learns of each move through onChanged
    // alone.
    set.seed(schedule, doc.get());
    std::size_t next = 0;
    for (auto _ : state) {
        // Goes round the decks in order: the first 10 000 passes move them off the Stage layer one
        // by one, the next 10 000 bring them back. The modulo needs at least one deck.
        RectangleObject *deck = decks[next++ % decks.size()];
        // Read before the link changes, as it decides which way the deck goes.
        const bool leaving = deck->designLayerLink().linkedObject() == stage;
        // Relinking the deck is not timed; the set's answer to it is.
        state.PauseTiming();
        deck->designLayerLink().setLink(leaving ? other : stage);
        state.ResumeTiming();
        benchmark::DoNotOptimize(set.onChanged(schedule, deck));
    }
}
BENCHMARK(BM_ScheduleCandidateUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Laying a 2 000-row live table out again in place after one cell changed.
void BM_ScheduleTableLayout(benchmark::State &state)
{
    auto doc = freshDocument();
    ScheduleTableResult result;
    for (const char *key : {"unit", "type", "purpose", "channel"}) {
        ScheduleTableColumnOut column;
        column.key = QString::fromLatin1(key);
        column.header = column.key;
        result.columns.append(column);
    }
    for (int r = 0; r < int(state.range(0)); ++r) {
        ScheduleTableRow row;
        // Each cell names its place, such as "r12c3", so no two cells hold the same text.
        for (int c = 0; c < result.columns.size(); ++c)
            row.cells.append({QStringLiteral("r%1c%2").arg(r).arg(c), {}});
        result.rows.append(row);
    }
    auto *linked = doc->addObject<ScheduleObject>();
    auto *table = doc->addObject<ScheduleTableObject>();
    table->scheduleLink().setLink(linked);
    table->setMaxHeight(6000);
    table->setLiveResult(result);
    // Builds the table's children once before the loop, so that the passes update an existing
    // layout.
    table->buildChildren(doc.get());
    int flip = 0;
    for (auto _ : state) {
        // A different number each time, so the table is never handed the result it already shows.
        result.rows[0].cells[0].text = QString::number(++flip);
        table->applyLiveResult(result);
    }
    state.counters["children"] = double(table->childrenLink().size());
    state.counters["flow_columns"] = double(table->shownFlowColumns());
}
BENCHMARK(BM_ScheduleTableLayout)->Arg(2000)->Unit(benchmark::kMillisecond);

// Makes a tag style whose only content is a frame of 300 by 120 around the origin.
Asset *addFramedStyle(Document *doc)
{
    auto *style = doc->addObject<Asset>();
    style->setDataTagStyle(true);
    style->setDataTagStyleFormat(1);
    auto *frame = Ops::drawRectangle(doc, {-150, -60}, {150, 60});
    // Parent and child are linked from both sides: the frame names its asset, and the asset lists
    // the frame.
    frame->parentAssetLink().setLink(style);
    style->childObjects().addLink(frame);
    return style;
}

// Tags all fixtures with one call to the operation. A new document in each pass means that the
// targets carry no tags from an earlier one.
void BM_TagAll(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = freshDocument();
        Ops::TagAllRequest request;
        request.style = addFramedStyle(doc.get());
        for (LightingDevice *fixture : addFixtures(doc.get(), count))
            request.targets.append(fixture);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Ops::tagAll(doc.get(), request));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TagAll)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the Data Tags tool's "Tag All" over its selection, as the
// Data Tags window's button runs it.
void BM_TagAllThroughTool(benchmark::State &state)
{
    ensureBenchApplication(); // tools are actions
    const int count = int(state.range(0));
    double steps = 0.0;
    double tags = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = freshDocument();
        DataTagsTool tool;
        tool.document = doc.get();
        // The active style is static, shared by all instances of the tool, and is held as an id
        // instead of a pointer.
        DataTagsTool::setActiveStyle(addFramedStyle(doc.get())->id());
        QList<DocumentObject *> selected;
        for (LightingDevice *fixture : addFixtures(doc.get(), count))
            selected.append(fixture);
        tool.setSelection(selected);
        // Recorded as the user's step would be.
        doc->setUndoSuppressed(false);
        // Taken after the setup, so the difference further down counts the steps added by the tool
        // alone.
        const qsizetype before = doc->undoStackNames().size();
        state.ResumeTiming();
        tool.requestTagAll();
        state.PauseTiming();
        // Both figures must be read before the active style is cleared and the document dropped,
        // as the tag count looks the style up by its id in this document.
        steps = double(doc->undoStackNames().size() - before);
        tags = double(DataTagStyle::tagsUsing(doc.get(), qobject_cast<Asset *>(doc->objectById(DataTagsTool::activeStyle()))).size());
        // Cleared so that the static does not carry the id of a dropped document into the next
        // pass or benchmark.
        DataTagsTool::setActiveStyle(UniqueId::createNull());
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["undo_steps"] = steps;
    state.counters["tags"] = tags;
}
BENCHMARK(BM_TagAllThroughTool)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A schedule table put on a plan sheet beside what it shows: an A3 sheet
// with its title block and a field of tags (first argument) over most of
// it, the leftmost standing a little past the field's edge; with the third
// argument the field is a plan viewport's, which holds the other tags. The
// table, 141 mm wide, either has room below the field (second argument 1)
// or, too tall for any, none.
void BM_PlaceClearOfSheetContent(benchmark::State &state)
{
    const int tags = int(state.range(0));
    const bool fits = state.range(1) != 0;
    auto doc = freshDocument();
    PaperProperties *sheet = Ops::addSheet(doc.get(), QStringLiteral("Plan"));
    Ops::applySheetTitleBlock(doc.get(), sheet, TitleBlockStarter::build(doc.get()), QString());
    auto *space = qobject_cast<GeneralSceneDescription *>(Ops::sheetContainer(doc.get(), sheet, true));
    const QRectF plan(1100, 150, 2900, 1500);
    // Drawing puts the rectangle in the document; adding it to the sheet's space is what places it
    // on this sheet.
    const auto addRect = [&](const QRectF &r) {
        space->addMember(Ops::drawRectangle(doc.get(), r.topLeft(), r.bottomRight()));
    };
    if (state.range(2) != 0)
        addRect(plan);
    // Gives the tag grid about the proportions of the field: 200 tags make 19 to a row in 11 rows,
    // 2 000 make 62 in 33. At least 1, since it is divided by below.
    const int perRow = std::max(1, int(std::sqrt(double(tags) * plan.width() / plan.height())));
    const int rows = (tags + perRow - 1) / perRow;
    // Starting 20 left of the field puts the first column at x 1080 against the field's 1100. With
    // 2 000 tags the columns are about 47 apart and the tags 60 wide, so neighbours in a row
    // overlap.
    for (int i = 0; i < tags; ++i)
        addRect(QRectF(plan.left() - 20.0 + (i % perRow) * (plan.width() / perRow),
                       plan.top() + 10.0 + (i / perRow) * ((plan.height() - 40.0) / rows), 60.0, 25.0));
    // In tenths of a millimetre: 1410 wide, and either 25 mm or 204 mm tall.
    const QRectF table(300, 300, 1410, fits ? 250 : 2040);
    std::optional<QPointF> spot;
    for (auto _ : state) {
        spot = Ops::placeClearOfSheetContent(doc.get(), sheet, table, nullptr);
        benchmark::DoNotOptimize(spot);
    }
    // Fails the run if a place was found where none should be, or none where there is room; the
    // time would then belong to a different case from the one named by the arguments.
    if (spot.has_value() != fits)
        state.SkipWithError("the table's room is not as the sheet was laid out");
}
// Every combination of the three arguments, eight runs in all.
BENCHMARK(BM_PlaceClearOfSheetContent)
    ->ArgsProduct({{200, 2000}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
