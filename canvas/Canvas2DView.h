#pragma once

#include "platform/rhi/RhiWidget.h"
#include "render2d/CanvasCamera.h"
#include "render2d/OverlayItem.h"
#include "render2d/Scene2DRenderer.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTransform>

class QWheelEvent;

namespace VRO {

class DocumentObject;
class SceneObject;

// The drafting canvas widget: owns the scene renderer of one canvas, its
// camera and the chrome drawn above and below the records.
class Canvas2DView : public QRhiWidget
{
    Q_OBJECT

public:
    explicit Canvas2DView(QWidget *parent = nullptr);
    ~Canvas2DView() override;

    QTransform activePreviewTransform() const;
    void publishInputHints();
    QList<DocumentObject *> selectedObjects() const;
    QList<OverlayItem> buildGridBatch();
    QList<OverlayItem> buildOverlay();
    bool dispatchToolWheel(QWheelEvent *event);
    void setTileDebugOverlay(bool on);
    // True when an enclosing composite draws the object's plan.
    static bool compositeOwns2DRep(const SceneObject *object);

    Scene2DRenderer renderer;
    CanvasCamera camera;
    QColor clearColor{Qt::white};
    bool gridVisible = true;
    bool chromeVisible = true;
    bool tileDebugOverlay = false;
    // World rectangle of the rubber band in progress; empty when none.
    QRectF rubberBand;

Q_SIGNALS:
    void framePainted(qint64 nanoseconds);

protected:
    void initialize(QRhiCommandBuffer *cb) override;
    void render(QRhiCommandBuffer *cb) override;
    void releaseResources() override;
};

} // namespace VRO
