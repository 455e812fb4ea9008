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

QComboBox *codedCombo(const QStringList &items, int current, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], i);
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

} // namespace

FieldOptionsPopup::FieldOptionsPopup(const ParsedToken &token, QuantityKind kind, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_token(token)
{
    setObjectName(QStringLiteral("vro-field-options-popup"));
    setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(this);
    form->setContentsMargins(10, 10, 10, 10);
    form->setSpacing(6);
    auto *title = new QLabel(token.key, this);
    title->setObjectName(QStringLiteral("vro-field-options-title"));
    form->addRow(title);

    decimalsBox = new QSpinBox(this);
    decimalsBox->setRange(-1, 6);
    decimalsBox->setSpecialValueText(tr("Auto"));
    decimalsBox->setValue(std::clamp(token.options.decimals, -1, 6));
    form->addRow(tr("Decimals"), decimalsBox);
    if (kind == QuantityKind::Length || kind == QuantityKind::Angle) {
        unitsBox = new QCheckBox(tr("Show units"), this);
        unitsBox->setChecked(token.options.showUnits);
        form->addRow(unitsBox);
    }
    leadingZerosBox = new QSpinBox(this);
    leadingZerosBox->setRange(0, 8);
    leadingZerosBox->setValue(std::clamp(token.options.leadingZeros, 0, 8));
    form->addRow(tr("Leading zeros"), leadingZerosBox);
    caseBox = codedCombo({tr("As is"), tr("UPPERCASE"), tr("lowercase"), tr("Title Case")}, token.options.letterCase,
                         this);
    form->addRow(tr("Case"), caseBox);
    emptyBox = codedCombo({tr("Show nothing"), tr("Dash (—)"), tr("Hide line"), tr("Hide shape")},
                          token.options.whenEmpty, this);
    form->addRow(tr("When empty"), emptyBox);

    connect(decimalsBox, &QSpinBox::valueChanged, this, &FieldOptionsPopup::emitChange);
    connect(leadingZerosBox, &QSpinBox::valueChanged, this, &FieldOptionsPopup::emitChange);
    if (unitsBox)
        connect(unitsBox, &QCheckBox::toggled, this, &FieldOptionsPopup::emitChange);
    connect(caseBox, &QComboBox::currentIndexChanged, this, &FieldOptionsPopup::emitChange);
    connect(emptyBox, &QComboBox::currentIndexChanged, this, &FieldOptionsPopup::emitChange);
}

void FieldOptionsPopup::emitChange()
{
    m_token.options.decimals = decimalsBox->value();
    if (unitsBox)
        m_token.options.showUnits = unitsBox->isChecked();
    m_token.options.leadingZeros = leadingZerosBox->value();
    m_token.options.letterCase = caseBox->currentData().toInt();
    m_token.options.whenEmpty = emptyBox->currentData().toInt();
    emit tokenEdited(FieldResolver::tokenText(m_token));
}

void FieldOptionsPopup::showAt(const QPoint &globalPoint)
{
    adjustSize();
    QPoint at = globalPoint;
    if (QScreen *screen = QGuiApplication::screenAt(globalPoint)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(std::min(at.x(), area.right() - width()), area.left()));
        at.setY(std::max(std::min(at.y(), area.bottom() - height()), area.top()));
    }
    move(at);
    show();
}

} // namespace VRO
