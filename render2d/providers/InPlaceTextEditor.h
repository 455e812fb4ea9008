#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTextCharFormat>

#include <utility>

namespace VRO {

class TextObject;

// The character format of the editor's current selection, as the editor
// summarises it; the text provider passes it on unchanged. A style is on
// when any run of the selection has it.
struct TextSelectionFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // "Multiple" for mixed families, empty when no run names one.
    QString family;
    // Document points; 0 when sizes are mixed or none is known.
    double pointSize = 0.0;
    QColor color;
};

// What the text provider needs of the canvas's inline rich-text editor. The
// editor lives above the renderer (with the tools) and implements this, so
// the providers link neither the canvas nor the tools.
class InPlaceTextEditor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~InPlaceTextEditor() override = default;

    // The text being edited; null while idle.
    virtual TextObject *editedObject() const = 0;
    // Finishes another object's edit first; no caret at the point (0, 0).
    virtual void begin(TextObject *text, const QPointF &worldPoint) = 0;
    // Nothing while idle; otherwise ends the edit and emits finished().
    virtual void finish(bool commit) = 0;
    virtual void applyCharFormatToAll(const QTextCharFormat &format) = 0;
    virtual void applySelectionCharFormat(const QTextCharFormat &format) = 0;
    virtual std::pair<int, int> saveSelection() const = 0;
    virtual void restoreSelection(int anchor, int position) = 0;

Q_SIGNALS:
    void finished();
    void selectionFormatChanged(const VRO::TextSelectionFormat &format);
};

} // namespace VRO

Q_DECLARE_METATYPE(VRO::TextSelectionFormat)
