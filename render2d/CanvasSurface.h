#pragma once

#include "platform/rhi/RhiWidget.h"
#include "render2d/CanvasCamera.h"
#include "render2d/CanvasPipelines.h"
#include "render2d/PathTessellator.h"
#include "render2d/Scene2DRenderer.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRectF>

class QRhiBuffer;

namespace VRO {

// A stand-alone GPU window for trying the 2D render core without the
// application: either a fixed test star drawn with the canvas pipelines, or a
// generated scene drawn by a renderer of its own. Middle button pans, the
// wheel zooms.
class CanvasSurface : public QRhiWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CanvasSurface(QWidget *parent = nullptr);
    ~CanvasSurface() override;

    void setClearColor(const QColor &color);
    void syncCameraViewport();
    void enableSceneTest();
    void buildSceneTest();
    void buildTestGeometry();
    void releaseTestBuffers();

    QRhi *surfaceRhi = nullptr;
    CanvasCamera camera;
    CanvasPipelines pipelines;
    QColor clearColor{30, 30, 30};
    bool sceneTestMode = false;
    Scene2DRenderer renderer;
    QRectF sceneTestBounds{0.0, 0.0, 0.0, 0.0};
    bool panning = false;
    QPoint lastPanPos{0, 0};
    FillMesh testFill;
    StrokeMesh testStroke;
    float testCover[8] = {};
    bool testGeometryBuilt = false;
    bool testUploaded = false;
    QRhiBuffer *fillVertexBuffer = nullptr;
    QRhiBuffer *fillIndexBuffer = nullptr;
    QRhiBuffer *coverBuffer = nullptr;
    QRhiBuffer *strokeVertexBuffer = nullptr;
    QRhiBuffer *strokeIndexBuffer = nullptr;

Q_SIGNALS:
    void cameraChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void initialize(QRhiCommandBuffer *cb) override;
    void render(QRhiCommandBuffer *cb) override;
    void releaseResources() override;
};

} // namespace VRO

Q_DECLARE_METATYPE(VRO::CanvasSurface *)
