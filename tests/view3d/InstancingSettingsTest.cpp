/*
 * Runs InstancingSettings::fromEnvironment() against one environment variable at a time and checks
 * all three resulting fields, so a value that leaks into another setting fails as well. Each row
 * of the table names a variable, its raw bytes and the settings expected from them. A scoped guard
 * sets the variable and restores the environment afterwards, so rows do not affect each other and
 * the process keeps its own values.
 */
#include "view3d/InstancingSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

using VRO::InstancingSettings;

namespace {

// Sets a variable for one case and leaves the environment as it found it.
struct ScopedEnv
{
    // The old state is saved in the initialisers, before the body changes anything. Whether the
    // variable existed is kept separately, because an empty value and an unset variable both read
    // back as an empty array.
    ScopedEnv(const char *name, const QByteArray &value, bool set = true)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , was(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, was);
        else
            qunsetenv(name);
    }
    const char *name;
    bool had;
    QByteArray was;
};

TEST(InstancingSettings, EachSettingTakesOnlyWhatItCanReadAndKeepsItsDefaultOtherwise)
{
    const InstancingSettings defaults;
    ASSERT_TRUE(defaults.enabled);
    struct Case
    {
        const char *name;
        QByteArray value;
        bool on;
        int min, max;
    };
    const QByteArray huge = "99999999999999999999";
    // Numbers must be whole, decimal and at least 1: 2147483647 is the largest int and is kept,
    // while 2147483648 falls back to 4. The row with the embedded zero byte is five bytes long,
    // but an environment string ends at the zero, so it reads as "off".
    const std::vector<Case> cases = {
        {"VRO_3D_INSTANCING", "0", false, 4, 32},
        {"VRO_3D_INSTANCING", " Off ", false, 4, 32},
        {"VRO_3D_INSTANCING", "FALSE", false, 4, 32},
        {"VRO_3D_INSTANCING", "on", true, 4, 32},
        {"VRO_3D_INSTANCING", "", true, 4, 32},
        {"VRO_3D_INSTANCING", "no", true, 4, 32},
        {"VRO_3D_INSTANCING", "0ff", true, 4, 32},
        {"VRO_3D_INSTANCING", QByteArray("off\0x", 5), false, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "7", true, 7, 32},
        {"VRO_3D_INSTANCE_MIN", " 9 ", true, 9, 32},
        {"VRO_3D_INSTANCE_MIN", "1", true, 1, 32},
        {"VRO_3D_INSTANCE_MIN", "0", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "-3", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "many", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "5x", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "0x10", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "2.5", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", huge, true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "2147483648", true, 4, 32},
        {"VRO_3D_INSTANCE_MIN", "2147483647", true, 2147483647, 32},
        {"VRO_3D_INSTANCE_MIN", "", true, 4, 32},
        {"VRO_3D_INSTANCE_MAXGROUPS", "2", true, 4, 2},
        {"VRO_3D_INSTANCE_MAXGROUPS", "0", true, 4, 32},
        {"VRO_3D_INSTANCE_MAXGROUPS", "-1", true, 4, 32},
        {"VRO_3D_INSTANCE_MAXGROUPS", "\xff\xfe", true, 4, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toStdString());
        // Only the case's own variable is set.
        ScopedEnv a("VRO_3D_INSTANCING", {}, false), b("VRO_3D_INSTANCE_MIN", {}, false),
            d("VRO_3D_INSTANCE_MAXGROUPS", {}, false);
        // Declared after the three guards above, so it is undone first: it returns to their unset
        // state, and then they put back what the process started with.
        ScopedEnv env(c.name, c.value);
        const InstancingSettings s = InstancingSettings::fromEnvironment();
        EXPECT_EQ(s.enabled, c.on);
        EXPECT_EQ(s.minPlacements, c.min);
        EXPECT_EQ(s.maxGroups, c.max);
    }
}

} // namespace
