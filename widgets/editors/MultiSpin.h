#pragma once

#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QString>

namespace VRO {

inline const QString k_multipleValues = QStringLiteral("Multiple values");

// A spin box that shows "Multiple values" (its special value text, at its
// minimum) for disagreeing targets and offers an empty field when focused.
template <typename Base>
class MultiSpin : public Base
{
public:
    explicit MultiSpin(QWidget *parent = nullptr)
        : Base(parent)
    {
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        Base::focusInEvent(event);
        if (!this->specialValueText().isEmpty() && this->value() == this->minimum()) {
            // After Qt's own focus handling, which selects the shown text.
            QLineEdit *edit = this->lineEdit();
            QMetaObject::invokeMethod(edit, [edit] { edit->clear(); }, Qt::QueuedConnection);
        }
    }
};

template <typename Box, typename Value>
void setSpinValue(Box *box, Value value)
{
    const QSignalBlocker blocker(box);
    box->setSpecialValueText(QString());
    box->setValue(value);
}

template <typename Box>
void markSpinMultiple(Box *box)
{
    const QSignalBlocker blocker(box);
    box->setSpecialValueText(k_multipleValues);
    box->setValue(box->minimum());
    // A narrow box would otherwise show the text's end: "…ple values".
    if (QLineEdit *edit = box->template findChild<QLineEdit *>())
        edit->setCursorPosition(0);
}

} // namespace VRO
