/*
 * Times how long the 3D viewport and the move tool take on set scenes and prints the figures as
 * "PERF" lines on standard output. One run places fixtures from a library, starts a 3D move and
 * toggles duplication with the Alt key, comparing object counts to see that the copies come and
 * go. The other builds trusses and boxed fixtures in memory and times one move and one placement.
 * Both follow the same pattern: change the document, drain the event queue, then force a rebuild,
 * so that queued work is not charged to the next figure. The tool, viewport and canvas work on the
 * document through plain pointers or references and are taken down before it.
 */
#include "devtools/InteractionPerf.h"

#include "canvas/Canvas2DView.h"
#include "devtools/HeadlessExports.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "devtools/SelfTestScene.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace VRO {

namespace {

using headless::emitLine;

constexpr QSize kViewportSize(1280, 960);
// One pass may post events that only a later pass delivers, so draining takes several. The fixed
// number also ends the drain when something keeps posting.
constexpr int kDrainPasses = 12;

void processEvents()
{
    QCoreApplication::processEvents();
}

// Milliseconds spent letting queued work run.
qint64 drain()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kDrainPasses; ++i)
        processEvents();
    return timer.elapsed();
}

// Keeps the fraction that `elapsed()` drops: 1234567 ns gives 1.234567, printed as 1.235 with
// three decimals.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Counts every object the document holds, children and helper objects included, so differences
// between two calls matter rather than the number itself.
int objectCount(const Document &document)
{
    return int(document.objects().size());
}

// A closed box 2000 x 1400 x 1800 standing on z = 0, as twelve triangles.
std::vector<glm::dvec3> boxMesh()
{
    const double x0 = -1000, x1 = 1000, y0 = -700, y1 = 700, z0 = 0, z1 = 1800;
    // Each three vertices are one triangle, 6 faces x 2 x 3 = 36 in all, with nothing shared. The
    // winding is uniform: for a triangle a, b, c the product (b - a) x (c - a) points into the box
    // on every face, so an edited face has to keep that order.
    return {
        {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, // bottom
        {x0, y0, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, // top
        {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z0}, {x0, y1, z1}, {x0, y0, z1}, // x = -1000
        {x1, y0, z0}, {x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, // x = 1000
        {x0, y0, z0}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, // y = -700
        {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, // y = 700
    };
}

// Adds two objects per call, the fixture and its box as a child. The returned pointer is not the
// caller's to delete, as the document holds the objects.
LightingDevice *addBoxedFixture(Document &document, const glm::dvec3 &location)
{
    auto *fixture = document.addObject<LightingDevice>();
    fixture->setLabel(QStringLiteral("Synthetic MAC Aura substitute"));
    fixture->setLocation(location);
    auto *box = document.addObject<SceneObject3D>();
    box->setMesh(boxMesh(), {});
    fixture->addChild(box);
    return fixture;
}

// A library of the run's own, in a folder removed with it, holding only the
// fixture shipped inside the program.
struct ShippedFixtureLibrary
{
    // Declared before `store` so that it is destroyed after it: the database object is gone by the
    // time the folder and its file are removed.
    QTemporaryDir folder;
    UserLibraryStore store;

    // The reason in `error` when it cannot be made.
    bool open(QString &error)
    {
        QFile shipped(QStringLiteral(":/vro_fixtures/generic-moving-wash.gdtf"));
        if (!shipped.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("the shipped fixture is not in this build");
            return false;
        }
        if (!folder.isValid()) {
            error = folder.errorString();
            return false;
        }
        if (!store.open(QDir(folder.path()).filePath(QStringLiteral("shipped.db")))) {
            error = store.lastError();
            return false;
        }
        // The whole fixture file is read into memory here, which is why the resource was opened
        // first. An import that fails leaves its reason in `error`.
        const GdtfLibraryImporter::Result imported = GdtfLibraryImporter::importToLibrary(shipped.readAll(), &store, nullptr);
        if (!imported.ok)
            error = imported.error;
        return imported.ok;
    }
};

} // namespace

// Returns 1 when a library, the fixture or its placement fails, and 0 once the timings are
// printed. The object counts decide only the printed verdict, not the exit code.
int runAltDup3DPerf(const QString &fixtureId, int count)
{
    const QString prefix = QStringLiteral("alt-dup-3d-perf: ");
    UserLibraryStore userLibrary;
    if (!userLibrary.open(QString())) {
        emitLine(prefix + QStringLiteral("cannot open user library: %1").arg(userLibrary.lastError()));
        return 1;
    }
    // Lives outside the `if` because `library` may point into it for the rest of the run. It stays
    // empty unless the fallback is taken.
    std::optional<ShippedFixtureLibrary> shipped;
    UserLibraryStore *library = &userLibrary;
    // The fallback serves the default row alone, and only when the user's library lacks it.
    // Another missing id is not replaced and ends at the `importItem` check.
    if (fixtureId == QLatin1String(kAltDupPerfDefaultRow) && !userLibrary.hasAsset(fixtureId)) {
        QString error;
        if (!shipped.emplace().open(error)) {
            emitLine(prefix + QStringLiteral("cannot load the shipped fixture: %1").arg(error));
            return 1;
        }
        library = &shipped->store;
    }
    SelfTestScene scene;
    Document &doc = scene.document();
    // Both the source and the viewport are given its address, so it is declared ahead of them and
    // outlives them.
    DocumentAssetStore assets;
    GlobalLibrarySource source(nullptr);
    source.setStore(library);
    source.activeAssetStore = &assets;

    QElapsedTimer timer;
    timer.start();
    // A count of zero or less still places one fixture. They stand 8000 apart in x: the third, i =
    // 2, is at 5000 + 16000 = 21000.
    for (int i = 0; i < std::max(count, 1); ++i) {
        source.placeAt = QPointF(5000.0 + 8000.0 * i, 5000.0);
        if (!source.importItem(fixtureId, &doc)) {
            emitLine(prefix + QStringLiteral("importItem failed for %1").arg(fixtureId));
            return 1;
        }
    }
    const qint64 placeMs = timer.elapsed();
    // Work queued by the imports runs here, after `placeMs` is taken and before the first bake is
    // timed, so neither figure includes it.
    drain();

    // The devices are gathered from the document, so the "x" figure in the result line is what was
    // found there, not the count asked for.
    QList<DocumentObject *> devices;
    for (const auto &object : doc.objects())
        if (auto *device = qobject_cast<LightingDevice *>(object.get()))
            devices << device;
    if (devices.isEmpty()) {
        emitLine(prefix + QStringLiteral("no LightingDevice placed"));
        return 1;
    }
    const QString firstLabel = devices.first()->label();

    // Model conversion inside the timed rebuilds, not after them; the imports
    // above keep the conversion mode the program runs with.
    Viewport3D::setSynchronousModelConversion(true);
    std::unique_ptr<Viewport3D> viewport = headlessViewport(scene.canvas(), doc, kViewportSize, nullptr,
                                                                [&assets](Viewport3D &v) { v.setAssetStore(&assets); });
    processEvents();
    timer.restart();
    viewport->forceRebuildNow();
    const qint64 firstBakeMs = timer.elapsed();
    drain();
    // The reference for both later counts, taken before the tool exists. With 40 here and 52 after
    // the first toggle, 12 objects are reported as clones, and the second toggle has to bring the
    // count back to 40.
    const int base = objectCount(doc);
    scene.canvas().setSelectedObjects(devices);
    drain();

    auto tool = std::make_unique<MoveNudgeTool>();
    tool->setSelection(devices);
    tool->begin3D(QStringLiteral("Move"), &doc, Qt::NoModifier);
    // A plain pointer is enough for the callback below: it is stored in the tool itself and so
    // does not outlive it.
    MoveNudgeTool *move = tool.get();
    // Repeats exactly the translation applied directly below, so a reapply during the toggles
    // keeps the same 4000 offset.
    tool->gizmoReapply = [move] { move->apply3DTranslation({4000, 0, 0}, true); };
    tool->apply3DTranslation({4000, 0, 0}, true);
    drain();

    // Each toggle: the Alt press alone, then the event passes after it.
    const auto toggle = [&](qint64 &syncMs, qint64 &drainMs) {
        timer.restart();
        // Sends the press only. The caller sends the release between two toggles, outside the
        // timed span, so that each toggle starts from a released key.
        sendAltKey(QEvent::KeyPress, *tool, doc);
        syncMs = timer.elapsed();
        drainMs = drain();
    };
    qint64 onSync = 0, onDrain = 0, offSync = 0, offDrain = 0, on2Sync = 0, on2Drain = 0;
    toggle(onSync, onDrain);
    timer.restart();
    // Measured after the toggle's drain, with the copies in the document, so it is the cost of a
    // full rebuild apart from the key handling.
    viewport->forceRebuildNow();
    const qint64 postOnRebuildMs = timer.elapsed();
    const int on = objectCount(doc);
    sendAltKey(QEvent::KeyRelease, *tool, doc);
    toggle(offSync, offDrain);
    const int off = objectCount(doc);
    sendAltKey(QEvent::KeyRelease, *tool, doc);
    toggle(on2Sync, on2Drain);
    // The move is committed after the third press and before its release. Both compared counts are
    // already taken, so what the commit leaves in the document does not affect the verdict.
    tool->commit3D(&doc);
    sendAltKey(QEvent::KeyRelease, *tool, doc);
    drain();

    // One pass over the pattern: a label may hold "%2" of its own.
    emitLine(prefix + QStringLiteral("fixture='%1' x%2  docObjects=%3  cloneObjects=%4")
                          .arg(firstLabel, QString::number(devices.size()), QString::number(base),
                               QString::number(on - base)));
    emitLine(QStringLiteral("PERF place_ms=%1 first_bake_ms=%2").arg(placeMs).arg(firstBakeMs));
    emitLine(QStringLiteral("PERF toggle_on_sync_ms=%1 toggle_on_drain_ms=%2 post_on_rebuild_ms=%3")
                 .arg(onSync)
                 .arg(onDrain)
                 .arg(postOnRebuildMs));
    emitLine(QStringLiteral("PERF toggle_off_sync_ms=%1 toggle_off_drain_ms=%2").arg(offSync).arg(offDrain));
    emitLine(QStringLiteral("PERF toggle_on2_sync_ms=%1 toggle_on2_drain_ms=%2").arg(on2Sync).arg(on2Drain));
    // Passes only if the first toggle added objects and the second removed exactly as many. The
    // third toggle is timed but not counted.
    if (base < on && off == base)
        emitLine(prefix + QStringLiteral("OK"));
    else
        emitLine(prefix + QStringLiteral("COUNT MISMATCH (base=%1 on=%2 off=%3)").arg(base).arg(on).arg(off));
    // The tool and viewport go first, so that the scene is detached when neither can still reach
    // its canvas or document.
    tool.reset();
    viewport.reset();
    scene.detach();
    return 0;
}

// Needs no library or asset store, as all geometry is made here. Returns 1 only when the truss
// type cannot be had; the timings are printed but not judged.
int runEquipmentInteractionPerf()
{
    auto doc = std::make_unique<Document>(nullptr);
    // The cast is sound because the object handed over is created as that type in the same
    // expression.
    auto *space = static_cast<GeneralSceneDescription *>(doc->addObject(std::make_unique<GeneralSceneDescription>()));
    doc->setActiveContainer(space);
    doc->setActiveDesignLayer(doc->addDesignLayer(QStringLiteral("Layer 1")));
    ObjectType *truss = ensureEquipmentObjectType(doc.get(), QStringLiteral("Straight Truss"));
    if (!truss)
        return 1;

    // Each truss takes three objects: the equipment with its dimensions, an object for the mesh,
    // and the member that pairs them.
    for (int k = 0; k < 4; ++k) {
        auto *equipment = doc->addObject<EquipmentObject>(nullptr, truss);
        equipment->applySchemaFromType(truss);
        equipment->setSchemaFloat(QStringLiteral("length"), 12000);
        equipment->setSchemaBool(QStringLiteral("isGeneric"), true);
        equipment->setSchemaText(QStringLiteral("crossSectionShape"), QStringLiteral("Square"));
        equipment->setSchemaFloat(QStringLiteral("width"), 3000);
        equipment->setSchemaFloat(QStringLiteral("height"), 3000);
        equipment->setSchemaFloat(QStringLiteral("chordDiameter"), 500);
        auto *mesh = doc->addObject<SceneObject3D>(nullptr, truss);
        auto *member = doc->addObject<RigMemberObject>(nullptr, truss);
        // Integer division and remainder lay out a 2 x 2 grid: k = 3 gives x = 18000, y = 12000.
        member->setLocation({(k % 2) * 18000.0, (k / 2) * 12000.0, 8000.0});
        member->setPair(equipment, mesh);
        // Comes last, once the dimensions, the location and the pair are set.
        member->regenerateMesh();
    }
    QList<DocumentObject *> fixtures;
    // Six columns by three rows: k = 17 stands at x = 25000, y = 11500. The spacing of 5000 by
    // 4500 exceeds the 2000 by 1400 box, so neighbours do not overlap.
    for (int k = 0; k < 18; ++k)
        fixtures << addBoxedFixture(*doc, {(k % 6) * 5000.0, (k / 6) * 4500.0 + 2500.0, 4000.0});

    auto canvas = std::make_unique<Canvas2DView>(nullptr);
    canvas->setDocument(doc.get());
    canvas->setContentContainer(space);
    drain();
    std::unique_ptr<Viewport3D> viewport = headlessViewport(*canvas, *doc, kViewportSize);
    drain();
    viewport->forceRebuildNow();
    drain();

    auto tool = std::make_unique<MoveNudgeTool>();
    tool->setSelection(fixtures);
    tool->begin3D(QStringLiteral("Move"), doc.get(), Qt::NoModifier);
    tool->apply3DTranslation({2000, 0, 0}, true);
    QElapsedTimer timer;
    // Started after the translation, so the figure holds the rebuild alone and not the tool's own
    // work.
    timer.start();
    viewport->forceRebuildNow();
    const double moveRebuildMs = msSince(timer);
    tool->commit3D(doc.get());
    drain();

    timer.restart();
    // At y = 16000, beyond the last fixture row at 11500. The new fixture is not part of the
    // tool's selection. Adding it, the queued work that follows and the rebuild are timed as three
    // separate spans.
    addBoxedFixture(*doc, {0, 16000, 4000});
    const double placementSyncMs = msSince(timer);
    timer.restart();
    drain();
    const double placementDrainMs = msSince(timer);
    timer.restart();
    viewport->forceRebuildNow();
    const double placementRebuildMs = msSince(timer);

    emitLine(QStringLiteral("equipment-interaction-perf: LEGACY SMOKE ONLY \u2014 tiny procedural cubes, no asset "
                            "store, trusses not selected, one rebuild, effects off"));
    emitLine(QStringLiteral("PERF move_rebuild_ms=%1 placement_sync_ms=%2 placement_drain_ms=%3 placement_rebuild_ms=%4")
                 .arg(moveRebuildMs, 0, 'f', 3)
                 .arg(placementSyncMs, 0, 'f', 3)
                 .arg(placementDrainMs, 0, 'f', 3)
                 .arg(placementRebuildMs, 0, 'f', 3));
    emitLine(QStringLiteral("equipment-interaction-perf: NOT A DRAG REGRESSION GATE \u2014 use VRO_3D_REBUILD_DIAG=1 "
                            "on the real 4-truss + 18-MAC-Aura document"));
    // The viewport was built on the canvas and goes before it; the canvas then lets go of the
    // document, which is destroyed last.
    tool.reset();
    viewport.reset();
    canvas->setDocument(nullptr);
    canvas.reset();
    doc.reset();
    return 0;
}

} // namespace VRO
