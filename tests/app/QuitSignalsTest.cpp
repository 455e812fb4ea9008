#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "app/QuitSignals.h"
#include "automation/config/McpConfig.h"
#include "platform/docking/DockState.h"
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

// Starts the program with its lifecycle marks on its output and its scripts
// in the test's home.
bool started(QProcess &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vro.*=true"));
    env.insert(QStringLiteral("VRO_SCRIPTS_DIR"), QDir::home().filePath(QStringLiteral("scripts")));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VRO_TARNWICK), {});
    return program.waitForStarted(10000);
}

// Sends the program SIGTERM and waits for it to end, reading its output so
// that it never blocks on a full pipe; one that does not end is killed.
bool terminated(QProcess &program, QByteArray &out)
{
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
    return ended;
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
        ASSERT_TRUE(started(program));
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
        ASSERT_TRUE(terminated(program, out));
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

// A session's end closes every window: the panels floating in windows of
// their own are kept open in the saved layout, so the next start shows them
// as the user left them.
TEST(QuitSignals, TerminatedProgramKeepsItsFloatingPanelsOpenInTheLayout)
{
    applyApplicationIdentity(*qApp);
    AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.save();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"),
                       QStringLiteral("Tarnwick"));
    settings.setValue(QStringLiteral("Beta/exampleShown"), true);
    // Several floating windows, so that some come before the main window in
    // the application's list of windows.
    const QStringList floated = {QStringLiteral("dock-object-attributes"), QStringLiteral("dock-undo-redo"),
                                 QStringLiteral("dock-library")};
    QByteArray layout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QtAdvancedDockingSystem Version=\"1\" "
                        "UserVersion=\"0\" Containers=\"4\"><Container Floating=\"0\"><Splitter Orientation=\"|\" "
                        "Count=\"1\"><Area Tabs=\"1\" Current=\"dock-unified-view\"><Widget Name=\"dock-unified-view\" "
                        "Closed=\"0\"/></Area><Sizes>1000</Sizes></Splitter></Container>";
    for (qsizetype i = 0; i < floated.size(); ++i)
        layout += QStringLiteral("<Container Floating=\"1\"><Geometry>%1 150 340 440</Geometry><Splitter "
                                 "Orientation=\"|\" Count=\"1\"><Area Tabs=\"1\" Current=\"%2\"><Widget Name=\"%2\" "
                                 "Closed=\"0\"/></Area><Sizes>340</Sizes></Splitter></Container>")
                      .arg(100 + 360 * i)
                      .arg(floated[i])
                      .toUtf8();
    layout += "</QtAdvancedDockingSystem>";
    ASSERT_TRUE(ads::state::readXml(layout, 0)) << "the fixture is a layout";
    settings.setValue(MainWindow::windowStateKey(), ads::state::compress(layout));
    settings.sync();

    QProcess program;
    ASSERT_TRUE(started(program));
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += program.readAllStandardOutput();
            return out.contains("startup: ready") || program.state() == QProcess::NotRunning;
        },
        90000));
    ASSERT_EQ(program.state(), QProcess::Running) << out.constData();
    ASSERT_TRUE(terminated(program, out)) << out.right(4000).constData();
    EXPECT_EQ(program.exitCode(), 0);

    settings.sync();
    const auto xml = ads::state::decode(settings.value(MainWindow::windowStateKey()).toByteArray());
    ASSERT_TRUE(xml);
    const auto saved = ads::state::readXml(*xml, 0);
    ASSERT_TRUE(saved);
    QStringList open;
    for (const ads::state::Container &container : saved->containers)
        for (const ads::state::Item &area : container.root.children)
            for (const ads::state::Widget &widget : area.widgets)
                if (container.floating && !widget.closed)
                    open << widget.name;
    for (const QString &name : floated)
        EXPECT_TRUE(open.contains(name)) << name.toStdString() << ": the session's end closed it for good";
}
