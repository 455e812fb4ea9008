#pragma once

#include "widgets/editors/MultiSpin.h"

#include <QDoubleSpinBox>

namespace VRO {

// A number box of the transform and dimension rows: shows the display unit's
// default precision while keeping six decimals.
class TransformSpinBox : public MultiSpin<QDoubleSpinBox>
{
public:
    explicit TransformSpinBox(QWidget *parent = nullptr);

    QString textFromValue(double value) const override;
    // The shown text read back gives the kept value, not the rounded one:
    // Return in an unedited box would otherwise write the rounding back.
    // Text the user typed is read as typed, the shown rounding too.
    double valueFromText(const QString &text) const override;
    // "Multiple values", shown from its start and in a smaller size where
    // the box is too narrow for it at the box's own.
    void showMultiple();
    // The suffix of a length box in the current display unit (" mm"); feet
    // and inches have no suffix of their own, so their boxes hold feet.
    static QString lengthSuffix();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The special text fitted into the box, at no less than three quarters
    // of the box's size; a number keeps the box's size.
    void fitShownText();

    // The user typed into the box since its last edit ended.
    bool m_typed = false;
};

} // namespace VRO
