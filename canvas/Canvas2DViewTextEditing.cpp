// In-place text editing on the canvas, and what the providers made by the
// factory need of the canvas: the inline editor, the sheet-viewport sources
// and the repaint when a viewport render lands.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/ViewportRenderQueue.h"

#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/CanvasTextEditor.h"

namespace VRO {

InlineTextEditing &Canvas2DView::textEditing()
{
    return parts->textEditing;
}

InPlaceTextEditor *CanvasTextEditPort::editor() const
{
    return view.textEditor;
}

Document *CanvasTextEditPort::document() const
{
    return view.document;
}

UniqueId CanvasTextEditPort::hitTest(const QPointF &world)
{
    return view.hitTest(world);
}

ViewProvider *CanvasTextEditPort::provider(const UniqueId &id) const
{
    return view.viewProviders.value(id);
}

bool CanvasTextEditPort::shown() const
{
    return view.isVisible();
}

bool CanvasTextEditPort::routedToTagFields(TextViewProvider *provider)
{
    return view.maybeRouteTagFieldEdit(provider);
}

void CanvasTextEditPort::select(DocumentObject *object)
{
    view.setSelectedObjects({object});
}

void CanvasTextEditPort::started(TextViewProvider *provider)
{
    Q_EMIT view.textEditingStarted(provider);
    view.update();
}

void Canvas2DView::setViewportSource3D(ViewportCapture3D *source)
{
    if (source == viewportSource3D)
        return;
    finishViewportCameraEdit(false);
    parts->viewportSources.setCapture(source);
}

} // namespace VRO
