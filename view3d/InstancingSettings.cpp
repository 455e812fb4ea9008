/*
 * Turns environment variables into instancing settings, with the struct's own defaults as
 * fallbacks.
 */
#include "view3d/InstancingSettings.h"

#include <QString>
#include <QtGlobal>

namespace VRO {

namespace {

int positiveSetting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).trimmed().toInt(&ok);
    // Text that is not a whole number leaves ok false, so 4x falls back just as 0 and -3 do.
    return ok && value >= 1 ? value : fallback;
}

bool switchedOn(const char *name)
{
    // An unset variable matches none of these words and leaves the switch on.
    const QString v = qEnvironmentVariable(name).trimmed().toLower();
    return v != QLatin1String("0") && v != QLatin1String("off") && v != QLatin1String("false");
}

} // namespace

InstancingSettings InstancingSettings::fromEnvironment()
{
    InstancingSettings s;
    s.enabled = switchedOn("VRO_3D_INSTANCING");
    s.minPlacements = positiveSetting("VRO_3D_INSTANCE_MIN", s.minPlacements);
    s.maxGroups = positiveSetting("VRO_3D_INSTANCE_MAXGROUPS", s.maxGroups);
    return s;
}

} // namespace VRO
