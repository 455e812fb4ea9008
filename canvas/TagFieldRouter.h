#pragma once

#include <QPointer>
#include <QRectF>

class QPoint;
class QWidget;

namespace VRO {

class DataTagInstance;
class Document;
class DocumentObject;
class TagFieldEditPopup;
class TextObject;
class TextViewProvider;
class Viewport;

// Texts inside data tags are edited through their field values, never in
// place: this finds the tag a text belongs to, keeps the one field popup
// open, and tells where a tag's target is picked.
class TagFieldRouter
{
public:
    // The data tag `object` sits in, walking up its groups (a bounded walk,
    // for a damaged file's loop); null outside one.
    static DataTagInstance *enclosingTag(DocumentObject *object);
    // The tag whose fields an edit of `provider`'s text goes to instead;
    // null when the text is not in a tag. `text` hears the text.
    static DataTagInstance *routedTag(TextViewProvider *provider, TextObject **text);

    // Opens the field popup over `parent` at `globalPos`, closing the one
    // still open; false (and none opened) when the text shows no field.
    bool open(Document *document, DataTagInstance *tag, TextObject *text, QWidget *parent,
              const QPoint &globalPos);
    TagFieldEditPopup *popup() const;

    // The box a click picks `target` in: its outline seen through
    // `viewport`, or its model bounds without one, grown by `pad` on each
    // side; empty when the target is not shown there.
    static QRectF targetBox(DocumentObject *target, Viewport *viewport, double pad);
    // The pad of a pick box: three pixels at `zoom`.
    static double pickPad(double zoom) { return zoom > 1e-9 ? 3.0 / zoom : 3e9; }

private:
    QPointer<TagFieldEditPopup> openPopup;
};

} // namespace VRO
