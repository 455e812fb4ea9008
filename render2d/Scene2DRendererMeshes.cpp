/*
 * Turns a record's paths into triangles and uploads them, with its texture, to the device. Each
 * stage has its own dirty flag and returns at once when that is clear. ensureMesh clears
 * geometryDirty and raises buffersDirty, so it has to run before ensureBuffers for a changed shape
 * to reach the device in the same frame; ensureTexture depends on textureDirty alone. All three
 * add their counts and times to frameStats.
 */
#include "render2d/Scene2DRenderer.h"
#include "render2d/InkContrast.h"

#include "platform/rhi/Rhi.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <mutex>

namespace VRO {

// The tessellation trace file, opened once per process when VRO_TRACE_TESS
// is a non-zero integer; null otherwise. Never closed, flushed per line.
FILE *scene2DTessTraceFile()
{
    static FILE *file = nullptr;
    static std::once_flag once;
    // Concurrent first callers wait here until the one open is finished. If fopen fails, the
    // pointer stays null for the rest of the process and tracing is off.
    std::call_once(once, [] {
        if (qEnvironmentVariableIntValue("VRO_TRACE_TESS") == 0)
            return;
        const QByteArray path = (QDir::tempPath() + QStringLiteral("/vro-tess-trace.log")).toLocal8Bit();
        file = std::fopen(path.constData(), "w");
    });
    return file;
}

// Fills the mesh that fits the fill kind and empties the others, so no triangles of a former kind
// linger: solid fills use the fine or coarse mesh, textured ones fillMesh, and the rest have none.
void Scene2DRenderer::tessellateMesh(Renderable2D &r)
{
    const QPainterPath fillSource = r.fillSource();
    const double tolerance = CurveLevel::tolerance(r.meshLevel);
    r.hasCoarseFill = false;
    r.coarseFill = SolidFillMesh{};
    if (r.fillKind == Renderable2D::FillSolid) {
        // Only curves come out coarser at a level; straight outlines share
        // the fine mesh.
        if (tolerance > 0.0 && PathTessellator::hasCurves(fillSource)) {
            // A curved outline at a coarse level gets its coarse mesh now and puts the fine one
            // off, so the costlier tessellation is not paid for here.
            r.coarseFill = PathTessellator::tessellateFillSolid(fillSource, tolerance);
            r.hasCoarseFill = true;
            r.deferFineFill();
        } else {
            r.setFineFill(PathTessellator::tessellateFillSolid(fillSource));
        }
        r.fillMesh = FillMesh{};
        r.fillMesh.bounds = QRectF(0, 0, 0, 0);
    } else if (r.fillKind == Renderable2D::FillTexture) {
        r.fillMesh = PathTessellator::tessellateFill(fillSource);
        r.setFineFill(SolidFillMesh{});
    } else {
        r.fillMesh = FillMesh{};
        r.fillMesh.bounds = QRectF(0, 0, 0, 0);
        r.setFineFill(SolidFillMesh{});
    }
    if (r.hasStroke) {
        // Strokes follow worldPath, which may differ from the fill's source, at the same tolerance
        // as the fill. They have no separate fine and coarse versions.
        StrokeMesh s = PathTessellator::tessellateStroke(r.worldPath, tolerance);
        r.strokeVertices = std::move(s.vertices);
        r.strokeIndices = std::move(s.indices);
    } else {
        r.strokeVertices.clear();
        r.strokeIndices.clear();
    }
    r.geometryDirty = false;
    // fillIndexCount stays the count of the uploaded index buffer until the
    // next upload: a record re-tessellated while hidden must not draw the new
    // count from its old buffer.
    r.buffersDirty = true;
}

void Scene2DRenderer::ensureMesh(Renderable2D &r)
{
    if (!r.geometryDirty)
        return;
    QElapsedTimer timer;
    timer.start();
    ++frameStats.tessellated;
    // Null unless tracing is on; the id is converted to text just in that case, to keep the usual
    // path cheap.
    FILE *trace = scene2DTessTraceFile();
    QByteArray idText;
    if (trace) {
        idText = r.id.toString().toLocal8Bit();
        std::fprintf(trace, "  tess BEGIN id=%s elems=%d fill=%d stroke=%d\n", idText.constData(),
                     r.worldPath.elementCount(), int(r.fillKind), r.hasStroke ? 1 : 0);
        // Flushed before the work starts, so that a BEGIN without its END names the record being
        // tessellated if the process hangs or dies.
        std::fflush(trace);
    }
    tessellateMesh(r);
    frameStats.tessellateNs += timer.nsecsElapsed();
    if (trace) {
        // The fill count comes from fillMesh, which serves textured fills; a solid fill prints
        // fillTris=0.
        std::fprintf(trace, "  tess END   id=%s %.3f ms (fillTris=%d strokeTris=%d)\n", idText.constData(),
                     timer.nsecsElapsed() / 1e6, int(r.fillMesh.indices.size() / 3), int(r.strokeIndices.size() / 3));
        std::fflush(trace);
    }
}

void Scene2DRenderer::ensureBuffers(Renderable2D &r, QRhiResourceUpdateBatch *batch)
{
    if (!r.buffersDirty)
        return;
    QElapsedTimer timer;
    timer.start();
    ++frameStats.bufferUploads;
    // The old buffers go first, since new ones are sized to the mesh exactly and are not reused.
    r.releaseBuffers();
    if (rhi && batch) {
        if (!r.fillMesh.indices.isEmpty()) {
            // Four bytes per element: 6 indices make a 24 byte buffer.
            const quint32 vbytes = quint32(r.fillMesh.vertices.size() * 4);
            const quint32 ibytes = quint32(r.fillMesh.indices.size() * 4);
            r.fillVertexBuffer = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, vbytes);
            if (r.fillVertexBuffer->create()) {
                batch->uploadStaticBuffer(r.fillVertexBuffer, r.fillMesh.vertices.constData());
            } else {
                // A buffer that could not be created is nulled, so a non-null pointer stands for a
                // usable one.
                delete r.fillVertexBuffer;
                r.fillVertexBuffer = nullptr;
            }
            r.fillIndexBuffer = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer, ibytes);
            if (r.fillIndexBuffer->create()) {
                batch->uploadStaticBuffer(r.fillIndexBuffer, r.fillMesh.indices.constData());
                // The count changes together with the buffer it describes and stays untouched if
                // the index buffer fails.
                r.fillIndexCount = qint32(r.fillMesh.indices.size());
            } else {
                delete r.fillIndexBuffer;
                r.fillIndexBuffer = nullptr;
            }
            frameStats.uploadBytes += qint64(vbytes) + ibytes;
        }
        if (r.fillKind == Renderable2D::FillTexture) {
            QPointF c[4];
            // An explicit quad allows a rotated or skewed picture; without one the upright bounds
            // are used.
            if (r.hasTextureQuad) {
                for (int i = 0; i < 4; ++i)
                    c[i] = r.textureQuad[i];
            } else {
                const QRectF &b = r.worldBounds;
                // Corners run top left, top right, bottom left, bottom right, the order of a
                // triangle strip. Bounds at (10, 20) sized 30 by 40 give (10, 20), (40, 20), (10,
                // 60), (40, 60), with texture coordinates (0, 0), (1, 0), (0, 1), (1, 1).
                c[0] = b.topLeft();
                c[1] = QPointF(b.x() + b.width(), b.y());
                c[2] = QPointF(b.x(), b.y() + b.height());
                c[3] = QPointF(b.x() + b.width(), b.y() + b.height());
            }
            const float quad[16] = {float(c[0].x()), float(c[0].y()), 0.0f, 0.0f, float(c[1].x()), float(c[1].y()),
                                    1.0f,            0.0f,            float(c[2].x()), float(c[2].y()), 0.0f, 1.0f,
                                    float(c[3].x()), float(c[3].y()), 1.0f,            1.0f};
            // Four corners of four floats: 16 * 4 = 64 bytes.
            r.textureQuadBuffer = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, 64);
            if (r.textureQuadBuffer->create()) {
                batch->uploadStaticBuffer(r.textureQuadBuffer, 0, 64, quad);
            } else {
                delete r.textureQuadBuffer;
                r.textureQuadBuffer = nullptr;
            }
            frameStats.uploadBytes += 64;
        }
    }
    r.buffersDirty = false;
    frameStats.uploadNs += timer.nsecsElapsed();
}

void Scene2DRenderer::ensureTexture(Renderable2D &r, QRhiResourceUpdateBatch *batch)
{
    if (r.fillKind != Renderable2D::FillTexture || !r.textureDirty)
        return;
    QElapsedTimer timer;
    timer.start();
    // Without an image the record must not go on showing its old picture, so texture and bindings
    // are dropped.
    if (r.textureImage.isNull() || !rhi || !batch) {
        delete r.textureBindings;
        r.textureBindings = nullptr;
        delete r.texture;
        r.texture = nullptr;
        frameStats.uploadNs += timer.nsecsElapsed();
        return;
    }
    const QSize size = r.textureImage.size();
    // A picture of unchanged size goes into the existing texture, which keeps the bindings that
    // name it valid. Otherwise the bindings are deleted before the texture they refer to.
    if (!(r.texture && r.texture->pixelSize() == size)) {
        delete r.textureBindings;
        r.textureBindings = nullptr;
        delete r.texture;
        r.texture = nullptr;
        const bool mips = size.width() > 1 || size.height() > 1;
        QRhiTexture::Flags flags;
        if (mips)
            flags = QRhiTexture::MipMapped | QRhiTexture::UsedWithGenerateMips;
        QRhiTexture *tex = rhi->newTexture(QRhiTexture::RGBA8, size, 1, flags);
        // On failure textureDirty stays set, so the next call tries again.
        if (!tex->create()) {
            delete tex;
            frameStats.uploadNs += timer.nsecsElapsed();
            return;
        }
        r.texture = tex;
        r.textureBindings = pipelines.newTextureSrb(tex);
        // Notes which uniform buffer the bindings were made against; a later generation means they
        // name a buffer that has been replaced.
        r.textureBindingsGeneration = pipelines.uniformGeneration;
    }
    // Ink pictures are adapted to the current background at upload time, so a new background takes
    // effect once textureDirty is set again.
    const QImage drawn = r.textureIsInk ? InkContrast::readable(r.textureImage, inkBackground) : r.textureImage;
    batch->uploadTexture(r.texture, QRhiTextureUploadDescription(
                                        QRhiTextureUploadEntry(0, 0, QRhiTextureSubresourceUploadDescription(drawn))));
    // The upload fills level 0 alone; the smaller levels are derived from it and so must come
    // after it in the batch.
    if (r.texture->flags().testFlag(QRhiTexture::UsedWithGenerateMips))
        batch->generateMips(r.texture);
    r.textureDirty = false;
    ++frameStats.textureUploads;
    frameStats.uploadBytes += r.textureImage.sizeInBytes();
    frameStats.uploadNs += timer.nsecsElapsed();
}

} // namespace VRO
