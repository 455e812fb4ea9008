#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/CameraRig.h"
#include "view3d/SceneHost.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <memory>

class QQuickItem;
class QQuickRenderControl;
class QQuickView;
class QSize;

namespace VRO {

class CaptureSurface;
class SceneObject;

// What an off-screen render needs of the view it renders.
class CaptureTarget
{
public:
    virtual ~CaptureTarget() = default;
    // Whether a rebuild has baked something to render.
    virtual bool baked() const = 0;
    // A new window loading the capture's scene, drawn through `control`.
    virtual QQuickView *makeCaptureView(QQuickRenderControl *control) = 0;
    // The camera (the view's own without a pose), every baked chunk and
    // the instance tables into the capture's scene.
    virtual void fillCapture(QQuickItem *root, const SceneBindings::ChunkGeometries &geometries,
                             const CameraRig::HeadlessPose *pose) = 0;
    // The colour behind the scene when the capture is not transparent.
    virtual QColor windowColour() const = 0;
};

// Off-screen renders of the baked scene with a camera of their own, in a
// scene window kept for the next one, every band of a capture drawn on one
// graphics device made for it; and what a capture leaves out.
class CaptureRenderer : public QObject
{
    Q_OBJECT

public:
    explicit CaptureRenderer(CaptureTarget &target);
    ~CaptureRenderer() override;

    // Captures draw on a transparent backdrop; false when already so.
    bool setMode(bool on);
    bool mode() const { return m_mode; }

    void setHidden(const QSet<UniqueId> &ids) { m_hidden = ids; }
    // The device pixels per document unit a capture shows texts at, so that
    // their pictures hold what it prints and no more; 0 until one is set.
    void setTextScale(double pixelsPerUnit) { m_textScale = pixelsPerUnit > 0.0 ? pixelsPerUnit : 0.0; }
    double textScale() const { return m_textScale; }
    // The object, or one of at most 63 containers above it, is left out.
    bool hides(const SceneObject *object) const;

    // The baked scene with the pose (the view's own camera without one) as
    // an image of `size`; null, with a warning in the log, while nothing is
    // baked or the scene does not load (it is loaded again next time).
    QImage grab(const QSize &size, const CameraRig::HeadlessPose *pose);
    // The scene that draws captures, once one was made; its scene graph
    // lives while a capture is drawn.
    QQuickView *view() const { return m_view; }
    // The most pixels one pass renders; a bigger capture is drawn in bands
    // of whole rows, each within it (at least a row a band).
    void setPassPixels(qint64 pixels) { m_passPixels = std::max<qint64>(pixels, 1); }
    qint64 passPixels() const { return m_passPixels; }

Q_SIGNALS:
    void modeChanged();

private:
    // The capture drawn in bands of rows, each within the pass's pixels.
    QImage grabInBands(const QSize &size);

    CaptureTarget &m_target;
    std::unique_ptr<CaptureSurface> m_surface;
    bool m_mode = false;
    QSet<UniqueId> m_hidden;
    double m_textScale = 0.0;
    QQuickView *m_view = nullptr;
    // A million pixels: a band's render target, depth and read-back stay a
    // few megabytes each where a print-sized capture is tens of them a copy;
    // the bands share one device and scene graph, so more of them cost
    // little more time.
    qint64 m_passPixels = qint64(1) << 20;
    SceneBindings::ChunkGeometries m_geometries{};
};

} // namespace VRO
