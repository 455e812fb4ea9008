#pragma once

// Runs a helper program as a child process of a test, bounded in time. The
// child inherits the test's private HOME and XDG folders (the test main set
// them in this process's environment) plus the given extra variables.

#include <QByteArray>
#include <QMap>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ChildResult
{
    bool finished = false;
    bool crashed = false;
    int exitCode = -1; // the signal number when crashed
    QByteArray out;
    QByteArray err;
};

// Runs a program that has no end of its own (a window) until its standard
// output holds `marker`, then stops it. A loaded machine only makes this take
// longer, never fail, up to `timeoutMs`.
inline ChildResult runChildUntilOutput(const QString &program, const QStringList &args, const QByteArray &marker,
                                       const QMap<QString, QString> &extraEnv = {}, int timeoutMs = 90000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ChildResult result;
    if (!process.waitForStarted(10000))
        return result;
    QElapsedTimer clock;
    clock.start();
    while (!result.out.contains(marker) && clock.elapsed() < timeoutMs) {
        if (process.waitForFinished(100)) {
            result.finished = true;
            break;
        }
        result.out += process.readAllStandardOutput();
        result.err += process.readAllStandardError();
    }
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out += process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    return result;
}

inline ChildResult runChild(const QString &program, const QStringList &args,
                            const QMap<QString, QString> &extraEnv = {}, int timeoutMs = 30000,
                            const QStringList &unsetEnv = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : unsetEnv)
        env.remove(name);
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    // The child's crash must reach its own handler, not the sanitizer's.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                              "handle_abort=0:handle_sigtrap=0:allow_user_segv_handler=1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ChildResult result;
    if (!process.waitForStarted(10000))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
