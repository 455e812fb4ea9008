// In-place text editing on the canvas, and what the providers made by the
// factory need of the canvas: the inline editor, the sheet-viewport sources
// and the repaint when a viewport render lands.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/ViewportRenderQueue.h"

#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/CanvasTextEditor.h"
#include "tools/DrawingTool.h"
#include "tools/PaperworkTools.h"

#include <QMouseEvent>

namespace VRO {

bool Canvas2DView::isTextEditing() const
{
    return textEditor && textEditor->editedObject();
}

void Canvas2DView::startTextEditing(TextViewProvider *provider, const QPointF *world)
{
    if (!provider)
        return;
    // A text built from a data tag's style edits the tag's fields instead.
    if (maybeRouteTagFieldEdit(provider))
        return;
    if (DocumentObject *object = provider->object())
        setSelectedObjects({object});
    if (world)
        provider->beginEditing(*world);
    else
        provider->beginEditing();
    Q_EMIT textEditingStarted(provider);
    update();
}

TextViewProvider *Canvas2DView::textProviderAt(const QPointF &world, bool dataTagsOnly)
{
    if (!document)
        return nullptr;
    const UniqueId id = hitTest(world);
    if (id.isNull())
        return nullptr;
    if (dataTagsOnly && !qobject_cast<DataTag *>(document->objectById(id)))
        return nullptr;
    return qobject_cast<TextViewProvider *>(viewProviders.value(id));
}

bool Canvas2DView::pressTextEditing(QMouseEvent *event, const QPointF &world)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // A press elsewhere commits the open edit; the press then goes on.
    if (isTextEditing())
        textEditor->finish(true);
    if (!document)
        return false;
    TextViewProvider *provider = nullptr;
    if (auto *text = qobject_cast<TextTool *>(activeTool); text && !text->hasCorner)
        provider = textProviderAt(world, false);
    else if (auto *tags = qobject_cast<DataTagsTool *>(activeTool); tags && tags->state == DrawingTool::Idle)
        provider = textProviderAt(world, true);
    if (!provider)
        return false;
    startTextEditing(provider, &world);
    event->accept();
    return true;
}

void Canvas2DView::prepareNewProvider(ViewProvider *provider)
{
    if (auto *text = qobject_cast<TextViewProvider *>(provider)) {
        text->setEditor(textEditor);
        return;
    }
    auto *viewportProvider = qobject_cast<ViewportViewProvider *>(provider);
    if (!viewportProvider)
        return;
    QPointer<DocumentObject> viewport = viewportProvider->object();
    connect(viewportProvider, &ViewportViewProvider::renderCompleted, this, [this, viewport] {
        renderer.quickNeedsFullRebuild = true;
        renderer.bake3dNeedsFullRebuild = true;
        update();
        parts->viewportDetails.schedule();
        if (viewport)
            Q_EMIT viewportRenderLanded(viewport.data());
    });
}

void Canvas2DView::setViewportSource3D(ViewportCapture3D *source)
{
    if (source == viewportSource3D)
        return;
    finishViewportCameraEdit(false);
    parts->viewportSources.setCapture(source);
}

} // namespace VRO
