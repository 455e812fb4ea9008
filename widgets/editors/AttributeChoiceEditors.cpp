// Attribute row editors for toggles, texts, choices, units, alignments, list
// styles and colours.
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneUnits.h"
#include "widgets/editors/AttributeRowParts.h"
#include "widgets/editors/AttributeWidgetBuilder.h"
#include "widgets/editors/MultiSpin.h"
#include "widgets/editors/UiMetrics.h"
#include "widgets/theme/ThemeManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>

namespace VRO::rowparts {

namespace {

// Runs a function when the watched editor loses the focus; never consumes.
class FocusOutCloser : public QObject
{
public:
    // The watched editor becomes the parent, so the closer dies with it and callers need not keep
    // the pointer.
    FocusOutCloser(QObject *watched, std::function<void()> onFocusOut)
        : QObject(watched)
        , m_onFocusOut(std::move(onFocusOut))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Runs at each loss of focus, before the editor handles the event itself, so the function
        // must cope with having nothing to do.
        if (event->type() == QEvent::FocusOut && m_onFocusOut)
            m_onFocusOut();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFocusOut;
};

struct AlignItem
{
    const char *glyph;
    const char *tooltip;
};

// The position in the array is the value addAlignmentButtons stores, 0 for left up to 2 for right,
// so reordering the items would change what saved values mean.
constexpr std::array<AlignItem, 3> k_horizontalItems = {{{"←", "Left"}, {"↔", "Centre"}, {"→", "Right"}}};
// Stored by position in the same way: 0 is top, 1 middle and 2 bottom.
constexpr std::array<AlignItem, 3> k_verticalItems = {{{"↑", "Top"}, {"↕", "Middle"}, {"↓", "Bottom"}}};

// Reads the integer as the bits of an ARGB colour: -65536 is 0xFFFF0000, opaque red. Zero stands
// for no colour of its own and gives the theme's muted foreground.
QColor colourOf(const QVariant &value)
{
    const QRgb argb = QRgb(quint32(value.toInt()));
    return argb == 0 ? ThemeManager::instance().palette().foregroundMuted : QColor::fromRgba(argb);
}

// A reference reads as what it points at: its name, else its id while the
// object is not in the document or has no name; an empty one reads as nothing,
// not as the zeros of the null id.
QString valueText(const Targets &targets)
{
    // Anything that is not a link falls back to the plain text of the lead value.
    const auto *link = dynamic_cast<const AttributeLink *>(targets.lead().attribute);
    if (!link)
        return targets.leadValue().toString();
    if (link->linkedId().isNull())
        return {};
    if (const DocumentObject *object = link->linkedObject(); object && !object->label().isEmpty())
        return object->label();
    return link->linkedId().toString();
}

} // namespace

void addCheckBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *box = new QCheckBox(row);
    const auto refresh = [box, targets] {
        // Without the blocker, setting the state would emit stateChanged and write the shown value
        // back to the targets.
        const QSignalBlocker blocker(box);
        if (targets.mixed()) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            box->setTristate(false);
            box->setCheckState(targets.leadValue().toBool() ? Qt::Checked : Qt::Unchecked);
        }
    };
    refresh();
    connectRefresh(box, targets, refresh);
    const QString label = targets.lead().label;
    // stateChanged(int) is the signal this Qt has; checkStateChanged came later.
    QObject::connect(box, &QCheckBox::stateChanged, box, [box, targets, label](int state) {
        const auto checkState = Qt::CheckState(state);
        // The partial state stands for differing values and is never written. From it Qt's next
        // click goes to checked, so the first click on a mixed row switches all its targets on.
        if (checkState == Qt::PartiallyChecked)
            return;
        // Takes the third state away, so that later clicks alternate between on and off instead of
        // passing through partial again.
        box->setTristate(false);
        targets.applyBool(label, checkState == Qt::Checked);
    });
    layout->addWidget(box, 0);
}

void addLineEdit(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *field = new QLineEdit(row);
    const auto refresh = [field, targets] { showInLineEdit(field, targets.mixed(), targets.leadValue().toString()); };
    refresh();
    // Bound to the focus so that a change announced elsewhere does not replace text the user is
    // still typing.
    connectRefreshUnlessFocused(field, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, targets, label] {
        // editingFinished also fires when the focus merely leaves. In a mixed row that would write
        // the field's text over all the differing values, so an untouched field is left alone.
        if (targets.mixed() && !field->isModified())
            return;
        field->setPlaceholderText(QString());
        targets.applyString(label, field->text());
        // Enter and the later loss of focus each emit editingFinished; clearing the mark lets the
        // second count as untouched.
        field->setModified(false);
    });
    layout->addWidget(field, 0);
}

void addMultilineText(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *editor = new QPlainTextEdit(row);
    // Five text lines high, whatever the font's size.
    editor->setFixedHeight(5 * QFontMetrics(editor->font()).height());
    const auto refresh = [editor, targets] {
        const QSignalBlocker blocker(editor);
        if (targets.mixed()) {
            editor->setPlaceholderText(k_multipleValues);
            editor->clear();
        } else {
            editor->setPlaceholderText(QString());
            const QString value = targets.leadValue().toString();
            // setPlainText resets the cursor and the editor's own undo history, so equal text is
            // not set again.
            if (value != editor->toPlainText())
                editor->setPlainText(value);
        }
    };
    refresh();
    connectRefreshUnlessFocused(editor, targets, refresh);
    const QString label = targets.lead().label;
    // Everything typed in one visit of the editor is one undo step.
    auto editOpen = std::make_shared<bool>(false);
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, targets, label, editOpen] {
        // Text changed while the editor lacks the focus was not typed by the user and must not be
        // written to the targets.
        if (!editor->hasFocus())
            return;
        editor->setPlaceholderText(QString());
        // Opened at the first change and not on entering, so a visit without typing leaves no
        // empty undo step. Both handlers share the flag, which has to outlive this function.
        if (targets.document && !*editOpen) {
            targets.document->openTransaction(QStringLiteral("Set ") + label);
            *editOpen = true;
        }
        // Each keystroke writes the whole text to every target, within the open transaction if
        // there is a document.
        const QString text = editor->toPlainText();
        for (const EditableAttribute &editable : targets.editables)
            writeString(editable, text);
    });
    new FocusOutCloser(editor, [targets, editOpen] {
        // Commits what the first keystroke opened; after a visit without changes the flag is still
        // false and nothing is committed.
        if (targets.document && *editOpen)
            targets.document->commitTransaction();
        *editOpen = false;
    });
    layout->addWidget(editor, 0);
}

// Shows a value that cannot be edited. The text is taken once, with no refresh connected, so it
// stays as it was when the row was built.
void addValueLabel(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *label = new QLabel(targets.mixed() ? k_multipleValues : valueText(targets), row);
    label->setStyleSheet(mutedLabelStyle());
    layout->addWidget(label, 0);
}

void addFontFamilyBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *box = new QFontComboBox(row);
    box->setFixedWidth(UiMetrics::chars(box, 22));
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    box->setStyleSheet(
        QStringLiteral("QFontComboBox { border: 1px solid %1; padding: 1px 4px; color: %2; }"
                       "QFontComboBox::drop-down { width: 18px; border-left: 1px solid %1; }"
                       "QFontComboBox::down-arrow { image: url(:/icons/ui/DropdownArrow.svg); width: 8px; height: 5px; }")
            .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.foregroundMuted)));
    const auto refresh = [box, targets] {
        const QSignalBlocker blocker(box);
        if (targets.mixed()) {
            if (box->lineEdit())
                box->lineEdit()->setPlaceholderText(k_multipleValues);
            // No entry is selected for differing values, which leaves the line edit free to show
            // the placeholder.
            box->setCurrentIndex(-1);
        } else {
            if (box->lineEdit())
                box->lineEdit()->setPlaceholderText(QString());
            const QString family = targets.leadValue().toString();
            // An empty family leaves the box on the font it shows, and the font already shown is
            // not set a second time.
            if (!family.isEmpty() && family != box->currentFont().family())
                box->setCurrentFont(QFont(family));
        }
    };
    refresh();
    connectRefreshUnlessFocused(box, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(box, &QFontComboBox::currentFontChanged, box, [box, targets, label](const QFont &font) {
        if (box->lineEdit())
            box->lineEdit()->setPlaceholderText(QString());
        // Just the family name is stored; the other properties of the chosen font are dropped.
        targets.applyString(label, font.family());
    });
    layout->addWidget(box, 0);
}

void addChoiceBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    QComboBox *box = newRowCombo(row);
    for (const QVariant &choice : targets.lead().choices)
        box->addItem(choice.toString());
    const auto refresh = [box, targets] {
        const QSignalBlocker blocker(box);
        // A mixed row is finished at this point, and no entry is looked up for the lead value.
        if (showComboMixed(box, targets.mixed()))
            return;
        const QString value = targets.leadValue().toString();
        // The case must match as well, so a stored "left" does not select a choice "Left" but is
        // shown as an entry of its own.
        const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            box->setCurrentIndex(index);
        } else if (!value.isEmpty()) {
            // A stored value outside the choices is shown, not rejected.
            box->insertItem(0, value);
            box->setCurrentIndex(0);
        }
    };
    refresh();
    connectRefresh(box, targets, refresh);
    const QString label = targets.lead().label;
    // activated fires for the user's picks and not for setCurrentIndex, and also when the current
    // entry is picked again, so a mixed row can be unified to any entry. The text is stored and
    // not the index, which the entry inserted by refresh would shift.
    QObject::connect(box, &QComboBox::activated, box, [box, targets, label](int index) {
        box->setPlaceholderText(QString());
        targets.applyString(label, box->itemText(index));
    });
    layout->addWidget(box, 0);
}

void addDisplayUnitBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    QComboBox *box = newRowCombo(row);
    // Carries -1 as its data, while each unit carries its index among the names: unit 3 sits in
    // row 4. Handlers must go by the data and not by the row.
    box->addItem(QStringLiteral("Document units"), -1);
    const QStringList names = SceneUnits::allUnitNames();
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names.at(i), i);
    const auto refresh = [box, targets] {
        const QSignalBlocker blocker(box);
        if (showComboMixed(box, targets.mixed()))
            return;
        // findData gives -1 for a value without an entry, and the max turns that into row 0, the
        // document units.
        box->setCurrentIndex(std::max(0, box->findData(targets.leadValue().toInt())));
    };
    refresh();
    connectRefresh(box, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(box, &QComboBox::activated, box, [box, targets, label](int index) {
        const int v = box->itemData(index).toInt();
        // Picking the value already set writes nothing, unless the row is mixed, where the pick
        // gives all targets the same unit.
        if (targets.mixed() || v != targets.leadValue().toInt()) {
            box->setPlaceholderText(QString());
            targets.applyInt(label, v);
        }
    });
    layout->addWidget(box, 0);
}

void addAlignmentButtons(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    const auto &items = targets.lead().hint == EditorHint::VerticalAlign ? k_verticalItems : k_horizontalItems;
    const int s = UiMetrics::smallIconButton(row);
    QList<QPushButton *> buttons;
    for (const AlignItem &item : items) {
        auto *button = new QPushButton(QString::fromUtf8(item.glyph), row);
        button->setCheckable(true);
        button->setFixedSize(s, s);
        button->setToolTip(QString::fromLatin1(item.tooltip));
        button->setStyleSheet(toggleButtonStyle());
        layout->addWidget(button, 0);
        buttons.append(button);
    }
    // The buttons are not exclusive by themselves, so all are released before one is lit; a mixed
    // row lights none. setChecked emits no clicked signal, so this writes nothing back.
    const auto refresh = [buttons, targets] {
        for (QPushButton *button : buttons)
            button->setChecked(false);
        // The clamp keeps the index within the three buttons: a stored 7 lights the last and -1
        // the first, and the stored value itself stays as it is.
        if (!targets.mixed())
            buttons.at(std::clamp(targets.leadValue().toInt(), 0, 2))->setChecked(true);
    };
    refresh();
    connectRefresh(row, targets, refresh);
    const QString label = targets.lead().label;
    for (int i = 0; i < buttons.size(); ++i) {
        QObject::connect(buttons.at(i), &QPushButton::clicked, row, [buttons, targets, label, i] {
            // A click on the lit button has just switched it off; releasing all and lighting this
            // one again keeps one alignment chosen.
            for (QPushButton *button : buttons)
                button->setChecked(false);
            buttons.at(i)->setChecked(true);
            targets.applyInt(label, i);
        });
    }
}

// Stores 1 for an ordered list, 2 for an unordered one and 0 for none. Unlike the alignment
// buttons, both may be off.
void addListStyleButtons(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    const int s = UiMetrics::smallIconButton(row);
    auto *ordered = new QPushButton(QStringLiteral("1."), row);
    auto *unordered = new QPushButton(QStringLiteral("•"), row);
    for (QPushButton *button : {ordered, unordered}) {
        button->setCheckable(true);
        button->setFixedSize(UiMetrics::chars(button, 4), s);
        button->setStyleSheet(toggleButtonStyle());
        layout->addWidget(button, 0);
    }
    const auto refresh = [ordered, unordered, targets] {
        const bool mixed = targets.mixed();
        const int value = targets.leadValue().toInt();
        ordered->setChecked(!mixed && value == 1);
        unordered->setChecked(!mixed && value == 2);
        ordered->setToolTip(mixed ? k_multipleValues : QStringLiteral("Ordered list"));
        unordered->setToolTip(mixed ? k_multipleValues : QStringLiteral("Unordered list"));
    };
    refresh();
    connectRefresh(row, targets, refresh);
    const QString label = targets.lead().label;
    // The argument is the button's state after the click. With 1 stored, clicking this button
    // again gives false and stores 0; with 2 stored it gives true, releases the other button and
    // stores 1.
    QObject::connect(ordered, &QPushButton::clicked, row, [ordered, unordered, targets, label](bool checked) {
        unordered->setChecked(false);
        ordered->setChecked(checked);
        targets.applyInt(label, checked ? 1 : 0);
    });
    QObject::connect(unordered, &QPushButton::clicked, row, [ordered, unordered, targets, label](bool checked) {
        ordered->setChecked(false);
        unordered->setChecked(checked);
        targets.applyInt(label, checked ? 2 : 0);
    });
}

void addColourSwatch(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    const int s = UiMetrics::smallIconButton(row);
    auto *swatch = new QPushButton(row);
    swatch->setFlat(true);
    // Wider than high in the ratio 7 to 5: a side of 20 gives 28 by 20.
    swatch->setFixedSize((7 * s) / 5, s);
    swatch->setCursor(Qt::PointingHandCursor);
    const auto refresh = [swatch, targets] {
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        if (targets.mixed()) {
            swatch->setToolTip(k_multipleValues);
            // Differing colours show as a diagonal split; the stops at 0.49 and 0.51 lie so close
            // together that the blend looks like an edge.
            swatch->setStyleSheet(
                QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:0.49 %1, "
                               "stop:0.51 %2, stop:1 %2); border: 1px solid %3; border-radius: 3px;")
                    .arg(UiTheme::rgba(p.subtle), UiTheme::rgba(p.background), UiTheme::rgba(p.border)));
        } else {
            swatch->setToolTip(QString());
            // name() gives #rrggbb without alpha, so 0x80FF0000 is shown as plain red.
            swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 3px;")
                                      .arg(colourOf(targets.leadValue()).name(), UiTheme::rgba(p.border)));
        }
    };
    refresh();
    connectRefresh(swatch, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(swatch, &QPushButton::clicked, swatch, [row, swatch, targets, label, refresh] {
        // getColor runs its own event loop, in which the row and this swatch may be deleted; the
        // QPointer then turns null.
        const QPointer<QPushButton> alive(swatch);
        const QColor chosen =
            QColorDialog::getColor(colourOf(targets.leadValue()), row, QStringLiteral("Choose ") + label,
                                   QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
        // The panel may have rebuilt (and released its targets) while the dialog ran.
        if (!alive || !chosen.isValid())
            return;
        // rgba() packs the alpha in as well, in the form colourOf unpacks.
        targets.applyInt(label, int(chosen.rgba()));
        refresh();
    });
    layout->addWidget(swatch, 0);
}

} // namespace VRO::rowparts
