/*
 * Reads one settings value when built and writes it back when destroyed, or does neither when
 * inactive.
 */
#include "widgets/theme/PersistedThemeGuard.h"

#include "widgets/theme/ThemeManager.h"

#include <QSettings>

namespace VRO {

PersistedThemeGuard::PersistedThemeGuard(bool active)
    : m_active(active)
{
    if (m_active)
        m_saved = QSettings().value(ThemeManager::k_settingsKey);
}

PersistedThemeGuard::~PersistedThemeGuard()
{
    if (!m_active)
        return;
    QSettings settings;
    // An invalid QVariant means that the key was absent at construction.
    if (m_saved.isValid())
        settings.setValue(ThemeManager::k_settingsKey, m_saved);
    else
        settings.remove(ThemeManager::k_settingsKey);
}

} // namespace VRO
