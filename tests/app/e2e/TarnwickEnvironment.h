#pragma once

// The environment the e2e suites start the built program in: the suite's own
// (private home and XDG folders, the test X server) with one window driver
// plugin loaded and no pointer to any worker.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace e2e {

inline QProcessEnvironment userEnvironment(const QString &pluginDir, const QString &driverKey, const QString &script,
                                           const QString &tsanSuppressions)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leaks of the desktop libraries the window loads (D-Bus, plugins gone
    // by exit) are not this program's; its own leaks are the suites'.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? asan : asan + QLatin1Char(':')) + "detect_leaks=0");
    // The program has no test main to name the suites' race suppressions.
    const QString tsan = env.value(QStringLiteral("TSAN_OPTIONS"));
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               (tsan.isEmpty() ? tsan : tsan + QLatin1Char(' ')) + QStringLiteral("suppressions=") + tsanSuppressions);
    // The program finds its workers by itself, on the X server, as a user's.
    for (const char *name : {"VRO_DWG_HELPER", "VRO_DWG_NODE", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginDir);
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), driverKey + QLatin1Char(':') + script);
    return env;
}

// Starts the program in `env` and waits up to five minutes for it to end on
// its own; killed otherwise. False when it did not start or end.
inline bool runToEnd(QProcess &process, const QString &program, const QProcessEnvironment &env, QByteArray *printed)
{
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return false;
    const bool ended = process.waitForFinished(300000);
    *printed = process.readAll();
    if (!ended)
        process.kill();
    return ended;
}

} // namespace e2e
