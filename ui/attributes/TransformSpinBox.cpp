/*
 * Shows a number at the display unit's precision while the spin box keeps the fuller value
 * underneath. Text going out passes through textFromValue() and text coming back through
 * valueFromText(), where m_typed decides between the kept value and what was typed. Text changes
 * and resizes both end in fitShownText(), which shrinks the special text of a narrow box.
 */
#include "ui/attributes/TransformSpinBox.h"

#include "scene/data/document/SceneUnits.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace VRO {

TransformSpinBox::TransformSpinBox(QWidget *parent)
    : MultiSpin<QDoubleSpinBox>(parent)
{
    // Qt sends textEdited for the user's edits but not for text set by code, so showing a new
    // value does not count as typing.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_typed = false; });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { fitShownText(); });
}

QString TransformSpinBox::textFromValue(double value) const
{
    return locale().toString(value, 'f', SceneUnits::defaultPrecision(SceneUnits::instance()->unit()));
}

double TransformSpinBox::valueFromText(const QString &text) const
{
    // Qt hands the whole shown text over, prefix and suffix included. Only
    // text the user typed is read: the shown rounding typed in is written.
    const QString shown = textFromValue(value());
    if (m_typed)
        return QDoubleSpinBox::valueFromText(text);
    // With 12.3456 kept and "12.35 mm" shown, untouched text gives 12.3456 back; had the user
    // typed 12.35, the branch above would return 12.35.
    if (text == shown || text == prefix() + shown + suffix() || text.trimmed() == (prefix() + shown + suffix()).trimmed())
        return value();
    return QDoubleSpinBox::valueFromText(text);
}

void TransformSpinBox::showMultiple()
{
    markSpinMultiple(this);
    fitShownText();
    lineEdit()->setCursorPosition(0);
}

void TransformSpinBox::resizeEvent(QResizeEvent *event)
{
    MultiSpin<QDoubleSpinBox>::resizeEvent(event);
    fitShownText();
}

void TransformSpinBox::fitShownText()
{
    QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    const bool special = !specialValueText().isEmpty() && text == specialValueText();
    // Measured from the box's font, not the line edit's: that one may already be reduced, and
    // starting from it would shrink the text further on each call.
    const QFont own = font();
    const double size = own.pointSizeF();
    // A line edit keeps two pixels either side of its text.
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
    if (!special || size <= 0.0 || room <= 0 || QFontMetrics(own).horizontalAdvance(text) <= room) {
        if (edit->testAttribute(Qt::WA_SetFont))
            edit->setFont(QFont()); // the box's own again
        return;
    }
    QFont fitted = own;
    // At 9 points the sizes tried run from 8.75 down to 6.75; if none fits, 6.75 stays and the
    // text is cut off.
    for (double step = size - 0.25; step >= 0.75 * size; step -= 0.25) {
        fitted.setPointSizeF(step);
        if (QFontMetrics(fitted).horizontalAdvance(text) <= room)
            break;
    }
    if (edit->font() != fitted)
        edit->setFont(fitted);
}

QString TransformSpinBox::lengthSuffix()
{
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    const QString text = unit == SceneUnits::FeetInches ? QStringLiteral("ft") : SceneUnits::unitSuffix(unit);
    return text.isEmpty() ? QString() : QLatin1Char(' ') + text;
}

} // namespace VRO
