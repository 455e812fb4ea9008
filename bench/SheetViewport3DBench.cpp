// A "3d" sheet viewport's capture and scope snapshot over a large plan, the
// most memory resident while captures run and what stays resident between
// them (with what was freed given back to the system). Needs an X server
// (DISPLAY): the capture renders through Qt Quick 3D.
#include "BenchApplication.h"
#include "BenchStatus.h"
#include "platform/turns/FreeElsewhere.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "view3d/Viewport3DSource.h"

#include <benchmark/benchmark.h>

#include <QPainterPath>
#include <QSurfaceFormat>

#include <cmath>

using namespace VRO;

namespace {

// Plan records, one per rectangle of the design space, as a canvas keeps them.
struct Plan : QObject
{
    Document doc;
    Scene2DRenderer renderer;
    // This pointer and the viewport are not owned here: the document takes both objects over when
    // they are added, so they are valid only as long as it is.
    GeneralSceneDescription *contentContainer = nullptr;
    Viewport *viewport = nullptr;

    explicit Plan(int count)
    {
        registerDocumentTypes();
        contentContainer = static_cast<GeneralSceneDescription *>(
            doc.addObject(std::make_unique<GeneralSceneDescription>()));
        // Columns of a roughly square grid, rounded up so that all records fit: 20 000 gives 142
        // columns and 141 rows, the last one partly filled.
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (int i = 0; i < count; ++i) {
            auto rect = std::make_unique<RectangleObject>();
            // Column from the remainder, row from the integer division: with 142 columns, record
            // 143 lands at x = 1500, y = 1500. The 1500 pitch leaves gaps between the 1000 x 600
            // rectangles.
            const double x = (i % side) * 1500.0, y = (i / side) * 1500.0;
            rect->setCorner1({x, y, 0});
            rect->setCorner2({x + 1000, y + 600, 0});
            auto *object = doc.addObject(std::move(rect));
            contentContainer->addMember(object);
            Renderable2D *r = renderer.renderable(object->id(), true);
            // Repeats the object's rectangle in world coordinates; it has to change together with
            // the corners set above.
            QPainterPath p;
            p.addRect(x, y, 1000, 600);
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = QColor::fromHsv(i % 360, 200, 200);
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            renderer.touch(object->id());
        }
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setSourceKind(QStringLiteral("3d"));
        viewport->setWidth(200);
        viewport->setHeight(150);
        // Centre of the grid on both axes, 106 500 for 142 columns. The camera aims at it from a
        // distance of one full grid side, 213 000.
        const double middle = side * 1500.0 / 2.0;
        const std::pair<const char *, QVariant> camera[] = {
            {"CameraYaw", 30.0}, {"CameraPitch", -45.0}, {"CameraDistance", side * 1500.0}, {"Projection", "orthographic"}};
        for (const auto &[name, value] : camera)
            viewport->attributeByName(QLatin1String(name))->fromVariant(value);
        // The target is a vector, so it is set through its typed attribute; the cast gives null,
        // and the step is passed over, if the attribute has another type.
        if (auto *target = dynamic_cast<AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget"))))
            target->setValue({middle, middle, 0});
    }
};

void ensureApplication()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    // Has to come before the application is created, since some platforms settle the OpenGL
    // context format at that point.
    QSurfaceFormat::setDefaultFormat(format);
    // Without a display the offscreen platform still lets the process start, so a bench can report
    // a skip instead of ending the program.
    ensureBenchApplication(qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

void captureWithSnapshot(benchmark::State &state)
{
    ensureApplication();
    Plan plan(int(state.range(0)));
    // Declared after the plan, so it is destroyed while the plan and document it was given still
    // exist.
    Viewport3DSource source;
    source.setSceneSource(&plan);
    source.setDocument(&plan.doc);
    // The same 4:3 shape as the 200 x 150 viewport, at 10 pixels per unit.
    const QSize size(2000, 1500);
    // An untimed first capture: it shows whether rendering works at all and keeps first-use costs
    // out of the timed loop.
    if (source.capture(plan.viewport, size).isNull()) {
        state.SkipWithError("no capture: the bench needs an X server with OpenGL");
        return;
    }
    qsizetype records = 0;
    // Freed memory goes back before the peak is reset; in the other order the new peak would start
    // from pages no longer in use.
    returnFreedMemory();
    resetPeak();
    for (auto _ : state) {
        // Image and snapshot are alive together until the pass ends, so the peak covers both at
        // once.
        const QImage image = source.capture(plan.viewport, size);
        const Viewport::ScopeSnapshot snapshot = source.scopeSnapshot(plan.viewport);
        benchmark::DoNotOptimize(image.constBits());
        records = snapshot.records.size();
    }
    state.counters["records"] = double(records);
    // The most resident while the captures ran, the plan included.
    state.counters["peak_mb"] = statusMegabytes("VmHWM:");
    // Done after the peak is read and before the resident size is, so that memory the captures
    // already freed does not count as held.
    returnFreedMemory();
    // The plan with what the captures left resident beside it.
    state.counters["resident_mb"] = statusMegabytes("VmRSS:");
}
// Wall time, because a capture can wait on work that does not show in this thread's CPU time.
BENCHMARK(captureWithSnapshot)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes the snapshot with no capture before it, so its cost can be set against the combined time
// above for the same plan size.
void snapshotOnly(benchmark::State &state)
{
    ensureApplication();
    Plan plan(int(state.range(0)));
    Viewport3DSource source;
    source.setSceneSource(&plan);
    source.setDocument(&plan.doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.scopeSnapshot(plan.viewport).records.size());
}
BENCHMARK(snapshotOnly)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
