/*
 * Answers the input router's questions about the 3D view and carries out its commands by handing
 * each call to the part of the view that owns the matter. It keeps no state beyond the reference
 * to the view, so an answer is as fresh as the view at the time of the call. Selecting on the
 * source, deleting and turning the view do nothing while there is no source or scene root.
 */
#include "view3d/Viewport3DInputPort.h"

#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPorts.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

const QObject *Viewport3DPortSet::Input::sceneWindow() const
{
    return m_view.m_host.view();
}

const QObject *Viewport3DPortSet::Input::sceneContainer() const
{
    return m_view.m_host.container();
}

bool Viewport3DPortSet::Input::shown() const
{
    return m_view.isVisible();
}

Tool *Viewport3DPortSet::Input::activeTool() const
{
    return m_view.m_link.tool();
}

Document *Viewport3DPortSet::Input::document() const
{
    return m_view.m_link.document();
}

bool Viewport3DPortSet::Input::hasSource() const
{
    return bool(m_view.m_link.sourceObject());
}

bool Viewport3DPortSet::Input::hasSelection() const
{
    return !m_view.m_selected.objects().isEmpty();
}

std::optional<QList<DocumentObject *>> Viewport3DPortSet::Input::sourceSelection() const
{
    // No value means that the hosts hand out no selection at all, which is not the same as an
    // empty list.
    if (!m_view.m_ports->hosts->handsOutSelection())
        return std::nullopt;
    return m_view.m_ports->hosts->selection();
}

void Viewport3DPortSet::Input::selectOnSource(const QList<DocumentObject *> &objects)
{
    // A source has to offer selection; one that does not is left as it is.
    if (SceneSourcePort *source = m_view.m_link.port(); source && source->offers().select)
        source->setSelectedObjects(objects);
}

bool Viewport3DPortSet::Input::deleteSelection()
{
    SceneSourcePort *source = m_view.m_link.port();
    return source && source->deleteSelection();
}

bool Viewport3DPortSet::Input::editContextOpen() const
{
    return m_view.m_ports->hosts->editContextOpen();
}

void Viewport3DPortSet::Input::popEditContext()
{
    m_view.m_ports->hosts->popEditContext();
}

void Viewport3DPortSet::Input::exitContainerEdit()
{
    m_view.exitContainerEdit();
}

bool Viewport3DPortSet::Input::cameraEditMode() const
{
    return m_view.cameraEditMode();
}

void Viewport3DPortSet::Input::cameraEditEscape()
{
    Q_EMIT m_view.cameraEditEscapeRequested();
}

bool Viewport3DPortSet::Input::flyActive() const
{
    return m_view.flyActive();
}

void Viewport3DPortSet::Input::flyKey(int key, bool pressed)
{
    if (pressed)
        m_view.m_parts->camera->flyKeyPressed(key);
    else
        m_view.m_parts->camera->flyKeyReleased(key);
}

void Viewport3DPortSet::Input::toggleOrtho()
{
    m_view.m_parts->camera->toggleOrtho();
}

void Viewport3DPortSet::Input::setView(double pitchDeg, double yawDeg)
{
    // The root's function is found by name at run time and gets its angles as QVariant, so a
    // rename in the scene is not caught when this is built.
    if (QQuickItem *root = m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "setView", Q_ARG(QVariant, pitchDeg), Q_ARG(QVariant, yawDeg));
}

void Viewport3DPortSet::Input::applyBoolean3D()
{
    m_view.applyBoolean3D();
}

void Viewport3DPortSet::Input::rebuildNow()
{
    m_view.rebuildNow();
}

void Viewport3DPortSet::Input::rebuildSelection()
{
    m_view.rebuildSelection();
}

} // namespace VRO
