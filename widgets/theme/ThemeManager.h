#pragma once

#include "widgets/theme/UiTheme.h"

#include <QObject>
#include <QString>

#include <string_view>

namespace VRO {

// The process-wide owner of the active theme: palette, application palette
// and style sheet, the stored choice and the paperwork tint.
class ThemeManager : public QObject
{
    Q_OBJECT

public:
    static ThemeManager &instance();

    const UiTheme::Palette &palette() const { return m_active; }
    bool paperworkTint() const { return m_tint; }

    // "Dark" or "Light"; any other name is ignored.
    void setTheme(std::string_view name);
    void setPaperworkTint(bool on);
    void recomputeActive();

    static QColor tintColor(const QColor &color);
    static UiTheme::Palette tintPalette(const UiTheme::Palette &palette);

    void applyPalette() const;
    QString generateStyleSheet() const;
    void applyAndNotify();

    static inline const QString k_settingsKey = QStringLiteral("theme/name");

signals:
    void themeChanged();

private:
    ThemeManager();

    const UiTheme::Palette *m_current = nullptr;
    UiTheme::Palette m_active;
    bool m_tint = false;
};

} // namespace VRO
