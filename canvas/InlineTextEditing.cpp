/*
 * Decides when a text on the canvas opens for editing and how that edit ends, with the host doing
 * the lookups, the selection and the notices. Each way in, by press or by script, ends in start,
 * which needs the text's provider. Whether an edit is open is not stored here but asked of the
 * host's editor each time, so cancel, forget and press test editing() before they touch it.
 */
#include "canvas/InlineTextEditing.h"

#include "render2d/providers/InPlaceTextEditor.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "tools/DrawingTool.h"
#include "tools/PaperworkTools.h"

namespace VRO {

bool InlineTextEditing::editing() const
{
    InPlaceTextEditor *editor = host.editor();
    return editor && editor->editedObject();
}

void InlineTextEditing::start(TextViewProvider *provider, const QPointF *world)
{
    if (!provider)
        return;
    // Asked before the selection changes, so a text routed to its tag's fields leaves the
    // selection as it was and is not reported as started.
    if (host.routedToTagFields(provider))
        return;
    if (DocumentObject *object = provider->object())
        host.select(object);
    if (world)
        provider->beginEditing(*world);
    else
        provider->beginEditing();
    host.started(provider);
}

void InlineTextEditing::startOn(DocumentObject *object)
{
    if (!object || !host.shown())
        return;
    if (auto *provider = qobject_cast<TextViewProvider *>(host.provider(object->id())))
        start(provider, nullptr);
}

TextViewProvider *InlineTextEditing::providerAt(const QPointF &world, bool dataTagsOnly)
{
    Document *document = host.document();
    if (!document)
        return nullptr;
    const UniqueId id = host.hitTest(world);
    if (id.isNull())
        return nullptr;
    // The type is checked on the document's object, before the provider is looked up.
    if (dataTagsOnly && !qobject_cast<DataTag *>(document->objectById(id)))
        return nullptr;
    return qobject_cast<TextViewProvider *>(host.provider(id));
}

bool InlineTextEditing::press(Qt::MouseButton button, const QPointF &world, Tool *activeTool)
{
    if (button != Qt::LeftButton)
        return false;
    // A press elsewhere commits the open edit; the press then goes on.
    if (editing())
        host.editor()->finish(true);
    if (!host.document())
        return false;
    // Stays null with no active tool or one of another kind, since the casts then fail; the press
    // is left to the caller even if it has just committed an edit.
    TextViewProvider *provider = nullptr;
    if (auto *text = qobject_cast<TextTool *>(activeTool); text && !text->hasCorner)
        provider = providerAt(world, false);
    else if (auto *tags = qobject_cast<DataTagsTool *>(activeTool); tags && tags->state == DrawingTool::Idle)
        provider = providerAt(world, true);
    if (!provider)
        return false;
    start(provider, &world);
    return true;
}

bool InlineTextEditing::adopt(ViewProvider *provider)
{
    auto *text = qobject_cast<TextViewProvider *>(provider);
    if (!text)
        return false;
    text->setEditor(host.editor());
    return true;
}

void InlineTextEditing::cancel()
{
    if (editing())
        host.editor()->finish(false);
}

void InlineTextEditing::forget(const UniqueId &id)
{
    // The order matters: editing() proves that both the editor and its edited object exist before
    // the id is read.
    if (editing() && host.editor()->editedObject()->id() == id)
        host.editor()->finish(false);
}

} // namespace VRO
