/*
 * Builds editor rows for an attribute shared by the selected objects. buildRow() picks an editor
 * from the lead target's hint and type name, while buildCompactBoolRow() packs boolean attributes
 * into toggle buttons. Both wrap the descriptors in a Targets value, which reads the value to
 * show, tells whether the targets disagree and writes edits through apply(). connectRefresh()
 * closes the loop: it listens to the owning objects and runs the widget's refresh when they
 * change, so a refresh has to block the widget's signals or it would be taken for a new edit.
 */
#include "widgets/editors/AttributeWidgetBuilder.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/DocumentObject.h"
#include "widgets/editors/AttributeRowParts.h"
#include "widgets/editors/MultiSpin.h"
#include "widgets/editors/UiMetrics.h"
#include "widgets/theme/ThemeManager.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace VRO {

namespace rowparts {

QVariant Targets::leadValue() const
{
    const Attribute *attribute = lead().attribute;
    return attribute ? attribute->toVariant() : QVariant();
}

// Compares each target with the lead and stops at the first difference: 3, 3, 5 is mixed, 3, 3, 3
// is not. A target without an attribute counts as an invalid QVariant, which differs from a real
// value. Fewer than two targets cannot disagree.
bool Targets::mixed() const
{
    if (editables.size() < 2)
        return false;
    const QVariant first = leadValue();
    for (const EditableAttribute &editable : editables) {
        const QVariant value = editable.attribute ? editable.attribute->toVariant() : QVariant();
        if (value != first)
            return true;
    }
    return false;
}

// The cast filters the targets: one whose attribute is null or of another type is left unchanged,
// while the others still get the value. applyBool() and writeString() work the same way.
void Targets::applyInt(const QString &label, int value) const
{
    apply(label, [value](const EditableAttribute &editable) {
        if (auto *attribute = dynamic_cast<AttributeInt *>(editable.attribute))
            attribute->setValue(value);
    });
}

void Targets::applyDouble(const QString &label, double value) const
{
    apply(label, [value](const EditableAttribute &editable) { writeDouble(editable, value); });
}

void Targets::applyBool(const QString &label, bool value) const
{
    apply(label, [value](const EditableAttribute &editable) {
        if (auto *attribute = dynamic_cast<AttributeBool *>(editable.attribute))
            attribute->setValue(value);
    });
}

// The lambda holds value by reference, so it may run only while this call is on the stack. A
// writer kept for later would need its own copy, as the int, double and bool versions have.
void Targets::applyString(const QString &label, const QString &value) const
{
    apply(label, [&value](const EditableAttribute &editable) { writeString(editable, value); });
}

// A doubleSetter takes precedence, and the attribute is then not written here, so storing the
// number is up to the setter. Without one, only an AttributeFloat accepts the value.
void writeDouble(const EditableAttribute &editable, double value)
{
    if (editable.doubleSetter)
        editable.doubleSetter(value);
    else if (auto *attribute = dynamic_cast<AttributeFloat *>(editable.attribute))
        attribute->setValue(value);
}

void writeString(const EditableAttribute &editable, const QString &value)
{
    if (auto *attribute = dynamic_cast<AttributeString *>(editable.attribute))
        attribute->setValue(value);
}

// Above k_maxSubscribedTargets nothing is connected at all, not even the first few, so that row
// does not follow outside changes. Qt drops the connections when context is destroyed, which lets
// refresh capture a plain pointer to it.
void connectRefresh(QObject *context, const Targets &targets, const std::function<void()> &refresh)
{
    if (targets.editables.size() > k_maxSubscribedTargets)
        return;
    for (const EditableAttribute &editable : targets.editables) {
        if (!editable.attribute)
            continue;
        if (DocumentObject *object = editable.attribute->owningObject())
            QObject::connect(object, &DocumentObject::objectChanged, context, refresh);
    }
}

// Keeps a change from elsewhere from overwriting what the user is typing. A change that arrives
// while the widget has focus is dropped, not queued.
void connectRefreshUnlessFocused(QWidget *widget, const Targets &targets, const std::function<void()> &refresh)
{
    connectRefresh(widget, targets, [widget, refresh] {
        if (!widget->hasFocus())
            refresh();
    });
}

// The placeholder shows only in an empty field, so a mixed value has to clear the text as well.
void showInLineEdit(QLineEdit *field, bool mixed, const QString &text)
{
    const QSignalBlocker blocker(field);
    field->setPlaceholderText(mixed ? k_multipleValues : QString());
    if (mixed)
        field->clear();
    else
        field->setText(text);
    // Both branches leave the field unmodified, so isModified() afterwards reports only what the
    // user typed.
    field->setModified(false);
}

QComboBox *newRowCombo(QWidget *row)
{
    auto *box = new QComboBox(row);
    box->setFixedWidth(UiMetrics::chars(box, 18));
    box->setStyleSheet(comboStyle());
    return box;
}

// Index -1 deselects the items, which is what makes the placeholder visible. The result lets a
// caller skip selecting an item when the targets differ. Signals are not blocked here, so a caller
// already connected to index changes must block them itself.
bool showComboMixed(QComboBox *box, bool mixed)
{
    box->setPlaceholderText(mixed ? k_multipleValues : QString());
    if (mixed)
        box->setCurrentIndex(-1);
    return mixed;
}

// The colours are read from the palette at the time of the call; a string already set on a widget
// does not follow a later theme change.
QString comboStyle()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    return QStringLiteral("QComboBox { border: 1px solid %1; padding: 1px 4px; color: %2; }"
                          "QComboBox::drop-down { width: 18px; border-left: 1px solid %1; }"
                          "QComboBox::down-arrow { image: url(:/icons/ui/DropdownArrow.svg); width: 8px; height: 5px; }")
        .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.foregroundMuted));
}

QString mutedLabelStyle()
{
    return QStringLiteral("color: %1;").arg(UiTheme::rgba(ThemeManager::instance().palette().foregroundMuted));
}

// Scales margins and spacing with the font height, with lower bounds of 4, 1 and 2 px for small
// fonts. A height of 16 gives 8 px at the sides, 2 px above and below and a spacing of 4.
void applyRowMetrics(QWidget *row, QHBoxLayout *layout)
{
    const int h = QFontMetrics(row->font()).height();
    const int side = h <= 9 ? 4 : h / 2;
    const int vertical = h <= 15 ? 1 : h / 8;
    layout->setContentsMargins(side, vertical, side, vertical);
    layout->setSpacing(h >= 12 ? h / 4 : 2);
}

} // namespace rowparts

using namespace rowparts;

// buildCompactBoolRow() adds this 5 px side padding and 1 px border into its button width, so
// change the numbers in both places.
QString toggleButtonStyle()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    return QStringLiteral("QPushButton { border: 1px solid %1; padding: 2px 5px; color: %2; }"
                          "QPushButton:checked { background: %3; }")
        .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.foregroundMuted), UiTheme::rgba(p.subtle));
}

// With no targets, or a lead without an attribute, the result is still a valid widget, but one
// without layout or children.
QWidget *AttributeWidgetBuilder::buildRow(const QList<EditableAttribute> &editables, Document *document,
                                          QWidget *parent)
{
    auto *row = new QWidget(parent);
    if (editables.isEmpty() || !editables.front().attribute)
        return row;

    auto *layout = new QHBoxLayout(row);
    applyRowMetrics(row, layout);

    const Targets targets{editables, document};
    const EditableAttribute &lead = targets.lead();
    auto *label = new QLabel(lead.label, row);
    label->setFixedWidth(UiMetrics::labelWidth(label, 14));
    label->setStyleSheet(mutedLabelStyle());
    layout->addWidget(label, 0);

    const QString type = lead.attribute->typeName();
    const bool isFloat = type == QLatin1String("AttributeFloat");
    const bool isInt = type == QLatin1String("AttributeInt");
    const bool isString = type == QLatin1String("AttributeString");
    // Each special editor is added only if the attribute has the type it edits. On a mismatch the
    // layout still holds just the label, and the count test below picks a plain editor: a Colour
    // hint on an AttributeString ends up with a line edit.
    switch (lead.hint) {
    case EditorHint::Colour:
        if (isInt)
            addColourSwatch(row, layout, targets);
        break;
    case EditorHint::FontFamily:
        if (isString)
            addFontFamilyBox(row, layout, targets);
        break;
    case EditorHint::HorizontalAlign:
    case EditorHint::VerticalAlign:
        if (isInt)
            addAlignmentButtons(row, layout, targets);
        break;
    case EditorHint::ListStyle:
        if (isInt)
            addListStyleButtons(row, layout, targets);
        break;
    case EditorHint::Scale:
        if (isFloat)
            addScaleBox(row, layout, targets);
        break;
    case EditorHint::RenderDpi:
        if (isFloat)
            addRenderDpiRow(row, layout, targets);
        break;
    case EditorHint::Unit:
        if (isInt)
            addDisplayUnitBox(row, layout, targets);
        break;
    case EditorHint::Choice:
        if (isString)
            addChoiceBox(row, layout, targets);
        break;
    default:
        break;
    }
    // A kind without its own editor for this type falls through to the type's editor.
    if (layout->count() == 1) {
        // The order matters: the hinted cases must come before the general test for the same type,
        // or Length, Rotation and MultilineText would never be reached. A type not known here ends
        // in a value label.
        if (lead.hint == EditorHint::Length && isFloat)
            addLengthField(row, layout, targets);
        else if (lead.hint == EditorHint::Rotation && isFloat)
            addAngleSlider(row, layout, targets);
        else if (isFloat)
            addNumberBox(row, layout, targets);
        else if (isInt)
            addIntBox(row, layout, targets);
        else if (type == QLatin1String("AttributeBool"))
            addCheckBox(row, layout, targets);
        else if (isString && lead.hint == EditorHint::MultilineText)
            addMultilineText(row, layout, targets);
        else if (isString)
            addLineEdit(row, layout, targets);
        else
            addValueLabel(row, layout, targets);
    }
    layout->addStretch(0);
    return row;
}

QWidget *AttributeWidgetBuilder::buildRow(const EditableAttribute &editable, Document *document, QWidget *parent)
{
    return buildRow(QList<EditableAttribute>{editable}, document, parent);
}

// Groups that are empty, lack a lead attribute or are not boolean are skipped, so the row may hold
// fewer buttons than there are groups, or none.
QWidget *AttributeWidgetBuilder::buildCompactBoolRow(const QList<QList<EditableAttribute>> &groups,
                                                     Document *document, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    applyRowMetrics(row, layout);
    const QString base = toggleButtonStyle();

    for (const QList<EditableAttribute> &group : groups) {
        if (group.isEmpty() || !group.front().attribute
            || group.front().attribute->typeName() != QLatin1String("AttributeBool"))
            continue;
        const Targets targets{group, document};
        const QString label = group.front().label;

        auto *button = new QPushButton(label, row);
        button->setCheckable(true);
        QString style = base;
        // The extra rule is chosen by the exact label text; a button with another label keeps the
        // base style.
        if (label == QLatin1String("Bold"))
            style += QStringLiteral("QPushButton { font-weight: bold; }");
        else if (label == QLatin1String("Italic"))
            style += QStringLiteral("QPushButton { font-style: italic; }");
        else if (label == QLatin1String("Underline"))
            style += QStringLiteral("QPushButton { text-decoration: underline; }");
        else if (label == QLatin1String("Strikethrough"))
            style += QStringLiteral("QPushButton { text-decoration: line-through; }");
        button->setStyleSheet(style);
        // Measured in the type the style gives the label (bold for "Bold"),
        // so a long label is never cut: the text, the style's 5 px padding
        // and 1 px border on each side, and a pixel for an italic's lean.
        button->ensurePolished();
        // The style sheet's font takes effect when the button is polished, so metrics read before
        // that would describe the unstyled font.
        const QFontMetrics metrics = button->fontMetrics();
        // A 40 px label needs 40 + 12 + 2 = 54 px. With an average character width of 6 the
        // minimum is 48, so the label decides; a 20 px label would get the 48.
        const int labelWidth = metrics.horizontalAdvance(label) + 2 * (5 + 1) + 2;
        button->setFixedSize(std::max(8 * metrics.averageCharWidth(), labelWidth),
                             button->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, button) + 8);

        // Without the blocker setChecked() would emit toggled() and write the shown state back to
        // the targets. Mixed targets show as unchecked, so the first click sets all of them to
        // true.
        const auto refresh = [button, targets, label] {
            const QSignalBlocker blocker(button);
            if (targets.mixed()) {
                button->setChecked(false);
                button->setToolTip(k_multipleValues);
            } else {
                button->setChecked(targets.leadValue().toBool());
                button->setToolTip(label);
            }
        };
        refresh();
        QObject::connect(button, &QPushButton::toggled, row,
                         [targets, label](bool checked) { targets.applyBool(label, checked); });
        // The button is the context because refresh captures its pointer; the connections end with
        // it.
        connectRefresh(button, targets, refresh);
        layout->addWidget(button, 0);
    }
    layout->addStretch(0);
    return row;
}

QWidget *AttributeWidgetBuilder::buildCompactBoolRow(const QList<EditableAttribute> &attributes,
                                                     Document *document, QWidget *parent)
{
    QList<QList<EditableAttribute>> groups;
    groups.reserve(attributes.size());
    for (const EditableAttribute &attribute : attributes)
        groups.append(QList<EditableAttribute>{attribute});
    return buildCompactBoolRow(groups, document, parent);
}

} // namespace VRO
