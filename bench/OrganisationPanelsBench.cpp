// Costs of the organisation docks over large drawings: listing every object
// in the project objects tree, updating it after one change, and rebuilding
// the object stack of a big space (thumbnails deferred to the timer).
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "ui/organisation/ObjectStackPanel.h"
#include "ui/organisation/ProjectObjectsPanel.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The document owns the space and the rectangles; `space` and `last` only point into it. With a
// count of 0, `last` stays null, so ProjectObjectsOneChange needs at least one rectangle.
struct Drawing
{
    explicit Drawing(int count)
    {
        VRO::registerDocumentTypes();
        space = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        // One more than the rectangles, for the space added above.
        doc.reserveObjects(size_t(count) + 1);
        for (int i = 0; i < count; ++i) {
            auto rect = std::make_unique<VRO::RectangleObject>();
            rect->setLabel(QStringLiteral("Rect %1").arg(i));
            // Padded base 36 makes text order equal creation order: 36 gives "a000010", which
            // sorts after 35's "a00000z".
            rect->setSortKey(QStringLiteral("a%1").arg(i, 6, 36, QLatin1Char('0')));
            // Must come before the move below, which leaves `rect` empty.
            space->addMember(rect.get());
            last = static_cast<VRO::RectangleObject *>(doc.addObject(std::move(rect)));
        }
    }
    VRO::Document doc;
    VRO::GeneralSceneDescription *space = nullptr;
    VRO::RectangleObject *last = nullptr;
};

void ProjectObjectsRebuild(benchmark::State &state)
{
    ensureBenchApplication();
    Drawing drawing(int(state.range(0)));
    VRO::ProjectObjectsPanel panel(nullptr);
    panel.setDocument(&drawing.doc);
    for (auto _ : state)
        panel.rebuild();
}
BENCHMARK(ProjectObjectsRebuild)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Relabels the last rectangle while the panel is attached to the document, so the loop times the
// setter and whatever it sets off directly.
void ProjectObjectsOneChange(benchmark::State &state)
{
    ensureBenchApplication();
    Drawing drawing(int(state.range(0)));
    VRO::ProjectObjectsPanel panel(nullptr);
    panel.setDocument(&drawing.doc);
    // The first full listing is made here, outside the timing.
    panel.rebuild();
    // Counted up so that each pass sets a label different from the one before.
    int i = 0;
    for (auto _ : state)
        drawing.last->setLabel(QStringLiteral("Renamed %1").arg(++i));
}
BENCHMARK(ProjectObjectsOneChange)->Arg(100000)->Unit(benchmark::kMicrosecond);

void ObjectStackRebuild(benchmark::State &state)
{
    ensureBenchApplication();
    Drawing drawing(int(state.range(0)));
    VRO::ObjectStackPanel panel(nullptr);
    panel.setDocument(&drawing.doc);
    // The stack lists one container, so it needs the space as well as the document.
    panel.setContainer(drawing.space);
    for (auto _ : state)
        panel.rebuild();
}
BENCHMARK(ObjectStackRebuild)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
