#pragma once

#include "render2d/providers/InPlaceTextEditor.h"
#include "scene/data/paperwork/DataTagFields.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QMenu;
class QTextCursor;
class QTextDocument;
class QWidget;

namespace VRO {

class Asset;
class DocumentObject;
class Transaction;
struct CanvasCamera;
class InlineTextEdit;

// A run of P document points is shown at P times this scale, in points.
QTextCharFormat toDisplaySized(const QTextCharFormat &format, double scale);

// Edits a text object's rich text in place over the canvas, sized to the
// zoom so it looks as tall as the drawn text, and writes it back at
// document sizes in one "Edit Text" step. The canvas hands in its widget
// (the widget's parent) and camera, which keeps this below the canvas.
class CanvasTextEditor : public InPlaceTextEditor
{
    Q_OBJECT

public:
    CanvasTextEditor(QWidget *host, const CanvasCamera *camera, QObject *parent = nullptr);
    ~CanvasTextEditor() override;

    TextObject *editedObject() const override { return textObject; }
    void begin(TextObject *text, const QPointF &worldPoint) override;
    void finish(bool commit) override;
    void applyCharFormatToAll(const QTextCharFormat &format) override;
    void applySelectionCharFormat(const QTextCharFormat &format) override;
    std::pair<int, int> saveSelection() const override;
    void restoreSelection(int anchor, int position) override;

    void updateGeometry();
    // The open edit is of a text its first typed letter just made: Escape
    // takes the text away again with the step that made it.
    void discardTextWhenCancelled();
    // What the selection (else the character before the caret, or the first
    // one) carries, sizes in document points.
    static TextSelectionFormat summariseSelection(QTextDocument *document, const QTextCursor &cursor,
                                                  const TextObject *text);
    double zoom() const;
    double displayScale() const;

    // Field tokens.
    static Asset *resolveTagStyle(const TextObject *text);
    // The "Insert Field" entries: every known token for an ordinary text;
    // for a tag style text its object's fields first, and no sheet fields.
    void fillInsertFieldMenu(QMenu *menu);
    void populateStyleInsertFieldMenu(QMenu *menu);
    // The object the style's preview shows, or null.
    DocumentObject *previewObjectForStyle() const;
    // The quantity of an "object." key among the style's fields; none else.
    QuantityKind quantityForTokenKey(const QString &key) const;
    bool maybeOpenFieldOptions();
    void replaceTokenAt(int index, const QString &tokenText);
    void insertToken(const QString &key);

    QWidget *widget() const;
    QTextDocument *textDocument() const;

    QPointer<QWidget> host;
    // The canvas's overlay widget host, asked when the widget is made: the
    // widget's parent when it answers one, else `host`.
    std::function<QWidget *()> overlayHost;
    const CanvasCamera *camera = nullptr;
    InlineTextEdit *editor = nullptr;
    TextObject *textObject = nullptr;
    // The step that made the edited text, when Escape takes it away.
    const Transaction *madeBy = nullptr;
    Asset *tagStyle = nullptr;
    QMetaObject::Connection objectChangedConnection;
    QMetaObject::Connection destroyedConnection;
    double appliedDisplayScale = 1.0;
    double suPerPt = 254.0;
    QPointF editorOrigin{0.0, 0.0};

Q_SIGNALS:
    void started(VRO::TextObject *text);
    void contentEdited();

public Q_SLOTS:
    void emitCurrentSelectionFormat();
    void applyParagraphLayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The preview object's fields, else those of the type the style tags.
    QList<DataTagFields::ObjectField> styleFields() const;
    void ensureEditor();
    void showContextMenu(const QPoint &viewportPoint);
    void applyZoomSizing();
    double dpi() const;
};

} // namespace VRO
