#pragma once

#include <QString>

#include <cstdio>

namespace VRO::devtools {

// The line format of the command-line self-tests: "ok   <label>" or
// "FAIL <label>" per check, going on after a failure, then "PASS" or "FAIL".
class CheckReport
{
public:
    explicit CheckReport(std::FILE *out = stdout) : m_out(out) {}

    bool check(bool passed, const QString &label);
    // Writes "PASS" or "FAIL"; returns the exit code (0 or 1).
    int finish();
    bool allPassed() const { return m_allPassed; }

private:
    std::FILE *m_out;
    bool m_allPassed = true;
};

} // namespace VRO::devtools
