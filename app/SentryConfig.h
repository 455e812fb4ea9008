#pragma once

#include <QString>

// Settings of crash reporting, read anew on every call.
namespace VRO::sentrycfg {

// "VRO_SENTRY_DSN" when set and not empty, else the built-in DSN (a build
// setting, the placeholder "YOUR_SENTRY_DSN" unless a build supplies one).
QString dsn();
// False for the placeholder and anything that does not start with "http".
bool isConfigured();
// "vro-quillet@" and the application version ("0.0.0" when it is empty).
QString release();
// "VRO_SENTRY_ENV" when set and not empty, else "production".
QString environment();
bool debugEnabled();

} // namespace VRO::sentrycfg
