#include "ui/attributes/TransformSpinBox.h"

#include "scene/data/document/SceneUnits.h"

#include <QLineEdit>

namespace VRO {

TransformSpinBox::TransformSpinBox(QWidget *parent)
    : MultiSpin<QDoubleSpinBox>(parent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_typed = false; });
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
    if (text == shown || text == prefix() + shown + suffix() || text.trimmed() == (prefix() + shown + suffix()).trimmed())
        return value();
    return QDoubleSpinBox::valueFromText(text);
}

void TransformSpinBox::showMultiple()
{
    markSpinMultiple(this);
    lineEdit()->setCursorPosition(0);
}

QString TransformSpinBox::lengthSuffix()
{
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    const QString text = unit == SceneUnits::FeetInches ? QStringLiteral("ft") : SceneUnits::unitSuffix(unit);
    return text.isEmpty() ? QString() : QLatin1Char(' ') + text;
}

} // namespace VRO
