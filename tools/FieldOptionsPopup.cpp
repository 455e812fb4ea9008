/*
 * A popup that edits the formatting options of one parsed token. The constructor fills the
 * controls from the token's options; after that, each change goes through emitChange, which copies
 * the controls back into the token and sends its new text with tokenEdited.
 */
#include "tools/FieldOptionsPopup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>

namespace VRO {

namespace {

// Each item's data is its position in the list, so the order of items defines the stored codes and
// must not change. An unknown code makes findData return -1, which max turns into the first item.
QComboBox *codedCombo(const QStringList &items, int current, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], i);
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

} // namespace

FieldOptionsPopup::FieldOptionsPopup(const ParsedToken &parsed, QuantityKind quantity, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , token(parsed)
    , kind(quantity)
{
    setObjectName(QStringLiteral("vro-field-options-popup"));
    setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(this);
    form->setContentsMargins(10, 10, 10, 10);
    form->setSpacing(6);
    auto *title = new QLabel(parsed.key, this);
    title->setObjectName(QStringLiteral("vro-field-options-title"));
    form->addRow(title);

    decimalsBox = new QSpinBox(this);
    // The range comes before the value, because a spin box limits setValue to its current range
    // and would turn -1 into 0. The special text appears at the minimum, so "Auto" stands for -1.
    decimalsBox->setRange(-1, 6);
    decimalsBox->setSpecialValueText(tr("Auto"));
    decimalsBox->setValue(std::clamp(parsed.options.decimals, -1, 6));
    form->addRow(tr("Decimals"), decimalsBox);
    // The check box is made for lengths and angles only, so later uses test the pointer first.
    if (quantity == QuantityKind::Length || quantity == QuantityKind::Angle) {
        unitsCheck = new QCheckBox(tr("Show units"), this);
        unitsCheck->setChecked(parsed.options.showUnits);
        form->addRow(unitsCheck);
    }
    leadingZerosBox = new QSpinBox(this);
    leadingZerosBox->setRange(0, 8);
    leadingZerosBox->setValue(std::clamp(parsed.options.leadingZeros, 0, 8));
    form->addRow(tr("Leading zeros"), leadingZerosBox);
    caseCombo = codedCombo({tr("As is"), tr("UPPERCASE"), tr("lowercase"), tr("Title Case")}, parsed.options.letterCase,
                         this);
    form->addRow(tr("Case"), caseCombo);
    emptyCombo = codedCombo({tr("Show nothing"), tr("Dash (—)"), tr("Hide line"), tr("Hide shape")},
                          parsed.options.whenEmpty, this);
    form->addRow(tr("When empty"), emptyCombo);

    // Connected after the initial values are set, so filling the controls emits nothing.
    connect(decimalsBox, &QSpinBox::valueChanged, this, &FieldOptionsPopup::emitChange);
    connect(leadingZerosBox, &QSpinBox::valueChanged, this, &FieldOptionsPopup::emitChange);
    if (unitsCheck)
        connect(unitsCheck, &QCheckBox::toggled, this, &FieldOptionsPopup::emitChange);
    connect(caseCombo, &QComboBox::currentIndexChanged, this, &FieldOptionsPopup::emitChange);
    connect(emptyCombo, &QComboBox::currentIndexChanged, this, &FieldOptionsPopup::emitChange);
}

// Writes back every control, not just the changed one. A value clamped on opening is therefore
// stored clamped at the first edit: 9 decimals become 6 even if only the case changes. Without a
// units box, showUnits keeps its parsed value.
void FieldOptionsPopup::emitChange()
{
    token.options.decimals = decimalsBox->value();
    if (unitsCheck)
        token.options.showUnits = unitsCheck->isChecked();
    token.options.leadingZeros = leadingZerosBox->value();
    token.options.letterCase = caseCombo->currentData().toInt();
    token.options.whenEmpty = emptyCombo->currentData().toInt();
    emit tokenEdited(FieldResolver::tokenText(token));
}

void FieldOptionsPopup::showAt(const QPoint &globalPoint)
{
    // The size must be settled first, since the clamping below uses width() and height().
    adjustSize();
    QPoint at = globalPoint;
    if (QScreen *screen = QGuiApplication::screenAt(globalPoint)) {
        const QRect area = screen->availableGeometry();
        // The left edge wins when the popup is wider than the screen. With an area from 0 to 1919
        // and a width of 200, x = 1900 moves to 1719.
        at.setX(std::max(std::min(at.x(), area.right() - width()), area.left()));
        at.setY(std::max(std::min(at.y(), area.bottom() - height()), area.top()));
    }
    move(at);
    show();
}

} // namespace VRO
