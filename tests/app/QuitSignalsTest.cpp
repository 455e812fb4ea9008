#include "app/ApplicationIdentity.h"
#include "app/QuitSignals.h"
#include "automation/config/McpConfig.h"
#include "settings/AppConfig.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <signal.h>
#include <unistd.h>

using namespace VRO;
using VRO::test::waitUntil;

namespace {

struct sigaction current(int sig)
{
    struct sigaction action{};
    sigaction(sig, nullptr, &action);
    return action;
}

} // namespace

TEST(QuitSignals, EachEndRequestReachesTheLoopAndTheOldHandlersReturn)
{
    struct Case
    {
        const char *name;
        int signal;
    };
    const Case cases[] = {{"terminate", SIGTERM}, {"interrupt", SIGINT}, {"hang-up", SIGHUP}};
    for (const Case &c : cases) {
        const struct sigaction before = current(c.signal);
        int received = 0;
        {
            const QuitSignals quit([&received](int sig) { received = sig; });
            ASSERT_TRUE(quit.isActive()) << c.name;
            ASSERT_EQ(::kill(::getpid(), c.signal), 0) << c.name;
            EXPECT_TRUE(waitUntil([&] { return received != 0; }, 15000)) << c.name;
            EXPECT_EQ(received, c.signal) << c.name;
        }
        const struct sigaction after = current(c.signal);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << c.name;
    }
    // Started under nohup, or in the background by a shell: the signals
    // ignored then stay ignored.
    for (const Case &c : cases) {
        const struct sigaction before = current(c.signal);
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ASSERT_EQ(sigaction(c.signal, &ignore, nullptr), 0);
        {
            const QuitSignals quit([](int) {});
            EXPECT_TRUE(quit.isActive()) << c.name;
            EXPECT_EQ(current(c.signal).sa_handler, SIG_IGN) << c.name;
        }
        EXPECT_EQ(current(c.signal).sa_handler, SIG_IGN) << c.name;
        sigaction(c.signal, &before, nullptr);
    }
}

// The program asked to end, as a session's end or `kill` asks, quits as the
// user's close does: the window closes, and the automation endpoint it
// published is withdrawn instead of left behind for the next listener; a
// request that comes while the window is still being made is kept until
// the program can quit. Only SIGTERM is sent: a shell that starts the suite
// in the background may have the others ignored, which the program keeps.
TEST(QuitSignals, TerminatedProgramQuitsNormallyAndWithdrawsItsEndpoint)
{
    applyApplicationIdentity(*qApp);
    AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.mcpServerEnabled = true;
    config.save();
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"),
                           QStringLiteral("Tarnwick"));
        settings.setValue(QStringLiteral("Beta/exampleShown"), true);
    }
    struct Case
    {
        const char *name;
        bool waitForWindow; // else: as soon as the endpoint is published
    };
    const Case cases[] = {{"while the window is made", false}, {"once the window shows", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mcp::McpConfig::remove();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vro.*=true"));
        env.insert(QStringLiteral("VRO_SCRIPTS_DIR"), QDir::home().filePath(QStringLiteral("scripts")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VRO_TARNWICK), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray out;
        // The server listens unless every port of its range is taken on this
        // machine; then there is no file to withdraw.
        bool published = false;
        const bool ready = waitUntil(
            [&] {
                out += program.readAllStandardOutput();
                bool ok = false;
                published = published || (mcp::McpConfig::read(&ok).pid == program.processId() && ok);
                return (published && !c.waitForWindow) || out.contains("startup: window shown")
                       || program.state() == QProcess::NotRunning;
            },
            90000);
        ASSERT_TRUE(ready && program.state() == QProcess::Running) << out.constData();
        program.terminate();
        const bool ended = waitUntil(
            [&] {
                out += program.readAllStandardOutput();
                return program.state() == QProcess::NotRunning;
            },
            60000);
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        ASSERT_TRUE(ended);
        out += program.readAllStandardOutput();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(out.contains("shutdown closeEvent")) << out.constData();
        EXPECT_TRUE(out.contains("shutdown: event loop exited")) << out.constData();
        if (published) {
            EXPECT_FALSE(QFileInfo::exists(mcp::McpConfig::filePath()));
        }
    }
}
