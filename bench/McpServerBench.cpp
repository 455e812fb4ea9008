// The automation server's own share of a request: reading it, answering it,
// and a whole ping over a loopback keep-alive connection.
#include "BenchApplication.h"

#include "automation/McpHttp.h"
#include "automation/McpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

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

void BM_LoopbackPing(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::mcp::McpServer server;
    if (!server.start(7333)) {
        state.SkipWithError("no loopback port free near 7333");
        return;
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.config().port);
    QElapsedTimer clock;
    clock.start();
    while (client.state() != QAbstractSocket::ConnectedState && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QByteArray ping = request(R"({"jsonrpc":"2.0","id":7,"method":"ping"})", server.config().token);
    for (auto _ : state) {
        client.write(ping);
        QByteArray received;
        clock.restart();
        while (!received.endsWith("\"result\":{}}") && clock.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            received += client.readAll();
        }
        if (!received.endsWith("\"result\":{}}")) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_LoopbackPing)->Unit(benchmark::kMicrosecond);

} // namespace
