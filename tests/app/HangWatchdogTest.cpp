#include "app/CrashReporting.h"
#include "app/HangWatchdog.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <algorithm>

using VRO::hang::Watchdog;

namespace {

// Keeps the GUI thread busy in this program's own code, so a sampled stack
// must name this program.
__attribute__((noinline)) void stallGuiThread(int ms)
{
    QElapsedTimer timer;
    timer.start();
    volatile unsigned long long spin = 0;
    while (timer.elapsed() < ms)
        spin = spin + 1;
}

// Blocks the GUI thread as a stall does, without burning a core: for the
// cases that read only whether and when a stall was reported, not its stack.
void sleepGuiThread(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QThread::msleep(std::min<qint64>(50, ms - timer.elapsed()) + 1);
}

const QString kReportHeader = QStringLiteral("[hang] main thread unresponsive for ");
const QString kRecovered = QStringLiteral("[hang] main thread recovered after ~");
const QString kCapLine = QStringLiteral("[hang] main thread unresponsive again (");

class HangWatchdogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("VRO_HANG_WATCHDOG");
        qputenv("VRO_HANG_THRESHOLD_MS", "1000");
    }
    void TearDown() override
    {
        qunsetenv("VRO_HANG_WATCHDOG");
        qunsetenv("VRO_HANG_THRESHOLD_MS");
        qunsetenv("VRO_SENTRY_DSN");
    }

    // A stall the once-a-second monitor cannot miss, then the event loop runs
    // until the monitor has said that the GUI thread answers again.
    static void stallAndRecover(const LogCapture &log, int stallMs = 2500, void (*stall)(int) = stallGuiThread)
    {
        const qsizetype recoveries = log.linesStartingWith(kRecovered).size();
        stall(stallMs);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return log.linesStartingWith(kRecovered).size() > recoveries; }, 15000))
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // A stall that must not be reported. The monitor takes its turns in
    // order, so once a later stall has been reported and recovered from,
    // a report of this one would stand before `marker` in the log.
    static void stallUnreported(int stallMs = 2500) { sleepGuiThread(stallMs); }
    // Runs the event loop until a monitor turn that began after this call has
    // ended, so the monitor has judged whatever came before.
    static void monitorTurnPasses(const Watchdog &watchdog)
    {
        const uint64_t begun = watchdog.monitorTurns();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return watchdog.monitorTurns() >= begun + 2; }, 15000));
    }
    static void reportedAfter(const Watchdog &watchdog, const LogCapture &log, const QString &marker)
    {
        // A turn with the GUI thread answering, so a wrong report of what
        // came before is made before the marker.
        monitorTurnPasses(watchdog);
        qWarning("%s", qPrintable(marker));
        stallAndRecover(log, 2500, sleepGuiThread);
        const QStringList lines = log.lines();
        const QStringList reports = log.linesStartingWith(kReportHeader);
        ASSERT_EQ(reports.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(lines.indexOf(reports[0]), lines.indexOf(marker)) << lines.join(QLatin1Char('\n')).toStdString();
    }
};

} // namespace

TEST_F(HangWatchdogTest, EnvironmentSwitchesAndThreshold)
{
    struct Case { const char *enabled; const char *threshold; const char *line; };
    const Case cases[] = {
        {nullptr, nullptr, "[hang] watchdog armed (threshold 5000 ms)."},
        {"1", nullptr, "[hang] watchdog armed (threshold 5000 ms)."},
        {"0", nullptr, "[hang] watchdog disabled (VRO_HANG_WATCHDOG=0)."},
        {"off", nullptr, "[hang] watchdog disabled (VRO_HANG_WATCHDOG=0)."},
        {"", nullptr, "[hang] watchdog disabled (VRO_HANG_WATCHDOG=0)."},
        {nullptr, "200", "[hang] watchdog armed (threshold 1000 ms)."},
        {nullptr, "-5", "[hang] watchdog armed (threshold 1000 ms)."},
        {nullptr, "abc", "[hang] watchdog armed (threshold 1000 ms)."},
        {nullptr, "2500", "[hang] watchdog armed (threshold 2500 ms)."},
        {"0", "2500", "[hang] watchdog disabled (VRO_HANG_WATCHDOG=0)."},
    };
    for (const Case &c : cases) {
        c.enabled ? qputenv("VRO_HANG_WATCHDOG", c.enabled) : qunsetenv("VRO_HANG_WATCHDOG");
        c.threshold ? qputenv("VRO_HANG_THRESHOLD_MS", c.threshold) : qunsetenv("VRO_HANG_THRESHOLD_MS");
        LogCapture log;
        {
            Watchdog watchdog;
        }
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("[hang]")), QStringList{QString::fromUtf8(c.line)})
            << (c.enabled ? c.enabled : "-") << " " << (c.threshold ? c.threshold : "-");
    }
}

TEST_F(HangWatchdogTest, StallGivesOneReportWithStackThenRecoveryAndAnEvent)
{
    LoopbackHttpServer server(200);
    qputenv("VRO_SENTRY_DSN", QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/7")
                                  .arg(server.port()).toUtf8());
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    VRO::crash::Session session;
    ASSERT_TRUE(VRO::crash::isActive());

    LogCapture log;
    {
        Watchdog watchdog;
        stallAndRecover(log);
    }
    const QStringList lines = log.linesStartingWith(QStringLiteral("[hang]"));
    const QStringList reports = log.linesStartingWith(kReportHeader);
    ASSERT_EQ(reports.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("innermost first):"))) << reports[0].toStdString();
    EXPECT_FALSE(reports[0].contains(QStringLiteral("partial")));

    // A frame in this program, as "0x<address> <file>+0x<offset>".
    const QString binary = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QRegularExpression frameRe(QStringLiteral("^\\[hang\\]   #\\d\\d 0x[0-9a-f]+ %1\\+0x[0-9a-f]+$")
                                         .arg(QRegularExpression::escape(binary)));
    const qsizetype reportAt = lines.indexOf(reports[0]);
    bool named = false;
    for (const QString &line : lines)
        named = named || frameRe.match(line).hasMatch();
    EXPECT_TRUE(named) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList recovered = log.linesStartingWith(kRecovered);
    ASSERT_EQ(recovered.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(lines.indexOf(recovered[0]), reportAt);
    EXPECT_TRUE(lines.contains(QStringLiteral("[hang] hang event sent to Sentry.")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    const QJsonObject event = QJsonDocument::fromJson(server.requests().back().body).object();
    EXPECT_EQ(event[QStringLiteral("message")][QStringLiteral("formatted")].toString(),
              QStringLiteral("Application hang: main thread event loop unresponsive for over 1 s"));
    EXPECT_EQ(event[QStringLiteral("level")].toString(), QStringLiteral("error"));
    EXPECT_EQ(event[QStringLiteral("logger")].toString(), QStringLiteral("hang"));
    EXPECT_EQ(event[QStringLiteral("extra")][QStringLiteral("hang_report_no")].toInt(), 1);
    EXPECT_GE(event[QStringLiteral("extra")][QStringLiteral("stall_ms")].toInt(), 1000);
    EXPECT_FALSE(event[QStringLiteral("threads")][QStringLiteral("values")][0][QStringLiteral("stacktrace")]
                      [QStringLiteral("frames")].toArray().isEmpty());
    // The report's own lines travel with it as breadcrumbs.
    bool headerCrumb = false;
    for (const QJsonValue crumb : event[QStringLiteral("breadcrumbs")].toArray())
        headerCrumb = headerCrumb || crumb[QStringLiteral("message")].toString().startsWith(kReportHeader);
    EXPECT_TRUE(headerCrumb);
}

TEST_F(HangWatchdogTest, SuspendNestsAndResumeRestartsTheClock)
{
    LogCapture log;
    Watchdog watchdog;
    watchdog.resume(); // without a suspend: nothing
    watchdog.suspend();
    watchdog.suspend();
    watchdog.resume();
    stallUnreported(); // still suspended once
    monitorTurnPasses(watchdog);

    // A stall inside the suspension, right up to resume(), does not count.
    stallUnreported();
    watchdog.resume();
    reportedAfter(watchdog, log, QStringLiteral("[test] the first stall outside a suspension"));
}

TEST_F(HangWatchdogTest, DisabledWatchdogNeverReports)
{
    qputenv("VRO_HANG_WATCHDOG", "0");
    LogCapture log;
    {
        Watchdog watchdog;
        watchdog.suspend();
        watchdog.resume();
        stallUnreported();
    }
    // Gone, with any monitor it might have started joined.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[hang]")),
              QStringList{QStringLiteral("[hang] watchdog disabled (VRO_HANG_WATCHDOG=0).")});
}

TEST_F(HangWatchdogTest, SixthStallOnlyLogsTheCap)
{
    LogCapture log;
    {
        Watchdog watchdog;
        for (int i = 0; i < 6; ++i)
            stallAndRecover(log, 2300, sleepGuiThread);
    }
    const QStringList lines = log.linesStartingWith(QStringLiteral("[hang]"));
    EXPECT_EQ(log.linesStartingWith(kReportHeader).size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList cap = log.linesStartingWith(kCapLine);
    ASSERT_EQ(cap.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cap[0].endsWith(QStringLiteral("ms) — report cap (5/run) reached, not reporting.")));
    EXPECT_EQ(log.linesStartingWith(kRecovered).size(), 6);
}

TEST(HangWatchdog, TracerPidFromStatus)
{
    const std::pair<QByteArray, long long> cases[] = {
        {"Name:\tx\nState:\tR\nTracerPid:\t0\nUid:\t1\n", 0},
        {"Name:\tx\nTracerPid:\t4242\n", 4242},
        {"TracerPid:    17", 17},
        {"TracerPid:\t\n", 0},
        {"TracerPid:\t-3\n", 0},
        {"TracerPid:\tabc\n", 0},
        {"TracerPid:\t99999999999999999999999\n", 0},
        {"XTracerPid:\t5\n", 0},
        {"", 0},
        {QByteArray(100000, '\n'), 0},
        {QByteArray("\0TracerPid:\t5", 13), 0},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(VRO::hang::tracerPidFromStatus(text), expected) << text.left(40).toStdString();
}
