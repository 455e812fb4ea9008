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

// The check lines of the scenario self-tests: "  [PASS] <text>" or
// "  [FAIL] <text>" per check, each flushed at once; the summary is
// "<name>: OK" or "<name>: <n> FAILURE(S)".
class CheckLines
{
public:
    explicit CheckLines(QString name) : m_name(std::move(name)) {}

    bool check(bool passed, const QString &text);
    int failures() const { return m_failures; }
    // Prints the summary; returns the exit code (0 or 1).
    int finish() const;

private:
    QString m_name;
    int m_failures = 0;
};

// A number in a check text: the shortest form that reads back to the same
// value (4000 as "4000").
QString checkNumber(double value);

} // namespace VRO::devtools
