#include "view3d/Viewport3D.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kDegreesPerPixel = 0.4;
constexpr double kPitchLimit = 89.0;
constexpr double kZoomPerNotch = 0.9;
constexpr double kMinDistance = 1.0;

} // namespace

Viewport3D::Viewport3D(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void Viewport3D::setDocument(Document *document)
{
    m_document = document;
}

void Viewport3D::setAssetStore(DocumentAssetStore *store)
{
    m_assetStore = store;
}

void Viewport3D::setSceneSource(Canvas2DView *source)
{
    m_sceneSource = source;
}

void Viewport3D::setActiveTool(Tool *tool)
{
    m_activeTool = tool;
}

void Viewport3D::setRenderMode3D(int mode)
{
    if (mode == 0 || mode == 1)
        m_renderMode = mode;
}

bool Viewport3D::cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target,
                             bool &orthographic) const
{
    yaw = m_yaw;
    pitch = m_pitch;
    distance = m_distance;
    target = bakedCameraTargetToDoc(m_target);
    orthographic = m_orthographic;
    return true;
}

void Viewport3D::cancelLiveGesture()
{
    m_orbiting = false;
}

void Viewport3D::frameSceneNow()
{
    // No baked scene to frame yet.
    update();
}

QImage Viewport3D::grabHeadless(const QSize &, const HeadlessPose *)
{
    // The view bakes no scene yet, so there is never anything to render.
    qWarning().noquote() << QStringLiteral(
        "[Viewport3D] grabHeadless: no baked geometry \u2014 call forceRebuildNow() first");
    return QImage();
}

void Viewport3D::forceRebuildNow()
{
    // Nothing is baked yet: the view keeps no 3D scene of its own.
    update();
}

void Viewport3D::setCameraEditMode(bool on)
{
    m_cameraEditMode = on;
    m_orbiting = false;
}

void Viewport3D::applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target,
                                bool orthographic)
{
    m_yaw = std::isfinite(yaw) ? yaw : 0.0;
    m_pitch = std::isfinite(pitch) ? std::clamp(pitch, -kPitchLimit, kPitchLimit) : 0.0;
    m_distance = std::isfinite(distance) && distance >= kMinDistance ? distance : kMinDistance;
    m_target = bakedFromDoc(target.x, target.y, target.z);
    m_orthographic = orthographic;
}

QVector3D Viewport3D::bakedFromDoc(double x, double y, double z) const
{
    return QVector3D(float(x - bakeOrigin.x()), float(z), float(y - bakeOrigin.y()));
}

glm::dvec3 Viewport3D::bakedCameraTargetToDoc(const QVector3D &baked) const
{
    return {double(baked.x()) + bakeOrigin.x(), double(baked.z()) + bakeOrigin.y(), double(baked.y())};
}

void Viewport3D::emitCameraEdited()
{
    if (m_cameraEditMode)
        Q_EMIT cameraEdited(m_yaw, m_pitch, m_distance, m_target, m_orthographic);
}

void Viewport3D::mousePressEvent(QMouseEvent *event)
{
    if (m_cameraEditMode && event->button() == Qt::LeftButton) {
        m_orbiting = true;
        m_lastPos = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Viewport3D::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_orbiting || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - m_lastPos;
    m_lastPos = pos;
    if (delta.isNull())
        return;
    m_yaw = std::fmod(m_yaw + delta.x() * kDegreesPerPixel, 360.0);
    m_pitch = std::clamp(m_pitch - delta.y() * kDegreesPerPixel, -kPitchLimit, kPitchLimit);
    emitCameraEdited();
    event->accept();
}

void Viewport3D::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_orbiting && event->button() == Qt::LeftButton) {
        m_orbiting = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Viewport3D::wheelEvent(QWheelEvent *event)
{
    if (!m_cameraEditMode) {
        QWidget::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0) {
        m_distance = std::max(kMinDistance, m_distance * std::pow(kZoomPerNotch, notches));
        emitCameraEdited();
    }
    event->accept();
}

void Viewport3D::keyPressEvent(QKeyEvent *event)
{
    if (m_cameraEditMode) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Q_EMIT cameraEditDoneRequested();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            Q_EMIT cameraEditEscapeRequested();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace VRO
