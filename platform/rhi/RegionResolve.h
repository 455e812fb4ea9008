#pragma once

class QRect;
class QRhi;
class QRhiCommandBuffer;
class QRhiRenderTarget;

namespace VRO::platform {

// Resolves one rectangle (pixels, origin bottom left) of a multisampled
// render target's colour into a single-sampled target of the same size;
// QRhi resolves only whole attachments. Called inside a pass on `to` begun
// with QRhiCommandBuffer::ExternalContent; what the pass drew before comes
// first. OpenGL only: false elsewhere, and for targets it cannot read.
bool resolveRegion(QRhi *rhi, QRhiCommandBuffer *cb, QRhiRenderTarget *from, QRhiRenderTarget *to, const QRect &px);

} // namespace VRO::platform
