/*
 * Works out the crash reporting settings from environment variables, the application version and
 * built-in defaults.
 */
#include "app/SentryConfig.h"

#include <QCoreApplication>

#ifndef VRO_SENTRY_DEFAULT_DSN
#define VRO_SENTRY_DEFAULT_DSN "YOUR_SENTRY_DSN"
#endif

namespace VRO::sentrycfg {

QString dsn()
{
    const QString fromEnv = qEnvironmentVariable("VRO_SENTRY_DSN");
    return fromEnv.isEmpty() ? QStringLiteral(VRO_SENTRY_DEFAULT_DSN) : fromEnv;
}

bool isConfigured()
{
    // Read once, so that all three tests judge the same value; the "http" prefix must be lower
    // case and also admits "https".
    const QString value = dsn();
    return !value.isEmpty() && value != QLatin1String("YOUR_SENTRY_DSN")
           && value.startsWith(QLatin1String("http"), Qt::CaseSensitive);
}

QString release()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("vro-quillet@") + (version.isEmpty() ? QStringLiteral("0.0.0") : version);
}

QString environment()
{
    const QString fromEnv = qEnvironmentVariable("VRO_SENTRY_ENV");
    return fromEnv.isEmpty() ? QStringLiteral("production") : fromEnv;
}

bool debugEnabled()
{
    return false;
}

} // namespace VRO::sentrycfg
