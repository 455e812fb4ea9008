#include "view3d/Viewport3DBakePort.h"

#include "tools/PushPullTool.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/ModelScene.h"
#include "view3d/NavGeometry.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DModelPort.h"
#include "view3d/Viewport3DRebuildSteps.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

Viewport3DBakePort::Viewport3DBakePort(Viewport3D &view)
    : m_view(view)
    , m_sink(view.m_host.bindings().chunks)
    , m_edits(*this, *view.m_modelPort, *view.m_models)
{
}

Document *Viewport3DBakePort::document() const
{
    return m_view.m_link.document();
}

DocumentAssetStore *Viewport3DBakePort::assetStore() const
{
    return m_view.m_link.assetStore();
}

Scene2DRenderer *Viewport3DBakePort::renderer() const
{
    return m_view.m_link.renderer();
}

SceneObject *Viewport3DBakePort::sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const
{
    return m_view.sceneObjectForRecord(id, record);
}

bool Viewport3DBakePort::pushPullDragLive() const
{
    auto *pushPull = qobject_cast<PushPullTool *>(m_view.m_link.tool());
    return m_view.m_gestures.face->gestureActive && pushPull && pushPull->dragging();
}

QSet<UniqueId> Viewport3DBakePort::editedRecords()
{
    return m_edits.editedRecords();
}

bool Viewport3DBakePort::rebuildEditedOnly(BakeChanges &changes)
{
    return m_edits.rebuild(*m_view.m_bake, changes);
}

bool Viewport3DBakePort::takeAssetsArrived()
{
    return m_view.m_models->takeAssetsArrived();
}

QPointF &Viewport3DBakePort::bakeOrigin()
{
    return m_view.bakeOrigin;
}

const HiddenLineArt &Viewport3DBakePort::hiddenLineArt() const
{
    return m_view.m_hl;
}

const InstancingSettings &Viewport3DBakePort::instancing() const
{
    return m_view.m_models->instancing();
}

bool Viewport3DBakePort::effectsEnabled() const
{
    return m_view.m_style.effectsEnabled();
}

QColor Viewport3DBakePort::background() const
{
    return m_view.m_style.background();
}

double Viewport3DBakePort::testExtrude() const
{
    return m_view.m_testExtrude;
}

bool Viewport3DBakePort::hiddenForCapture(const SceneObject *object) const
{
    return m_view.isHiddenForCapture(object);
}

void Viewport3DBakePort::updateCategoryFade()
{
    m_view.m_style.updateCategoryFade();
}

bool Viewport3DBakePort::categoryFadeActive() const
{
    return m_view.m_style.categoryFadeActive();
}

std::array<quintptr, 7> Viewport3DBakePort::categoryFilterKey() const
{
    return EditRebuild3D::filterKey(m_view.m_link.document());
}

RebuildScheduler &Viewport3DBakePort::pace()
{
    return *m_view.m_pace;
}

TextQuadDrain &Viewport3DBakePort::text()
{
    return *m_view.m_text;
}

bool Viewport3DBakePort::ensureScene()
{
    return m_view.ensureScene();
}

ChunkSink &Viewport3DBakePort::chunkSink()
{
    return m_sink;
}

void Viewport3DBakePort::rebuildSceneHelpers()
{
    m_view.rebuildGrid();
    if (QQuickItem *root = m_view.m_host.view()->rootObject()) {
        for (TorusGeometry *torus : root->findChildren<TorusGeometry *>())
            torus->rebuild();
        for (NavCubeFacetGeometry *facet : root->findChildren<NavCubeFacetGeometry *>())
            facet->rebuild();
    }
}

void Viewport3DBakePort::clearSelectionMasks()
{
    for (SceneGeometry3D *g : {m_view.m_selecting->maskFill(), m_view.m_selecting->maskLine()})
        if (g)
            g->clearMeshData();
}

void Viewport3DBakePort::chunksPushed(qint64 bytes, qint64 sceneBytes)
{
    if (m_view.m_firstFrameHold->pushed(bytes, sceneBytes))
        Q_EMIT m_view.contentHeldChanged();
}

HlModelInstances &Viewport3DBakePort::hlInstances()
{
    return *m_view.m_models->hlModelInstances();
}

MeshRowMemo &Viewport3DBakePort::meshRowMemo()
{
    return m_view.m_models->memo();
}

bool Viewport3DBakePort::warnOnce(const QString &key)
{
    return m_view.m_models->assets().warnOnce(key);
}

std::shared_ptr<const std::vector<glm::dvec3>>
Viewport3DBakePort::cachedModelSoup(const QString &assetId, const QString &format, const QString &partKey)
{
    return m_view.m_models->assets().cachedModelSoup(assetId, format, partKey);
}

bool Viewport3DBakePort::suppressedRecord(const Renderable2D &record) const
{
    return m_view.m_models->isSuppressedRecord(record);
}

const std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> &Viewport3DBakePort::shownModelsOfRebuild()
{
    return m_view.m_models->shownModelsOfRebuild();
}

const std::vector<std::array<float, 6>> &Viewport3DBakePort::modelBakedBoxes() const
{
    return m_view.modelBakedBoxes();
}

void Viewport3DBakePort::rebuildAssetInstanceGroups()
{
    m_view.rebuildAssetInstanceGroups();
}

void Viewport3DBakePort::rebuildRigBraceInstances()
{
    m_view.rebuildRigBraceInstances();
}

void Viewport3DBakePort::rebuildMeshModels()
{
    m_view.rebuildMeshModels();
}

bool Viewport3DBakePort::meshRowsSlice(BakePipeline::SpreadRebuild &spread)
{
    return m_view.rebuildMeshModelsSlice(*spread.rows);
}

void Viewport3DBakePort::clearInstancing()
{
    m_view.m_models->clearInstancing();
}

void Viewport3DBakePort::clearBracesTranslucent()
{
    m_view.m_models->clearBracesTranslucent();
}

bool Viewport3DBakePort::cameraRestorePending() const
{
    return m_view.m_camera->restorePending();
}

void Viewport3DBakePort::applyPendingCameraRestore()
{
    m_view.applyPendingCameraRestore();
}

void Viewport3DBakePort::updateGhostPreviews()
{
    m_view.updateGhostPreviews();
}

void Viewport3DBakePort::rebuildSelection()
{
    m_view.rebuildSelection();
}

void Viewport3DBakePort::updateGizmo()
{
    m_view.updateGizmo();
}

bool Viewport3DBakePort::gizmoLive() const
{
    return m_view.m_gestures.gizmo->live();
}

} // namespace VRO
