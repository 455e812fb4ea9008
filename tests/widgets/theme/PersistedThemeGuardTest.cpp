/*
 * Drives a PersistedThemeGuard through a scope in which the theme is switched, and compares the
 * settings key before and after. An armed guard puts the stored value back on normal exit and on
 * an exception, while the running manager keeps the new theme; an unarmed one changes nothing. The
 * tests share the process-wide ThemeManager and its settings key, so they set up both themselves.
 */
#include "widgets/theme/PersistedThemeGuard.h"
#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QSettings>

#include <stdexcept>

using namespace VRO;

namespace {

void store(const QVariant &value)
{
    QSettings settings;
    if (value.isValid())
        settings.setValue(ThemeManager::k_settingsKey, value);
    else
        settings.remove(ThemeManager::k_settingsKey);
}

QVariant stored()
{
    return QSettings().value(ThemeManager::k_settingsKey);
}

} // namespace

TEST(UiPersistedThemeGuard, ArmedGuardRestoresStoredValueOnEveryExit)
{
    // The invalid QVariant stands for a missing key, which the guard must remove again rather than
    // store as a value.
    const QVariant before[] = {QVariant(), QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("dark"), 7};
    for (const QVariant &value : before) {
        SCOPED_TRACE(value.toString().toStdString());
        // Normal return: the export switched the theme both ways.
        ThemeManager::instance().setTheme("Dark");
        // The value goes in after setTheme, which writes the key itself when the theme changes.
        store(value);
        {
            PersistedThemeGuard guard(true);
            ThemeManager::instance().setTheme("Light");
            EXPECT_EQ(stored(), QVariant(QStringLiteral("Light")));
        }
        EXPECT_EQ(stored(), value);
        EXPECT_EQ(QSettings().contains(ThemeManager::k_settingsKey), value.isValid());
        // The running manager keeps the theme the export chose.
        EXPECT_EQ(ThemeManager::instance().palette().name, "Light");

        // An exception leaves the scope as well.
        store(value);
        try {
            PersistedThemeGuard guard(true);
            ThemeManager::instance().setTheme("Dark");
            throw std::runtime_error("render failed");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(stored(), value);
    }
}

TEST(UiPersistedThemeGuard, UnarmedGuardLeavesWhatTheExportStored)
{
    ThemeManager::instance().setTheme("Light");
    // setTheme writes nothing when Light is already current, so the key is stored by hand.
    store(QStringLiteral("Light"));
    {
        PersistedThemeGuard guard(false);
        ThemeManager::instance().setTheme("Dark");
    }
    EXPECT_EQ(stored(), QVariant(QStringLiteral("Dark")));
    store(QVariant());
    {
        PersistedThemeGuard guard(false);
    }
    EXPECT_FALSE(QSettings().contains(ThemeManager::k_settingsKey));
    ThemeManager::instance().setTheme("Light");
}
