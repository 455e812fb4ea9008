/*
 * Edits a text object in place through a rich text widget laid over the canvas. Document sizes are
 * multiplied by the zoom for display, while the originals travel along as custom format
 * properties, so zooming again or saving starts from the true values. An edit runs from begin() to
 * finish(); in between, geometry, paragraph layout and display sizes follow the text and the
 * camera. The stored text changes only when finish() commits. Most methods do nothing while there
 * is no widget or no current text.
 */
#include "tools/CanvasTextEditor.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/TextScale.h"
#include "tools/FieldOptionsPopup.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QPalette>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <utility>
#include <cmath>
#include <functional>
#include <optional>

namespace VRO {

namespace {

// Holds a run's document point size while its font size carries the display size.
constexpr int kBasePointSize = QTextFormat::UserProperty + 1500;
// Document values of the five block spacings. The index is the kind used by blockSpacing() and
// setBlockSpacing(): top, bottom, left, right, text indent.
constexpr int kBaseBlockProp[5] = {QTextFormat::UserProperty + 1501, QTextFormat::UserProperty + 1502,
                                   QTextFormat::UserProperty + 1503, QTextFormat::UserProperty + 1504,
                                   QTextFormat::UserProperty + 1505};
constexpr Qt::Alignment k_align[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
// Share of the spare height placed above the text, by vertical anchor: none, half or all of it.
constexpr double k_vf[3] = {0.0, 0.5, 1.0};

double blockSpacing(const QTextBlockFormat &f, int kind)
{
    switch (kind) {
    case 0:
        return f.topMargin();
    case 1:
        return f.bottomMargin();
    case 2:
        return f.leftMargin();
    case 3:
        return f.rightMargin();
    default:
        return f.textIndent();
    }
}

void setBlockSpacing(QTextBlockFormat &f, int kind, double value)
{
    switch (kind) {
    case 0:
        f.setTopMargin(value);
        break;
    case 1:
        f.setBottomMargin(value);
        break;
    case 2:
        f.setLeftMargin(value);
        break;
    case 3:
        f.setRightMargin(value);
        break;
    default:
        f.setTextIndent(value);
        break;
    }
}

double runDocumentSize(const QTextCharFormat &f, double fallback)
{
    // The recorded size must come first: once a run is scaled, its point size is the display size.
    // Pixel sizes count as 96 per inch, so 16 pixels give 12 points.
    if (f.hasProperty(kBasePointSize))
        return f.doubleProperty(kBasePointSize);
    if (f.fontPointSize() > 0.0)
        return f.fontPointSize();
    if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        return f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    return fallback;
}

// Calls `apply` with a cursor over each character run. The runs are
// listed first: rewriting a format merges and splits fragments.
void forEachRun(QTextDocument *doc, const std::function<void(QTextCursor &, QTextCharFormat)> &apply)
{
    struct Run
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    QList<Run> runs;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.append({fragment.position(), fragment.position() + fragment.length(), fragment.charFormat()});
        }
    }
    // Rewriting formats does not change the number of characters, so the recorded positions stay
    // valid through the loop.
    for (const Run &run : std::as_const(runs)) {
        QTextCursor cursor(doc);
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        apply(cursor, run.format);
    }
}

// Back to document sizes: what is stored never carries display sizes.
void unscaleDocument(QTextDocument *doc, double fallback)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        bool changed = false;
        for (int kind = 0; kind < 5; ++kind) {
            // Without a recorded value this spacing was never scaled, so it already is a document
            // value.
            if (!format.hasProperty(kBaseBlockProp[kind]))
                continue;
            setBlockSpacing(format, kind, format.doubleProperty(kBaseBlockProp[kind]));
            format.clearProperty(kBaseBlockProp[kind]);
            changed = true;
        }
        if (changed) {
            QTextCursor cursor(block);
            cursor.setBlockFormat(format);
        }
    }
    forEachRun(doc, [fallback](QTextCursor &cursor, QTextCharFormat format) {
        const double size = runDocumentSize(format, fallback);
        format.clearProperty(kBasePointSize);
        format.clearProperty(QTextFormat::FontPixelSize);
        format.clearProperty(QTextFormat::FontHintingPreference);
        format.setFontPointSize(size);
        cursor.setCharFormat(format);
    });
}

bool sameScale(double a, double b)
{
    // Relative comparison, to about one part in 10^12. Zero matches only zero.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

double objectFontSize(const TextObject *text)
{
    return text && text->fontSize() > 0.0 ? text->fontSize() : 12.0;
}

} // namespace

// The inline widget: copies leave at document sizes, pastes arrive display
// sized.
class InlineTextEdit : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

    // Set by ensureEditor(), because the widget itself knows neither the text object nor the zoom.
    // Until then copying falls back to 12 points and pasting does not rescale.
    std::function<double()> baseFontSize;
    std::function<void()> rescale;

    // Viewport margins are protected in Qt; these two give the editor access for vertical
    // anchoring.
    void setTopMargin(int top) { setViewportMargins(0, top, 0, 0); }
    int topMargin() const { return viewportMargins().top(); }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        QTextDocument copy;
        QTextCursor(&copy).insertFragment(textCursor().selection());
        // Works on a scratch copy, so the live document keeps its display sizes while the
        // clipboard gets document sizes.
        unscaleDocument(&copy, baseFontSize ? baseFontSize() : 12.0);
        auto *mime = new QMimeData;
        mime->setHtml(copy.toHtml());
        mime->setText(copy.toPlainText());
        return mime;
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        QTextEdit::insertFromMimeData(source);
        // Pasted runs come at document sizes without a recorded base; rescaling records it and
        // enlarges them to match their surroundings.
        if (rescale)
            rescale();
    }
};

QTextCharFormat toDisplaySized(const QTextCharFormat &format, double scale)
{
    QTextCharFormat out = format;
    // Formats without a point size, such as one that only sets bold, pass through unchanged. At
    // scale 1.5 a 12 point format shows at 18 and records 12.
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        const double p = format.fontPointSize();
        out.clearProperty(QTextFormat::FontPixelSize);
        out.setProperty(kBasePointSize, p);
        out.setFontPointSize(p * scale);
    }
    return out;
}

CanvasTextEditor::CanvasTextEditor(QWidget *hostWidget, const CanvasCamera *viewCamera, QObject *parent)
    : InPlaceTextEditor(parent)
    , host(hostWidget)
    , camera(viewCamera)
{
}

CanvasTextEditor::~CanvasTextEditor()
{
    disconnect(objectChangedConnection);
    disconnect(destroyedConnection);
}

QWidget *CanvasTextEditor::widget() const
{
    return editor;
}

QTextDocument *CanvasTextEditor::textDocument() const
{
    return editor ? editor->document() : nullptr;
}

double CanvasTextEditor::zoom() const
{
    // Falls back to 1, so the division by the zoom in updateGeometry() never meets zero.
    return camera && camera->zoom > 0.0 ? camera->zoom : 1.0;
}

double CanvasTextEditor::dpi() const
{
    const double value = editor ? editor->viewport()->logicalDpiY() : 96.0;
    return value > 0.0 ? value : 96.0;
}

double CanvasTextEditor::displayScale() const
{
    // The widget draws p points as p * dpi / 72 pixels; the factor cancels that. With suPerPt 2,
    // zoom 1.5 and 96 dpi it is 2.25: 12 points become 27, which draw as 36 pixels, the same as 12
    // * 2 * 1.5.
    return suPerPt * zoom() * 72.0 / dpi();
}

void CanvasTextEditor::ensureEditor()
{
    // The widget is created once and reused for later edits.
    if (editor)
        return;
    QWidget *overlay = overlayHost ? overlayHost() : nullptr;
    editor = new InlineTextEdit(overlay ? overlay : host.data());
    // Must come before the document settings below, as they apply to whichever document is set at
    // that time.
    editor->setDocument(new UnlinkedTextDocument(editor));
    editor->setFrameShape(QFrame::NoFrame);
    editor->viewport()->setAutoFillBackground(false);
    editor->setStyleSheet(QStringLiteral("QTextEdit{background:transparent;}"));
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no margin the text starts exactly at the viewport corner, which is where
    // updateGeometry() puts the object's corner.
    editor->document()->setDocumentMargin(0);
    editor->document()->setUseDesignMetrics(true);
    editor->document()->documentLayout()->setPaintDevice(editor->viewport());
    editor->hide();
    editor->baseFontSize = [this] { return objectFontSize(textObject); };
    editor->rescale = [this] { applyZoomSizing(); };
    // Two filters are needed: keys and focus changes reach the editor, mouse releases reach its
    // viewport.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, &CanvasTextEditor::showContextMenu);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &CanvasTextEditor::emitCurrentSelectionFormat);
    connect(editor, &QTextEdit::selectionChanged, this, &CanvasTextEditor::emitCurrentSelectionFormat);
    connect(editor, &QTextEdit::textChanged, this, &CanvasTextEditor::contentEdited);
    connect(editor, &QTextEdit::textChanged, this, [this] {
        if (!textObject)
            return;
        // A text lacking a fixed width or height changes size as it is typed, so the widget must
        // be resized. In a fixed box only alignment and vertical anchoring can shift.
        if (textObject->width() <= 0.0 || textObject->height() <= 0.0)
            updateGeometry();
        else
            applyParagraphLayout();
    });
}

void CanvasTextEditor::begin(TextObject *text, const QPointF &worldPoint)
{
    if (!text)
        return;
    // One edit at a time: an edit still open is committed before the new one starts.
    if (textObject)
        finish(true);
    ensureEditor();
    textObject = text;
    madeBy = nullptr;
    tagStyle = resolveTagStyle(text);
    suPerPt = TextScale::suPerPt(text);
    objectChangedConnection = connect(text, &DocumentObject::objectChanged, this, &CanvasTextEditor::applyParagraphLayout);
    // The text is already being destroyed, so finish() must not run here, as it would write to it.
    // The pointer is dropped, the widget hidden and the end announced.
    destroyedConnection = connect(text, &QObject::destroyed, this, [this] {
        textObject = nullptr;
        disconnect(objectChangedConnection);
        disconnect(destroyedConnection);
        editor->hide();
        emit finished();
    });

    const QColor color = QColor::fromRgba(QRgb(text->textColor()));
    // Perceived brightness from 0 to 1. Yellow gives 0.886 and selects the dark palette colour,
    // blue gives 0.114 and selects the light one. The style sheet then sets the text colour
    // itself, without its alpha.
    const double luminance = 0.299 * color.redF() + 0.587 * color.greenF() + 0.114 * color.blueF();
    QPalette palette = editor->palette();
    palette.setColor(QPalette::All, QPalette::Text, luminance > 0.5 ? QColor(20, 20, 20) : QColor(235, 235, 235));
    editor->setPalette(palette);
    editor->setStyleSheet(QStringLiteral("QTextEdit{background:transparent; color:%1;}").arg(color.name()));

    QFont font;
    if (!text->fontFamily().isEmpty())
        font.setFamily(text->fontFamily());
    font.setPointSizeF(objectFontSize(text));
    font.setWeight(text->fontBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(text->fontItalic());
    font.setUnderline(text->fontUnderline());
    font.setStrikeOut(text->fontStrikethrough());
    font.setHintingPreference(QFont::PreferNoHinting);
    // Loading and formatting would otherwise fire textChanged and count as user edits. The
    // optional lets the block end before the widget is shown.
    std::optional<QSignalBlocker> quiet(editor);
    QTextDocument *doc = editor->document();
    doc->setDefaultFont(font);
    // The default font is set first, so runs without font settings of their own take the object's
    // font.
    editor->setHtml(text->richText());

    QTextCharFormat overrides;
    overrides.setFontWeight(text->fontBold() ? 700 : 400);
    overrides.setFontItalic(text->fontItalic());
    overrides.setUnderlineStyle(text->fontUnderline() ? QTextCharFormat::SingleUnderline
                                                      : QTextCharFormat::NoUnderline);
    overrides.setFontStrikeOut(text->fontStrikethrough());
    if (!text->fontFamily().isEmpty())
        overrides.setFontFamilies(QStringList{text->fontFamily()});
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    // Merging changes just the properties set above, across the whole text; sizes and colours of
    // single runs stay as stored.
    all.mergeCharFormat(overrides);
    // The clamp keeps the table index valid: an alignment of 7 is read as 2, right.
    const Qt::Alignment align = k_align[std::clamp(text->alignment(), 0, 2)];
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(align);
        QTextCursor(block).setBlockFormat(format);
    }
    appliedDisplayScale = 0.0;
    applyZoomSizing();

    QTextList *list = nullptr;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // List membership from the stored HTML is dropped and rebuilt from the object's list type:
        // 0 is no list, 1 is numbered, other values give bullets.
        if (QTextList *old = block.textList())
            old->remove(block);
        QTextBlockFormat format = block.blockFormat();
        format.setIndent(0);
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
        if (text->listType() == 0)
            continue;
        // The first block creates the list and later blocks join it, so numbering runs on instead
        // of restarting at 1 in every paragraph.
        if (!list)
            list = cursor.createList(text->listType() == 1 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        else
            list->add(block);
    }

    quiet.reset();
    // Has to precede the caret placement below, which reads editorOrigin and the top margin.
    updateGeometry();
    editor->show();
    editor->raise();
    editor->setFocus(Qt::MouseFocusReason);
    // A point of exactly (0, 0) puts the caret at the end of the text; any other point is treated
    // as a click position.
    if (worldPoint == QPointF(0.0, 0.0)) {
        editor->moveCursor(QTextCursor::End);
    } else {
        // From world to the text's local frame, then relative to the editor's corner, then to
        // pixels. At zoom 2 a point 10 units to the right lands at pixel 20. The top margin is
        // subtracted because cursorForPosition() counts from the viewport.
        const QPointF local = text->worldToLocal(worldPoint) - editorOrigin;
        const QPoint at(int(std::lround(local.x() * zoom())),
                        int(std::lround(local.y() * zoom())) - editor->topMargin());
        editor->setTextCursor(editor->cursorForPosition(at));
    }
    applyParagraphLayout();
    emit started(text);
    emitCurrentSelectionFormat();
}

// Rewrites spacings and run sizes for the current zoom. Each value is derived from its recorded
// document value, not from the size now shown, so repeated calls do not add up.
void CanvasTextEditor::applyZoomSizing()
{
    if (!editor || !textObject)
        return;
    // The editor's own rewrites are no user edits.
    const QSignalBlocker quiet(editor);
    QTextDocument *doc = editor->document();
    const double fontSize = objectFontSize(textObject);
    const double a = zoom();
    const double s = displayScale();
    // Corrects the list indent and the vertical margins for the screen's dpi: 1 at 96 dpi, 0.5 at
    // 192.
    const double f = dpi() < 1.0 ? 1.0 : 96.0 / dpi();
    doc->setIndentWidth(suPerPt * fontSize * a * 2.0 * f);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        bool changed = false;
        for (int kind = 0; kind < 5; ++kind) {
            // On the first visit the present spacing still is the document value. It must be
            // recorded before the display value below replaces it.
            if (!format.hasProperty(kBaseBlockProp[kind])) {
                format.setProperty(kBaseBlockProp[kind], blockSpacing(format, kind));
                changed = true;
            }
            double display = format.doubleProperty(kBaseBlockProp[kind]) * (suPerPt / 254.0) * a;
            // Only the top and bottom margins take the dpi correction.
            if (kind < 2)
                display *= f;
            // Unchanged blocks are not written, which spares the layout needless work.
            if (std::abs(blockSpacing(format, kind) - display) > 1e-9) {
                setBlockSpacing(format, kind, display);
                changed = true;
            }
        }
        if (changed)
            QTextCursor(block).setBlockFormat(format);
    }
    forEachRun(doc, [&](QTextCursor &cursor, QTextCharFormat format) {
        // Runs seen before return their recorded size; new ones, such as pasted text, return their
        // own size, which is recorded two lines down.
        const double base = runDocumentSize(format, fontSize);
        format.clearProperty(QTextFormat::FontPixelSize);
        format.setProperty(kBasePointSize, base);
        format.setFontPointSize(base * s);
        format.setFontHintingPreference(QFont::PreferNoHinting);
        cursor.setCharFormat(format);
    });
    appliedDisplayScale = s;
    // The caret is 6 percent of the font's height on screen, held between 2 and 240 pixels. A 12
    // point font with suPerPt 2 gives 14 pixels at zoom 10, and the minimum of 2 at zoom 1.
    const long caret = std::lround(0.06 * fontSize * suPerPt * a);
    editor->setCursorWidth(int(std::clamp(caret, 2L, 240L)));
}

// Applies the object's horizontal alignment and vertical anchor to the widget. It also runs
// whenever the object reports a change, so both follow edits made elsewhere while the text is
// open.
void CanvasTextEditor::applyParagraphLayout()
{
    if (!editor || !textObject)
        return;
    const QSignalBlocker quiet(editor);
    const Qt::Alignment align = k_align[std::clamp(textObject->alignment(), 0, 2)];
    QTextDocument *doc = editor->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // A block without an alignment property counts as left aligned, so it is not rewritten for
        // a left aligned text.
        const Qt::Alignment current = format.hasProperty(QTextFormat::BlockAlignment)
                                          ? format.alignment() & Qt::AlignHorizontal_Mask
                                          : Qt::AlignLeft;
        if (current != align) {
            format.setAlignment(align);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    // Height left over below the text. In a 100 pixel editor with 40 pixels of text, 60 are spare
    // and a middle anchor gives a top margin of 30. Text taller than the editor leaves none and
    // starts at the top.
    const double spare = std::max(0.0, double(editor->height()) - doc->size().height());
    editor->setTopMargin(int(std::lround(spare * k_vf[std::clamp(textObject->verticalAnchor(), 0, 2)])));
}

void CanvasTextEditor::updateGeometry()
{
    if (!editor || !textObject)
        return;
    QTextDocument *doc = editor->document();
    const double a = zoom();
    double w = 0.0;
    // A text without a box is drawn unwrapped: the editor must not wrap it
    // either, and its width holds the caret past the last letter.
    const bool boxed = textObject->width() > 0.0;
    const QTextEdit::LineWrapMode wrap = boxed ? QTextEdit::WidgetWidth : QTextEdit::NoWrap;
    if (editor->lineWrapMode() != wrap)
        editor->setLineWrapMode(wrap);
    if (boxed) {
        w = textObject->width() * a;
        doc->setTextWidth(w);
    } else {
        // A width of -1 turns wrapping off, so idealWidth() reports the longest line.
        doc->setTextWidth(-1);
        w = doc->idealWidth() + editor->cursorWidth();
    }
    // Without a fixed height the laid out text decides.
    const double h = textObject->height() > 0.0 ? textObject->height() * a : doc->size().height();
    const glm::dvec3 topLeft = textObject->topLeft();
    // The height is divided by the zoom because verticalPlacement() is added to local units, not
    // pixels.
    editorOrigin = QPointF(topLeft.x, topLeft.y + textObject->verticalPlacement(h / a).first);
    // The plan affine the text is drawn through: a tilt about X or Y does
    // not move the drawn text, so it must not move the widget either.
    const QPointF world = textObject->localToWorld(editorOrigin);
    const QPointF screen = camera ? camera->worldToScreen(world) : world;
    // The text is laid out in the viewport, inside the frame the style gives
    // the widget: the viewport takes the text's place and size.
    const int frame = editor->frameWidth();
    // The frame is added on both sides and the position moved back by it: with a frame of 1, a 50
    // pixel text gets a 52 pixel widget starting one pixel earlier. At least 8 pixels each way
    // keep an empty text from collapsing to nothing.
    editor->setGeometry(int(std::lround(screen.x())) - frame, int(std::lround(screen.y())) - frame,
                        std::max(8, int(std::ceil(w))) + 2 * frame, std::max(8, int(std::ceil(h))) + 2 * frame);
    // Moving the camera without zooming leaves the scale alone, so the costly rewrite of all runs
    // is skipped.
    if (!sameScale(appliedDisplayScale, displayScale()))
        applyZoomSizing();
    applyParagraphLayout();
}

// Remembers the newest undo step as the one that created this text, so that cancelling can take it
// back. Call it after begin(), which clears madeBy, and while that step is still the last. Without
// a document or undo steps nothing is remembered.
void CanvasTextEditor::discardTextWhenCancelled()
{
    Document *owner = textObject ? textObject->document() : nullptr;
    const int steps = owner ? int(owner->undoStackNames().size()) : 0;
    madeBy = steps > 0 ? owner->undoTransactionAt(steps - 1) : nullptr;
}

void CanvasTextEditor::finish(bool commit)
{
    if (!textObject || !editor)
        return;
    TextObject *text = textObject;
    const Transaction *made = std::exchange(madeBy, nullptr);
    // Cleared before anything else happens: hiding the widget can send a FocusOut, and
    // eventFilter() then finds no text and does not finish a second time. Disconnecting keeps the
    // writes below from calling back into the layout.
    textObject = nullptr;
    tagStyle = nullptr;
    disconnect(objectChangedConnection);
    disconnect(destroyedConnection);
    editor->setTopMargin(0);
    if (commit) {
        const QSignalBlocker quiet(editor);
        QTextDocument *doc = editor->document();
        // Must run before toHtml(), or the sizes for the current zoom would be saved. The signals
        // are blocked so this rewrite is not reported as an edit.
        unscaleDocument(doc, objectFontSize(text));
        const QString html = doc->toHtml();
        Document *owner = text->document();
        if (owner)
            owner->openTransaction(QStringLiteral("Edit Text"));
        text->setRichText(html);
        // Through the setter, so the step records them and undo restores them.
        for (const char *name : {"RunsMetadata", "BlocksMetadata"}) {
            // An attribute that is absent or of another kind is skipped.
            if (auto *attribute = dynamic_cast<AttributeString *>(text->attributeByName(QString::fromLatin1(name))))
                attribute->setValue(QString());
        }
        if (owner)
            owner->commitTransaction();
    }
    editor->hide();
    // Only while the step that made it is still the last one: undoing it
    // then takes away that text and nothing else.
    Document *owner = text->document();
    const int steps = owner ? int(owner->undoStackNames().size()) : 0;
    if (!commit && made && steps > 0 && owner->undoTransactionAt(steps - 1) == made)
        owner->undo();
    // Sent last, when the edit state is already cleared and the document is settled.
    emit finished();
}

void CanvasTextEditor::applySelectionCharFormat(const QTextCharFormat &format)
{
    if (!editor || !textObject)
        return;
    // The incoming format has document sizes. It is scaled like the runs around it, and its
    // document size is recorded for saving.
    editor->mergeCurrentCharFormat(toDisplaySized(format, appliedDisplayScale));
}

void CanvasTextEditor::applyCharFormatToAll(const QTextCharFormat &format)
{
    if (!editor || !textObject)
        return;
    const QTextCursor saved = editor->textCursor();
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(toDisplaySized(format, appliedDisplayScale));
    QTextCursor restored(editor->document());
    // Anchor and position are restored separately, so a selection made backwards keeps its
    // direction.
    restored.setPosition(saved.anchor());
    restored.setPosition(saved.position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(restored);
}

std::pair<int, int> CanvasTextEditor::saveSelection() const
{
    if (!editor)
        return {0, 0};
    const QTextCursor cursor = editor->textCursor();
    // Start and end come in ascending order; the direction of the selection is not kept.
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

void CanvasTextEditor::restoreSelection(int anchor, int position)
{
    if (!editor)
        return;
    QTextCursor cursor(editor->document());
    // The count includes the final paragraph end, so the last valid position is one less: for
    // "abc" the count is 4 and the last position 3. Clamping lets a range saved before the text
    // shrank still be restored.
    const int last = editor->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(anchor, 0, std::max(0, last)));
    cursor.setPosition(std::clamp(position, 0, std::max(0, last)), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void CanvasTextEditor::emitCurrentSelectionFormat()
{
    if (!editor || !textObject)
        return;
    emit selectionFormatChanged(summariseSelection(editor->document(), editor->textCursor(), textObject));
}

// Reduces the selected runs to one format. Bold, italic, underline and strike out are set as soon
// as one run has them. Differing families give "Multiple" and differing sizes give 0.
TextSelectionFormat CanvasTextEditor::summariseSelection(QTextDocument *document, const QTextCursor &cursor,
                                                         const TextObject *text)
{
    TextSelectionFormat out;
    if (!document || !text)
        return out;
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    if (start == end) {
        // The character before the caret, or the first one at the start.
        start = cursor.position() > 0 ? cursor.position() - 1 : cursor.position();
        end = start + 1;
    }
    const double fallback = objectFontSize(text);
    bool haveFamily = false;
    bool haveSize = false;
    bool mixedSizes = false;
    QList<QPair<QRgb, int>> colourCounts;
    QRgb winner = 0;
    int best = 0;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Ranges are half open: for a selection from 3 to 6, a run ending at 3 and a run
            // starting at 6 are both left out.
            if (!fragment.isValid() || fragment.position() >= end
                || fragment.position() + fragment.length() <= start)
                continue;
            const QTextCharFormat f = fragment.charFormat();
            out.bold = out.bold || f.fontWeight() >= QFont::Bold;
            out.italic = out.italic || f.fontItalic();
            out.underline = out.underline || f.fontUnderline();
            out.strikeOut = out.strikeOut || f.fontStrikeOut();
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && !families.first().isEmpty()) {
                if (!haveFamily) {
                    out.family = families.first();
                    haveFamily = true;
                } else if (out.family != families.first()) {
                    out.family = QStringLiteral("Multiple");
                }
            }
            // Read as document size, so the reported value does not vary with the zoom.
            const double size = runDocumentSize(f, fallback);
            if (!haveSize) {
                out.pointSize = size;
                haveSize = true;
            } else if (!sameScale(size, out.pointSize)) {
                mixedSizes = true;
            }
            if (f.foreground().style() != Qt::NoBrush) {
                const QRgb argb = f.foreground().color().rgba();
                auto found = std::find_if(colourCounts.begin(), colourCounts.end(),
                                          [argb](const QPair<QRgb, int> &c) { return c.first == argb; });
                if (found == colourCounts.end())
                    found = colourCounts.insert(colourCounts.end(), {argb, 0});
                // Counts runs, not characters. Red, blue, blue yields blue; on a tie the colour
                // that reached the count first stays.
                if (++found->second > best) {
                    best = found->second;
                    winner = argb;
                }
            }
        }
    }
    if (mixedSizes)
        out.pointSize = 0.0;
    // When no run sets a colour of its own, the object's text colour applies.
    out.color = best > 0 ? QColor::fromRgba(winner) : QColor::fromRgba(QRgb(quint32(text->textColor())));
    return out;
}

bool CanvasTextEditor::eventFilter(QObject *watched, QEvent *event)
{
    // In a tag style text, releasing the left button inside a field token opens its options. The
    // event still goes on to the editor, so normal mouse handling is not disturbed.
    if (editor && tagStyle && textObject && watched == editor->viewport()
        && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        maybeOpenFieldOptions();
        return false;
    }
    if (!editor || watched != editor || !textObject)
        return false;
    if (event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Switching windows or opening a popup, such as the context menu, takes the focus only for
        // a while and must not end the edit.
        if (focus->reason() == Qt::ActiveWindowFocusReason || focus->reason() == Qt::PopupFocusReason)
            return false;
        // Focus that moved into a widget marked as a text format host, or into one of its
        // children, keeps the edit open, so formatting can be applied to the selection. Focus
        // going elsewhere commits.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->property("kwzTextFormatHost").toBool())
                return false;
        }
        finish(true);
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape ends the edit without storing it, and the key goes no further.
        finish(false);
        return true;
    }
    return false;
}

// Climbs from the text through its parent groups to the nearest asset, and returns it only if it
// is a graphic tag style. An asset of another kind ends the search with null. The limit of 64
// steps ends the loop even if group links form a circle.
Asset *CanvasTextEditor::resolveTagStyle(const TextObject *text)
{
    const SceneObject *object = text;
    for (int i = 0; object && i < 64; ++i) {
        if (auto *asset = qobject_cast<Asset *>(object->parentAssetLink().linkedObject()))
            return DataTagStyle::isGraphic(asset) ? asset : nullptr;
        object = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject());
    }
    return nullptr;
}

namespace {

// Tokens as menu actions, a separator between groups.
void addTokenActions(QMenu *menu, const QList<FieldToken> &tokens, const std::function<void(const QString &)> &insert)
{
    QString previous;
    for (const FieldToken &token : tokens) {
        // A separator goes in wherever the group changes, so tokens of one group must be adjacent:
        // groups A, A, B give a single separator before B.
        if (token.group != previous && !previous.isEmpty())
            menu->addSeparator();
        previous = token.group;
        // Copied, because the action fires after the token list may be gone.
        const QString key = token.key;
        QObject::connect(menu->addAction(token.label), &QAction::triggered, menu, [insert, key] { insert(key); });
    }
}

} // namespace

void CanvasTextEditor::fillInsertFieldMenu(QMenu *menu)
{
    if (!menu || !textObject)
        return;
    // Texts in a tag style also offer the fields of the tagged object; other texts get the general
    // tokens alone.
    if (tagStyle) {
        populateStyleInsertFieldMenu(menu);
        return;
    }
    addTokenActions(menu, FieldResolver::knownTokens(textObject->document()),
                    [this](const QString &key) { insertToken(key); });
}

DocumentObject *CanvasTextEditor::previewObjectForStyle() const
{
    if (!tagStyle || !textObject || !textObject->document())
        return nullptr;
    // Null without a chosen preview object, and styleFields() then falls back to the fields of the
    // type the style applies to.
    const UniqueId id = DataTagPreviewState::instance()->previewObject(tagStyle->id());
    return id.isNull() ? nullptr : textObject->document()->objectById(id);
}

QList<DataTagFields::ObjectField> CanvasTextEditor::styleFields() const
{
    if (!tagStyle)
        return {};
    if (const DocumentObject *preview = previewObjectForStyle())
        return DataTagFields::objectFields(preview);
    return DataTagFields::fieldsForType(tagStyle->tagAppliesTo());
}

void CanvasTextEditor::populateStyleInsertFieldMenu(QMenu *menu)
{
    if (!menu || !textObject)
        return;
    const QList<DataTagFields::ObjectField> fields = styleFields();
    if (!fields.isEmpty()) {
        QList<FieldToken> objectTokens;
        // The prefix marks a key as an object field; quantityForTokenKey() looks for the same
        // prefix, so the two must stay alike.
        for (const DataTagFields::ObjectField &field : fields)
            objectTokens.append({QStringLiteral("object.") + field.key, field.displayName, field.group});
        addTokenActions(menu->addMenu(tr("Object")), objectTokens, [this](const QString &key) { insertToken(key); });
        menu->addSeparator();
    }
    QList<FieldToken> tokens = FieldResolver::knownTokens(textObject->document());
    // A tag style text has no sheet to read.
    tokens.removeIf([](const FieldToken &t) { return t.group == QLatin1String("Sheet"); });
    addTokenActions(menu, tokens, [this](const QString &key) { insertToken(key); });
}

QuantityKind CanvasTextEditor::quantityForTokenKey(const QString &key) const
{
    if (!key.startsWith(QLatin1String("object.")))
        return QuantityKind::None;
    // Skips the 7 characters of "object.", so "object.width" is looked up as "width". Other keys
    // and unknown fields have no quantity.
    const QString fieldKey = key.mid(7);
    for (const DataTagFields::ObjectField &field : styleFields()) {
        if (field.key == fieldKey)
            return field.kind;
    }
    return QuantityKind::None;
}

void CanvasTextEditor::showContextMenu(const QPoint &viewportPoint)
{
    if (!editor || !textObject)
        return;
    QMenu *menu = editor->createStandardContextMenu();
    menu->addSeparator();
    fillInsertFieldMenu(menu->addMenu(tr("Insert Field")));
    // popup() returns at once, so the menu has to outlive this call and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor->viewport()->mapToGlobal(viewportPoint));
}

void CanvasTextEditor::insertToken(const QString &key)
{
    if (editor)
        editor->textCursor().insertText(QLatin1Char('{') + key + QLatin1Char('}'));
}

// Looks for a token around the caret: left to an opening brace, then right to a closing one. In "a
// {x} b" with the caret at 4 it finds braces at 2 and 4 and parses "x". Meeting the opposite brace
// first means the caret is outside a token, and nothing opens.
bool CanvasTextEditor::maybeOpenFieldOptions()
{
    if (!tagStyle || !editor)
        return false;
    const QString text = editor->toPlainText();
    const int p = editor->textCursor().position();
    int open = -1;
    for (int i = p - 1; i >= 0; --i) {
        if (text.at(i) == QLatin1Char('}'))
            return false;
        if (text.at(i) == QLatin1Char('{')) {
            open = i;
            break;
        }
    }
    if (open < 0)
        return false;
    int close = -1;
    for (int j = std::max(p, open + 1); j < text.size(); ++j) {
        if (text.at(j) == QLatin1Char('{'))
            return false;
        if (text.at(j) == QLatin1Char('}')) {
            close = j;
            break;
        }
    }
    if (close < 0)
        return false;
    const ParsedToken token = FieldResolver::parseToken(QStringView(text).mid(open + 1, close - open - 1));
    auto *popup = new FieldOptionsPopup(token, quantityForTokenKey(token.key), editor);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Edits arrive later, while the popup is open, so only the index of the opening brace is kept
    // and replaceTokenAt() searches for the end again. The brace stays at that index after a
    // replacement, so several edits in a row work.
    connect(popup, &FieldOptionsPopup::tokenEdited, this,
            [this, open](const QString &edited) { replaceTokenAt(open, edited); });
    popup->showAt(editor->viewport()->mapToGlobal(editor->cursorRect().bottomLeft()));
    return true;
}

void CanvasTextEditor::replaceTokenAt(int index, const QString &tokenText)
{
    if (!editor)
        return;
    const QString text = editor->toPlainText();
    // The text may have changed since the index was taken; unless an opening brace is still there,
    // nothing is replaced.
    if (index < 0 || index >= text.size() || text.at(index) != QLatin1Char('{'))
        return;
    int close = -1;
    for (int j = index + 1; j < text.size(); ++j) {
        // A second opening brace before the closing one means the token is incomplete, so the text
        // is left alone.
        if (text.at(j) == QLatin1Char('{'))
            return;
        if (text.at(j) == QLatin1Char('}')) {
            close = j;
            break;
        }
    }
    if (close < 0)
        return;
    QTextCursor cursor(editor->document());
    // Groups removal and insertion into one undo step of the widget.
    cursor.beginEditBlock();
    cursor.setPosition(index);
    cursor.setPosition(close + 1, QTextCursor::KeepAnchor);
    cursor.insertText(QLatin1Char('{') + tokenText + QLatin1Char('}'));
    cursor.endEditBlock();
}

} // namespace VRO
