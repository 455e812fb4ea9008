#include "workers/common/CrashReportingScope.h"

#include "platform/crash/sentry.h"

#include <cstdlib>
#include <limits.h>
#include <unistd.h>

namespace VRO::worker {
namespace {

// Touched by the worker's main thread only.
bool crashReportingStarted = false;

// Set and not empty, as the main program exports them.
const char *setting(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The workers' standard channels belong to their caller (the JSON document
// and the progress lines), so the library's own messages go nowhere.
void silentLogger(sentry_level_t, const char *, va_list, void *)
{
}

} // namespace

std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    const std::string executable(path, size_t(length));
    const size_t cut = executable.rfind('/');
    return cut == std::string::npos ? std::string() : executable.substr(0, cut);
}

CrashReportingScope::CrashReportingScope(const char *component)
{
    const char *dsn = setting("VRO_SENTRY_DSN");
    if (!dsn)
        return;
    sentry_options_t *options = sentry_options_new();
    sentry_options_set_dsn(options, dsn);
    // No handler program here: the handler runs in process.
    const char *database = setting("VRO_SENTRY_DB");
    const std::string defaultDatabase = programFolder() + "/crashpad-db";
    sentry_options_set_database_path(options, database ? database : defaultDatabase.c_str());
    if (const char *release = setting("VRO_SENTRY_RELEASE"))
        sentry_options_set_release(options, release);
    if (const char *environment = setting("VRO_SENTRY_ENV"))
        sentry_options_set_environment(options, environment);
    sentry_options_set_logger(options, silentLogger, nullptr);
    if (sentry_init(options) != 0)
        return;
    crashReportingStarted = true;
    sentry_set_tag("component", component);
}

CrashReportingScope::~CrashReportingScope()
{
    if (!crashReportingStarted)
        return;
    sentry_close();
    crashReportingStarted = false;
}

} // namespace VRO::worker
