// The viewport's side of its Qt Quick 3D scene: handing the scene's named
// geometries to those that draw into them, reloading a scene edited on
// disk, the backdrop and input services the scene calls.
#include "view3d/BakePipeline.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/ToolHover3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "view3d/AssetInstanceTable.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQuickView>
#include <QStyleHints>

namespace VRO {

namespace {

// Hands the scene's named items to those that draw into them.
void applySceneBindings(const SceneBindings &bound, ViewLook &look, Gestures3D &gestures, SelectionPresenter &selecting)
{
    look.setGridGeometry(bound.grid);
    gestures.guides.setGeometry(bound.preview);
    gestures.face->setGeometries(bound.faceHighlight, bound.faceOutline);
    gestures.hover->setGeometries(bound.hoverHighlight, bound.hoverOutline);
    selecting.setMaskGeometries(bound.selectionMaskFill, bound.selectionMaskLine);
}

} // namespace

void Viewport3D::reloadScene()
{
    if (!m_host.view())
        return;
    m_host.unbind();
    applySceneBindings(m_host.bindings(), m_look, m_gestures, *m_parts->selection);
    m_host.reloadSource();
    m_parts->camera->push(m_host.view()->rootObject(), nullptr);
    bindSceneGeometry();
    m_parts->bake->dropOrigin();
    // The new scene's geometries start empty: every chunk goes up again.
    m_parts->bake->noteSceneGraphInvalidated();
    forceRebuildNow();
    rebuildGrid();
    rebuildSelection();
    qWarning().noquote() << "[Viewport3D] hot-reloaded 3D scene";
}

// Finds the scene's named geometries again; warns when the scene did not
// load or lacks them.
void Viewport3D::bindSceneGeometry()
{
    if (!m_host.bind())
        return;
    applySceneBindings(m_host.bindings(), m_look, m_gestures, *m_parts->selection);
    // The ghosts and the numbering route look theirs up as they draw.
    updateGhostPreviews();
    rebuildGrid();
}

QObject *Viewport3D::rigBraceInstanceTableObject() const
{
    return m_host.bindings().rigBraces;
}

int Viewport3D::dragThresholdPx() const
{
    return QGuiApplication::styleHints()->startDragDistance();
}

bool Viewport3D::middleButtonPhysicallyDown() const
{
    // The window system's own button state is not reachable through Qt
    // here; the application's last known state stands in.
    return QGuiApplication::mouseButtons() & Qt::MiddleButton;
}

} // namespace VRO
