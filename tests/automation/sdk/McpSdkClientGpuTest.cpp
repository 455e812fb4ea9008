// The real Tarnwick, under the test X server, driven by the official MCP
// TypeScript SDK over Streamable HTTP with its token and through plotrelay
// over stdio: initialise, list and call the five tools, read a docs
// resource, run Python as one undo step; a wrong token and a foreign Origin
// are refused; after a restart on a new port and token the relay follows.
#include "app/ApplicationIdentity.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"
#include "support/PrivateHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <memory>

using namespace VRO;

namespace {

struct Endpoint
{
    quint16 port = 0;
    QString token;
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port); }
};

// The children share this suite's private HOME and XDG folders (the test
// main points them at a temporary folder), so Tarnwick and the relay find
// the same mcp.json and nothing of the user's is read or written.
class Profile
{
public:
    Profile()
    {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VRO_HANG_WATCHDOG"), QStringLiteral("0"));
        environment.insert(QStringLiteral("VRO_TELEMETRY_DISABLE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // The welcome note of a first start would wait for a click.
        applyApplicationIdentity(*qApp);
        AppConfig config;
        config.dismissedDisclaimerVersion = 1;
        config.save();
    }
    QString configFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/mcp.json");
    }
    // The endpoint once mcp.json names one other than `previous`.
    Endpoint waitForEndpoint(const QString &previousToken, int ms = 180000) const
    {
        Endpoint endpoint;
        test::waitUntil(
            [&] {
                QFile file(configFile());
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
                endpoint.port = quint16(object.value(QStringLiteral("port")).toInt());
                endpoint.token = object.value(QStringLiteral("token")).toString();
                return object.value(QStringLiteral("enabled")).toBool() && endpoint.port != 0
                       && !endpoint.token.isEmpty() && endpoint.token != previousToken;
            },
            ms);
        return endpoint;
    }
    QProcessEnvironment environment;
};

// Killed when it goes out of scope, whatever the test's outcome.
struct Killer
{
    void operator()(QProcess *process) const
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
        delete process;
    }
};
using Child = std::unique_ptr<QProcess, Killer>;

Child startTarnwick(const Profile &profile)
{
    Child process(new QProcess);
    process->setProcessEnvironment(profile.environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral(VRO_TARNWICK_PATH), QStringList());
    return process;
}

Child startClient(const Profile &profile, const QStringList &arguments)
{
    Child process(new QProcess);
    process->setProcessEnvironment(profile.environment);
    process->start(QStringLiteral("node"), QStringList{QStringLiteral(VRO_SDK_CLIENT)} + arguments);
    return process;
}

// Runs a client to its end; its "ok" lines, or the failure with what it wrote.
QStringList finish(QProcess &client, QByteArray *output, int ms = 240000)
{
    test::waitUntil([&] { return client.state() == QProcess::NotRunning; }, ms);
    if (client.state() != QProcess::NotRunning)
        client.kill();
    client.waitForFinished(5000);
    *output += client.readAllStandardOutput();
    *output += "\n--- stderr ---\n" + client.readAllStandardError();
    QStringList steps;
    for (const QByteArray &line : output->split('\n'))
        if (line.startsWith("ok "))
            steps.append(QString::fromUtf8(line.mid(3)));
    return steps;
}

QStringList undoNames(const QString &path)
{
    registerDocumentTypes();
    DocumentStore store;
    if (!store.open(path))
        return {QStringLiteral("cannot open: ") + store.lastError()};
    Document document;
    if (!store.load(&document, true, false))
        return {QStringLiteral("cannot load: ") + store.lastError()};
    return document.undoStackNames();
}

} // namespace

TEST(McpSdkClients, DriveTheRealProgramOverHttpAndThroughTheRelay)
{
    Profile profile;
    Child first = startTarnwick(profile);
    const Endpoint endpoint = profile.waitForEndpoint(QString());
    ASSERT_NE(endpoint.port, 0) << "Tarnwick published no endpoint in " << profile.configFile().toStdString();

    // Streamable HTTP with the token: every tool, a resource, one undo step.
    const QString saved = QDir::home().filePath(QStringLiteral("saved.VRO"));
    {
        auto client = startClient(profile, {QStringLiteral("http"), endpoint.url(), endpoint.token, saved});
        QByteArray output;
        const QStringList steps = finish(*client, &output);
        EXPECT_EQ(client->exitCode(), 0) << output.constData();
        EXPECT_EQ(steps, (QStringList{"http initialize", "http tools/list", "http ping", "http resources",
                                      "http run_python", "http document_summary", "http screenshot", "http docs",
                                      "http check", "http failed run", "http saved"}))
            << output.constData();
    }
    // The run that drew three lines is one undo step with its label; the
    // failed run and the save left none.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(saved); }, 30000));
    const QStringList undo = undoNames(saved);
    EXPECT_EQ(undo.filter(QStringLiteral("AI: ")), QStringList{QStringLiteral("AI: three lines http")})
        << undo.join(QStringLiteral(" | ")).toStdString();

    // Refused without the token and from a foreign page.
    {
        auto client = startClient(profile, {QStringLiteral("refused"), endpoint.url(), endpoint.token});
        QByteArray output;
        const QStringList steps = finish(*client, &output);
        EXPECT_EQ(client->exitCode(), 0) << output.constData();
        EXPECT_EQ(steps, (QStringList{"refused wrong token", "refused no token", "refused foreign origin",
                                      "loopback origin initialize"}))
            << output.constData();
    }

    // Through plotrelay over stdio, then across a restart on another port
    // with another token.
    auto client = startClient(profile, {QStringLiteral("stdio"), QStringLiteral(VRO_PLOTRELAY_PATH)});
    QByteArray output;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            output += client->readAllStandardOutput();
            return output.contains("restart-now") || client->state() == QProcess::NotRunning;
        },
        240000))
        << output.constData();
    ASSERT_TRUE(output.contains("restart-now")) << output.constData() << client->readAllStandardError().constData();
    first.reset();
    // The old port stays taken, so the new run lands on another one.
    QTcpServer oldPort;
    ASSERT_TRUE(test::waitUntil([&] { return oldPort.isListening() || oldPort.listen(QHostAddress::LocalHost, endpoint.port); }, 10000));
    Child second = startTarnwick(profile);
    const Endpoint restarted = profile.waitForEndpoint(endpoint.token);
    ASSERT_NE(restarted.port, 0);
    EXPECT_NE(restarted.port, endpoint.port);
    EXPECT_NE(restarted.token, endpoint.token);
    client->write("go\n");
    const QStringList steps = finish(*client, &output);
    EXPECT_EQ(client->exitCode(), 0) << output.constData();
    EXPECT_EQ(steps, (QStringList{"stdio initialize", "stdio tools/list", "stdio ping", "stdio resources",
                                  "stdio run_python", "stdio document_summary", "stdio screenshot", "stdio docs",
                                  "stdio check", "stdio failed run", "after restart tools/list", "after restart ping",
                                  "after restart resources"}))
        << output.constData();
}
