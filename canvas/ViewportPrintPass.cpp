#include "canvas/ViewportPrintPass.h"

#include "canvas/Canvas2DView.h"
#include "render2d/providers/ViewportViewProvider.h"

namespace VRO {

ViewportPrintPass::ViewportPrintPass(Canvas2DView &view, double dpi)
{
    // Rendering processes events, which may change the canvas's providers.
    QList<QPointer<ViewportViewProvider>> viewports;
    for (ViewProvider *provider : std::as_const(view.viewProviders))
        if (auto *viewport = qobject_cast<ViewportViewProvider *>(provider))
            viewports.append(viewport);
    for (const QPointer<ViewportViewProvider> &viewport : std::as_const(viewports)) {
        // One whose render has not landed, a sheet printed as soon as it
        // opens, would print its placeholder or an outdated picture.
        if (viewport && viewport->isSourceDirty())
            viewport->renderNow();
        if (viewport && viewport->beginPrintRender(dpi, kMaxSide))
            drawn.append(viewport);
    }
}

ViewportPrintPass::~ViewportPrintPass()
{
    for (const QPointer<ViewportViewProvider> &viewport : drawn)
        if (viewport)
            viewport->endPrintRender();
}

} // namespace VRO
