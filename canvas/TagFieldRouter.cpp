/*
 * Finds the data tag around a text by climbing parent group links, opens the field popup for a
 * tag, and computes the box in which a target is picked. routedTag yields the tag and text that
 * open needs. The popup is held in a QPointer, which turns null by itself once the popup is
 * deleted.
 */
#include "canvas/TagFieldRouter.h"

#include "canvas/TagFieldEditPopup.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

namespace VRO {

namespace {

// Walks from an object up its ParentGroup links.
constexpr int kMaxContainerChain = 64;

} // namespace

DataTagInstance *TagFieldRouter::enclosingTag(DocumentObject *start)
{
    // The start object is tested first and at most 64 objects are looked at, so a tag 63 links up
    // is found and one 64 links up is not.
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

DataTagInstance *TagFieldRouter::routedTag(TextViewProvider *provider, TextObject **text)
{
    auto *shown = provider ? qobject_cast<TextObject *>(provider->object()) : nullptr;
    DataTagInstance *tag = enclosingTag(shown);
    // `text` is written only when a tag was found; otherwise the caller's pointer keeps its value.
    if (tag && text)
        *text = shown;
    return tag;
}

bool TagFieldRouter::open(Document *document, DataTagInstance *tag, TextObject *text, QWidget *parent,
                          const QPoint &globalPos)
{
    if (!document || !tag || !text)
        return false;
    // Checked before the old popup is dropped, so a text without fields leaves an open popup
    // alone.
    const QStringList keys = DataTagFields::tokenKeys(text->richText());
    if (keys.isEmpty())
        return false;
    if (openPopup)
        openPopup->deleteLater();
    auto *popup = new TagFieldEditPopup(document, tag, keys, parent);
    openPopup = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->popupAt(globalPos);
    return true;
}

TagFieldEditPopup *TagFieldRouter::popup() const
{
    return openPopup.data();
}

QRectF TagFieldRouter::targetBox(DocumentObject *target, Viewport *viewport, double pad)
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
    // A box of 10 by 4 at (2, 3) with a pad of 1.5 becomes 13 by 7 at (0.5, 1.5). A flat target
    // gains some height this way and can still be hit.
    return QRectF(box.x() - pad, box.y() - pad, box.width() + 2.0 * pad, box.height() + 2.0 * pad);
}

} // namespace VRO
