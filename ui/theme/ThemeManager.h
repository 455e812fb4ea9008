#pragma once

#include "ui/theme/UiTheme.h"

#include <QObject>

#include <string_view>

namespace VRO {

// Owner of the active theme; every themed widget re-reads palette() when
// themeChanged() fires.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    static ThemeManager &instance();

    const UiTheme::Palette &palette() const { return m_active; }

    // "Dark" or "Light"; anything else is ignored.
    void setTheme(std::string_view name);
    void setPaperworkTint(bool on);

Q_SIGNALS:
    void themeChanged();

private:
    ThemeManager();

    const UiTheme::Palette *m_current;
    UiTheme::Palette m_active;
    bool m_tint = false;
};

} // namespace VRO
