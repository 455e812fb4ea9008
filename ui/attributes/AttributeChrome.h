#pragma once

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QWidget>

namespace VRO {

// Margins and spacing of a panel row, grown with the font.
inline void applyRowChrome(QHBoxLayout *layout, const QWidget *widget)
{
    const int h = QFontMetrics(widget->font()).height();
    const int side = h <= 9 ? 4 : h / 2;
    const int vertical = h <= 15 ? 1 : h / 8;
    layout->setContentsMargins(side, vertical, side, vertical);
    layout->setSpacing(h <= 11 ? 2 : h / 4);
}

// Margins of a section header row: more room above than below.
inline void applyHeaderChrome(QHBoxLayout *layout, const QWidget *widget)
{
    const int h = QFontMetrics(widget->font()).height();
    const int side = h <= 9 ? 4 : h / 2;
    layout->setContentsMargins(side, h <= 11 ? 2 : h / 4, side, h <= 15 ? 1 : h / 8);
    layout->setSpacing(0);
}

} // namespace VRO
