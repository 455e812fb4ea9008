/*
 * Drives one GPU widget through set-up, drawing and release, in one of two modes chosen by
 * sceneTestMode. Without that flag, a star is tessellated on the CPU, initialize() creates
 * pipelines and buffers for it, and render() uploads the meshes once and then records three draws.
 * With the flag, generated records go into the renderer member, which does its own drawing. Both
 * modes view through the same camera, which the mouse, wheel and resize handlers change before
 * asking for a repaint. GPU objects last only until releaseResources(), while the CPU meshes stay
 * and can fill new buffers after the next initialize().
 */
#include "render2d/CanvasSurface.h"

#include "platform/rhi/Rhi.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <limits>

namespace VRO {

namespace {

constexpr double kWheelZoomBase = 1.2;

// Start-up code and tools create the surface by type name.
const int kSurfaceMetaType = qRegisterMetaType<CanvasSurface *>();

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. The quarter turn
// subtracted from the angle puts the first at (center.x, center.y - outer): for radii 200 and 80
// around the origin the path starts at (0, -200) and goes on to about (47, -64.7).
QPainterPath starPath(QPointF center, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double angle = i * 2.0 * M_PI / 10.0 - M_PI / 2.0;
        const double radius = (i % 2 == 0) ? outer : inner;
        const QPointF p(center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Half away from zero, limited to the 32-bit range.
QPoint roundedPosition(QPointF p)
{
    // The limits are tested as negated comparisons so that NaN, which fails every comparison, is
    // caught by the first one and becomes the smallest int instead of reaching the cast, where it
    // would be undefined behaviour. 2.5 gives 3 and -2.5 gives -3.
    auto round = [](double v) {
        const double r = std::round(v);
        if (!(r >= double(std::numeric_limits<int>::min())))
            return std::numeric_limits<int>::min();
        if (!(r <= double(std::numeric_limits<int>::max())))
            return std::numeric_limits<int>::max();
        return int(r);
    };
    return QPoint(round(p.x()), round(p.y()));
}

// Returns a buffer the caller owns, or null when the GPU object could not be created. It holds no
// data yet; an immutable buffer gets its contents through uploadStaticBuffer() in render().
QRhiBuffer *immutableBuffer(QRhi *rhi, QRhiBuffer::UsageFlags usage, qsizetype bytes)
{
    QRhiBuffer *b = rhi->newBuffer(QRhiBuffer::Immutable, usage, quint32(bytes));
    if (!b->create()) {
        delete b;
        return nullptr;
    }
    return b;
}

// Sets the matrix and colour only. The other fields keep what the caller put there, so callers
// start from a zeroed block.
void writeUbuf(CanvasPipelines::Ubuf &u, const QMatrix4x4 &mvp, const float color[4])
{
    std::memcpy(u.mvp, mvp.constData(), sizeof(u.mvp));
    std::memcpy(u.color, color, sizeof(u.color));
}

} // namespace

CanvasSurface::CanvasSurface(QWidget *parent)
    : QRhiWidget(parent)
{
    setSampleCount(4);
    // Moves now arrive with no button held as well, which is why mouseMoveEvent() tests panning
    // first.
    setAttribute(Qt::WA_MouseTracking);
    camera.viewportSize = size();
}

CanvasSurface::~CanvasSurface()
{
    // The test buffers are raw owning pointers that no member destructor would free.
    releaseTestBuffers();
    renderer.releaseResources();
    pipelines.reset();
}

void CanvasSurface::setClearColor(const QColor &color)
{
    if (color == clearColor)
        return;
    clearColor = color;
    update();
}

void CanvasSurface::syncCameraViewport()
{
    // Logical widget pixels, not device pixels; render() brings in the device pixel ratio
    // separately.
    camera.viewportSize = QSizeF(width(), height());
}

void CanvasSurface::enableSceneTest()
{
    // Has to be set before initialize() runs, since only its scene branch initializes the renderer
    // and frames the scene that render() then draws.
    sceneTestMode = true;
    buildSceneTest();
}

void CanvasSurface::buildSceneTest()
{
    // Collects the squares only: 8 columns and 6 rows at a step of 150 give 1170 by 870. The star
    // lies inside that, but the lines run past it, from x = -200 to 1200.
    QRectF bounds;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 8; ++c) {
            const UniqueId id;
            Renderable2D *rec = renderer.renderable(id, true);
            QPainterPath square;
            const QRectF rect(c * 150.0, r * 150.0, 120.0, 120.0);
            square.addRect(rect);
            rec->setWorldPath(square);
            rec->fillKind = Renderable2D::FillSolid;
            // Hues run from 0 to 0.875, stopping short of 1.0, which would be the first column's
            // red again.
            rec->fillColor = QColor::fromHslF(float(c * 0.125), 0.6f, 0.5f, 1.0f);
            rec->hasStroke = true;
            rec->strokeColor = QColor(230, 230, 230);
            rec->strokeWidthPx = 1.5;
            // Row by row from 0 to 47, below the star at 1000 and the lines from 2000 on, so the
            // groups keep their stacking.
            rec->z = r * 8 + c;
            // The first row gets 0.4 and the last 1.0; row 2, for example, gets 0.64.
            rec->opacity = r / 5.0 * 0.6 + 0.4;
            renderer.touch(id);
            bounds = bounds.isNull() ? rect : bounds.united(rect);
        }
    }
    {
        const UniqueId id;
        Renderable2D *rec = renderer.renderable(id, true);
        rec->setWorldPath(starPath(QPointF(600, 450), 220, 90));
        rec->fillKind = Renderable2D::FillSolid;
        rec->fillColor = QColor(245, 140, 40);
        rec->fillOpacity = 0.85;
        rec->hasStroke = true;
        rec->strokeColor = QColor(60, 200, 255);
        rec->strokeWidthPx = 2.5;
        rec->z = 1000;
        renderer.touch(id);
    }
    for (int i = 0; i < 5; ++i) {
        const UniqueId id;
        Renderable2D *rec = renderer.renderable(id, true);
        QPainterPath line;
        line.moveTo(-200, i * 150.0);
        line.lineTo(1200, i * 150.0 - 100.0);
        rec->setWorldPath(line);
        rec->fillKind = Renderable2D::FillNone;
        rec->hasStroke = true;
        rec->strokeColor = QColor(120, 255, 160);
        rec->strokeWidthPx = 1.0;
        rec->z = 2000 + i;
        renderer.touch(id);
    }
    sceneTestBounds = bounds;
}

void CanvasSurface::buildTestGeometry()
{
    // The meshes don't depend on the QRhi, so one build serves every later initialize().
    if (testGeometryBuilt)
        return;
    const QPainterPath star = starPath(QPointF(0, 0), 200, 80);
    testFill = PathTessellator::tessellateFill(star);
    // The stroke mesh gets an extra open diagonal that the fill mesh, already made from the star
    // alone, does not have.
    QPainterPath strokePath = star;
    strokePath.moveTo(-260, -260);
    strokePath.lineTo(260, 260);
    testStroke = PathTessellator::tessellateStroke(strokePath);
    const QRectF b = testFill.bounds;
    // Corners in the order a triangle strip needs to cover the rectangle: two along the smaller y,
    // then two along the larger.
    const float cover[8] = {float(b.x()),
                            float(b.y()),
                            float(b.x() + b.width()),
                            float(b.y()),
                            float(b.x()),
                            float(b.y() + b.height()),
                            float(b.x() + b.width()),
                            float(b.y() + b.height())};
    std::memcpy(testCover, cover, sizeof(testCover));
    testGeometryBuilt = true;
}

void CanvasSurface::releaseTestBuffers()
{
    // Goes through the addresses of the members so that each is nulled as well as deleted, which
    // makes repeated calls harmless. Clearing testUploaded makes render() fill whatever buffers
    // come next.
    for (QRhiBuffer **b : {&fillVertexBuffer, &fillIndexBuffer, &coverBuffer, &strokeVertexBuffer, &strokeIndexBuffer}) {
        delete *b;
        *b = nullptr;
    }
    testUploaded = false;
}

void CanvasSurface::initialize(QRhiCommandBuffer *)
{
    surfaceRhi = rhi();
    syncCameraViewport();
    QRhiRenderTarget *rt = renderTarget();
    if (sceneTestMode) {
        renderer.initialize(surfaceRhi, rt->renderPassDescriptor(), rt->sampleCount());
        if (sceneTestBounds.width() > 0.0 && sceneTestBounds.height() > 0.0)
            camera.frameWorldRect(sceneTestBounds, 0.1);
        return;
    }
    buildTestGeometry();
    // Pipelines must match the target's render pass and sample count, so both are read from the
    // target itself rather than assumed from the constructor's request for 4.
    pipelines.build(surfaceRhi, rt->renderPassDescriptor(), rt->sampleCount());
    // Buffers of an earlier initialize() go first, as the assignments below would otherwise leak
    // them.
    releaseTestBuffers();
    if (!testGeometryBuilt || testFill.indices.isEmpty() || testStroke.indices.isEmpty())
        return;
    fillVertexBuffer = immutableBuffer(surfaceRhi, QRhiBuffer::VertexBuffer, testFill.vertices.size() * 4);
    fillIndexBuffer = immutableBuffer(surfaceRhi, QRhiBuffer::IndexBuffer, testFill.indices.size() * 4);
    // 32 bytes are the eight floats of testCover.
    coverBuffer = immutableBuffer(surfaceRhi, QRhiBuffer::VertexBuffer, 32);
    strokeVertexBuffer = immutableBuffer(surfaceRhi, QRhiBuffer::VertexBuffer, testStroke.vertices.size() * 28);
    strokeIndexBuffer = immutableBuffer(surfaceRhi, QRhiBuffer::IndexBuffer, testStroke.indices.size() * 4);
    // All or nothing: with one buffer missing the rest are dropped too, and render() just clears
    // the target.
    if (!fillVertexBuffer || !fillIndexBuffer || !coverBuffer || !strokeVertexBuffer || !strokeIndexBuffer)
        releaseTestBuffers();
    camera.frameWorldRect(testFill.bounds, 0.15);
}

void CanvasSurface::render(QRhiCommandBuffer *cb)
{
    QRhiRenderTarget *rt = renderTarget();
    const QSize pixelSize = rt->pixelSize();
    if (sceneTestMode) {
        renderer.render(cb, rt, camera, clearColor, pixelSize, devicePixelRatio(), {}, {});
        return;
    }
    QRhiResourceUpdateBatch *batch = surfaceRhi->nextResourceUpdateBatch();
    const bool buffers = fillVertexBuffer && fillIndexBuffer && coverBuffer && strokeVertexBuffer && strokeIndexBuffer;
    // Once per set of buffers; later frames reuse the contents.
    if (buffers && !testUploaded) {
        batch->uploadStaticBuffer(fillVertexBuffer, testFill.vertices.constData());
        batch->uploadStaticBuffer(fillIndexBuffer, testFill.indices.constData());
        batch->uploadStaticBuffer(coverBuffer, testCover);
        batch->uploadStaticBuffer(strokeVertexBuffer, testStroke.vertices.constData());
        batch->uploadStaticBuffer(strokeIndexBuffer, testStroke.indices.constData());
        testUploaded = true;
    }
    // The order matters: uniform space for the two blocks, fill and stroke, is asked for only once
    // the pipelines and meshes are there.
    const bool canDraw = pipelines.ready && testUploaded && pipelines.ensureUniformCapacity(2);
    if (canDraw) {
        const double dpr = devicePixelRatio();
        // The correction matrix goes on the left, adapting OpenGL-style clip space to the backend
        // in use.
        const QMatrix4x4 mvp = surfaceRhi->clipSpaceCorrMatrix() * camera.viewProjectionMatrix();
        CanvasPipelines::Ubuf fill{};
        const float orange[4] = {0.95f, 0.55f, 0.15f, 1.0f};
        writeUbuf(fill, mvp, orange);
        CanvasPipelines::Ubuf stroke{};
        const float blue[4] = {0.25f, 0.8f, 1.0f, 1.0f};
        writeUbuf(stroke, mvp, blue);
        stroke.viewportPx[0] = float(pixelSize.width());
        stroke.viewportPx[1] = float(pixelSize.height());
        // Device pixels: at a ratio of 2 the half width is 3, so the line keeps its apparent width
        // on dense screens.
        stroke.halfWidthPx = float(1.5 * dpr);
        stroke.zoom = float(dpr * camera.zoom);
        batch->updateDynamicBuffer(pipelines.uniformBuffer, 0, sizeof(fill), &fill);
        // The second block starts one uniformStride in; block1 below selects it by the same
        // offset.
        batch->updateDynamicBuffer(pipelines.uniformBuffer, pipelines.uniformStride, sizeof(stroke), &stroke);
    }

    // Runs even when nothing can be drawn, so the target is still cleared and the batch handed
    // over. Depth clears to 1 and stencil to 0, the reference value the fill draws use.
    cb->beginPass(rt, clearColor, {1.0f, 0}, batch);
    const QRhiViewport viewport(0, 0, float(pixelSize.width()), float(pixelSize.height()));
    const QRhiScissor scissor(0, 0, pixelSize.width(), pixelSize.height());
    if (canDraw) {
        const QRhiCommandBuffer::DynamicOffset block0(0, 0);
        const QRhiCommandBuffer::DynamicOffset block1(0, pipelines.uniformStride);

        cb->setGraphicsPipeline(pipelines.fillStencil);
        cb->setViewport(viewport);
        cb->setScissor(scissor);
        cb->setShaderResources(pipelines.sharedBindings, 1, &block0);
        cb->setStencilRef(0);
        const QRhiCommandBuffer::VertexInput fillInput(fillVertexBuffer, 0);
        cb->setVertexInput(0, 1, &fillInput, fillIndexBuffer, 0, QRhiCommandBuffer::IndexUInt32);
        cb->drawIndexed(quint32(testFill.indices.size()));

        // Follows the star's own triangles and uses the same uniform block, so the rectangle gets
        // the same matrix and colour.
        cb->setGraphicsPipeline(pipelines.cover);
        cb->setViewport(viewport);
        cb->setScissor(scissor);
        cb->setShaderResources(pipelines.sharedBindings, 1, &block0);
        cb->setStencilRef(0);
        const QRhiCommandBuffer::VertexInput coverInput(coverBuffer, 0);
        cb->setVertexInput(0, 1, &coverInput);
        cb->draw(4);

        // Comes last, so the outline is drawn after the fill, with the block that carries the
        // viewport and line width.
        cb->setGraphicsPipeline(pipelines.stroke);
        cb->setViewport(viewport);
        cb->setScissor(scissor);
        cb->setShaderResources(pipelines.sharedBindings, 1, &block1);
        const QRhiCommandBuffer::VertexInput strokeInput(strokeVertexBuffer, 0);
        cb->setVertexInput(0, 1, &strokeInput, strokeIndexBuffer, 0, QRhiCommandBuffer::IndexUInt32);
        cb->drawIndexed(quint32(testStroke.indices.size()));
    }
    cb->endPass();
}

void CanvasSurface::releaseResources()
{
    if (sceneTestMode)
        renderer.releaseResources();
    // Done in both modes; the null surfaceRhi then stands until initialize() sets it again.
    pipelines.reset();
    releaseTestBuffers();
    surfaceRhi = nullptr;
}

void CanvasSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        panning = true;
        lastPanPos = roundedPosition(event->position());
        event->accept();
        return;
    }
    QRhiWidget::mousePressEvent(event);
}

void CanvasSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!panning) {
        QRhiWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = roundedPosition(event->position());
    const QPoint delta = pos - lastPanPos;
    // Keeping the rounded position stops rounding errors from adding up: x going 10.4, 10.8, 11.2
    // is taken as 10, 11, 11 and pans by 1 in total.
    lastPanPos = pos;
    camera.panByPixels(QPointF(delta));
    Q_EMIT cameraChanged();
    update();
    event->accept();
}

void CanvasSurface::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of another button during a pan does not end it.
    if (panning && event->button() == Qt::MiddleButton) {
        panning = false;
        event->accept();
        return;
    }
    QRhiWidget::mouseReleaseEvent(event);
}

void CanvasSurface::wheelEvent(QWheelEvent *event)
{
    // A usual wheel step is 120 units. Two steps forward zoom by 1.2 squared, 1.44; one step back
    // by 1/1.2, about 0.83; finer devices give fractions.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        // A purely horizontal scroll has no y part and is left for the parent widget.
        event->ignore();
        return;
    }
    camera.zoomAt(event->position(), std::pow(kWheelZoomBase, notches));
    Q_EMIT cameraChanged();
    update();
    event->accept();
}

void CanvasSurface::resizeEvent(QResizeEvent *event)
{
    QRhiWidget::resizeEvent(event);
    // The camera must have the new size before cameraChanged goes out, so that listeners read a
    // current view.
    syncCameraViewport();
    Q_EMIT cameraChanged();
    update();
}

} // namespace VRO
