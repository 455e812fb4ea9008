#pragma once

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace VRO::UiMetrics {

// n average character widths of the widget's font: the unit of fixed widths.
inline int chars(const QWidget *widget, int n)
{
    return n * widget->fontMetrics().averageCharWidth();
}

// The side of small square buttons and colour chips.
inline int smallIconButton(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget) + 4;
}

} // namespace VRO::UiMetrics
