/*
 * Serves JSON-RPC over HTTP on a loopback port. Bytes pass from onReadyRead() through
 * http::parseRequest() to answer(), which checks the caller and the JSON, and on to dispatch(),
 * which runs tools and resource providers. One request runs at a time: dispatching marks it, and
 * connections that send meanwhile queue in waiting until serveWaiting() takes them. Each socket
 * carries its own state in dynamic properties. A tool may run the event loop, so the server or the
 * socket can be gone once answer() returns; the code after it depends on guarded pointers.
 */
#include "automation/McpServer.h"

#include "automation/JsonKeys.h"
#include "automation/McpEndpointKeeper.h"
#include "automation/McpAnswerWatch.h"
#include "automation/McpHttp.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace VRO::mcp {

namespace {

constexpr int kPortAttempts = 16;
// Bytes received but not yet parsed are kept under this property between calls of onReadyRead(),
// so they go away with the socket.
const char *const kBufferProperty = "vroBuf";
// Set once a request on the connection showed this run's token.
const char *const kTrustedProperty = "vroTrusted";
// A connection that has not shown the token gets this share of the request
// time-out to do so, though never less than a loaded machine needs to read
// a request sent at once.
constexpr int kStrangerShare = 4;
constexpr int kStrangerFloorMs = 1000;
constexpr int kLingerMs = 250;
// Set on a connection that is being closed: it holds no slot any more.
const char *const kClosingProperty = "vroClosing";
constexpr int kRetryAfterSeconds = 1;

// Closing a socket with unread bytes resets it, and the client could lose
// the refusal it was sent: read and drop what still comes for a moment.
void lingerAndClose(QTcpSocket *socket)
{
    // Set first, so openConnections() stops counting this socket at once and a newcomer can have
    // its place during the linger.
    socket->setProperty(kClosingProperty, true);
    // Cuts every handler of readyRead, onReadyRead() among them: what still arrives must not be
    // parsed as a request.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
    // The socket is the timer's context, so nothing fires if it is deleted first.
    // disconnectFromHost() still sends what is waiting to be written.
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->disconnectFromHost(); });
}

QJsonObject makeResult(const QJsonValue &id, const QJsonObject &result)
{
    return QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("result"), result}};
}

QJsonObject makeError(const QJsonValue &id, int code, const QString &message)
{
    return QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

const QString kLateAnswer = QStringLiteral(
    "VRO Quillet did not finish this request within %1 s: it is stuck in a call that cannot be interrupted (Python "
    "code calling into C that never returns, such as collections.deque(itertools.count(), maxlen=0)), and its window "
    "does not respond until that call returns. The user's saved drawing and its last auto-save are untouched; changes "
    "since then are lost if the program is ended. Tell the user; nothing more can be run until the window responds.");

const QString kBusyAnswer = QStringLiteral(
    "VRO Quillet is not responding: a request has been running for more than %1 s and is stuck in a call that "
    "cannot be interrupted. Nothing can be run until its window responds again.");

const QString kInstructions = QStringLiteral(
    "VRO Quillet drives an open drawing. To discover the Python 'vro' API, call the 'docs' tool (docs('index') for "
    "the map, docs('ops.rigging') for a module, docs('ops.rigging.place_truss') for one call, docs('conventions') for "
    "units) - or, inside run_python, vro.help(topic) returns the same text. Look it up before writing code rather "
    "than guessing. Then use run_python (one undo step; units are mm, plan Y up, Z up, degrees). 'screenshot' and "
    "'document_summary' let you see the result; screenshots render off-screen and never move the user's view. Units "
    "and axes: docs('conventions').");

} // namespace

QJsonObject McpToolResult::textContent(const QString &text)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

// JSON strings cannot hold raw bytes, so the image travels as base64, which is plain ASCII and
// survives fromLatin1() unchanged.
QJsonObject McpToolResult::imageContent(const QByteArray &bytes, const QString &mimeType)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                       {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
                       {QStringLiteral("mimeType"), mimeType}};
}

// Only registers the built-in tools and resources; no port is opened and no endpoint file written
// until start().
McpServer::McpServer(QObject *parent)
    : QObject(parent)
    , endpoint(new McpEndpointKeeper(this))
{
    registerBuiltinTools();
    registerBuiltinResources();
}

McpServer::~McpServer()
{
    stop();
}

// Made without a request at hand, so the id is null. answer() builds it before the tool runs,
// while this thread is still able to.
QByteArray McpServer::busyAnswer() const
{
    const QString text = kBusyAnswer.arg(std::chrono::duration_cast<std::chrono::seconds>(answerDeadline).count());
    return http::response(503, QJsonDocument(makeError(QJsonValue::Null, -32603, text)).toJson(QJsonDocument::Compact),
                          QStringLiteral("application/json"), QString(), false);
}

// A stuck tools/call gets a tool result flagged isError, the same shape handleToolsCall() gives a
// failed tool; any other method gets a JSON-RPC error. Both go out with status 200 and carry the
// id of the request, so the client can match them.
QByteArray McpServer::lateAnswer(const QJsonObject &message) const
{
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QString text = kLateAnswer.arg(std::chrono::duration_cast<std::chrono::seconds>(answerDeadline).count());
    const QJsonObject reply = message.value(QStringLiteral("method")) == QLatin1String("tools/call")
        ? makeResult(id, QJsonObject{{QStringLiteral("content"), QJsonArray{McpToolResult::textContent(text)}},
                                     {QStringLiteral("isError"), true}})
        : makeError(id, -32603, text);
    return http::response(200, QJsonDocument(reply).toJson(QJsonDocument::Compact), QStringLiteral("application/json"),
                          QString(), false);
}

bool McpServer::isRunning() const
{
    return server && server->isListening();
}

// Does nothing but return true when already listening. Otherwise tries the given port and the ones
// after it, and on failure leaves the reason in error and no listener behind.
bool McpServer::start(std::uint16_t port)
{
    if (isRunning())
        return true;
    if (server) { // a listener that lost its socket: start afresh
        server->close();
        server->deleteLater();
    }
    server = new QTcpServer(this);
    connect(server, &QTcpServer::newConnection, this, &McpServer::onNewConnection);
    bool bound = false;
    for (int i = 0; i < kPortAttempts && !bound; ++i) {
        const int candidate = int(port) + i;
        // Checked before the cast to 16 bits, which would wrap round to low ports. From 65530 only
        // six ports are tried.
        if (candidate > 65535)
            break;
        bound = server->listen(QHostAddress::LocalHost, quint16(candidate));
    }
    if (!bound) {
        error = QStringLiteral("Could not bind a loopback port near %1: %2").arg(port).arg(server->errorString());
        server->deleteLater();
        server = nullptr;
        return false;
    }
    cfg.enabled = true;
    cfg.host = QStringLiteral("127.0.0.1");
    // Asked of the listener, since the port bound may be a later candidate, or one picked by the
    // system when port is 0.
    cfg.port = server->serverPort();
    // Each start makes a new token, so clients of an earlier run have to read the endpoint file
    // again.
    cfg.token = McpConfig::generateToken();
    // Only now, with the port bound and the token set: the file must not send clients to a port
    // nobody listens on.
    endpoint->publish(cfg);
    error.clear();
    emit runningChanged(true);
    return true;
}

// Safe to repeat, since without a listener it returns at once and emits nothing. The endpoint file
// is withdrawn after the listener has closed, and runningChanged comes last, when isRunning()
// already answers false.
void McpServer::stop()
{
    if (!server)
        return;
    server->close();
    // The open connections are the listener's children and go with it.
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
        socket->abort();
    // Deleted later rather than here, because stop() can be reached from a tool whose request came
    // in through one of these sockets.
    server->deleteLater();
    server = nullptr;
    cfg.enabled = false;
    // Another instance may have started since and published its own file.
    endpoint->withdraw();
    emit runningChanged(false);
}

// Counts the listener's child sockets, leaving out those that only linger to deliver a refusal.
int McpServer::openConnections() const
{
    if (!server)
        return 0;
    const QList<QTcpSocket *> sockets = server->findChildren<QTcpSocket *>();
    return int(std::count_if(sockets.cbegin(), sockets.cend(),
                             [](const QTcpSocket *s) { return !s->property(kClosingProperty).toBool(); }));
}

void McpServer::turnAway(QTcpSocket *socket)
{
    // Taken out of the queue, or serveWaiting() would later serve a connection that was told to go
    // away.
    waiting.removeAll(socket);
    // The deadline aborts the socket when it fires, which could cut off the refusal before the
    // client has read it.
    if (QTimer *deadline = socket->findChild<QTimer *>(QStringLiteral("vroDeadline")))
        deadline->stop();
    socket->write(http::retryLater(
        kRetryAfterSeconds, QStringLiteral("VRO Quillet is serving as many MCP connections as it takes (%1); "
                                           "retry in %2 s.")
                                .arg(kMaxConnections)
                                .arg(kRetryAfterSeconds)));
    lingerAndClose(socket);
}

void McpServer::onNewConnection()
{
    // One signal may stand for several connections. server is tested on each round because
    // onReadyRead() below can run a tool that stops the server.
    while (server && server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The newcomer is already a child of the listener and counts itself, hence > and not >=.
        // At the limit a connection without the token makes room; if there is none, the newcomer
        // is refused.
        if (openConnections() > kMaxConnections && !dropOldestStranger(socket)) {
            turnAway(socket);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A client that never completes a request is dropped after the
        // time-out; bytes trickling in do not extend it.
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(QStringLiteral("vroDeadline"));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        deadline->start(idleLimit(socket));
        // Bytes that came before readyRead was connected raise no further signal of their own, so
        // they are read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

bool McpServer::holdsToken(const QTcpSocket *socket)
{
    return socket->property(kTrustedProperty).toBool();
}

// A connection that has shown the token gets the full time-out. A stranger gets a quarter, but at
// least the floor and at most the full value: 30000 ms gives 7500, 2000 gives 1000, and 600 stays
// 600.
int McpServer::idleLimit(const QTcpSocket *socket) const
{
    if (holdsToken(socket))
        return requestTimeoutMs;
    return std::min(requestTimeoutMs, std::max(kStrangerFloorMs, requestTimeoutMs / kStrangerShare));
}

// Marks the connection for the rest of its life once a complete header shows the token. The body
// is not needed, so a client still sending a large one is already safe from dropOldestStranger().
void McpServer::noteToken(QTcpSocket *socket, const http::Request &request)
{
    if (holdsToken(socket) || !request.headerComplete || !vouchedFor(request))
        return;
    // Only a running deadline is restarted. One that was stopped, as for a connection in the
    // queue, stays stopped.
    socket->setProperty(kTrustedProperty, true);
    // The short leash was for strangers.
    if (QTimer *deadline = socket->findChild<QTimer *>(QStringLiteral("vroDeadline")); deadline && deadline->isActive())
        deadline->start(requestTimeoutMs);
}

// Returns false when there is nobody to drop: all others have shown the token or are closing. The
// newcomer is passed over, since it has had no chance to show a token yet.
bool McpServer::dropOldestStranger(const QTcpSocket *newcomer)
{
    // Oldest first: the listener keeps its connections in the order they came.
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (socket == newcomer || holdsToken(socket) || socket->property(kClosingProperty).toBool())
            continue;
        turnAway(socket);
        return true;
    }
    return false;
}

// Serves as many complete requests as the connection has sent, one per turn of the loop. Every way
// out either stores the unparsed rest in the socket's property, has nothing left to store, or
// gives the connection up.
void McpServer::onReadyRead(QTcpSocket *socket)
{
    QTimer *deadline = socket->findChild<QTimer *>(QStringLiteral("vroDeadline"));
    // A tool that runs the event loop can bring bytes for any connection;
    // they wait until the request being answered is done, and are then
    // served in the order they came. Their header is looked at meanwhile,
    // so a client with the token keeps its place when strangers crowd in.
    if (dispatching) {
        // peek() leaves the bytes in the socket for the real read later. The four extra bytes
        // leave room for the blank line that ends a header of the largest size.
        if (!holdsToken(socket))
            noteToken(socket, http::parseRequest(socket->property(kBufferProperty).toByteArray()
                                                 + socket->peek(http::kMaxHeaderBytes + 4)));
        if (!waiting.contains(socket)) {
            waiting.append(socket);
            // Waiting for another client's request is not this one's delay.
            if (deadline)
                deadline->stop();
        }
        return;
    }
    // Both are tested after answer(), since the tool it runs can bring about the end of the server
    // or of this connection.
    const QPointer<McpServer> self(this);
    const QPointer<QTcpSocket> guard(socket);
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Taken out while it is worked on; the branches that have to wait for more bytes or for a turn
    // put the rest back.
    socket->setProperty(kBufferProperty, QVariant());
    buffer += socket->readAll();
    while (true) {
        const http::Request request = http::parseRequest(buffer);
        if (request.state == http::Request::State::Rejected) {
            socket->write(http::response(request.rejectStatus, QByteArray(), QString(), QString(), false));
            lingerAndClose(socket);
            return;
        }
        noteToken(socket, request);
        if (request.state == http::Request::State::Incomplete) {
            // A body is only buffered for a request that will be answered:
            // one that will be refused is refused before its body arrives.
            if (request.headerComplete && !admits(request)) {
                // admits() makes the same checks as answer(), so this call ends in one of its
                // refusals and never gets to the missing body. A check added to one of them
                // belongs in the other too.
                answer(socket, request, false, false);
                if (guard)
                    lingerAndClose(socket);
                return;
            }
            if (socket->bytesAvailable() > 0) {
                buffer += socket->readAll();
                continue;
            }
            if (!buffer.isEmpty())
                socket->setProperty(kBufferProperty, buffer);
            // Started only if it is not running, so that a request arriving in small pieces does
            // not gain time with each piece.
            if (deadline && !deadline->isActive())
                deadline->start(idleLimit(socket));
            return;
        }
        // Cuts off just this request. A client may send several without waiting, and the rest is
        // the start of the next one.
        buffer.remove(0, request.consumed);
        // A long tool run is not the client's delay.
        if (deadline)
            deadline->stop();
        // From here until answer() returns, bytes for any connection only join the queue. That
        // keeps a second request from starting inside the first.
        dispatching = true;
        bool refused = false;
        const bool keepAlive = answer(socket, request, true, request.keepAlive, &refused);
        // The server is gone, so not even dispatching may be touched.
        if (!self)
            return;
        dispatching = false;
        // Queued, so this function finishes with its own connection before the others are served.
        if (!waiting.isEmpty())
            QMetaObject::invokeMethod(this, &McpServer::serveWaiting, Qt::QueuedConnection);
        if (!guard)
            return;
        if (refused) {
            lingerAndClose(socket);
            return;
        }
        if (!keepAlive) {
            // Closes once the reply is written. The handler is then cut off, so bytes arriving
            // meanwhile are not served as another request.
            socket->disconnectFromHost();
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            return;
        }
        if (deadline)
            deadline->start(idleLimit(socket));
        // While the tool ran, bytes for this connection stayed in the socket. If there are none,
        // the next turn finds an incomplete request and returns.
        buffer += socket->readAll();
        // Connections that came while this request ran go first.
        if (!waiting.isEmpty() && !buffer.isEmpty()) {
            // Goes to the back of the queue with its bytes kept; the serveWaiting() call queued
            // above comes back to it.
            socket->setProperty(kBufferProperty, buffer);
            if (!waiting.contains(socket))
                waiting.append(socket);
            return;
        }
    }
}

void McpServer::serveWaiting()
{
    // A tool's event loop can deliver this call while a request is still running. It then does
    // nothing, and the running request queues another when it is done.
    while (!dispatching && !waiting.isEmpty()) {
        const QPointer<QTcpSocket> socket = waiting.takeFirst();
        if (socket)
            onReadyRead(socket);
    }
}

// The header has to be exactly "Bearer ", with that case and one space, followed by the token.
// Without a token the expected value is empty, which constantTimeEquals() never accepts, so nobody
// is authorized.
bool McpServer::authorized(const QString &authorization) const
{
    const QByteArray expected = cfg.token.isEmpty() ? QByteArray() : "Bearer " + cfg.token.toUtf8();
    return http::constantTimeEquals(authorization.toUtf8(), expected);
}

bool McpServer::vouchedFor(const http::Request &request) const
{
    return http::fromLoopbackPage(request) && authorized(request.authorization);
}

// Needs only the header, which lets onReadyRead() decide before it buffers a body.
bool McpServer::admits(const http::Request &request) const
{
    return request.path == QLatin1String("/mcp") && request.method == QLatin1String("POST") && vouchedFor(request);
}

// Writes one reply and returns whether the connection may stay open. refused is set only for a
// foreign origin or a wrong token, where the caller lingers before closing; a wrong path or method
// keeps the connection if the client asked for that.
bool McpServer::answer(QTcpSocket *socket, const http::Request &request, bool bodyArrived, bool keepAlive,
                       bool *refused)
{
    const QString &method = request.method;
    const QString &path = request.path;
    const QByteArray body = bodyArrived ? request.body : QByteArray();
    const QString sessionId = bodyArrived ? request.sessionId : QString();
    const QPointer<QTcpSocket> guard(socket);
    // Captures keepAlive by reference, so the Connection header follows the change refuse() makes
    // just before sending. If the client has gone, the reply is dropped.
    auto send = [&](int status, const QByteArray &bytes, const QString &type, const QString &session) {
        if (guard)
            guard->write(http::response(status, bytes, type, session, keepAlive));
    };
    if (path != QLatin1String("/mcp")) {
        send(404, QByteArray(), QString(), QString());
        return keepAlive;
    }
    if (method != QLatin1String("POST")) {
        send(405, QByteArray(), QString(), QString());
        return keepAlive;
    }
    // A refused client has nothing more to send here and gives its place
    // up at once; kept open it would hold one of the few there are.
    const auto refuse = [&](int status, const QByteArray &bytes, const QString &type) {
        keepAlive = false;
        if (refused)
            *refused = true;
        send(status, bytes, type, QString());
        return false;
    };
    // Before the token: a foreign page must not learn whether its guess was right.
    if (!http::fromLoopbackPage(request))
        return refuse(403, QByteArray(), QString());
    if (!authorized(request.authorization))
        return refuse(401, QByteArrayLiteral("{\"error\":\"unauthorized\"}"), QStringLiteral("application/json"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    QJsonObject reply;
    bool notification = false;
    QString issued;
    // Looked for in the raw body, because a QJsonObject holds each name once and the parsed
    // document no longer shows the repeat.
    std::optional<QString> repeated;
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reply = makeError(QJsonValue::Null, -32700, QStringLiteral("Invalid JSON"));
    } else if ((repeated = firstRepeatedKey(body))) {
        // Which of the two was meant is guesswork, its "id" included.
        reply = makeError(QJsonValue::Null, -32600,
                          QStringLiteral("Invalid Request: the name \"%1\" appears twice in one object")
                              .arg(*repeated));
    } else {
        const QJsonObject message = document.object();
        // A request the GUI thread never finishes is answered without it;
        // what went before is on its way first, or it is not watched.
        std::shared_ptr<McpAnswerWatch::Ticket> ticket;
        // Without an id no reply is expected, so there is nothing to answer late.
        if (message.contains(QStringLiteral("id")) && guard) {
            guard->flush();
            if (guard->bytesToWrite() == 0) {
                if (!answerWatch)
                    answerWatch = std::make_unique<McpAnswerWatch>();
                // Both late texts are built here, ahead of the run, since this thread cannot build
                // them once a tool is stuck.
                ticket = answerWatch->arm(guard->socketDescriptor(), server ? server->socketDescriptor() : -1,
                                          lateAnswer(message), busyAnswer(), answerDeadline);
            }
        }
        reply = dispatch(message, sessionId, &issued, &notification);
        // Claiming settles who answers. Without it the client could get two replies to one
        // request, and the second would be read as the answer to its next.
        if (ticket && !answerWatch->claim(ticket)) {
            // The client has its answer and its side of the connection is
            // closed: this reply is late, and the connection done with.
            if (guard)
                guard->abort();
            return false;
        }
    }
    if (notification)
        send(202, QByteArray(), QString(), issued);
    else
        send(200, QJsonDocument(reply).toJson(QJsonDocument::Compact), QStringLiteral("application/json"), issued);
    return keepAlive;
}

// Routes by method name. isNotification is set before anything runs, since answer() picks 202 or
// 200 by it. initialize is handled even without an id; any other notification returns here without
// effect, so a tools/call lacking an id runs no tool.
QJsonObject McpServer::dispatch(const QJsonObject &request, const QString &sessionId, QString *sessionIdOut,
                                bool *isNotification)
{
    Q_UNUSED(sessionId) // sessions are issued, never required
    const bool notification = !request.contains(QStringLiteral("id"));
    const QJsonValue id = request.value(QStringLiteral("id"));
    const QJsonValue methodValue = request.value(QStringLiteral("method"));
    const QString method = methodValue.isString() ? methodValue.toString() : QString();
    const QJsonValue paramsValue = request.value(QStringLiteral("params"));
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();
    if (isNotification)
        *isNotification = notification;

    if (method == QLatin1String("initialize"))
        return makeResult(id, handleInitialize(params, sessionIdOut));
    if (notification)
        return QJsonObject();
    if (method == QLatin1String("tools/list"))
        return makeResult(id, handleToolsList());
    if (method == QLatin1String("tools/call"))
        return makeResult(id, handleToolsCall(params));
    if (method == QLatin1String("ping"))
        return makeResult(id, QJsonObject());
    if (method == QLatin1String("resources/list"))
        return makeResult(id, handleResourcesList());
    if (method == QLatin1String("resources/read"))
        return makeResult(id, handleResourcesRead(params));
    return makeError(id, -32601, QStringLiteral("Unknown method: %1").arg(method));
}

QJsonObject McpServer::handleInitialize(const QJsonObject &params, QString *sessionIdOut)
{
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (sessionIdOut)
        *sessionIdOut = session;
    const QJsonValue client = params.value(QStringLiteral("clientInfo"));
    // toObject() gives an empty object for a missing or wrong-typed clientInfo, so the name then
    // falls back to an empty string.
    const QJsonValue name = client.toObject().value(QStringLiteral("name"));
    emit usage(QStringLiteral("connect"), name.isString() ? name.toString() : QString());
    const QJsonValue requested = params.value(QStringLiteral("protocolVersion"));
    // The version the client asks for is echoed as it is; kProtocolVersion stands in only when the
    // field is missing, empty or not a string.
    QString version = requested.isString() ? requested.toString() : QString();
    if (version.isEmpty())
        version = QString::fromLatin1(kProtocolVersion);
    const QJsonObject unchanging{{QStringLiteral("listChanged"), false}};
    return QJsonObject{
        {QStringLiteral("protocolVersion"), version},
        {QStringLiteral("capabilities"),
         QJsonObject{{QStringLiteral("tools"), unchanging}, {QStringLiteral("resources"), unchanging}}},
        {QStringLiteral("serverInfo"),
         QJsonObject{{QStringLiteral("name"), QString::fromLatin1(kServerName)},
                     {QStringLiteral("version"), QString::fromLatin1(kServerVersion)}}},
        {QStringLiteral("instructions"), kInstructions},
    };
}

// Registering a name again replaces the tool but keeps its place in toolOrder, so the list shows
// it once.
void McpServer::registerTool(McpTool tool)
{
    if (!tools.contains(tool.name))
        toolOrder.append(tool.name);
    // Copied first, because the tool and its name are moved from in the next line.
    const QString name = tool.name;
    tools.insert(name, std::move(tool));
}

// Follows toolOrder, so clients see the tools in the order they were registered.
QJsonObject McpServer::handleToolsList() const
{
    QJsonArray list;
    for (const QString &name : toolOrder) {
        const McpTool &tool = tools[name];
        // A tool that declares no schema is listed as taking an object without properties, so
        // inputSchema is always present.
        const QJsonObject schema =
            tool.inputSchema.isEmpty()
                ? QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                              {QStringLiteral("properties"), QJsonObject()}}
                : tool.inputSchema;
        list.append(QJsonObject{{QStringLiteral("name"), tool.name},
                                {QStringLiteral("description"), tool.description},
                                {QStringLiteral("inputSchema"), schema}});
    }
    return QJsonObject{{QStringLiteral("tools"), list}};
}

// Failures come back as ordinary results with isError set, not as JSON-RPC errors. Arguments that
// are missing or not an object reach the handler as an empty object.
QJsonObject McpServer::handleToolsCall(const QJsonObject &params)
{
    const QJsonValue nameValue = params.value(QStringLiteral("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    const QJsonValue argumentsValue = params.value(QStringLiteral("arguments"));
    const QJsonObject arguments = argumentsValue.isObject() ? argumentsValue.toObject() : QJsonObject();
    const auto found = tools.constFind(name);
    if (found == tools.constEnd() || !found->handler) {
        return QJsonObject{
            {QStringLiteral("isError"), true},
            {QStringLiteral("content"),
             QJsonArray{McpToolResult::textContent(QStringLiteral("Unknown tool: %1").arg(name))}}};
    }
    // A copy: a handler may register tools while it runs.
    const auto handler = found->handler;
    QString failure;
    McpToolResult result = handler(arguments, &failure);
    // A failure text marks the result as an error whatever the handler set. The text itself is
    // added only when there is no content, so output the handler did produce is what the client
    // sees.
    if (!failure.isEmpty()) {
        result.isError = true;
        if (result.content.isEmpty())
            result.content.append(McpToolResult::textContent(failure));
    }
    // Emitted after the handler has run. A failed call emits both "tool" and "tool-error"; an
    // unknown tool emits neither.
    emit usage(QStringLiteral("tool"), name);
    if (result.isError)
        emit usage(QStringLiteral("tool-error"), name);
    return QJsonObject{{QStringLiteral("content"), result.content}, {QStringLiteral("isError"), result.isError}};
}

void McpServer::addResourceProvider(McpResourceProvider provider)
{
    resourceProviders.append(std::move(provider));
}

// Asks every provider anew on each call, in the order they were added, so the list follows changes
// behind them. Description and type are left out when empty.
QJsonObject McpServer::handleResourcesList() const
{
    QJsonArray list;
    for (const McpResourceProvider &provider : resourceProviders) {
        if (!provider.list)
            continue;
        for (const McpResource &resource : provider.list()) {
            QJsonObject entry{{QStringLiteral("uri"), resource.uri}, {QStringLiteral("name"), resource.name}};
            if (!resource.description.isEmpty())
                entry.insert(QStringLiteral("description"), resource.description);
            if (!resource.mimeType.isEmpty())
                entry.insert(QStringLiteral("mimeType"), resource.mimeType);
            list.append(entry);
        }
    }
    return QJsonObject{{QStringLiteral("resources"), list}};
}

// The first provider that accepts the URI answers, so the order of registration decides between
// two that could. If none does, the contents array is empty.
QJsonObject McpServer::handleResourcesRead(const QJsonObject &params)
{
    const QJsonValue uriValue = params.value(QStringLiteral("uri"));
    const QString uri = uriValue.isString() ? uriValue.toString() : QString();
    // Reports that a read was asked for, before it is known to succeed, and leaves the URI out.
    emit usage(QStringLiteral("resource-read"), QString());
    for (const McpResourceProvider &provider : resourceProviders) {
        if (!provider.read)
            continue;
        McpResourceContents contents;
        QString reason;
        if (!provider.read(uri, contents, &reason))
            continue;
        QJsonObject item{{QStringLiteral("uri"), contents.uri.isEmpty() ? uri : contents.uri},
                         {QStringLiteral("mimeType"), contents.mimeType}};
        // Binary data goes out as base64 under "blob", text under "text"; an item carries one of
        // the two.
        if (contents.binary)
            item.insert(QStringLiteral("blob"), QString::fromLatin1(contents.blob.toBase64()));
        else
            item.insert(QStringLiteral("text"), contents.text);
        return QJsonObject{{QStringLiteral("contents"), QJsonArray{item}}};
    }
    return QJsonObject{{QStringLiteral("contents"), QJsonArray()}};
}

} // namespace VRO::mcp
