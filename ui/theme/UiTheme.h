#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <string_view>

namespace VRO::UiTheme {

// A named set of 27 colour roles; widgets read roles by name.
struct Palette {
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

// Dark first, Light second.
extern const std::array<Palette, 2> k_themes;

// "rgba(r,g,b,a)" with 8-bit components, for style sheets.
QString rgba(const QColor &color);

} // namespace VRO::UiTheme
