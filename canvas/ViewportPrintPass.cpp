#include "canvas/ViewportPrintPass.h"

#include "canvas/Canvas2DView.h"
#include "render2d/providers/ViewportViewProvider.h"

namespace VRO {

ViewportPrintPass::ViewportPrintPass(Canvas2DView &view, double dpi)
{
    for (ViewProvider *provider : view.viewProviders)
        if (auto *viewport = qobject_cast<ViewportViewProvider *>(provider);
            viewport && viewport->beginPrintRender(dpi, kMaxSide))
            drawn.append(viewport);
}

ViewportPrintPass::~ViewportPrintPass()
{
    for (const QPointer<ViewportViewProvider> &viewport : drawn)
        if (viewport)
            viewport->endPrintRender();
}

} // namespace VRO
