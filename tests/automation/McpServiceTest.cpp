/*
 * Drives the automation service through its public calls and checks what shows from outside:
 * signals, the published config file, tool replies and usage counters. Tool calls go straight to
 * the server object, so most tests need no open port; only the switch test binds one and talks
 * HTTP to it. The config file on disk and the usage counters outlive a single test, so tests that
 * depend on them clear them first. Each service belongs to a QObject owner, whose end also ends
 * the service.
 */
#include "McpTestClient.h"

#include "automation/McpServer.h"
#include "automation/McpService.h"
#include "diagnostics/usage/UsageMetrics.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using namespace VRO;
using mcp::McpConfig;

namespace {

// Returns only the text of the first content item. Qt's JSON accessors give defaults for absent
// members, so a reply without content reads as an empty string. The error flag is dropped, so a
// refusal and a success differ here only by their text.
QString toolText(McpService &service, const QString &tool, const QJsonObject &arguments = {})
{
    const QJsonObject result =
        service.server()->handleToolsCall(QJsonObject{{"name", tool}, {"arguments", arguments}});
    return result.value("content").toArray().at(0).toObject().value("text").toString();
}

} // namespace

TEST(McpService, SwitchStartsOnceFromTheFirstPortAndStops)
{
    McpConfig::remove();
    auto owner = std::make_unique<QObject>();
    auto *service = new McpService(owner.get());
    EXPECT_EQ(service->parent(), owner.get());
    // Attached before the first switch, so the counts below are running totals for the whole test.
    QSignalSpy running(service, &McpService::runningChanged);
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(service->config().port, 0);

    service->setEnabled(true);
    // Switching on twice must not start a second time: the count below stays at 1.
    service->setEnabled(true);
    EXPECT_TRUE(service->isEnabled());
    // Enabled is the wish and running the outcome. A machine with the whole port range taken is a
    // valid result too, so both branches carry checks.
    if (service->isRunning()) {
        EXPECT_EQ(running.count(), 1);
        EXPECT_GE(service->config().port, 7333);
        EXPECT_LE(service->config().port, 7348);
        EXPECT_TRUE(QFileInfo::exists(McpConfig::filePath()));
        // It answers with its token over loopback.
        const test::HttpReply reply = test::exchange(
            service->config().port,
            test::postBytes(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", service->config().token));
        EXPECT_EQ(reply.status, 200);
    } else {
        // Every port of the range is held by someone else on this machine.
        EXPECT_TRUE(service->lastError().startsWith(QStringLiteral("Could not bind a loopback port near 7333: ")));
        for (quint16 port = 7333; port <= 7348; ++port) {
            QTcpServer probe;
            EXPECT_FALSE(probe.listen(QHostAddress::LocalHost, port)) << port;
        }
        EXPECT_EQ(running.count(), 0);
    }
    // Kept now because the service no longer runs after the switch goes off. A started service
    // signals twice in total, once for the start and once for the stop; one that never started
    // signals 0 times.
    const bool wasRunning = service->isRunning();

    service->setEnabled(false);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
    EXPECT_EQ(running.count(), wasRunning ? 2 : 0);
    service->setEnabled(false);
    EXPECT_EQ(running.count(), wasRunning ? 2 : 0);

    // The window's end stops the server and withdraws the file.
    service->setEnabled(true);
    // Deleting the owner deletes the service as its child, so the raw pointer dangles from here on
    // and only the file can still be checked.
    owner.reset();
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
}

TEST(McpService, ForwardersFollowWhatIsInstalled)
{
    QObject owner;
    McpService service(&owner);
    EXPECT_EQ(toolText(service, "run_python", {{"code", "1"}}),
              QStringLiteral("Python scripting is not available in this session."));
    EXPECT_EQ(toolText(service, "check"), QStringLiteral("Python scripting is not available in this session."));
    EXPECT_EQ(toolText(service, "docs", {{"topic", "index"}}),
              QStringLiteral("The live docs are not available in this session."));
    EXPECT_EQ(toolText(service, "screenshot"), QStringLiteral("Screenshot is not available in this session."));
    EXPECT_EQ(toolText(service, "document_summary"),
              QStringLiteral("Document summary is not available in this session."));

    // Counts real calls of the runner, so the last check can prove that a removed runner is not
    // called again.
    int runs = 0;
    service.setPythonRunner([&runs](const QString &, const QString &) {
        ++runs;
        return mcp::McpPythonResult{true, QStringLiteral("ran"), QString(), QString()};
    });
    service.setDocsProvider([](const QString &topic) { return QStringLiteral("docs of ") + topic; });
    service.setDocumentSummary([](QString *) { return QJsonObject{{"units", "mm, Z-up, degrees"}}; });
    // A null image with an error set makes the error the tool's text: view "3d" gives "nothing in
    // 3d".
    service.setCapture([](const QString &view, const QJsonObject &, QString *error) {
        if (error)
            *error = QStringLiteral("nothing in ") + view;
        return QImage();
    });
    EXPECT_EQ(toolText(service, "run_python", {{"code", "1"}}), QStringLiteral("ran"));
    EXPECT_EQ(toolText(service, "docs", {{"topic", "ops"}}), QStringLiteral("docs of ops"));
    EXPECT_TRUE(toolText(service, "document_summary").contains(QStringLiteral("mm, Z-up, degrees")));
    EXPECT_EQ(toolText(service, "screenshot", {{"view", "3d"}}), QStringLiteral("nothing in 3d"));
    EXPECT_EQ(runs, 1);

    // Setting null uninstalls a forwarder and brings back the reply given before anything was
    // installed.
    service.setPythonRunner(nullptr);
    service.setDocsProvider(nullptr);
    EXPECT_EQ(toolText(service, "run_python", {{"code", "1"}}),
              QStringLiteral("Python scripting is not available in this session."));
    EXPECT_EQ(toolText(service, "docs"), QStringLiteral("The live docs are not available in this session."));
    EXPECT_EQ(runs, 1);
}

TEST(McpService, UsageEventsBecomeCounters)
{
    using telemetry::UsageMetrics;
    // A precondition: with counting off, the checks below would fail for a reason that has nothing
    // to do with the service.
    ASSERT_TRUE(UsageMetrics::enabled()); // the test environment counts
    QObject owner;
    McpService service(&owner);
    struct Case
    {
        const char *event;
        QString detail;
        QString key;
    };
    // Details are lowered and their spaces and underscores become hyphens, so "My Client 2" ends
    // as my-client-2. A detail with nothing usable, such as "!!! ...", leaves the bare event key,
    // and 60 letters are cut to 40.
    const Case cases[] = {
        {"tool", "run_python", "ai.mcp.tool.run-python"},
        {"tool-error", "document_summary", "ai.mcp.tool-error.document-summary"},
        {"connect", "My Client 2", "ai.mcp.connect.my-client-2"},
        {"connect", "", "ai.mcp.connect"},
        {"connect", "!!! ...", "ai.mcp.connect"},
        {"connect", QString(60, QLatin1Char('A')), "ai.mcp.connect." + QString(40, QLatin1Char('a'))},
        {"resource-read", "", "ai.mcp.resource-read"},
    };
    // Taking the counts also empties them. This first call discards what earlier tests counted,
    // and the one in the loop leaves each case exactly one key.
    UsageMetrics::take();
    for (const Case &c : cases) {
        emit service.server()->usage(QString::fromLatin1(c.event), c.detail);
        const UsageMetrics::Counts counts = UsageMetrics::take();
        EXPECT_EQ(counts.size(), 1) << c.event;
        EXPECT_EQ(counts.value(c.key), 1u) << c.key.toStdString();
    }
    // A real call counts through the same road.
    service.server()->handleToolsCall(QJsonObject{{"name", "run_python"}, {"arguments", QJsonObject{{"code", "1"}}}});
    // No Python runner is installed, so this single call counts both as a tool use and as a tool
    // error.
    const UsageMetrics::Counts counts = UsageMetrics::take();
    EXPECT_EQ(counts.value("ai.mcp.tool.run-python"), 1u);
    EXPECT_EQ(counts.value("ai.mcp.tool-error.run-python"), 1u);
}

// The window's service comes up after a run that was killed: the file that
// run left is withdrawn even when the server stays off, and a live run's
// file is left alone.
TEST(McpService, StartRemovesTheFileOfAnEndedRun)
{
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted(30000));
    // Read before the wait for the end, because QProcess reports 0 for a process that is no longer
    // running.
    const QByteArray endedPid = QByteArray::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(30000));
    McpConfig published;
    published.enabled = true;
    published.port = 7333;
    published.token = McpConfig::generateToken();
    struct Case
    {
        const char *name;
        QByteArray owner; // the pid and processStart members, empty for this process's own file
        bool removed;
    };
    const Case cases[] = {
        {"this run's own", "", false},
        {"an ended run's", "\"pid\":" + endedPid + ",\"processStart\":1", true},
        {"an older program's, naming no run", "\"enabled\":true", true},
    };
    for (const Case &c : cases) {
        // Written anew for each case, since the service of the case before may have withdrawn it.
        // As written, the file names this process as its owner.
        ASSERT_TRUE(published.write());
        if (!c.owner.isEmpty()) {
            // The file closes at the end of this block, so the bytes are on disk before the
            // service looks at them.
            QFile file(McpConfig::filePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{" + c.owner + ",\"port\":7333,\"token\":\"" + published.token.toLatin1() + "\"}");
        }
        QObject owner;
        // Construction alone must do the clean-up; the service is never switched on here.
        McpService service(&owner);
        EXPECT_EQ(QFileInfo::exists(McpConfig::filePath()), !c.removed) << c.name;
    }
    McpConfig::remove();
}
