#include "ui/theme/ThemeManager.h"

#include <QSettings>

namespace VRO {

ThemeManager &ThemeManager::instance()
{
    // Lives until the process ends; never given a parent.
    static ThemeManager *manager = new ThemeManager;
    return *manager;
}

ThemeManager::ThemeManager()
{
    // Only the exact name "Dark" selects the dark theme; anything else is Light.
    const QString name = QSettings().value(QStringLiteral("theme/name")).toString();
    m_active = name == QLatin1String("Dark") ? UiTheme::k_themes[0] : UiTheme::k_themes[1];
}

} // namespace VRO
