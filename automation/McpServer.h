#pragma once

#include "automation/config/McpConfig.h"
#include "automation/McpTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace VRO::mcp {

namespace http {
struct Request;
}
class McpEndpointKeeper;
class McpAnswerWatch;

inline constexpr auto kProtocolVersion = "2025-06-18";
inline constexpr auto kServerName = "VRO Quillet";
inline constexpr auto kServerVersion = "1";
inline constexpr auto kDocsUriPrefix = "vro://docs/";

// The automation server: JSON-RPC over HTTP POST "/mcp" on 127.0.0.1, one
// bearer token per run, everything answered on the thread that owns it.
class McpServer : public QObject
{
    Q_OBJECT
public:
    explicit McpServer(QObject *parent = nullptr);
    ~McpServer() override;

    // Listens on the first free port of port .. port + 15.
    bool start(std::uint16_t port);
    void stop();
    bool isRunning() const;
    McpConfig config() const { return cfg; }
    QString lastError() const { return error; }

    void registerTool(McpTool tool);
    void addResourceProvider(McpResourceProvider provider);

    QJsonObject dispatch(const QJsonObject &request, const QString &sessionId, QString *sessionIdOut,
                         bool *isNotification);
    QJsonObject handleToolsList() const;
    QJsonObject handleToolsCall(const QJsonObject &params);
    QJsonObject handleResourcesList() const;
    QJsonObject handleResourcesRead(const QJsonObject &params);

    // How long a connection may take to deliver a whole request, counted
    // from its acceptance or from the previous answer; then it is dropped.
    // One that has not shown the token yet has a quarter of it (at least a
    // second).
    void setRequestTimeout(int milliseconds) { requestTimeoutMs = milliseconds; }
    int requestTimeout() const { return requestTimeoutMs; }
    // How long the GUI thread may work on one request before the client is
    // answered without it: a Python run stops at its two-minute budget and
    // answers well within ten seconds more, so only a run stuck for good
    // outlasts this.
    void setAnswerDeadline(std::chrono::milliseconds deadline) { answerDeadline = deadline; }
    // Connections that hold a slot: those being closed do not.
    int openConnections() const;
    // Connections with bytes that wait for the request being answered.
    int waitingConnections() const { return int(waiting.size()); }

    // Beyond this many connections, the oldest one that never showed the
    // token makes room for the newcomer; with none, the newcomer is refused.
    // Either is answered 503 with a Retry-After and closed, never reset.
    static constexpr int kMaxConnections = 32;

    McpHost host;

signals:
    void runningChanged(bool running);
    void usage(const QString &event, const QString &detail);

private:
    void registerBuiltinTools();
    void registerBuiltinResources();
    QJsonObject handleInitialize(const QJsonObject &params, QString *sessionIdOut);
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool authorized(const QString &authorization) const;
    // From a loopback page, with this run's token.
    bool vouchedFor(const http::Request &request) const;
    bool admits(const http::Request &request) const;
    static bool holdsToken(const QTcpSocket *socket);
    // Marks the connection as a token holder's once a header shows the token.
    void noteToken(QTcpSocket *socket, const http::Request &request);
    int idleLimit(const QTcpSocket *socket) const;
    // Makes room for a newcomer by dropping the oldest connection that never
    // showed the token; false when every other one has.
    bool dropOldestStranger(const QTcpSocket *newcomer);
    // Answers a connection there is no room for with a 503 to retry later.
    void turnAway(QTcpSocket *socket);
    // Answers one complete request; false when the connection is to close,
    // with *refused set when it was refused for its origin or token.
    // A request refused before its body arrived is answered with an empty
    // body and without a session.
    bool answer(QTcpSocket *socket, const http::Request &request, bool bodyArrived, bool keepAlive,
                bool *refused = nullptr);
    void serveWaiting();
    // What the client of a request the GUI thread did not finish in time
    // gets, and what newcomers get until the GUI thread is back.
    QByteArray lateAnswer(const QJsonObject &message) const;
    QByteArray busyAnswer() const;

    QTcpServer *server = nullptr;
    McpEndpointKeeper *endpoint = nullptr;
    McpConfig cfg;
    QString error;
    QHash<QString, McpTool> tools;
    QStringList toolOrder;
    QList<McpResourceProvider> resourceProviders;
    int requestTimeoutMs = 10000;
    // One request at a time across all connections: a tool that spins the
    // event loop (a capture, a Python run) must not have another
    // connection's request answered inside it.
    bool dispatching = false;
    QList<QPointer<QTcpSocket>> waiting;
    std::chrono::milliseconds answerDeadline{130000};
    std::unique_ptr<McpAnswerWatch> answerWatch;
};

// The folder of the scripting documentation, or empty when none is installed.
QString scriptingDocsDir();
QString docsMimeType(const QString &fileName);

} // namespace VRO::mcp
