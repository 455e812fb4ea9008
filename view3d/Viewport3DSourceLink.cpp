// The 3D view's side of what it shows: the document, its store, the source
// canvas and the tool, each set through the link, and what the view does
// when they change or announce.
#include "platform/turns/FreeElsewhere.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "tools/Boolean2DTool.h"
#include "tools/Tool.h"
#include "tools/TransformTool.h"
#include "view3d/BakePipeline.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/ModelScene.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/ToolHover3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <memory>
#include <utility>

namespace VRO {

namespace {

// A transform tool that works only here hears of no canvas otherwise, and the
// Boolean 2D tool's hint is read from its selection.
void handSelectionTo(Tool *tool, const QList<DocumentObject *> &objects)
{
    if (qobject_cast<TransformTool *>(tool) || qobject_cast<Boolean2DTool *>(tool))
        tool->setSelection(objects);
}

// The bakes of a large drawing take long to free: those of the drawing shown
// before go a piece per turn, the window's own events between.
template<typename Bakes>
void letGoOfBakes(QObject *context, std::shared_ptr<Bakes> bakes)
{
    if (bakes->empty())
        return;
    turns::post(context, [context, bakes] {
        QElapsedTimer clock;
        clock.start();
        const qint64 budget = turns::sliceBudgetNs();
        for (int n = 1; !bakes->empty(); ++n) {
            bakes->erase(bakes->begin());
            if ((n & 63) == 0 && clock.nsecsElapsed() >= budget)
                break;
        }
        settleFreedMemory();
        letGoOfBakes(context, bakes);
    });
}

} // namespace

void Viewport3D::connectSourceLink()
{
    connect(&m_link, &SourceLink::structureChanged, this, &Viewport3D::scheduleStructuralRebuild);
    connect(&m_link, &SourceLink::committed, m_parts->rebuilds.get(), &RebuildScheduler::scheduleEdit);
    connect(&m_link, &SourceLink::announced, this, [this](const UniqueId &id) { m_parts->rebuilds->announce(id); });
    connect(&m_link, &SourceLink::historyStepped, this, [this] {
        m_parts->rebuilds->noteLinksStale();
        scheduleRebuild();
    });
    connect(&m_link, &SourceLink::documentGone, this, [this] {
        m_parts->rebuilds->documentReplaced();
        m_parts->rebuilds->noteStale();
        m_parts->bake->cache().dropAll();
        m_parts->bake->cache().invalidateChunks();
    });
    connect(&m_link, &SourceLink::contentChanged, m_parts->rebuilds.get(), &RebuildScheduler::scheduleEdit);
    connect(&m_link, &SourceLink::selectionChanged, this, &Viewport3D::onSourceSelectionChanged);
    connect(&m_link, &SourceLink::containerEditChanged, this, [this] {
        // Entering or leaving a container dims or restores everything else.
        m_parts->bake->cache().dropAll();
        scheduleRebuild();
        Q_EMIT containerEditChanged();
    });
    connect(&m_link, &SourceLink::numberingChanged, this, &Viewport3D::rebuildNumberingPreview);
}

void Viewport3D::setDocument(Document *document)
{
    setFlyActive(false, 0.0);
    m_gestures.endFor(Gestures3D::Change::Document);
    if (m_link.setDocument(document))
        m_parts->rebuilds->documentReplaced();
    auto &bakeCache = m_parts->bake->cache();
    auto before = std::make_shared<decltype(bakeCache.entries)>(std::exchange(bakeCache.entries, {}));
    bakeCache.dropAll();
    letGoOfBakes(this, std::move(before));
    m_parts->bake->cache().invalidateChunks();
    m_parts->bake->cache().soupClass.clear();
    m_parts->models->documentReplaced();
    m_parts->bake->dropOrigin();
    m_parts->camera->cancelPendingRestore();
    if (document) {
        const Document::ViewState3D &saved = document->viewState3D();
        if (saved.valid)
            applyDocCamera(saved.yaw, saved.pitch, saved.distance, {saved.targetX, saved.targetY, saved.targetZ},
                           saved.ortho);
    }
    // The view shows a document the way it was saved; hidden line without one.
    setRenderMode3D(document ? document->viewRenderMode() : 1);
    scheduleStructuralRebuild();
    // A hidden view that has its scene bakes the new drawing ahead, so the
    // first switch to 3D finds it ready; a drawing of many models waits for
    // the switch.
    if (!m_parts->rebuilds->warmScheduled() && document && !modelHeavyForWarmBake() && !testAttribute(Qt::WA_DontShowOnScreen))
        m_parts->rebuilds->scheduleWarm();
}

void Viewport3D::setAssetStore(DocumentAssetStore *store)
{
    if (!m_link.setAssetStore(store))
        return;
    // What was read from the old store says nothing of the new one.
    m_parts->models->storeReplaced();
    scheduleRebuild();
}

void Viewport3D::setSceneSource(SceneSourceAttachment source)
{
    if (!source.object) {
        if (m_link.attached())
            attachSource(nullptr, nullptr);
        return;
    }
    if (m_link.isSource(source.object))
        return;
    attachSource(source.makePort(), source.canvas);
}

void Viewport3D::attachSource(std::unique_ptr<SceneSourcePort> port, Canvas2DView *canvas)
{
    const SceneSourcePort::Offers offers = port ? port->offers() : SceneSourcePort::Offers();
    m_link.attach(std::move(port), canvas);
    // The numbering route the canvas previews, and the group a push/pull
    // pair joins on it.
    m_gestures.overlays->setNumberingIds(nullptr);
    if (offers.numbering)
        m_gestures.overlays->setNumberingIds([this] {
            const SceneSourcePort *source = m_link.port();
            return source ? source->numberingPreviewIds() : QList<UniqueId>();
        });
    m_gestures.face->setAdoptGroups(nullptr);
    if (offers.adoptGroups)
        m_gestures.face->setAdoptGroups([this](const QList<SceneGroup *> &groups) {
            if (SceneSourcePort *source = m_link.port())
                source->adoptGroupChildren(groups);
        });
    m_parts->bake->cache().dropAll();
    m_parts->bake->cache().invalidateChunks();
    if (m_link.attached())
        scheduleStructuralRebuild();
}

void Viewport3D::setActiveTool(Tool *tool)
{
    if (tool == m_link.tool())
        return;
    m_gestures.endFor(Gestures3D::Change::Tool);
    m_link.setTool(tool);
    // A tool taken up after the selection was made acts on it at once.
    const SceneSourcePort *source = m_link.port();
    if (tool && source && source->offers().edits)
        handSelectionTo(tool, source->selectedObjects());
    // Drawing in 3D: a new tool ends the latched plane and follows its insertions.
    m_gestures.draw->follow(tool);
    emit originStateChanged();
    m_parts->router->followTool(tool);
    m_gestures.gizmo->clearActiveHandle();
    m_gestures.boolean->follow(tool);
    // Tool hover highlight.
    m_gestures.hover->follow(tool);
    updateGizmo();
    updateReshapeHandles();
    publishInputHints();
}

void Viewport3D::onSourceSelectionChanged(const QList<DocumentObject *> &objects)
{
    const auto update = qScopeGuard([this] {
        updateGizmo();
        rebuildSelection();
        if (m_gestures.boolean->previewLive())
            bakeBoolean3DPreview();
        m_gestures.boolean->show2DHint(false);
    });
    m_selected.set(objects);
    handSelectionTo(m_link.tool(), m_selected.present());
}

} // namespace VRO
