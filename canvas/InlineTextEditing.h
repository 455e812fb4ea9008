#pragma once

#include <QPointF>

namespace VRO {

class Document;
class DocumentObject;
class InPlaceTextEditor;
class Tool;
class TextViewProvider;
class UniqueId;
class ViewProvider;

// In-place text editing on the canvas: which text a press or a script
// opens, the one edit open in the canvas's inline editor, and its end when
// the text goes or the canvas lets go of its document. Texts inside data
// tags go to their fields instead (the host decides that).
class InlineTextEditing
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        // The canvas's inline editor; null before it is made.
        virtual InPlaceTextEditor *editor() const = 0;
        virtual Document *document() const = 0;
        virtual UniqueId hitTest(const QPointF &world) = 0;
        virtual ViewProvider *provider(const UniqueId &id) const = 0;
        virtual bool shown() const = 0;
        // True when the text's edit went to a data tag's fields instead.
        virtual bool routedToTagFields(TextViewProvider *provider) = 0;
        virtual void select(DocumentObject *object) = 0;
        virtual void started(TextViewProvider *provider) = 0;
    };

    explicit InlineTextEditing(Host &host) : host(host) {}

    bool editing() const;
    // Selects the text alone and opens its edit, the caret at `world` when
    // given; a text in a data tag is routed to the tag's fields.
    void start(TextViewProvider *provider, const QPointF *world);
    // A scripted start or one after a tool placed the text: only on a shown
    // canvas, and only for a text.
    void startOn(DocumentObject *object);
    // The text provider under `world`, data tags' only when asked.
    TextViewProvider *providerAt(const QPointF &world, bool dataTagsOnly);
    // A left press commits an open edit; then, with the text tool idle
    // (no corner yet) or the data tag tool idle, a text under the press
    // opens for editing. True when the press was taken for that.
    bool press(Qt::MouseButton button, const QPointF &world, Tool *activeTool);
    // Hands a new text provider the inline editor; false for any other.
    bool adopt(ViewProvider *provider);
    // Ends an open edit without keeping it.
    void cancel();
    // Ends the edit when it edits the object `id`, without keeping it.
    void forget(const UniqueId &id);

private:
    Host &host;
};

} // namespace VRO
