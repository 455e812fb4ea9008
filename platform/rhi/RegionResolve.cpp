#include "platform/rhi/RegionResolve.h"

#include "platform/rhi/Rhi.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QRect>
#include <QtGui/private/qrhigles2_p_p.h>

namespace VRO::platform {

namespace {

// The framebuffer object a target draws into; 0 is the default one, -1 none.
// Qt does not export the backend's classes, so their type information is
// not there to check the cast against.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
qint64 framebufferOf(QRhiRenderTarget *rt, QOpenGLContext *ctx)
{
    if (!rt)
        return -1;
    switch (rt->resourceType()) {
    case QRhiResource::TextureRenderTarget:
        return qint64(static_cast<QGles2TextureRenderTarget *>(rt)->framebuffer);
    case QRhiResource::SwapChainRenderTarget:
        return qint64(ctx->defaultFramebufferObject());
    default:
        return -1;
    }
}

} // namespace

bool resolveRegion(QRhi *rhi, QRhiCommandBuffer *cb, QRhiRenderTarget *from, QRhiRenderTarget *to, const QRect &px)
{
    if (!rhi || !cb || !from || !to || px.isEmpty() || from->pixelSize() != to->pixelSize()
        || from->resourceType() != QRhiResource::TextureRenderTarget)
        return false;
    const QRect rect = px.intersected(QRect(QPoint(0, 0), from->pixelSize()));
    if (rect.isEmpty())
        return true;
    if (rhi->backend() != QRhi::OpenGLES2)
        return false;
    // Runs what the pass recorded so far, with the context current.
    cb->beginExternal();
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    const qint64 source = ctx ? framebufferOf(from, ctx) : -1;
    const qint64 target = ctx ? framebufferOf(to, ctx) : -1;
    if (source <= 0 || target < 0) {
        cb->endExternal();
        return false;
    }
    QOpenGLExtraFunctions *f = ctx->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(source));
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
    // A blit honours the scissor and colour mask the pass left set.
    f->glDisable(GL_SCISSOR_TEST);
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const int x1 = rect.x() + rect.width();
    const int y1 = rect.y() + rect.height();
    f->glBlitFramebuffer(rect.x(), rect.y(), x1, y1, rect.x(), rect.y(), x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    cb->endExternal();
    return true;
}

} // namespace VRO::platform
