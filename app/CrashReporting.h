#pragma once

#include "platform/crash/sentry.h"

#include <QByteArray>

// The crash-reporting session of the graphical run.
namespace VRO::crash {

// Starts reporting when a DSN is configured (a failure leaves it off); while
// active, warnings and worse become breadcrumbs (home folder shown as "~")
// and child processes inherit the settings through "VRO_SENTRY_*".
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

bool isActive();
void sendTestEvent();

// The line the library's logger prints (without the line feed): "[sentry]",
// the level name and the text cut to 1023 bytes; empty when dropped.
QByteArray formatLibraryLogLine(sentry_level_t level, const char *format, va_list args);

} // namespace VRO::crash
