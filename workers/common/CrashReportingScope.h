// Crash reporting of the drawing workers, opt-in through the environment the
// main program hands down (VRO_SENTRY_DSN, _DB, _RELEASE, _ENV).
#pragma once

#include <string>

namespace VRO::worker {

// Created first thing in a worker's main and kept for the whole of it.
// Without a DSN no reporting call is made at all; otherwise reporting starts
// with the "component" tag set to the given name. It never writes to the
// standard channels and never changes the worker's exit code.
class CrashReportingScope
{
public:
    explicit CrashReportingScope(const char *component);
    ~CrashReportingScope();
    CrashReportingScope(const CrashReportingScope &) = delete;
    CrashReportingScope &operator=(const CrashReportingScope &) = delete;
};

// The folder of the running executable, cut before its last "/"; empty when
// the path has none or cannot be read.
std::string programFolder();

} // namespace VRO::worker
