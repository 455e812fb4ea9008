/*
 * Keeps one active palette and pushes it to the application as a QPalette and a style sheet. A
 * theme change starts at m_current, the chosen built-in palette, passes through recomputeActive(),
 * which tints it if asked, and ends in m_active, from which palette and sheet are built.
 * themeChanged is emitted last, so listeners read finished colours. The stored choice is read
 * once, at construction, and written by setTheme().
 */
#include "widgets/theme/ThemeManager.h"

#include "widgets/theme/FontManager.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const UiTheme::Palette *builtIn(std::string_view name)
{
    for (const UiTheme::Palette &palette : UiTheme::k_themes)
        if (palette.name == name)
            return &palette;
    return nullptr;
}

} // namespace

ThemeManager::ThemeManager()
{
    // QSettings() finds its storage by the application's organization and name, so these must be
    // set before the first instance() call.
    const QString stored = QSettings().value(k_settingsKey).toString();
    // Only the exact names count; anything else runs in Light and stays stored as it was.
    const UiTheme::Palette *chosen = stored == QLatin1String("Dark") ? &UiTheme::k_themes[0] : nullptr;
    m_current = chosen ? chosen : &UiTheme::k_themes[1];
    m_active = *m_current;
    applyPalette();
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        qApp->setStyleSheet(generateStyleSheet());
    // Role fonts are written into the sheet, so it is rebuilt here; the palette holds no fonts and
    // stays.
    connect(FontManager::instance(), &FontManager::fontsChanged, this, [this] {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            qApp->setStyleSheet(generateStyleSheet());
        emit themeChanged();
    });
}

ThemeManager &ThemeManager::instance()
{
    static ThemeManager manager;
    return manager;
}

void ThemeManager::setTheme(std::string_view name)
{
    const UiTheme::Palette *next = builtIn(name);
    if (!next || next == m_current)
        return;
    m_current = next;
    // A string_view need not end in a null, so its size is passed along.
    QSettings().setValue(k_settingsKey, QString::fromLatin1(name.data(), qsizetype(name.size())));
    recomputeActive();
    applyAndNotify();
}

// Listeners pick up the tint through palette(); this call does not rebuild the application palette
// or sheet.
void ThemeManager::setPaperworkTint(bool on)
{
    if (on == m_tint)
        return;
    m_tint = on;
    recomputeActive();
    emit themeChanged();
}

void ThemeManager::recomputeActive()
{
    // Starts from the untinted palette each time, so repeated calls do not tint twice.
    m_active = m_tint ? tintPalette(*m_current) : *m_current;
}

QColor ThemeManager::tintColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const double r = rgb.red(), g = rgb.green(), b = rgb.blue();
    // Darkens a little, lifts blue, then scales so that the largest channel keeps its value: white
    // becomes 250, 250, 255, while black stays black because k is 0.
    double r1 = 0.98 * r, g1 = 0.98 * g, b1 = 0.98 * b + 5.1;
    const double m1 = std::max({r1, g1, b1});
    const double m0 = std::max({r, g, b});
    if (m1 > 0) {
        const double k = m0 / m1;
        r1 *= k;
        g1 *= k;
        b1 *= k;
    }
    const auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    return QColor(channel(r1), channel(g1), channel(b1), rgb.alpha());
}

UiTheme::Palette ThemeManager::tintPalette(const UiTheme::Palette &palette)
{
    UiTheme::Palette tinted = palette;
    for (QColor UiTheme::Palette::*role : UiTheme::k_roles)
        tinted.*role = tintColor(palette.*role);
    return tinted;
}

void ThemeManager::applyPalette() const
{
    const UiTheme::Palette &p = m_active;
    QPalette pal;
    const auto all = [&pal](QPalette::ColorRole role, const QColor &color) {
        pal.setBrush(QPalette::All, role, QBrush(color));
    };
    all(QPalette::Window, p.background);
    all(QPalette::WindowText, p.text);
    all(QPalette::Base, p.base);
    all(QPalette::AlternateBase, p.surface);
    all(QPalette::Text, p.text);
    all(QPalette::Button, p.surface);
    all(QPalette::ButtonText, p.text);
    all(QPalette::Highlight, p.highlight);
    all(QPalette::HighlightedText, p.textOnAccent);
    all(QPalette::ToolTipBase, p.surface);
    all(QPalette::ToolTipText, p.text);
    all(QPalette::PlaceholderText, p.textDisabled);
    all(QPalette::Mid, p.border);
    all(QPalette::Dark, p.border);
    // Rich-text links (the welcome dialog's roadmap) otherwise keep Qt's dark blue, unreadable on the dark theme.
    all(QPalette::Link, p.accent);
    all(QPalette::LinkVisited, p.accent);
    // Must follow the calls above: QPalette::All covers the disabled group too and would overwrite
    // these.
    pal.setBrush(QPalette::Disabled, QPalette::Text, QBrush(p.textDisabled));
    pal.setBrush(QPalette::Disabled, QPalette::ButtonText, QBrush(p.textDisabled));
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(p.textDisabled));
    QApplication::setPalette(pal);
}

void ThemeManager::applyAndNotify()
{
    applyPalette();
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        qApp->setStyleSheet(generateStyleSheet());
    emit themeChanged();
}

} // namespace VRO
