/*
 * Answers the bake's questions about the 3D view and passes its orders on, so the bake works
 * through one object instead of reaching into the view's parts. Calls are forwarded at once to the
 * view, its link, style, gestures or parts; what the port keeps itself is the chunk sink, the test
 * extrusion and the edit rebuild, which is made on first use. The edit rebuild is handed this same
 * port, so its own calls come back through here. Many getters return references into the view's
 * state, so the port and whatever it hands out are good only while the view lives.
 */
#include "view3d/Viewport3DBakePort.h"

#include "platform/turns/TurnQueue.h"
#include "tools/PushPullTool.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/ModelScene.h"
#include "view3d/NavGeometry.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DModelPort.h"
#include "view3d/Viewport3DRebuildSteps.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

Viewport3DPortSet::Bake::Bake(Viewport3D &view)
    : m_view(view)
    , m_sink(view.m_host.bindings().chunks)
    , m_testExtrude(qEnvironmentVariable("VRO_3D_TEST_EXTRUDE").toDouble())
{
}

EditRebuild3D &Viewport3DPortSet::Bake::edits()
{
    // Made at the first call and not in the constructor, because it dereferences the view's model
    // port and models part, which must both exist by then. Later calls return the same object, so
    // what it remembers carries over from one edit to the next.
    if (!m_edits)
        m_edits.emplace(*this, *m_view.m_ports->model, *m_view.m_parts->models);
    return *m_edits;
}

Document *Viewport3DPortSet::Bake::document() const
{
    return m_view.m_link.document();
}

DocumentAssetStore *Viewport3DPortSet::Bake::assetStore() const
{
    return m_view.m_link.assetStore();
}

Scene2DRenderer *Viewport3DPortSet::Bake::renderer() const
{
    return m_view.m_link.renderer();
}

SceneObject *Viewport3DPortSet::Bake::sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const
{
    return m_view.sceneObjectForRecord(id, record);
}

bool Viewport3DPortSet::Bake::pushPullDragLive() const
{
    // The cast gives null for no tool or a tool of another kind. Both halves must hold: a face
    // gesture with another tool in hand doesn't count, nor does a push-pull tool that is not
    // dragging.
    auto *pushPull = qobject_cast<PushPullTool *>(m_view.m_link.tool());
    return m_view.m_gestures.face->gestureActive && pushPull && pushPull->dragging();
}

QSet<UniqueId> Viewport3DPortSet::Bake::editedRecords()
{
    return edits().editedRecords();
}

bool Viewport3DPortSet::Bake::rebuildEditedOnly(BakeChanges &changes)
{
    return edits().rebuild(*m_view.m_parts->bake, changes);
}

bool Viewport3DPortSet::Bake::takeAssetsArrived()
{
    return m_view.m_parts->models->takeAssetsArrived();
}

QPointF &Viewport3DPortSet::Bake::bakeOrigin()
{
    // A reference to the view's own origin, not a copy: what the bake assigns here moves it for
    // the view too.
    return m_view.bakeOrigin;
}

const HiddenLineArt &Viewport3DPortSet::Bake::hiddenLineArt() const
{
    return m_view.m_hl;
}

const InstancingSettings &Viewport3DPortSet::Bake::instancing() const
{
    return m_view.m_parts->models->instancing();
}

bool Viewport3DPortSet::Bake::effectsEnabled() const
{
    return m_view.m_style.effectsEnabled();
}

QColor Viewport3DPortSet::Bake::background() const
{
    return m_view.m_style.background();
}

double Viewport3DPortSet::Bake::testExtrude() const
{
    return m_testExtrude;
}

bool Viewport3DPortSet::Bake::hiddenForCapture(const SceneObject *object) const
{
    return m_view.isHiddenForCapture(object);
}

double Viewport3DPortSet::Bake::captureTextScale() const
{
    return m_view.m_parts->capture->textScale();
}

void Viewport3DPortSet::Bake::updateCategoryFade()
{
    m_view.m_style.updateCategoryFade();
}

bool Viewport3DPortSet::Bake::categoryFadeActive() const
{
    return m_view.m_style.categoryFadeActive();
}

std::array<quintptr, 7> Viewport3DPortSet::Bake::categoryFilterKey() const
{
    // Asked of the class and not of edits(), so a const call never has to make the edit rebuild
    // just to compare filters.
    return EditRebuild3D::filterKey(m_view.m_link.document());
}

RebuildScheduler &Viewport3DPortSet::Bake::pace()
{
    return *m_view.m_parts->rebuilds;
}

TextQuadDrain &Viewport3DPortSet::Bake::text()
{
    return *m_view.m_parts->text;
}

bool Viewport3DPortSet::Bake::ensureScene()
{
    return m_view.ensureScene();
}

ChunkSink &Viewport3DPortSet::Bake::chunkSink()
{
    return m_sink;
}

void Viewport3DPortSet::Bake::rebuildSceneHelpers()
{
    m_view.rebuildGrid();
    // The root item is null until the view's QML has loaded; the grid is rebuilt regardless.
    // findChildren searches the whole tree below the root, so nested gizmo and cube geometries are
    // reached as well.
    if (QQuickItem *root = m_view.m_host.view()->rootObject()) {
        for (TorusGeometry *torus : root->findChildren<TorusGeometry *>())
            torus->rebuild();
        for (NavCubeFacetGeometry *facet : root->findChildren<NavCubeFacetGeometry *>())
            facet->rebuild();
    }
}

void Viewport3DPortSet::Bake::clearSelectionMasks()
{
    // Either mask may be null, and each is tested on its own, so one that is missing doesn't keep
    // the other from being cleared.
    for (SceneGeometry3D *g : {m_view.m_parts->selection->maskFill(), m_view.m_parts->selection->maskLine()})
        if (g)
            g->clearMeshData();
}

void Viewport3DPortSet::Bake::chunksPushed(qint64 bytes, qint64 sceneBytes)
{
    // The signal goes out only when the hold reports true for this push, not after every push.
    if (m_view.m_firstFrameHold->pushed(bytes, sceneBytes))
        Q_EMIT m_view.contentHeldChanged();
}

HlModelInstances &Viewport3DPortSet::Bake::hlInstances()
{
    // Dereferenced without a test: call this only while the models part has its instances.
    return *m_view.m_parts->models->hlModelInstances();
}

MeshRowMemo &Viewport3DPortSet::Bake::meshRowMemo()
{
    return m_view.m_parts->models->memo();
}

bool Viewport3DPortSet::Bake::warnOnce(const QString &key)
{
    return m_view.m_parts->models->assets().warnOnce(key);
}

std::shared_ptr<const std::vector<glm::dvec3>>
Viewport3DPortSet::Bake::cachedModelSoup(const QString &assetId, const QString &format, const QString &partKey)
{
    return m_view.m_parts->models->assets().cachedModelSoup(assetId, format, partKey);
}

bool Viewport3DPortSet::Bake::suppressedRecord(const Renderable2D &record) const
{
    return m_view.m_parts->models->isSuppressedRecord(record);
}

const std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> &Viewport3DPortSet::Bake::shownModelsOfRebuild()
{
    return m_view.m_parts->models->shownModelsOfRebuild();
}

const std::vector<std::array<float, 6>> &Viewport3DPortSet::Bake::modelBakedBoxes() const
{
    return m_view.modelBakedBoxes();
}

void Viewport3DPortSet::Bake::rebuildAssetInstanceGroups()
{
    m_view.rebuildAssetInstanceGroups();
}

void Viewport3DPortSet::Bake::rebuildRigBraceInstances()
{
    m_view.rebuildRigBraceInstances();
}

void Viewport3DPortSet::Bake::rebuildMeshModels()
{
    m_view.rebuildMeshModels();
}

// Makes one slice of the mesh rows and tells whether the pass is over. While it returns false the
// caller must come again with the same spread, whose pass carries the progress between calls.
bool Viewport3DPortSet::Bake::meshRowsSlice(BakePipeline::SpreadRebuild &spread)
{
    // With no document the whole job is done in one go and reported finished; spread.rows is not
    // touched on this path, while below it must be set.
    if (!m_view.m_link.document()) {
        m_view.rebuildMeshModels();
        return true;
    }
    MeshRowsPass &pass = *spread.rows;
    rebuild_steps::SliceClock slice(m_view.m_parts->rebuilds->debugSpread() ? 0 : turns::sliceBudgetNs());
    const bool made = m_view.m_parts->models->makeRowsSlice(pass, [&slice] { return slice.more(); });
    // Marked before the early return, so unfinished slices are recorded under this step too.
    m_view.m_parts->bake->markStep("rows");
    if (!made)
        return false;
    // Reached only once the rows are all made, so a pass spread over three calls ends once, in the
    // third.
    m_view.m_parts->models->endRows(pass);
    m_view.m_parts->bake->markStep("rowsShown");
    return true;
}

void Viewport3DPortSet::Bake::clearInstancing()
{
    m_view.m_parts->models->clearInstancing();
}

void Viewport3DPortSet::Bake::clearBracesTranslucent()
{
    m_view.m_parts->models->clearBracesTranslucent();
}

bool Viewport3DPortSet::Bake::cameraRestorePending() const
{
    return m_view.m_parts->camera->restorePending();
}

void Viewport3DPortSet::Bake::applyPendingCameraRestore()
{
    m_view.applyPendingCameraRestore();
}

void Viewport3DPortSet::Bake::updateGhostPreviews()
{
    m_view.updateGhostPreviews();
}

void Viewport3DPortSet::Bake::rebuildSelection()
{
    m_view.rebuildSelection();
}

void Viewport3DPortSet::Bake::updateGizmo()
{
    m_view.updateGizmo();
}

bool Viewport3DPortSet::Bake::gizmoLive() const
{
    return m_view.m_gestures.gizmo->live();
}

} // namespace VRO
