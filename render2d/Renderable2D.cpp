/*
 * Keeps a render record's outline, fill and device resources in step. Changes to the path or its
 * closing point raise dirty flags rather than rebuild anything here. The outline is either the
 * record's own path or a shared one mapped through its placement, and hitPath hides which. The
 * fine fill may be left pending and is then made on first request, under a lock.
 */
#include "render2d/Renderable2D.h"

#include "platform/rhi/Rhi.h"

#include <algorithm>
#include <mutex>

namespace VRO {

Renderable2D::Renderable2D(const UniqueId &recordId)
    : id(recordId)
{
}

Renderable2D::~Renderable2D()
{
    releaseBuffers();
}

void Renderable2D::setWorldPath(const QPainterPath &path)
{
    sharedHitPath.reset();
    worldPath = path;
    worldBounds = path.boundingRect();
    hasFillClosePoint = false;
    fillClosePoint = QPointF(0.0, 0.0);
    geometryDirty = true;
    buffersDirty = true;
}

void Renderable2D::setSharedHitPath(std::shared_ptr<const QPainterPath> path)
{
    // This also clears any shared path, so the new one is stored only afterwards. A null path
    // leaves the record with an empty outline.
    setWorldPath(QPainterPath());
    if (!path)
        return;
    sharedHitPath = std::move(path);
    worldBounds = hitPath().boundingRect();
}

void Renderable2D::ownSharedHitPath()
{
    if (!sharedHitPath)
        return;
    // The mapped copy must be taken before the shared path is let go, as hitPath reads it. The
    // bounds stay, since the outline has not moved.
    worldPath = hitPath();
    sharedHitPath.reset();
}

QPainterPath Renderable2D::hitPath() const
{
    return sharedHitPath ? projectedPlacement.transform().map(*sharedHitPath) : worldPath;
}

QPainterPath Renderable2D::fillSource() const
{
    // Only solid and texture fills are closed through the point. The closing is done on a copy, so
    // worldPath itself stays open.
    if (!hasFillClosePoint || (fillKind != FillSolid && fillKind != FillTexture))
        return worldPath;
    QPainterPath closed = worldPath;
    closed.lineTo(fillClosePoint);
    closed.closeSubpath();
    return closed;
}

void Renderable2D::setFineFill(SolidFillMesh mesh)
{
    fineFillStore = std::move(mesh);
    // The flag is cleared after the mesh is stored, so a thread that reads false here also sees
    // the finished mesh.
    fineFillPending.store(false, std::memory_order_release);
}

void Renderable2D::deferFineFill()
{
    fineFillStore = SolidFillMesh{};
    fineFillPending.store(true, std::memory_order_release);
}

const SolidFillMesh &Renderable2D::fineFill() const
{
    if (!fineFillPending.load(std::memory_order_acquire))
        return fineFillStore;
    // One lock for all records: a fill is asked for seldom and made once.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    // Checked again under the lock, because another thread may have made the fill while this one
    // waited.
    if (fineFillPending.load(std::memory_order_relaxed)) {
        fineFillStore = PathTessellator::tessellateFillSolid(fillSource());
        fineFillPending.store(false, std::memory_order_release);
    }
    return fineFillStore;
}

void Renderable2D::setFillClosePoint(const QPointF &point)
{
    // Set the point after the path: setWorldPath drops it and measures the bounds afresh.
    fillClosePoint = point;
    hasFillClosePoint = true;
    geometryDirty = true;
    buffersDirty = true;
    // Grown from the old rectangle as it is; an empty one still counts as its corner.
    const double left = std::min(worldBounds.x(), point.x());
    const double top = std::min(worldBounds.y(), point.y());
    const double right = std::max(worldBounds.x() + worldBounds.width(), point.x());
    const double bottom = std::max(worldBounds.y() + worldBounds.height(), point.y());
    worldBounds = QRectF(left, top, right - left, bottom - top);
}

void Renderable2D::clearFillClosePoint()
{
    if (!hasFillClosePoint)
        return;
    hasFillClosePoint = false;
    fillClosePoint = QPointF(0.0, 0.0);
    geometryDirty = true;
    buffersDirty = true;
}

void Renderable2D::setTextureImage(const QImage &image)
{
    // The stored picture is thus either null or RGBA8888, whatever format came in.
    if (image.isNull() || image.format() == QImage::Format_RGBA8888)
        textureImage = image;
    else
        textureImage = image.convertToFormat(QImage::Format_RGBA8888);
    textureDirty = true;
}

void Renderable2D::releaseTexture()
{
    textureImage = QImage();
    releaseDeviceTexture();
}

// Pointers are nulled as they are deleted, so a second call does no harm. The meshes and the
// picture stay, and the dirty flags mark the device copies to be made again.
void Renderable2D::releaseBuffers()
{
    delete fillVertexBuffer;
    fillVertexBuffer = nullptr;
    delete fillIndexBuffer;
    fillIndexBuffer = nullptr;
    fillIndexCount = 0;
    delete textureQuadBuffer;
    textureQuadBuffer = nullptr;
    releaseDeviceTexture();
    buffersDirty = true;
}

void Renderable2D::releaseDeviceTexture()
{
    // The bindings go before the texture they refer to.
    delete textureBindings;
    textureBindings = nullptr;
    delete texture;
    texture = nullptr;
    textureDirty = true;
}

} // namespace VRO
