// A generic Qt plugin that a start-up bench loads into Tarnwick
// (QT_QPA_GENERIC_PLUGINS=tarnwickstepmonitor, QT_PLUGIN_PATH naming the
// folder above generic/). It uses Qt alone, so it measures any build of the
// program: a fine timer on the GUI thread should tick every few milliseconds,
// and a gap between two ticks is a step in which the window could not answer.
//
// Every gap over VRO_STEP_MONITOR_REPORT_MS (default 50) is printed to
// standard output as "[steps] T+<ms>ms  step <gap> ms", the stamp the end of
// the step on a clock that starts with the process (the program's own log
// starts its clock in main, a few milliseconds later). After
// VRO_STEP_MONITOR_SECONDS (default 10) of watching it prints
// "[steps] longest <ms> ms at T+<ms>ms, <n> over 100 ms" once and stops.

#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds the process has run: its start in clock ticks since boot,
// against the boot clock now.
qint64 processAgeMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the whole line, the start time, is the 20th after the name.
    if (fields.size() < 20)
        return 0;
    const double startS = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64((double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startS) * 1000.0);
}

class StepMonitor : public QObject
{
public:
    StepMonitor()
        : m_offsetMs(processAgeMs())
    {
        m_reportMs = qEnvironmentVariableIsSet("VRO_STEP_MONITOR_REPORT_MS")
                         ? qEnvironmentVariableIntValue("VRO_STEP_MONITOR_REPORT_MS")
                         : 50;
        const int seconds = qEnvironmentVariableIsSet("VRO_STEP_MONITOR_SECONDS")
                                ? qEnvironmentVariableIntValue("VRO_STEP_MONITOR_SECONDS")
                                : 10;
        m_untilMs = qint64(seconds) * 1000;
        m_clock.start();
        m_lastTick = 0;
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(4);
        connect(&m_tick, &QTimer::timeout, this, &StepMonitor::tick);
        m_tick.start();
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        const qint64 gap = now - m_lastTick;
        m_lastTick = now;
        if (gap > m_longest) {
            m_longest = gap;
            m_longestAt = now + m_offsetMs;
        }
        if (gap > 100)
            ++m_over100;
        if (gap > m_reportMs)
            std::printf("[steps] T+%6lldms  step %lld ms\n", (long long)(now + m_offsetMs), (long long)gap);
        if (now >= m_untilMs) {
            m_tick.stop();
            std::printf("[steps] longest %lld ms at T+%lldms, %d over 100 ms\n", (long long)m_longest,
                        (long long)m_longestAt, m_over100);
        }
        std::fflush(stdout);
    }

    qint64 m_offsetMs;
    qint64 m_reportMs = 50;
    qint64 m_untilMs = 10000;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_lastTick = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
    int m_over100 = 0;
};

} // namespace

class StepMonitorPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StepMonitor.json")
public:
    QObject *create(const QString &, const QString &) override { return new StepMonitor; }
};

#include "StepMonitor.moc"
