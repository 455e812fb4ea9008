/*
 * Lets the pick, the tools, the selection, the camera and the gestures reach the 3D view through
 * one adapter. Queries read the view, its source link, its parts and its host afresh at each call,
 * while actions go to the view as rebuilds, readouts and hints, or to the source port as selection
 * and edit context. The source port may be null, so it is tested before use, and the fallback is
 * false, null, an empty result or the argument itself. Edits are shown through a scheduled
 * rebuild, a scheduled structural one or an immediate one.
 */
#include "view3d/Viewport3DPorts.h"

#include "mesh/model/GlbMesh.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "view3d/BakePipeline.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>

namespace VRO {

Scene2DRenderer *Viewport3DPortSet::Hosts::renderer() const
{
    return m_view.m_link.renderer();
}

Document *Viewport3DPortSet::Hosts::document() const
{
    return m_view.m_link.document();
}

bool Viewport3DPortSet::Hosts::planHit(const QPointF &world, UniqueId &id) const
{
    // True means that the source was able to answer, not that something was hit. On false the id
    // is left untouched.
    const SceneSourcePort *source = m_view.m_link.port();
    if (!source || !source->offers().hitTest)
        return false;
    id = source->hitTest(world);
    return true;
}

glm::dvec3 Viewport3DPortSet::Hosts::docFromBaked(const QVector3D &baked) const
{
    return m_view.docFromBakedPoint(baked);
}

const std::vector<MeshPickBox> &Viewport3DPortSet::Hosts::meshPickBoxes() const
{
    return m_view.meshPickBoxes();
}

bool Viewport3DPortSet::Hosts::isModelRow(const UniqueId &id) const
{
    return m_view.meshModelObjectIds().contains(id);
}

const GlbMeshData *Viewport3DPortSet::Hosts::loadedModel(const QString &assetId) const
{
    return m_view.m_parts->models->assets().parsedGlbMesh(assetId);
}

bool Viewport3DPortSet::Hosts::editContextOpen() const
{
    return m_view.m_link.port() && m_view.m_link.port()->editContextOpen();
}

const QSet<UniqueId> *Viewport3DPortSet::Hosts::editScope() const
{
    return m_view.m_link.port() ? m_view.m_link.port()->editScopeIds() : nullptr;
}

bool Viewport3DPortSet::Hosts::bandUnselectable(const UniqueId &id) const
{
    return m_view.m_link.port() && m_view.m_link.port()->isBandUnselectable(id);
}

DocumentObject *Viewport3DPortSet::Hosts::selectionTarget(DocumentObject *leaf) const
{
    // Without a source port the leaf stands for itself, so a pick still has a target.
    return m_view.m_link.port() ? m_view.m_link.port()->selectionTargetFor(leaf) : leaf;
}

Tool *Viewport3DPortSet::Hosts::activeTool() const
{
    return m_view.m_link.tool();
}

bool Viewport3DPortSet::Hosts::canSelect() const
{
    return m_view.m_link.port() && m_view.m_link.port()->offers().select;
}

QList<DocumentObject *> Viewport3DPortSet::Hosts::selection() const
{
    return m_view.m_link.port() ? m_view.m_link.port()->selectedObjects() : QList<DocumentObject *>();
}

void Viewport3DPortSet::Hosts::select(const QList<DocumentObject *> &objects)
{
    // Without a source port the new selection is dropped silently.
    if (SceneSourcePort *source = m_view.m_link.port())
        source->setSelectedObjects(objects);
}

void Viewport3DPortSet::Hosts::documentEdited()
{
    // Scheduled rather than run on the spot, unlike rebuildNow() and reshaped().
    m_view.scheduleRebuild();
}

DocumentAssetStore *Viewport3DPortSet::Hosts::assetStore() const
{
    return m_view.m_link.assetStore();
}

double Viewport3DPortSet::Hosts::centrePixelSize() const
{
    // The value grows with the camera distance and shrinks with the height of the view: at a
    // distance of 10000 and a height of 828 pixels it is 10. The lower limit of 1 keeps a view of
    // no height from dividing by zero.
    return 0.828 * m_view.distance() / std::max(m_view.height(), 1);
}

QPointF Viewport3DPortSet::Hosts::bakeOrigin() const
{
    return m_view.bakeOrigin;
}

SceneGeometry3D *Viewport3DPortSet::Hosts::sceneGeometry(const QString &name) const
{
    // The view and its root object can both be missing, so both are tested. The name is looked up
    // through the whole item tree at each call, and null comes back when no geometry bears it.
    QQuickItem *root = m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr;
    return root ? root->findChild<SceneGeometry3D *>(name) : nullptr;
}

bool Viewport3DPortSet::Hosts::sourceSelects() const
{
    const SceneSourcePort *source = m_view.m_link.port();
    // Needs both offers. A source that edits but does not select fails here and still passes
    // sourceShowsSelection().
    return source && source->offers().select && source->offers().edits;
}

bool Viewport3DPortSet::Hosts::sourceShowsSelection() const
{
    return m_view.m_link.port() && m_view.m_link.port()->offers().edits;
}

void Viewport3DPortSet::Hosts::reportBlocked(const UniqueId &id)
{
    if (SceneSourcePort *source = m_view.m_link.port())
        source->reportViewModeBlockedClick(id);
}

bool Viewport3DPortSet::Hosts::inSelectMode() const
{
    return m_view.m_link.inSelectMode();
}

bool Viewport3DPortSet::Hosts::enterContainer(DocumentObject *leaf)
{
    // False without a source port, else whatever the source says of the double click.
    return m_view.m_link.port() && m_view.m_link.port()->handleContainerDoubleClick(leaf);
}

void Viewport3DPortSet::Hosts::popEditContext()
{
    if (SceneSourcePort *source = m_view.m_link.port())
        source->popEditContext();
}

QString Viewport3DPortSet::Hosts::breadcrumb() const
{
    return m_view.m_link.port() ? m_view.m_link.port()->containerEditBreadcrumb() : QString();
}

void Viewport3DPortSet::Hosts::editText(TextObject *text)
{
    m_view.beginTextEdit3D(text);
}

bool Viewport3DPortSet::Hosts::selectAdds(int modifiers) const
{
    // The router's input decides what the modifier bits mean; no key is tested here.
    return m_view.m_parts->router->input().selectAdds(modifiers);
}

bool Viewport3DPortSet::Hosts::selectRemoves(int modifiers) const
{
    return m_view.m_parts->router->input().selectRemoves(modifiers);
}

void Viewport3DPortSet::Hosts::selectionActed()
{
    m_view.publishInputHints();
}

bool Viewport3DPortSet::Hosts::shown() const
{
    return m_view.isVisible();
}

QQuickItem *Viewport3DPortSet::Hosts::sceneRoot() const
{
    return m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr;
}

bool Viewport3DPortSet::Hosts::bakedSpaceKnown() const
{
    // The conversions between baked and document space in this class do not test this themselves,
    // so a caller that may run before the first bake has to ask.
    return m_view.m_parts->bake->originValid();
}

QVector3D Viewport3DPortSet::Hosts::bakedFromDoc(const glm::dvec3 &doc) const
{
    return m_view.bakedFromDoc(doc);
}

void Viewport3DPortSet::Hosts::restoreAwaitsBake()
{
    m_view.scheduleRebuild();
}

void Viewport3DPortSet::Hosts::flyStarted()
{
    // The filter sits on the application, so the view sees events meant for other objects too.
    // While a drag already holds the events nothing is installed: Qt keeps a single registration
    // for a filter object, and one removal ends it for everyone who relied on it.
    if (!m_view.m_parts->router->holdingEvents())
        qApp->installEventFilter(&m_view);
}

void Viewport3DPortSet::Hosts::flyStopped()
{
    // A live drag keeps its own claim on the application's events.
    if (!m_view.m_parts->router->holdingEvents())
        qApp->removeEventFilter(&m_view);
    // Hidden in either case, even when a drag keeps the filter.
    m_view.hideReadout();
}

void Viewport3DPortSet::Hosts::showCentredReadout(const QString &text)
{
    m_view.showReadout(text, QPointF(m_view.width() / 2.0, m_view.height() / 2.0));
}

QWidget *Viewport3DPortSet::Hosts::overView()
{
    return &m_view;
}

void Viewport3DPortSet::Hosts::textRewritten(const UniqueId &id)
{
    // What was drawn from the old text has to go in two places: the renderer's record and the bake
    // cache. A text without a record yet, or a view without a renderer, skips the first part only.
    if (Scene2DRenderer *renderer = m_view.m_link.renderer()) {
        if (Renderable2D *record = renderer->renderable(id, false)) {
            // The image is emptied and the geometry marked dirty before touch() announces the
            // change, so whoever reacts to it finds the record already out of date.
            record->setTextureImage(QImage());
            record->geometryDirty = true;
            renderer->touch(id);
        }
    }
    // Outside the test above on purpose of order: the baked entry is dropped even when there is no
    // record to reset.
    m_view.m_parts->bake->cache().dropEntry(id);
}

const SnapEngine *Viewport3DPortSet::Hosts::snapEngine() const
{
    return m_view.m_link.port() ? m_view.m_link.port()->snapEngine() : nullptr;
}

const QList<QPointer<DocumentObject>> &Viewport3DPortSet::Hosts::selectedObjects() const
{
    // The entries are QPointers, so an object deleted meanwhile reads as null and each entry needs
    // a test before use.
    return m_view.m_selected.objects();
}

bool Viewport3DPortSet::Hosts::gizmoLive() const
{
    return m_view.gestures().gizmo->live();
}

void Viewport3DPortSet::Hosts::holdEvents()
{
    m_view.installGizmoDragFilter();
}

void Viewport3DPortSet::Hosts::releaseEvents()
{
    m_view.removeGizmoDragFilter();
}

void Viewport3DPortSet::Hosts::touched(const UniqueId &id)
{
    m_view.m_link.touch(id);
}

void Viewport3DPortSet::Hosts::rebuildNow()
{
    m_view.rebuildNow();
}

void Viewport3DPortSet::Hosts::reshaped()
{
    // The scene comes first and the selection second, so that the selection is rebuilt over the
    // new shape and not the old one.
    m_view.rebuildNow();
    m_view.rebuildSelection();
}

void Viewport3DPortSet::Hosts::reshapeEnded(bool edited)
{
    // The readout goes away and the hints are published again however the gesture ended; only a
    // real edit pays for the immediate rebuild.
    m_view.hideReadout();
    if (edited)
        reshaped();
    m_view.publishInputHints();
}

double Viewport3DPortSet::Hosts::shownYawRad() const
{
    return m_view.m_parts->camera->shownYawRad();
}

float Viewport3DPortSet::Hosts::sceneRadius() const
{
    return m_view.m_parts->bake->sceneRadius();
}

void Viewport3DPortSet::Hosts::hideReadout()
{
    m_view.hideReadout();
}

SceneGeometry3D *Viewport3DPortSet::Hosts::previewGeometry() const
{
    // The same guides object takes the segment count in setPreviewSegments(), so the geometry and
    // the count belong together.
    return m_view.m_gestures.guides.geometry();
}

void Viewport3DPortSet::Hosts::setPreviewSegments(int segments)
{
    m_view.m_gestures.guides.setSegments(segments);
}

const QSet<UniqueId> &Viewport3DPortSet::Hosts::selectedIds() const
{
    // This is the view's own set, not a copy: a loop over it must not change the selection on the
    // way.
    return m_view.m_selected.ids();
}

qint64 Viewport3DPortSet::Hosts::lastRebuildMs() const
{
    return m_view.m_parts->rebuilds->lastRebuildMs();
}

void Viewport3DPortSet::Hosts::publishHints()
{
    m_view.publishInputHints();
}

void Viewport3DPortSet::Hosts::showSnapGuide(bool snapped)
{
    m_view.renderGestureSnapChrome(snapped);
}

void Viewport3DPortSet::Hosts::showMoveAxisGuide()
{
    m_view.renderMoveAxisSnapChrome();
}

bool Viewport3DPortSet::Hosts::selectsTargets() const
{
    const SceneSourcePort *source = m_view.m_link.port();
    // Asks for picks and select, where sourceSelects() asks for select and edits; a source may
    // pass one and fail the other.
    return source && source->offers().picks && source->offers().select;
}

double Viewport3DPortSet::Hosts::cameraDistance() const
{
    return m_view.distance();
}

bool Viewport3DPortSet::Hosts::handsOutSelection() const
{
    return m_view.m_link.port() && m_view.m_link.port()->offers().edits;
}

std::vector<glm::dvec3> Viewport3DPortSet::Hosts::modelSoup(const QString &assetId, const QString &format,
                                                   const QString &partKey, const glm::dvec3 &pivot,
                                                   const glm::dmat4 &world)
{
    return m_view.m_parts->models->assets().modelSoup(assetId, format, partKey, pivot, world);
}

QPointF Viewport3DPortSet::Hosts::statusPos() const
{
    // Centred across the view at a fixed 44 pixels below its top edge: a view 1000 wide gives
    // (500, 44).
    return QPointF(m_view.width() / 2.0, 44.0);
}

void Viewport3DPortSet::Hosts::structureEdited()
{
    // Takes the structural path, which is separate from the plain rebuild that documentEdited()
    // schedules.
    m_view.scheduleStructuralRebuild();
}

} // namespace VRO
