// Texts inside data tags are edited through their field values, never in
// place; scripts start in-place editing of plain texts here too.
#include "canvas/Canvas2DView.h"

#include "canvas/TagFieldEditPopup.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <QCursor>

namespace VRO {

namespace {

// Walks from an object up its ParentGroup links.
constexpr int kMaxContainerChain = 64;

DataTagInstance *enclosingTag(DocumentObject *start)
{
    DocumentObject *object = start;
    for (int visited = 0; object && visited < kMaxContainerChain; ++visited) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene)
            return nullptr;
        if (auto *tag = qobject_cast<DataTagInstance *>(scene))
            return tag;
        object = scene->parentGroupLink().linkedObject();
    }
    return nullptr;
}

} // namespace

bool Canvas2DView::maybeRouteTagFieldEdit(TextViewProvider *provider)
{
    if (!provider)
        return false;
    auto *text = qobject_cast<TextObject *>(provider->object());
    if (!text)
        return false;
    DataTagInstance *tag = enclosingTag(text);
    if (!tag)
        return false;
    Q_EMIT tagFieldEditRequested(tag, text);
    return true;
}

void Canvas2DView::openTagFieldEditPopup(DataTagInstance *tag, TextObject *text)
{
    if (!document || !tag || !text)
        return;
    const QStringList keys = DataTagFields::tokenKeys(text->richText());
    if (keys.isEmpty())
        return;
    if (tagFieldPopup)
        tagFieldPopup->deleteLater();
    auto *popup = new TagFieldEditPopup(document, tag, keys, this);
    tagFieldPopup = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->popupAt(QCursor::pos());
}

DataTagInstance *Canvas2DView::ancestorDataTagInstance(DocumentObject *object) const
{
    return enclosingTag(object);
}

QRectF Canvas2DView::dataTagTargetBox(DocumentObject *target, Viewport *viewport) const
{
    QRectF box;
    if (viewport) {
        if (!target)
            return QRectF();
        const QPolygonF outline = ViewportTagBridge::paperOutline(viewport, target->id());
        if (outline.isEmpty())
            return QRectF();
        box = outline.boundingRect();
    } else {
        auto *scene = qobject_cast<SceneObject *>(target);
        if (!scene)
            return QRectF();
        box = scene->worldBounds().normalized();
    }
    const double d = camera.zoom > 1e-9 ? 3.0 / camera.zoom : 3e9;
    return QRectF(box.x() - d, box.y() - d, box.width() + 2.0 * d, box.height() + 2.0 * d);
}

void Canvas2DView::beginScriptedTextEdit(DocumentObject *object)
{
    if (!object || !isVisible())
        return;
    auto *provider = qobject_cast<TextViewProvider *>(viewProviders.value(object->id()));
    if (!provider)
        return;
    startTextEditing(provider, nullptr);
    update();
}

} // namespace VRO
