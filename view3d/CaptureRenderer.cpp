#include "view3d/CaptureRenderer.h"

#include "scene/data/document/SceneObject.h"
#include "view3d/CaptureSurface.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>

#include <algorithm>
#include <memory>


namespace VRO {

CaptureRenderer::CaptureRenderer(CaptureTarget &target)
    : m_target(target)
    , m_surface(std::make_unique<CaptureSurface>())
{
}

CaptureRenderer::~CaptureRenderer()
{
    // The capture window has no widget parent; it goes before the render
    // control it is drawn through.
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
        std::unique_ptr<QQuickView> view(m_target.makeCaptureView(m_surface->control()));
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
        view->setFormat(format);
        // A geometry the scene lacks is skipped: the image then lacks it.
        SceneBindings::findChunks(view->rootObject(), m_geometries);
        m_view = view.release();
    }
    const QColor window = m_target.windowColour();
    m_view->setColor(m_mode ? QColor(Qt::transparent) : window);
    QQuickItem *root = m_view->rootObject();
    root->setSize(QSizeF(size));
    root->setProperty("backgroundColor", window);
    m_target.fillCapture(root, m_geometries, pose);
    QImage image = grabInBands(size);
    root->setPosition(QPointF());
    return image;
}

QImage CaptureRenderer::grabInBands(const QSize &size)
{
    // The scene keeps its whole size and slides up under a window a band
    // high: every band shows the same render, so the joints cannot show,
    // and the band's target and read-back are each only a band. Every band
    // is a frame of one scene graph, so the scene is uploaded once.
    const int rows = int(std::clamp<qint64>(m_passPixels / size.width(), 1, size.height()));
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || !m_surface->begin(m_view))
        return QImage();
    QQuickItem *root = m_view->rootObject();
    bool drawn = true;
    for (int top = 0; drawn && top < size.height(); top += rows) {
        const int height = std::min(rows, size.height() - top);
        m_view->resize(size.width(), height);
        // A window with a platform window of its own would size it to itself.
        root->setSize(QSizeF(size));
        root->setPosition(QPointF(0, -top));
        drawn = m_surface->renderBand(m_view, image, top, height);
    }
    m_surface->end(m_view);
    if (!drawn) {
        qWarning().noquote() << "[Viewport3D] grabHeadless: a band of the capture could not be drawn";
        return QImage();
    }
    return image;
}

} // namespace VRO
