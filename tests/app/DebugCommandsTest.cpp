// The Debug menu's crash and hang commands, run in a child process with a
// real main window under crash reporting and the hang watchdog.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>

namespace {

// Finds the child's database as well, because each run below passes this process's application
// name to the child.
QString databaseDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crashpad-db");
}

QStringList pendingReports()
{
    return QDir(databaseDir() + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Port 9 on loopback: nobody listens, so a report stays where it was written.
const QMap<QString, QString> kReportingEnv{
    {QStringLiteral("VRO_SENTRY_DSN"), QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/42")},
    {QStringLiteral("VRO_SENTRY_ENV"), QStringLiteral("debug-menu-test")},
};

} // namespace

TEST(DebugCommands, ForceCrashEndsThroughTheCrashHandlerOnlyWhenConfirmed)
{
    struct Case
    {
        const char *answer;
        bool crashes;
    };
    const Case cases[] = {{"yes", true}, {"no", false}};
    for (const Case &c : cases) {
        // These tests have no fixture to tidy up, and both answers count the reports left in the
        // same folder, so each run has to start without any.
        QDir(databaseDir()).removeRecursively();
        const ChildResult child =
            runChild(QStringLiteral(VRO_TEST_CHILD),
                     {QStringLiteral("force-crash"), QCoreApplication::applicationName(), QString::fromLatin1(c.answer)},
                     kReportingEnv, 60000);
        ASSERT_TRUE(child.finished) << c.answer;
        // Makes sure that reporting was running in the child. Without it the child would still die
        // of SIGSEGV and the signal check would prove little.
        EXPECT_TRUE(child.out.contains("reporting: on")) << child.out.toStdString();
        EXPECT_TRUE(child.out.contains("box: Force Crash")) << child.out.toStdString();
        EXPECT_EQ(child.crashed, c.crashes) << c.answer << "\n" << child.err.toStdString();
        if (c.crashes) {
            EXPECT_EQ(child.exitCode, SIGSEGV);
            EXPECT_EQ(pendingReports().size(), 1) << c.answer;
            // The tabs line is printed in the run that survives, so its absence shows that the
            // process ended inside the command.
            EXPECT_FALSE(child.out.contains("tabs:"));
        } else {
            EXPECT_EQ(child.exitCode, 0);
            EXPECT_TRUE(pendingReports().isEmpty());
            EXPECT_TRUE(child.out.contains("tabs: 2")) << child.out.toStdString();
        }
    }
}

TEST(DebugCommands, ForceHangGivesOneReportAndTheWindowRecovers)
{
    QDir(databaseDir()).removeRecursively();
    // A copy, because the shared settings are constant and the watchdog is wanted in this test
    // alone.
    QMap<QString, QString> env = kReportingEnv;
    env.insert(QStringLiteral("VRO_HANG_WATCHDOG"), QStringLiteral("1"));
    // The 90 second limit leaves ample room for starting the window on top of the 15 seconds it is
    // blocked.
    const ChildResult child = runChild(QStringLiteral(VRO_TEST_CHILD),
                                       {QStringLiteral("force-hang"), QCoreApplication::applicationName()}, env, 90000);
    ASSERT_TRUE(child.finished) << child.err.toStdString();
    EXPECT_FALSE(child.crashed);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.out.contains("box: Force Hang")) << child.out.toStdString();
    // The command blocks for its full 15 s.
    const qsizetype at = child.out.indexOf("command returned after ");
    ASSERT_NE(at, -1) << child.out.toStdString();
    // 23 is the length of the text searched for, so what follows starts with the number: "15003
    // ms" gives 15003. Text that is no number gives 0 and fails the next check.
    const long long blockedMs = child.out.mid(at + 23).split(' ').value(0).toLongLong();
    // The 100 ms below 15 seconds allow for timer rounding.
    EXPECT_GE(blockedMs, 14900);
    const QString err = QString::fromUtf8(child.err);
    // Exactly one report for the whole block: a watchdog that reported again at each of its checks
    // would fail here.
    EXPECT_EQ(err.count(QStringLiteral("[hang] main thread unresponsive for ")), 1) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("[hang] main thread recovered after ~")), 1) << err.toStdString();
    EXPECT_TRUE(child.out.contains("tabs: 2")) << child.out.toStdString();
}
