/*
 * Builds the providers that draw a document's objects and replaces them as a whole when the
 * content changes. The rebuild drops the old set, then walks the content container and passes each
 * member to onObjectAdded. A single provider is made by makeViewProviderForObject, which also
 * connects its signals and links group members. File-level and static variables carry context
 * through calls that have no parameter for it, so they are set just before use and put back right
 * after. Timings are gathered on each rebuild, while the printed report needs an environment
 * variable.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "canvas/SelectionModel.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/PlanOwnership.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "render2d/providers/ViewProviderFactory.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace VRO {

namespace {

// Running total for one object type: how many were added and the nanoseconds they took together.
struct Acc
{
    qint64 count = 0;
    qint64 ns = 0;
};

void writeTraceReport(const QHash<QString, Acc> &acc, double totalMs, qint64 bulkNs, double cellSize)
{
    QTextStream out(stdout);
    out << "vpbuild per-type (total " << totalMs << " ms):\n";
    QList<std::pair<QString, Acc>> rows;
    for (auto it = acc.cbegin(); it != acc.cend(); ++it)
        rows.append({it.key(), it.value()});
    // The costliest type comes first, by total time and not by time per object.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.ns > b.second.ns; });
    for (const auto &[name, a] : rows) {
        // Nanoseconds to microseconds per object: 2,000,000 ns over 500 objects gives 4.0.
        const double us = a.count > 0 ? a.ns / 1000.0 / double(a.count) : 0.0;
        out << QStringLiteral("  %1  x%2  %3 ms total  (%4 us/obj)\n")
                   .arg(name, -24)
                   .arg(a.count, 6)
                   .arg(a.ns / 1e6, 8, 'f', 2)
                   .arg(us, 7, 'f', 1);
    }
    const SceneObject2DViewProvider::PhaseStats &ps = SceneObject2DViewProvider::s_phaseStats;
    // The phase counters are divided by the number of calls below, so the section is left out when
    // no 2D object was counted.
    if (ps.calls > 0) {
        // The values and the names in the next array are paired by index; a new phase must go into
        // both at the same place, and the loop bound must follow.
        const qint64 phases[5] = {ps.doUpdate, ps.zOrder, ps.connections, ps.visibility, ps.indexTouch};
        const char *names[5] = {"doUpdate", "zOrder", "connections", "visibility", "indexTouch"};
        qint64 sum = 0;
        for (qint64 p : phases)
            sum += p;
        out << "vpbuild per-phase (x" << ps.calls << " 2D objects, total " << sum / 1e6 << " ms):\n";
        for (int i = 0; i < 5; ++i) {
            out << QStringLiteral("  %1  %2 ms  (%3 us/obj, %4%)\n")
                       .arg(QLatin1String(names[i]), -14)
                       .arg(phases[i] / 1e6, 8, 'f', 2)
                       .arg(phases[i] / 1000.0 / double(ps.calls), 6, 'f', 2)
                       .arg(sum > 0 ? 100.0 * double(phases[i]) / double(sum) : 0.0, 5, 'f', 1);
        }
    }
    out << QStringLiteral("vpbuild bulk-index pass: %1 ms  (cell size %2 su)\n")
               .arg(bulkNs / 1e6, 0, 'f', 2)
               .arg(cellSize, 0, 'f', 0);
    out.flush();
}

// A new provider's hooks: in-place text editing takes a text's, a sheet
// viewport's render landing repaints the canvas and its bakes.
void prepareProvider(Canvas2DView &view, ViewProvider *provider)
{
    // A provider that text editing adopts needs none of the viewport hooks below.
    if (view.owners().textEditing.adopt(provider))
        return;
    auto *viewportProvider = qobject_cast<ViewportViewProvider *>(provider);
    if (!viewportProvider)
        return;
    // Held weakly, because a render can land after the viewport has been deleted; the signal is
    // then left out while the repaint still happens. The canvas is the context object of the
    // connection, so the captured reference is not used once the canvas is gone.
    QPointer<DocumentObject> viewport = viewportProvider->object();
    QObject::connect(viewportProvider, &ViewportViewProvider::renderCompleted, &view, [&view, viewport] {
        // Both rebuild flags go up before the update, so the frame it asks for already sees them.
        view.renderer.quickNeedsFullRebuild = true;
        view.renderer.bake3dNeedsFullRebuild = true;
        view.update();
        view.owners().viewportDetails.schedule();
        if (viewport)
            Q_EMIT view.viewportRenderLanded(viewport.data());
    });
}

} // namespace

bool Canvas2DView::compositeOwns2DRep(const SceneObject *object)
{
    return VRO::compositeOwns2DRep(object);
}

// Makes the provider for one object, connects it and, for a group, links the members' providers to
// it.
ViewProvider *Canvas2DView::makeViewProviderForObject(DocumentObject *object)
{
    // The type table lives with the providers, so that providers added there
    // reach every canvas without a change here.
    ViewportViewProvider::s_constructionSourceCanvas = parts->viewportSources.canvasFace();
    // Statics hand the viewport sources to a constructor that is reached through the factory. They
    // hold for this one call only and are cleared right after, so that a provider made elsewhere
    // does not pick up this canvas's sources.
    ViewportViewProvider::s_constructionSource3D = viewportSource3D;
    ViewProvider *provider = makeViewProvider(object, &renderer, assetStore);
    ViewportViewProvider::s_constructionSourceCanvas = nullptr;
    ViewportViewProvider::s_constructionSource3D = nullptr;
    prepareProvider(*this, provider);
    // The out-of-date warning over a viewport goes once it has drawn, cursor moved or not.
    if (auto *viewportProvider = qobject_cast<ViewportViewProvider *>(provider))
        connect(viewportProvider, &ViewportViewProvider::renderCompleted, this, &Canvas2DView::refreshToolWarning);
    auto *groupProvider = qobject_cast<GroupViewProvider *>(provider);
    auto *group = qobject_cast<SceneGroup *>(object);
    if (!groupProvider || !group)
        return provider;
    if (!parts->providers.adoptMembers(*groupProvider, *group)) {
        // Members that join in the same turn of the event loop are linked
        // on the next one.
        const UniqueId id = group->id();
        // The group is found again by id, since it or the document may be gone when the timer
        // fires. With the canvas as context, the call is dropped if the canvas is destroyed first.
        QTimer::singleShot(0, this, [this, id] {
            auto *g = document ? qobject_cast<SceneGroup *>(document->objectById(id)) : nullptr;
            if (g)
                adoptGroupChildren({g});
        });
    }
    return provider;
}

namespace {

// Bounds the walk up the groups should a damaged file make a loop.
constexpr int kMaxAssetGroupDepth = 64;

// The member a rebuild hands on, taken from its container's own list.
struct RebuildMember
{
    // The canvas is part of the key, so a mark set by one canvas does not let another skip its
    // membership test.
    const Canvas2DView *canvas = nullptr;
    const DocumentObject *object = nullptr;
};
// Set around each onObjectAdded call of a rebuild. In its null state it matches no canvas, and
// shouldSkipObject makes the full membership test.
RebuildMember s_rebuildMember;

} // namespace

// True for objects this canvas must not draw: those outside the shown container, and those that
// belong to an asset directly or through a group above them. Without a container everything is
// skipped.
bool Canvas2DView::shouldSkipObject(const DocumentObject *object) const
{
    // A rebuild walks the container's own list: its member needs no look-up.
    const bool listed = s_rebuildMember.canvas == this && s_rebuildMember.object == object;
    if (!contentContainer || (!listed && !contentContainer->containsMember(const_cast<DocumentObject *>(object))))
        return true;
    // Content of an asset is drawn by the asset's instances, members of a
    // group that belongs to one included.
    const auto *scene = qobject_cast<const SceneObject *>(object);
    // Looks at the object itself and then at up to 64 groups above it. If the bound is reached
    // without meeting an asset, the object counts as ordinary content.
    for (int depth = 0; scene && depth <= kMaxAssetGroupDepth; ++depth) {
        if (scene->parentAssetLink().linkedObject())
            return true;
        scene = qobject_cast<const SceneObject *>(scene->parentGroupLink().linkedObject());
    }
    return false;
}

ViewProvider *Canvas2DView::viewProviderFor(DocumentObject *object) const
{
    return parts->providers.of(object);
}

void Canvas2DView::adoptGroupChildren(const QList<SceneGroup *> &groups)
{
    parts->providers.adoptGroupChildren(groups);
}

// Throws away all providers and records and builds them anew from the shown container. The
// selection does not survive, and open edits are ended first, while the providers they work on
// still exist.
void Canvas2DView::rebuildViewProviders()
{
    parts->viewportEditFlow.endAll();
    exitContainerEdit();
    clearAcquiredPoints();
    // The providers are copied out and the table emptied before any is destroyed, so a look-up
    // during destruction cannot find one that is going away.
    const QList<ViewProvider *> old = viewProviders.values();
    viewProviders.clear();
    selection.clear();
    parts->sharedSelection.clear();
    renderer.clearAfter([&old] { ProviderTable::destroy(old); });
    ActorViewProvider::invalidateGeometryCache();
    // Without a document the canvas stays empty, and one repaint clears what was on it.
    if (!document) {
        update();
        return;
    }
    const bool trace = qEnvironmentVariableIntValue("VRO_TRACE_VPBUILD") != 0;
    if (trace) {
        // Counters are reset for each traced rebuild, so the report covers this pass alone.
        SceneObject2DViewProvider::s_phaseStats = SceneObject2DViewProvider::PhaseStats();
        SceneObject2DViewProvider::s_tracePhases = true;
    }
    // Opens the bulk pass that endBulkIndex closes after the loop. An early return added between
    // the two would leave the index in bulk mode and rebuildingProviders set.
    renderer.beginBulkIndex();
    QElapsedTimer timer;
    timer.start();
    rebuildingProviders = true;
    parts->viewportRenders.rebuildStarted();

    QHash<QString, Acc> acc;
    qint64 previous = 0;
    if (contentContainer) {
        // A copy: providers made during the pass must not see the list move.
        const std::vector<DocumentObject *> members = contentContainer->objectsLink().linkedObjects();
        const int n = int(members.size());
        viewProviders.reserve(n);
        // Room for all members is made at once, so the tables need not grow step by step during
        // the loop.
        renderer.records.reserve(renderer.records.size() + n);
        // Spaces out the progress calls. Up to 127 members each one is reported; with 1000 the
        // interval is 15, which gives 66 calls, the last at 990.
        const int interval = n > 127 ? n / 64 : 1;
        int processed = 0;
        for (DocumentObject *object : members) {
            if (!object)
                continue;
            // The former mark is put back instead of being cleared, so a nested pass leaves the
            // outer one with its own member.
            const RebuildMember outer = s_rebuildMember;
            s_rebuildMember = {this, object};
            onObjectAdded(object);
            s_rebuildMember = outer;
            const qint64 now = timer.nsecsElapsed();
            Acc &a = acc[object->typeName()];
            a.count += 1;
            // Each member is charged the time since the previous reading. After the loop, previous
            // holds the elapsed time at the last member, which serves as the total in the report.
            a.ns += now - previous;
            previous = now;
            if (s_vpBuildProgress) {
                ++processed;
                if (processed % interval == 0)
                    s_vpBuildProgress(processed, n);
            }
        }
    }
    rebuildingProviders = false;
    parts->viewportRenders.rebuildStarted();
    SceneObject2DViewProvider::s_tracePhases = false;
    QElapsedTimer bulkTimer;
    bulkTimer.start();
    // Timed apart from the loop, because this work is for the whole set and cannot be charged to a
    // type.
    renderer.endBulkIndex();
    const qint64 bulkNs = bulkTimer.nsecsElapsed();

    for (auto it = acc.cbegin(); it != acc.cend(); ++it)
        lifecycle::countTime(("vpbuild.type." + it.key().toLatin1()).constData(), it.value().ns, it.value().count);
    lifecycle::countTime("vpbuild.bulkindex", bulkNs, 1);
    if (trace)
        writeTraceReport(acc, previous / 1e6, bulkNs, renderer.spatialIndex.cellSize());
    updatePaperBoundary();
    // A content change is scheduled only when something was built, but the repaint is needed for
    // an empty result too.
    if (!viewProviders.isEmpty())
        scheduleContentChanged();
    update();
}

void Canvas2DView::refreshCategoryVisibility()
{
    // The edit envelope's overrides win while a container is edited.
    if (!editStack.isEmpty())
        return;
    invalidateViewportRenders(true);
    for (ViewProvider *p : std::as_const(viewProviders))
        p->refreshVisibilityFilter();
    // Every record is re-baked, projected ones included: touch marks both.
    const QList<UniqueId> ids = renderer.records.keys();
    // Walks a copy of the keys, so the loop does not depend on the record table staying unchanged
    // while records are touched.
    for (const UniqueId &id : ids)
        renderer.touch(id);
    scheduleContentChanged();
}

} // namespace VRO
