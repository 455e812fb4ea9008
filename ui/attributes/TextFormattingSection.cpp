// The Text Formatting section of the Object Attributes panel: a text
// object's font attributes, or, while the text is edited on the canvas, the
// editor's selection.
#include "ui/attributes/ObjectAttributesPanel.h"

#include "ui/attributes/AttributeChrome.h"

#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "widgets/editors/UiMetrics.h"
#include "widgets/theme/ThemeManager.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Fills the panel's text formatting rows and routes each change in them to one of two targets.
// While `textProvider` is set, a change becomes a QTextCharFormat handed to that editor; otherwise
// it is written to the TextObject inside a document transaction, mostly through `editText`. Values
// travel the other way through `loadTextControls` (from the object) and
// `onTextCursorFormatChanged` (from the editor's selection), which block the controls' signals so
// that showing a value is not taken for an edit. `textColour` is shared by the swatch, the colour
// dialog and the opacity slider, so whatever shows another colour for the text has to keep it
// current.
int percentOf(const QColor &colour)
{
    return int(std::lround(colour.alpha() * 100.0 / 255.0));
}

// A `chars` of 0 leaves the label at its natural width, as for "Colour"; a positive count fixes
// the width so that the rows line up. The opacity read-out starts empty and gets room for 5
// characters, so its row does not shift between "0%" and "100%".
QLabel *formLabel(const QString &text, QWidget *parent, int chars)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-form-label"));
    if (chars > 0)
        label->setFixedWidth(UiMetrics::chars(label, chars));
    return label;
}

// Callers add their controls to the returned layout and use its `parentWidget()`, the row widget
// made here, as the parent for them.
QHBoxLayout *textRow(QWidget *parent, QVBoxLayout *body)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    applyRowChrome(layout, row);
    body->addWidget(row);
    return layout;
}

} // namespace

void ObjectAttributesPanel::buildTextFormattingSection(TextObject *text)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    addSectionHeader(tr("Text Formatting"));
    // The handlers below can run after the text has been deleted. The guard turns null then, and
    // `editText`, `applyTextOpacity` and `chooseTextColour` each test for it.
    QPointer<TextObject> guard(text);

    QHBoxLayout *styles = textRow(this, body);
    const QString buttonStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 2px 6px; color: %2; min-width: 20px; }"
                       "QPushButton:checked { background: %3; border-color: %4; }")
            .arg(UiTheme::rgba(palette.border), UiTheme::rgba(palette.foregroundMuted), UiTheme::rgba(palette.subtle),
                 UiTheme::rgba(palette.foreground));
    // Index i means the same style in "BIUS", `kUndo`, `kNames` and the `flags` arrays of the two
    // loading methods: 0 bold, 1 italic, 2 underline, 3 strikethrough. Keep all of them in the
    // same order.
    static const char *const kUndo[] = {"Set Bold", "Set Italic", "Set Underline", "Set Strikethrough"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(QString(QLatin1Char("BIUS"[i])), styles->parentWidget());
        button->setObjectName(QStringLiteral("text-style-%1").arg(i));
        QFont font = button->font();
        if (i == 0)
            font.setWeight(QFont::Bold);
        font.setItalic(i == 1);
        font.setUnderline(i == 2);
        font.setStrikeOut(i == 3);
        button->setFont(font);
        button->setCheckable(true);
        // A click must not pull keyboard focus away from the text being edited on the canvas; the
        // font box, swatch and slider are set up the same way.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(buttonStyle);
        button->setFixedHeight(UiMetrics::smallIconButton(button));
        styles->addWidget(button);
        textStyleButtons[i] = button;
        connect(button, &QPushButton::clicked, this, [this, guard, i](bool checked) {
            if (TextViewProvider *provider = textProvider.data()) {
                // Only the property that belongs to this button is set, so the format says nothing
                // about the font, size or colour of the selection.
                QTextCharFormat format;
                if (i == 0)
                    format.setFontWeight(checked ? 700 : 400);
                else if (i == 1)
                    format.setFontItalic(checked);
                else if (i == 2)
                    format.setUnderlineStyle(checked ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
                else
                    format.setFontStrikeOut(checked);
                provider->applySelectionCharFormat(format);
                return;
            }
            static const char *const kNames[] = {"FontBold", "FontItalic", "FontUnderline", "FontStrikethrough"};
            editText(guard, tr(kUndo[i]), [i, checked](TextObject *t) {
                // The cast is unchecked: each name in `kNames` has to be an AttributeBool that the
                // text object carries.
                static_cast<AttributeBool *>(t->attributeByName(QLatin1String(kNames[i])))->setValue(checked);
            });
        });
    }
    styles->addStretch(0);

    QHBoxLayout *fontRow = textRow(this, body);
    fontRow->addWidget(formLabel(tr("Font"), fontRow->parentWidget(), 8));
    textFontBox = new QFontComboBox(fontRow->parentWidget());
    textFontBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    textFontBox->setMaximumWidth(UiMetrics::chars(textFontBox, 24));
    textFontBox->setFocusPolicy(Qt::NoFocus);
    textFontBox->lineEdit()->setFocusPolicy(Qt::NoFocus);
    fontRow->addWidget(textFontBox);
    fontRow->addStretch(1);
    connect(textFontBox, &QFontComboBox::currentFontChanged, this, [this, guard](const QFont &font) {
        if (TextViewProvider *provider = textProvider.data()) {
            QTextCharFormat format;
            format.setFontFamilies({font.family()});
            provider->applySelectionCharFormat(format);
            return;
        }
        // Capturing `font` by reference works because `editText` calls the change before it
        // returns.
        editText(guard, tr("Set Font"), [&](TextObject *t) { t->setFontFamily(font.family()); });
    });

    QHBoxLayout *sizeRow = textRow(this, body);
    sizeRow->addWidget(formLabel(tr("Size"), sizeRow->parentWidget(), 8));
    textSizeBox = new QDoubleSpinBox(sizeRow->parentWidget());
    textSizeBox->setObjectName(QStringLiteral("text-size"));
    textSizeBox->setRange(1, 10000);
    textSizeBox->setDecimals(1);
    textSizeBox->setSuffix(QStringLiteral(" pt"));
    // Without keyboard tracking, typing 24 reports one value when the entry is finished; with it,
    // 2 and then 24 would each become an undo step.
    textSizeBox->setKeyboardTracking(false);
    textSizeBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The size has to be typed, so this box does accept focus, unlike its neighbours.
    textSizeBox->setFocusPolicy(Qt::StrongFocus);
    sizeRow->addWidget(textSizeBox, 1);
    sizeRow->addSpacing(8);
    sizeRow->addWidget(formLabel(tr("Colour"), sizeRow->parentWidget(), 0));
    textSwatch = new QPushButton(sizeRow->parentWidget());
    textSwatch->setObjectName(QStringLiteral("text-colour"));
    textSwatch->setFlat(true);
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, textSwatch);
    // Slightly wider than high: a small icon size of 16 gives 28 by 20, since (16 + 4) * 7 / 5 =
    // 28 in whole numbers.
    textSwatch->setFixedSize((s + 4) * 7 / 5, s + 4);
    textSwatch->setCursor(Qt::PointingHandCursor);
    textSwatch->setFocusPolicy(Qt::NoFocus);
    sizeRow->addWidget(textSwatch, 0);
    connect(textSizeBox, &QDoubleSpinBox::valueChanged, this, [this, guard](double size) {
        if (TextViewProvider *provider = textProvider.data()) {
            QTextCharFormat format;
            format.setFontPointSize(size);
            provider->applySelectionCharFormat(format);
            return;
        }
        // Every run of the text takes the new size.
        editText(guard, tr("Set Font Size"), [size](TextObject *t) {
            // The font size attribute alone would not reach runs whose size is written in the rich
            // text, so both are changed, within the one step `editText` opens.
            t->setFontSize(size);
            UnlinkedTextDocument scratch;
            scratch.setHtml(t->richText());
            QTextCursor cursor(&scratch);
            cursor.select(QTextCursor::Document);
            // Merging a format that holds just the point size leaves each run's weight, family and
            // colour as they were; setting the format instead would flatten them.
            QTextCharFormat format;
            format.setFontPointSize(size);
            cursor.mergeCharFormat(format);
            t->setRichText(scratch.toHtml());
        });
    });
    connect(textSwatch, &QPushButton::clicked, this, [this, guard] { chooseTextColour(guard.data()); });

    QHBoxLayout *opacityRow = textRow(this, body);
    opacityRow->addWidget(formLabel(tr("Opacity"), opacityRow->parentWidget(), 8));
    textOpacitySlider = new QSlider(Qt::Horizontal, opacityRow->parentWidget());
    textOpacitySlider->setObjectName(QStringLiteral("text-opacity"));
    textOpacitySlider->setRange(0, 100);
    textOpacitySlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textOpacitySlider->setFocusPolicy(Qt::NoFocus);
    opacityRow->addWidget(textOpacitySlider, 1);
    textOpacityLabel = formLabel(QString(), opacityRow->parentWidget(), 5);
    textOpacityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    opacityRow->addWidget(textOpacityLabel);
    // A whole drag is one step; a step outside a drag is one each.
    connect(textOpacitySlider, &QSlider::sliderPressed, this, [this] {
        // While the text is edited in place the changes go to the editor, so no document step is
        // opened and `opacityDrag` stays false, which makes the release do nothing.
        if (!textProvider && document()) {
            document()->openTransaction(tr("Set Text Opacity"));
            opacityDrag = true;
            opacityDragDocument = document();
        }
    });
    connect(textOpacitySlider, &QSlider::valueChanged, this, [this, guard](int value) {
        textOpacityLabel->setText(QStringLiteral("%1%").arg(value));
        // During a drag the step is already open, and with an editor none is needed. Any other
        // change, such as a turn of the wheel over the slider, gets its own step in the branch
        // below.
        if (opacityDrag || textProvider) {
            applyTextOpacity(guard.data(), value);
        } else if (document()) {
            document()->openTransaction(tr("Set Text Opacity"));
            applyTextOpacity(guard.data(), value);
            document()->commitTransaction();
        }
    });
    connect(textOpacitySlider, &QSlider::sliderReleased, this, [this] { endOpacityDrag(); });
    // Comes last because it writes to every control created above.
    loadTextControls(text);
}

// Closes the step a slider drag opened; without a drag in progress it does nothing, so it can be
// called at any time.
void ObjectAttributesPanel::endOpacityDrag()
{
    if (!opacityDrag)
        return;
    // Cleared before the commit, so a call that arrives while the commit runs finds no drag and
    // cannot commit twice.
    opacityDrag = false;
    // The remembered document is used rather than `document()`, which may be another one by now.
    // If it has been destroyed the pointer is null and there is nothing left to commit.
    if (opacityDragDocument)
        opacityDragDocument->commitTransaction();
    opacityDragDocument = nullptr;
}

// Runs `change` on the text as one undo step labelled `label`. Both checks come before the
// transaction is opened, so a missing document or a deleted text leaves no step open.
void ObjectAttributesPanel::editText(const QPointer<TextObject> &text, const QString &label,
                                     const std::function<void(TextObject *)> &change)
{
    Document *doc = document();
    if (!doc || !text)
        return;
    doc->openTransaction(label);
    change(text.data());
    doc->commitTransaction();
}

// `QColor::name()` gives #rrggbb without alpha, so the swatch stays opaque even for a transparent
// text; the slider is what shows the opacity.
void ObjectAttributesPanel::showTextColour(const QColor &colour)
{
    if (textSwatch)
        textSwatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 3px;")
                                      .arg(colour.name(), UiTheme::rgba(ThemeManager::instance().palette().border)));
}

void ObjectAttributesPanel::loadTextControls(TextObject *text)
{
    // The first style button stands for the whole section: while it is null, no control is
    // touched. `text` is null when the primary object is not a text.
    if (!textStyleButtons[0] || !text)
        return;
    const bool flags[] = {text->fontBold(), text->fontItalic(), text->fontUnderline(), text->fontStrikethrough()};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(textStyleButtons[i]);
        textStyleButtons[i]->setChecked(flags[i]);
    }
    if (!text->fontFamily().isEmpty()) {
        // Unblocked, `setCurrentFont` would emit `currentFontChanged` and write the font back as
        // an edit. An empty family leaves the box as it is.
        const QSignalBlocker blocker(textFontBox);
        textFontBox->setCurrentFont(QFont(text->fontFamily()));
    }
    {
        const QSignalBlocker blocker(textSizeBox);
        // A size of 0 or less is shown as 12; the object itself is not changed.
        textSizeBox->setValue(text->fontSize() > 0 ? text->fontSize() : 12);
    }
    // The colour is stored as an int in ARGB order. `fromRgba` keeps the alpha byte, which the
    // plain QColor constructor for a QRgb would drop.
    textColour = QColor::fromRgba(QRgb(uint(text->textColor())));
    showTextColour(textColour);
    const QSignalBlocker blocker(textOpacitySlider);
    textOpacitySlider->setValue(percentOf(textColour));
    // The blocked slider does not emit `valueChanged`, so the label is set by hand.
    textOpacityLabel->setText(QStringLiteral("%1%").arg(textOpacitySlider->value()));
}

void ObjectAttributesPanel::applyTextOpacity(TextObject *text, int percent)
{
    // Only the alpha changes. 50 percent gives 127.5, rounded to 128, and `percentOf` turns 128
    // back into 50, so the slider does not drift when the value is loaded again.
    textColour.setAlpha(std::clamp(int(std::lround(percent * 255.0 / 100.0)), 0, 255));
    if (TextViewProvider *provider = textProvider.data()) {
        QTextCharFormat format;
        format.setForeground(QBrush(textColour));
        // Equal ends mean nothing is selected, and then the whole text takes the opacity.
        const auto [start, end] = provider->saveSelection();
        if (start == end)
            provider->applyCharFormatToAll(format);
        else
            provider->applySelectionCharFormat(format);
        return;
    }
    if (document() && text)
        text->setTextColor(int(textColour.rgba()));
}

void ObjectAttributesPanel::chooseTextColour(TextObject *text)
{
    QPointer<TextObject> guard(text);
    // Taken before the dialog opens, so that every preview goes to what was selected at the click.
    // Equal ends, as in this default, stand for the whole text.
    std::pair<int, int> saved{0, 0};
    if (textProvider)
        saved = textProvider->saveSelection();
    const QColor initial = textColour;
    const int keptAlpha = initial.alpha();
    // Null while an editor is active, which also skips the commit and the abort below. Otherwise
    // the step is opened before the dialog, so all previews fall into it and accepting leaves one
    // undo step.
    Document *doc = textProvider ? nullptr : document();
    if (doc)
        doc->openTransaction(tr("Set Text Colour"));
    // Used for each preview and for the final colour. It reads `textProvider` and the guard afresh
    // every time, because editing can end or the text can go while the dialog is open.
    auto apply = [this, guard, saved, keptAlpha](QColor colour) {
        // Opacity belongs to the slider, so a picked colour takes over the alpha the text had when
        // the dialog opened.
        colour.setAlpha(keptAlpha);
        if (TextViewProvider *provider = textProvider.data()) {
            QTextCharFormat format;
            format.setForeground(QBrush(colour));
            if (saved.first == saved.second) {
                provider->applyCharFormatToAll(format);
            } else {
                provider->restoreSelection(saved.first, saved.second);
                provider->applySelectionCharFormat(format);
            }
        } else if (document() && guard) {
            guard->setTextColor(int(colour.rgba()));
        }
        showTextColour(colour);
    };
    QColorDialog dialog(initial, this);
    dialog.setWindowTitle(tr("Text Colour"));
    connect(&dialog, &QColorDialog::currentColorChanged, this, [apply](const QColor &colour) {
        if (colour.isValid())
            apply(colour);
    });
    const bool accepted = dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid();
    if (accepted) {
        QColor chosen = dialog.selectedColor();
        chosen.setAlpha(keptAlpha);
        // `textColour` is set on closing, not by previews, so the next opacity change starts from
        // the colour that was decided on.
        textColour = chosen;
        apply(chosen);
        if (doc)
            doc->commitTransaction();
    } else {
        if (doc)
            doc->abortTransaction();
        textColour = initial;
        // An in-place edit has no step to abort, so this call puts the starting colour over the
        // preview. The swatch returns to it as well.
        apply(initial);
    }
}

// Shows the format at the editor's cursor or selection in the controls, and writes nothing back to
// the text.
void ObjectAttributesPanel::onTextCursorFormatChanged(const TextSelectionFormat &format)
{
    if (!textStyleButtons[0])
        return;
    const bool flags[] = {format.bold, format.italic, format.underline, format.strikeOut};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(textStyleButtons[i]);
        textStyleButtons[i]->setChecked(flags[i]);
    }
    {
        const QSignalBlocker blocker(textFontBox);
        // "Multiple" is a marker and not a font, so it goes into the field as plain text instead
        // of being looked up as a family.
        if (format.family == QLatin1String("Multiple"))
            textFontBox->lineEdit()->setText(format.family);
        else if (!format.family.isEmpty())
            textFontBox->setCurrentFont(QFont(format.family));
    }
    // A size of 0 or less, like an invalid colour below, leaves its controls showing what they
    // showed before.
    if (format.pointSize > 0) {
        const QSignalBlocker blocker(textSizeBox);
        textSizeBox->setValue(format.pointSize);
    }
    if (format.color.isValid()) {
        textColour = format.color;
        showTextColour(textColour);
        const QSignalBlocker blocker(textOpacitySlider);
        textOpacitySlider->setValue(percentOf(textColour));
        textOpacityLabel->setText(QStringLiteral("%1%").arg(textOpacitySlider->value()));
    }
}

void ObjectAttributesPanel::setTextEditingProvider(TextViewProvider *provider)
{
    // Otherwise the previous editor would go on driving the controls, and its `editingFinished`
    // would detach the new one.
    if (textProvider)
        disconnect(textProvider.data(), nullptr, this, nullptr);
    textProvider = provider;
    if (provider) {
        connect(provider, &TextViewProvider::selectionFormatChanged, this,
                &ObjectAttributesPanel::onTextCursorFormatChanged);
        // The end of editing comes back here with null, which drops the provider and falls through
        // to the reload below.
        connect(provider, &TextViewProvider::editingFinished, this, [this] { setTextEditingProvider(nullptr); });
        return;
    }
    // Back to the object's own values. For a primary object that is not a text the cast gives null
    // and the load returns at once.
    loadTextControls(dynamic_cast<TextObject *>(primary.data()));
}

} // namespace VRO
