#include "view3d/Viewport3DInputPort.h"

#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPorts.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

const QObject *Viewport3DInputPort::sceneWindow() const
{
    return m_view.m_host.view();
}

const QObject *Viewport3DInputPort::sceneContainer() const
{
    return m_view.m_host.container();
}

bool Viewport3DInputPort::shown() const
{
    return m_view.isVisible();
}

Tool *Viewport3DInputPort::activeTool() const
{
    return m_view.m_link.tool();
}

Document *Viewport3DInputPort::document() const
{
    return m_view.m_link.document();
}

bool Viewport3DInputPort::hasSource() const
{
    return bool(m_view.m_link.sourceObject());
}

bool Viewport3DInputPort::hasSelection() const
{
    return !m_view.m_selected.objects().isEmpty();
}

std::optional<QList<DocumentObject *>> Viewport3DInputPort::sourceSelection() const
{
    if (!m_view.m_ports->handsOutSelection())
        return std::nullopt;
    return m_view.m_ports->selection();
}

void Viewport3DInputPort::selectOnSource(const QList<DocumentObject *> &objects)
{
    if (SceneSourcePort *source = m_view.sourcePort(); source && source->offers().select)
        source->setSelectedObjects(objects);
}

bool Viewport3DInputPort::deleteSelection()
{
    SceneSourcePort *source = m_view.sourcePort();
    return source && source->deleteSelection();
}

bool Viewport3DInputPort::editContextOpen() const
{
    return m_view.m_ports->editContextOpen();
}

void Viewport3DInputPort::popEditContext()
{
    m_view.m_ports->popEditContext();
}

void Viewport3DInputPort::exitContainerEdit()
{
    m_view.exitContainerEdit();
}

bool Viewport3DInputPort::cameraEditMode() const
{
    return m_view.cameraEditMode();
}

void Viewport3DInputPort::cameraEditEscape()
{
    Q_EMIT m_view.cameraEditEscapeRequested();
}

bool Viewport3DInputPort::flyActive() const
{
    return m_view.flyActive();
}

void Viewport3DInputPort::flyKey(int key, bool pressed)
{
    if (pressed)
        m_view.m_camera->flyKeyPressed(key);
    else
        m_view.m_camera->flyKeyReleased(key);
}

void Viewport3DInputPort::toggleOrtho()
{
    m_view.m_camera->toggleOrtho();
}

void Viewport3DInputPort::setView(double pitchDeg, double yawDeg)
{
    if (QQuickItem *root = m_view.m_host.view() ? m_view.m_host.view()->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "setView", Q_ARG(QVariant, pitchDeg), Q_ARG(QVariant, yawDeg));
}

void Viewport3DInputPort::applyBoolean3D()
{
    m_view.applyBoolean3D();
}

void Viewport3DInputPort::rebuildNow()
{
    m_view.rebuildNow();
}

void Viewport3DInputPort::rebuildSelection()
{
    m_view.rebuildSelection();
}

} // namespace VRO
