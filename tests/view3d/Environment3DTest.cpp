// The 3D lighting rig and working plane: limits, what persists, and what a
// settings file the user may have edited loads as.
#include "view3d/Environment3D.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include <cmath>

using namespace VRO;

namespace {

// Setting a group's name as the key to remove drops everything under it, so no key of an earlier
// case reaches the next. QSettings objects on the same store in one process share their data, so
// what is written here is visible to an Environment3D built afterwards.
void resetGroup(const QMap<QString, QVariant> &values)
{
    QSettings settings;
    settings.remove(QStringLiteral("Environment3D"));
    settings.beginGroup(QStringLiteral("Environment3D"));
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

TEST(Environment3D, SettersWrapAndClampAndSignalOnlyChanges)
{
    resetGroup({});
    struct Case
    {
        const char *what;
        void (Environment3D::*set)(double);
        double (Environment3D::*get)() const;
        double given;
        double stored;
    };
    // An azimuth wraps by whole turns: -90 + 360 = 270, and 720 - 2 * 360 = 0. The other values
    // are held to the nearer end of their range, and NaN, which has no nearer end, is stored as 0.
    const Case cases[] = {
        {"azimuth below 0", &Environment3D::setSunAzimuthDeg, &Environment3D::sunAzimuthDeg, -90, 270},
        {"azimuth of two turns", &Environment3D::setSunAzimuthDeg, &Environment3D::sunAzimuthDeg, 720, 0},
        {"altitude below the least", &Environment3D::setSunAltitudeDeg, &Environment3D::sunAltitudeDeg, 2, 5},
        {"altitude past the zenith", &Environment3D::setSunAltitudeDeg, &Environment3D::sunAltitudeDeg, 95, 90},
        {"negative intensity", &Environment3D::setSunIntensity, &Environment3D::sunIntensity, -1, 0},
        {"occlusion beyond the most", &Environment3D::setAoStrength, &Environment3D::aoStrength, 500, 200},
        {"ambient beyond the most", &Environment3D::setAmbientBrightness, &Environment3D::ambientBrightness, 7, 1},
        {"intensity not a number", &Environment3D::setSunIntensity, &Environment3D::sunIntensity, std::nan(""), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Environment3D env;
        QSignalSpy spy(&env, &Environment3D::changed);
        (env.*c.set)(c.given);
        EXPECT_DOUBLE_EQ((env.*c.get)(), c.stored);
        // The count is taken here and not expected to be 1, since a stored value may equal the one
        // the object started with.
        const int once = int(spy.count());
        (env.*c.set)(c.given);
        // The second call passes the raw value again, so the setter has to compare after wrapping
        // or clamping: 720 must be seen as the stored 0. NaN differs even from itself, so
        // comparing it raw would signal each time.
        EXPECT_EQ(spy.count(), once) << "the same value again changes nothing";
    }

    Environment3D env;
    // Set before the spy exists, so the single signal expected below is that of the axis change,
    // which also puts the height back to 0.
    env.setWorkingPlaneHeight(300);
    QSignalSpy spy(&env, &Environment3D::changed);
    env.setWorkingPlaneAxis(Environment3D::XZ);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(env.workingPlaneHeight(), 0.0);
    env.setWorkingPlaneAxis(Environment3D::XZ);
    EXPECT_EQ(spy.count(), 1);
    QSettings settings;
    // Relies on the group having been emptied at the start of the test; the axis was changed twice
    // over and still leaves no key.
    EXPECT_FALSE(settings.contains(QStringLiteral("Environment3D/workingPlaneAxis")));
}

TEST(Environment3D, StoredSettingsLoadAsWrittenAndDamagedOnesSafely)
{
    struct Case
    {
        const char *what;
        QMap<QString, QVariant> stored;
        bool sun, ambient, ao;
        double intensity;
    };
    // Loading doesn't apply the setter's upper limit, so 5 stays 5. A missing intensity gives 1,
    // but one that can't be read as a finite number gives 0. The old switch stands for sun and
    // ambient together and leaves occlusion off.
    const Case cases[] = {
        {"nothing stored", {}, false, false, false, 1.0},
        {"only the old switch", {{"lightingEnabled", true}}, true, true, false, 1.0},
        {"intensity beyond the setter's limit is kept", {{"sunIntensity", 5}}, false, false, false, 5.0},
        {"intensity that is no number", {{"sunIntensity", "bright"}}, false, false, false, 0.0},
        {"intensity not finite", {{"sunIntensity", "inf"}}, false, false, false, 0.0},
        {"intensity as NaN text", {{"sunIntensity", "nan"}}, false, false, false, 0.0},
        {"switches as text", {{"sunEnabled", "false"}, {"aoEnabled", "true"}}, false, false, true, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the constructor, as the getters are checked with no further load.
        resetGroup(c.stored);
        Environment3D env;
        EXPECT_EQ(env.sunEnabled(), c.sun);
        EXPECT_EQ(env.ambientEnabled(), c.ambient);
        EXPECT_EQ(env.aoEnabled(), c.ao);
        EXPECT_DOUBLE_EQ(env.sunIntensity(), c.intensity);
    }

    // The next lighting change writes all four keys.
    resetGroup({{"lightingEnabled", true}});
    Environment3D env;
    // Only occlusion changes here, yet the sun's state, known so far just from the old switch,
    // must be written under its own key.
    env.setAoEnabled(true);
    QSettings settings;
    settings.beginGroup(QStringLiteral("Environment3D"));
    for (const char *key : {"sunEnabled", "ambientEnabled", "sunIntensity", "aoEnabled"})
        EXPECT_TRUE(settings.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(settings.value(QStringLiteral("sunEnabled")).toBool());
}

} // namespace
