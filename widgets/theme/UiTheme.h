#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <string_view>

namespace VRO::UiTheme {

// The colours of one theme by role; a plain value, copied freely.
struct Palette
{
    std::string_view name;
    QColor background;
    QColor panel;
    QColor border;
    QColor foreground;
    QColor foregroundMuted;
    QColor icon;
    QColor subtle;
    QColor accent;
    QColor accentSoft;
    QColor base;
    QColor surface;
    QColor shadow;
    QColor track;
    QColor focusRing;
    QColor text;
    QColor textSecondary;
    QColor textDisabled;
    QColor textOnAccent;
    QColor hover;
    QColor pressed;
    QColor selection;
    QColor highlight;
    QColor highlightHover;
    QColor success;
    QColor warning;
    QColor error;
    QColor info;
};

inline constexpr int k_roleCount = 27;

// The roles in field order, so code that treats every role alike (the
// paperwork tint) cannot miss one.
inline constexpr std::array<QColor Palette::*, k_roleCount> k_roles = {
    &Palette::background,    &Palette::panel,         &Palette::border,         &Palette::foreground,
    &Palette::foregroundMuted, &Palette::icon,        &Palette::subtle,         &Palette::accent,
    &Palette::accentSoft,    &Palette::base,          &Palette::surface,        &Palette::shadow,
    &Palette::track,         &Palette::focusRing,     &Palette::text,           &Palette::textSecondary,
    &Palette::textDisabled,  &Palette::textOnAccent,  &Palette::hover,          &Palette::pressed,
    &Palette::selection,     &Palette::highlight,     &Palette::highlightHover, &Palette::success,
    &Palette::warning,       &Palette::error,         &Palette::info,
};

// Dark first, Light second: the theme menu lists them in this order.
extern const std::array<Palette, 2> k_themes;

// Style-sheet text "rgba(r,g,b,a)" with 0..255 integers.
QString rgba(const QColor &color);

// Style-sheet font declarations of a role font: its size (points with one
// decimal, else whole pixels, else none) and always its weight.
QString fontCss(const QFont &font);

} // namespace VRO::UiTheme
