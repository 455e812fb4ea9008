#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace VRO::UiMetrics {

// n average character widths of the widget's font: the unit of fixed widths.
inline int chars(const QWidget *widget, int n)
{
    return n * widget->fontMetrics().averageCharWidth();
}

// A form label's column: n average character widths, or more where its own
// text needs it, so that a long name is never cut short.
inline int labelWidth(const QLabel *label, int n)
{
    const QMargins m = label->contentsMargins();
    const int text = label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right()
        + 2 * label->margin() + 2;
    return std::max(chars(label, n), text);
}

// The side of small square buttons and colour chips.
inline int smallIconButton(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget) + 4;
}

} // namespace VRO::UiMetrics
