// The automation server's own share of a request: reading it, answering it,
// a whole ping over a loopback keep-alive connection, a run_python of one
// expression through the window's real runner, a 2D screenshot of a large
// plan (on the X server of DISPLAY), and a ping through plotrelay.
#include "BenchApplication.h"

#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "app/ScriptingUi.h"
#include "automation/McpHttp.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>

#include <string>

namespace {

QByteArray request(const QByteArray &body, const QString &token)
{
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:7333\r\nContent-Type: application/json\r\nAccept: "
           "application/json, text/event-stream\r\nAuthorization: Bearer "
           + token.toLatin1() + "\r\nMcp-Session-Id: 0f8fad5b-d9cb-469f-a165-70867728950e\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void BM_ParseRequest(benchmark::State &state)
{
    const QByteArray bytes = request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", QString(32, QLatin1Char('a')));
    for (auto _ : state) {
        const VRO::mcp::http::Request parsed = VRO::mcp::http::parseRequest(bytes);
        benchmark::DoNotOptimize(parsed.consumed);
    }
}
BENCHMARK(BM_ParseRequest);

void BM_DispatchToolsList(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::mcp::McpServer server;
    const QJsonObject message{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}};
    for (auto _ : state) {
        QString session;
        bool notification = false;
        const QByteArray reply =
            QJsonDocument(server.dispatch(message, QString(), &session, &notification)).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(reply.size());
    }
}
BENCHMARK(BM_DispatchToolsList);

// Connects to the server; false when no connection came within 3 s.
bool connectTo(QTcpSocket &client, const VRO::mcp::McpServer &server)
{
    client.connectToHost(QHostAddress::LocalHost, server.config().port);
    QElapsedTimer clock;
    clock.start();
    while (client.state() != QAbstractSocket::ConnectedState && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return client.state() == QAbstractSocket::ConnectedState;
}

// Sends one request and turns the event loop until the answer ends as
// expected; false after 3 s without it.
bool exchange(QTcpSocket &client, const QByteArray &bytes, const QByteArray &ending)
{
    client.write(bytes);
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (!received.endsWith(ending) && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        received += client.readAll();
    }
    return received.endsWith(ending);
}

void BM_LoopbackPing(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::mcp::McpServer server;
    if (!server.start(7333)) {
        state.SkipWithError("no loopback port free near 7333");
        return;
    }
    QTcpSocket client;
    connectTo(client, server);
    const QByteArray ping = request(R"({"jsonrpc":"2.0","id":7,"method":"ping"})", server.config().token);
    for (auto _ : state) {
        if (!exchange(client, ping, "\"result\":{}}")) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_LoopbackPing)->Unit(benchmark::kMicrosecond);

// The whole road of an AI request: HTTP, dispatch, the busy checks, one
// guarded run with its undo bookkeeping, and the reply.
void BM_LoopbackRunPython(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    VRO::MainWindow window;
    VRO::Scripting::installScriptingUi(&window);
    VRO::mcp::McpServer *server = window.mcpService()->server();
    if (!server->start(7333)) {
        state.SkipWithError("no loopback port free near 7333");
        return;
    }
    QTcpSocket client;
    connectTo(client, *server);
    const QByteArray call = request(R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":)"
                                    R"({"name":"run_python","arguments":{"code":"6 * 7"}}})",
                                    server->config().token);
    // The first run starts Python.
    if (!exchange(client, call, "}}")) {
        state.SkipWithError("no answer");
        return;
    }
    for (auto _ : state) {
        if (!exchange(client, call, "}}")) {
            state.SkipWithError("no answer");
            break;
        }
    }
    server->stop();
}
BENCHMARK(BM_LoopbackRunPython)->Unit(benchmark::kMillisecond);

// The screenshot tool's "2d" view at its default 1280 x 960, PNG included,
// of a plan of 10 000 rectangles, through the window's off-screen render.
// With range(1) the capture source stays bound to the document, as it is
// while the document has sheet viewports: the render and the PNG alone.
void BM_Capture2DLargePlan(benchmark::State &state)
{
    const bool keepBound = state.range(0) != 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY) for the GPU render");
        return;
    }
    ensureBenchApplication("xcb");
    VRO::registerDocumentTypes();
    VRO::MainWindow window;
    VRO::Document *document = window.document();
    document->openTransaction(QStringLiteral("Plan"));
    for (int i = 0; i < 10000; ++i) {
        const QPointF corner((i % 100) * 1500.0, (i / 100) * 1500.0);
        VRO::Ops::drawRectangle(document, corner, corner + QPointF(1000.0, 1000.0));
    }
    document->commitTransaction();
    VRO::mcp::McpServer *server = window.mcpService()->server();
    const bool bound = keepBound && window.windowParts().captureSources->bindForCapture();
    const QJsonObject call{{"name", "screenshot"}, {"arguments", QJsonObject{{"view", "2d"}}}};
    for (auto _ : state) {
        const QJsonObject result = server->handleToolsCall(call);
        if (result.value("isError").toBool()) {
            const std::string why = result.value("content").toArray().at(0).toObject().value("text").toString().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.size());
    }
    if (bound)
        window.windowParts().captureSources->release();
}
BENCHMARK(BM_Capture2DLargePlan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One ping line through a running plotrelay: its read of mcp.json, a fresh
// loopback connection, the server's answer and the line written back.
void BM_RelayPing(benchmark::State &state)
{
    ensureBenchApplication();
    // The relay finds mcp.json under the main program's names.
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    VRO::mcp::McpServer server;
    if (!server.start(7333)) {
        state.SkipWithError("no loopback port free near 7333");
        return;
    }
    QProcess relay;
    relay.start(QStringLiteral(VRO_PLOTRELAY_PATH), QStringList());
    if (!relay.waitForStarted(5000)) {
        state.SkipWithError("plotrelay did not start");
        return;
    }
    const QByteArray ping = R"({"jsonrpc":"2.0","id":7,"method":"ping"})" "\n";
    QByteArray out;
    const auto once = [&] {
        relay.write(ping);
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            out += relay.readAllStandardOutput();
        }
        const bool answered = out.contains("\"result\":{}");
        out.clear();
        return answered;
    };
    if (!once()) { // the relay's own start is not a ping's cost
        state.SkipWithError("no answer through plotrelay");
        return;
    }
    for (auto _ : state) {
        if (!once()) {
            state.SkipWithError("no answer through plotrelay");
            break;
        }
    }
    relay.closeWriteChannel();
    relay.waitForFinished(5000);
}
BENCHMARK(BM_RelayPing)->Unit(benchmark::kMillisecond);

} // namespace
