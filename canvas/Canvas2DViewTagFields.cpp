// Texts inside data tags are edited through their field values, never in
// place; scripts start in-place editing of plain texts here too.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/TextViewProvider.h"

#include <QCursor>

namespace VRO {

bool Canvas2DView::maybeRouteTagFieldEdit(TextViewProvider *provider)
{
    TextObject *text = nullptr;
    DataTagInstance *tag = TagFieldRouter::routedTag(provider, &text);
    if (!tag)
        return false;
    Q_EMIT tagFieldEditRequested(tag, text);
    return true;
}

void Canvas2DView::openTagFieldEditPopup(DataTagInstance *tag, TextObject *text)
{
    parts->tagFields.open(document, tag, text, this, QCursor::pos());
}

DataTagInstance *Canvas2DView::ancestorDataTagInstance(DocumentObject *object) const
{
    return TagFieldRouter::enclosingTag(object);
}

QRectF Canvas2DView::dataTagTargetBox(DocumentObject *target, Viewport *viewport) const
{
    return TagFieldRouter::targetBox(target, viewport, TagFieldRouter::pickPad(camera.zoom));
}

void Canvas2DView::beginScriptedTextEdit(DocumentObject *object)
{
    parts->textEditing.startOn(object);
}

} // namespace VRO
