#include "view3d/CaptureRenderer.h"

#include "platform/turns/FreeElsewhere.h"
#include "scene/data/document/SceneObject.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>

#include <memory>


namespace VRO {

CaptureRenderer::CaptureRenderer(CaptureTarget &target)
    : m_target(target)
{
}

CaptureRenderer::~CaptureRenderer()
{
    // The capture window has no widget parent.
    delete m_view;
}

bool CaptureRenderer::setMode(bool on)
{
    if (m_mode == on)
        return false;
    m_mode = on;
    Q_EMIT modeChanged();
    return true;
}

bool CaptureRenderer::hides(const SceneObject *object) const
{
    if (m_hidden.isEmpty())
        return false;
    const SceneObject *at = object;
    for (int depth = 0; at && depth < 64; ++depth) {
        if (m_hidden.contains(at->id()))
            return true;
        at = qobject_cast<const SceneObject *>(at->parentGroupLink().linkedObject());
    }
    return false;
}

QImage CaptureRenderer::grab(const QSize &size, const CameraRig::HeadlessPose *pose)
{
    // Before a rebuild that baked something there is no scene to render.
    if (!m_target.baked() || size.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
            "[Viewport3D] grabHeadless: no baked geometry \u2014 call forceRebuildNow() first");
        return QImage();
    }
    if (!m_view) {
        // A scene that did not load is dropped, so the next capture loads
        // it again.
        std::unique_ptr<QQuickView> view(m_target.makeCaptureView());
        if (view->status() != QQuickView::Ready) {
            qWarning() << "[Viewport3D] grabHeadless: Viewport3DScene.qml not Ready, status=" << view->status()
                       << "errors=" << view->errors();
            return QImage();
        }
        if (!view->rootObject()) {
            qWarning().noquote() << "[Viewport3D] grabHeadless: no root object";
            return QImage();
        }
        QSurfaceFormat format = view->format();
        format.setAlphaBufferSize(8);
        format.setSamples(4);
        view->setFormat(format);
        // A geometry the scene lacks is skipped: the image then lacks it.
        SceneBindings::findChunks(view->rootObject(), m_geometries);
        m_view = view.release();
    }
    m_view->resize(size);
    const QColor window = m_target.windowColour();
    m_view->setColor(m_mode ? QColor(Qt::transparent) : window);
    QQuickItem *root = m_view->rootObject();
    root->setSize(QSizeF(size));
    root->setProperty("backgroundColor", window);
    m_target.fillCapture(root, m_geometries, pose);
    QImage image = m_view->grabWindow();
    // A window never shown renders its grab with a graphics device and
    // scene graph of its own, gone on return; the driver's threads free
    // them into heaps this thread never reuses, so each capture would
    // otherwise keep a whole renderer's worth of memory resident.
    returnFreedMemory();
    if (image.size() != size && !image.isNull())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace VRO
