#include "view3d/Viewport3DPorts.h"

#include "mesh/model/GlbMesh.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>

namespace VRO {

Scene2DRenderer *Viewport3DPorts::renderer() const
{
    return m_view.m_link.renderer();
}

Document *Viewport3DPorts::document() const
{
    return m_view.m_link.document();
}

bool Viewport3DPorts::planHit(const QPointF &world, UniqueId &id) const
{
    const SceneSourcePort *source = m_view.sourcePort();
    if (!source || !source->offers().hitTest)
        return false;
    id = source->hitTest(world);
    return true;
}

glm::dvec3 Viewport3DPorts::docFromBaked(const QVector3D &baked) const
{
    return m_view.docFromBakedPoint(baked);
}

const std::vector<MeshPickBox> &Viewport3DPorts::meshPickBoxes() const
{
    return m_view.meshPickBoxes();
}

bool Viewport3DPorts::isModelRow(const UniqueId &id) const
{
    return m_view.meshModelObjectIds().contains(id);
}

const GlbMeshData *Viewport3DPorts::loadedModel(const QString &assetId) const
{
    return m_view.models().assets().parsedGlbMesh(assetId);
}

bool Viewport3DPorts::editContextOpen() const
{
    return m_view.sourcePort() && m_view.sourcePort()->editContextOpen();
}

const QSet<UniqueId> *Viewport3DPorts::editScope() const
{
    return m_view.sourcePort() ? m_view.sourcePort()->editScopeIds() : nullptr;
}

bool Viewport3DPorts::bandUnselectable(const UniqueId &id) const
{
    return m_view.sourcePort() && m_view.sourcePort()->isBandUnselectable(id);
}

DocumentObject *Viewport3DPorts::selectionTarget(DocumentObject *leaf) const
{
    return m_view.sourcePort() ? m_view.sourcePort()->selectionTargetFor(leaf) : leaf;
}

Tool *Viewport3DPorts::activeTool() const
{
    return m_view.m_link.tool();
}

bool Viewport3DPorts::canSelect() const
{
    return m_view.sourcePort() && m_view.sourcePort()->offers().select;
}

QList<DocumentObject *> Viewport3DPorts::selection() const
{
    return m_view.sourcePort() ? m_view.sourcePort()->selectedObjects() : QList<DocumentObject *>();
}

void Viewport3DPorts::select(const QList<DocumentObject *> &objects)
{
    if (SceneSourcePort *source = m_view.sourcePort())
        source->setSelectedObjects(objects);
}

void Viewport3DPorts::documentEdited()
{
    m_view.scheduleRebuild();
}

DocumentAssetStore *Viewport3DPorts::assetStore() const
{
    return m_view.m_link.assetStore();
}

double Viewport3DPorts::centrePixelSize() const
{
    return 0.828 * m_view.distance() / std::max(m_view.height(), 1);
}

QPointF Viewport3DPorts::bakeOrigin() const
{
    return m_view.bakeOrigin;
}

SceneGeometry3D *Viewport3DPorts::sceneGeometry(const QString &name) const
{
    QQuickItem *root = m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr;
    return root ? root->findChild<SceneGeometry3D *>(name) : nullptr;
}

bool Viewport3DPorts::sourceSelects() const
{
    const SceneSourcePort *source = m_view.sourcePort();
    return source && source->offers().select && source->offers().edits;
}

bool Viewport3DPorts::sourceShowsSelection() const
{
    return m_view.sourcePort() && m_view.sourcePort()->offers().edits;
}

void Viewport3DPorts::reportBlocked(const UniqueId &id)
{
    if (SceneSourcePort *source = m_view.sourcePort())
        source->reportViewModeBlockedClick(id);
}

bool Viewport3DPorts::inSelectMode() const
{
    return m_view.sourceInSelectMode();
}

bool Viewport3DPorts::enterContainer(DocumentObject *leaf)
{
    return m_view.sourcePort() && m_view.sourcePort()->handleContainerDoubleClick(leaf);
}

void Viewport3DPorts::popEditContext()
{
    if (SceneSourcePort *source = m_view.sourcePort())
        source->popEditContext();
}

QString Viewport3DPorts::breadcrumb() const
{
    return m_view.sourcePort() ? m_view.sourcePort()->containerEditBreadcrumb() : QString();
}

void Viewport3DPorts::editText(TextObject *text)
{
    m_view.beginTextEdit3D(text);
}

bool Viewport3DPorts::selectAdds(int modifiers) const
{
    return m_view.m_router->input().selectAdds(modifiers);
}

bool Viewport3DPorts::selectRemoves(int modifiers) const
{
    return m_view.m_router->input().selectRemoves(modifiers);
}

void Viewport3DPorts::selectionActed()
{
    m_view.publishInputHints();
}

bool Viewport3DPorts::shown() const
{
    return m_view.isVisible();
}

QQuickItem *Viewport3DPorts::sceneRoot() const
{
    return m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr;
}

bool Viewport3DPorts::bakedSpaceKnown() const
{
    return m_view.m_bake->originValid();
}

QVector3D Viewport3DPorts::bakedFromDoc(const glm::dvec3 &doc) const
{
    return m_view.bakedFromDoc(doc);
}

void Viewport3DPorts::restoreAwaitsBake()
{
    m_view.scheduleRebuild();
}

void Viewport3DPorts::flyStarted()
{
    if (!m_view.m_router->holdingEvents())
        qApp->installEventFilter(&m_view);
}

void Viewport3DPorts::flyStopped()
{
    // A live drag keeps its own claim on the application's events.
    if (!m_view.m_router->holdingEvents())
        qApp->removeEventFilter(&m_view);
    m_view.hideReadout();
}

void Viewport3DPorts::showCentredReadout(const QString &text)
{
    m_view.showReadout(text, QPointF(m_view.width() / 2.0, m_view.height() / 2.0));
}

QWidget *Viewport3DPorts::overView()
{
    return &m_view;
}

void Viewport3DPorts::textRewritten(const UniqueId &id)
{
    if (Scene2DRenderer *renderer = m_view.m_link.renderer()) {
        if (Renderable2D *record = renderer->renderable(id, false)) {
            record->setTextureImage(QImage());
            record->geometryDirty = true;
            renderer->touch(id);
        }
    }
    m_view.m_bake->cache().dropEntry(id);
}

const SnapEngine *Viewport3DPorts::snapEngine() const
{
    return m_view.sourcePort() ? m_view.sourcePort()->snapEngine() : nullptr;
}

const QList<QPointer<DocumentObject>> &Viewport3DPorts::selectedObjects() const
{
    return m_view.m_selected.objects();
}

bool Viewport3DPorts::gizmoLive() const
{
    return m_view.gizmoGesture().live();
}

void Viewport3DPorts::holdEvents()
{
    m_view.installGizmoDragFilter();
}

void Viewport3DPorts::releaseEvents()
{
    m_view.removeGizmoDragFilter();
}

void Viewport3DPorts::touched(const UniqueId &id)
{
    m_view.touchInSource(id);
}

void Viewport3DPorts::rebuildNow()
{
    m_view.rebuildNow();
}

void Viewport3DPorts::reshaped()
{
    m_view.rebuildNow();
    m_view.rebuildSelection();
}

void Viewport3DPorts::reshapeEnded(bool edited)
{
    m_view.hideReadout();
    if (edited)
        reshaped();
    m_view.publishInputHints();
}

double Viewport3DPorts::shownYawRad() const
{
    return m_view.m_camera->shownYawRad();
}

float Viewport3DPorts::sceneRadius() const
{
    return m_view.m_bake->sceneRadius();
}

void Viewport3DPorts::hideReadout()
{
    m_view.hideReadout();
}

SceneGeometry3D *Viewport3DPorts::previewGeometry() const
{
    return m_view.m_gestures.guides.geometry();
}

void Viewport3DPorts::setPreviewSegments(int segments)
{
    m_view.m_gestures.guides.setSegments(segments);
}

const QSet<UniqueId> &Viewport3DPorts::selectedIds() const
{
    return m_view.m_selected.ids();
}

qint64 Viewport3DPorts::lastRebuildMs() const
{
    return m_view.m_pace->lastRebuildMs();
}

void Viewport3DPorts::publishHints()
{
    m_view.publishInputHints();
}

void Viewport3DPorts::showSnapGuide(bool snapped)
{
    m_view.renderGestureSnapChrome(snapped);
}

void Viewport3DPorts::showMoveAxisGuide()
{
    m_view.renderMoveAxisSnapChrome();
}

bool Viewport3DPorts::selectsTargets() const
{
    const SceneSourcePort *source = m_view.sourcePort();
    return source && source->offers().picks && source->offers().select;
}

double Viewport3DPorts::cameraDistance() const
{
    return m_view.distance();
}

bool Viewport3DPorts::handsOutSelection() const
{
    return m_view.sourcePort() && m_view.sourcePort()->offers().edits;
}

std::vector<glm::dvec3> Viewport3DPorts::modelSoup(const QString &assetId, const QString &format,
                                                   const QString &partKey, const glm::dvec3 &pivot,
                                                   const glm::dmat4 &world)
{
    return m_view.m_models->assets().modelSoup(assetId, format, partKey, pivot, world);
}

QPointF Viewport3DPorts::statusPos() const
{
    return QPointF(m_view.width() / 2.0, 44.0);
}

void Viewport3DPorts::structureEdited()
{
    m_view.scheduleStructuralRebuild();
}

} // namespace VRO
