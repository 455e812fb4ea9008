#include "ui/theme/ThemeManager.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

QColor tinted(const QColor &c)
{
    double r = 0.98 * c.red(), g = 0.98 * c.green(), b = 0.98 * c.blue() + 5.1;
    const double m1 = std::max({r, g, b});
    const double m0 = std::max({c.red(), c.green(), c.blue()});
    if (m1 > 0) {
        r *= m0 / m1;
        g *= m0 / m1;
        b *= m0 / m1;
    }
    auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    return QColor(channel(r), channel(g), channel(b), c.alpha());
}

UiTheme::Palette tintedPalette(const UiTheme::Palette &p)
{
    UiTheme::Palette t = p;
    QColor *roles[] = {&t.background, &t.panel, &t.border, &t.foreground, &t.foregroundMuted, &t.icon,
                       &t.subtle, &t.accent, &t.accentSoft, &t.base, &t.surface, &t.shadow, &t.track,
                       &t.focusRing, &t.text, &t.textSecondary, &t.textDisabled, &t.textOnAccent, &t.hover,
                       &t.pressed, &t.selection, &t.highlight, &t.highlightHover, &t.success, &t.warning,
                       &t.error, &t.info};
    for (QColor *role : roles)
        *role = tinted(*role);
    return t;
}

} // namespace

ThemeManager &ThemeManager::instance()
{
    static ThemeManager manager;
    return manager;
}

ThemeManager::ThemeManager()
{
    const QString stored = QSettings().value(QStringLiteral("theme/name")).toString();
    m_current = stored == QLatin1String("Dark") ? &UiTheme::k_themes[0] : &UiTheme::k_themes[1];
    m_active = *m_current;
}

void ThemeManager::setTheme(std::string_view name)
{
    const UiTheme::Palette *next = nullptr;
    for (const UiTheme::Palette &p : UiTheme::k_themes)
        if (p.name == name)
            next = &p;
    if (!next || next == m_current)
        return;
    m_current = next;
    QSettings().setValue(QStringLiteral("theme/name"), QString::fromUtf8(name.data(), qsizetype(name.size())));
    m_active = m_tint ? tintedPalette(*m_current) : *m_current;
    Q_EMIT themeChanged();
}

void ThemeManager::setPaperworkTint(bool on)
{
    if (on == m_tint)
        return;
    m_tint = on;
    m_active = m_tint ? tintedPalette(*m_current) : *m_current;
    Q_EMIT themeChanged();
}

} // namespace VRO
