#include "view3d/CaptureRenderer.h"

#include "platform/turns/FreeElsewhere.h"
#include "scene/data/document/SceneObject.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstring>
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
    // and the copies a grab makes of its frame (its target, the read-back,
    // the turned-over image) are each only a band.
    const int rows = int(std::clamp<qint64>(m_passPixels / size.width(), 1, size.height()));
    QQuickItem *root = m_view->rootObject();
    QImage image;
    for (int top = 0; top < size.height(); top += rows) {
        const QSize band(size.width(), std::min(rows, size.height() - top));
        m_view->resize(band);
        // A window with a platform window of its own would size it to itself.
        root->setSize(QSizeF(size));
        root->setPosition(QPointF(0, -top));
        QImage part = m_view->grabWindow();
        // A window never shown renders its grab with a graphics device and
        // scene graph of its own, gone on return; the driver's threads free
        // them into heaps this thread never reuses, so each grab would
        // otherwise keep a whole renderer's worth of memory resident.
        returnFreedMemory();
        if (part.isNull())
            return QImage();
        if (part.size() != band)
            part = part.scaled(band, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (band.height() == size.height())
            return part;
        if (image.isNull()) {
            image = QImage(size, part.format());
            if (image.isNull())
                return QImage();
        } else if (part.format() != image.format()) {
            part.convertTo(image.format());
        }
        for (int y = 0; y < band.height(); ++y)
            std::memcpy(image.scanLine(top + y), part.constScanLine(y), size_t(part.bytesPerLine()));
    }
    return image;
}

} // namespace VRO
