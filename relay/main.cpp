// plotrelay: one JSON-RPC message per input line, each posted on a fresh
// loopback connection to the automation server that mcp.json names, each
// reply written back as one line. The file is read again for every message,
// so a restarted server is followed from the next message on.
#include "automation/config/LoopbackListener.h"
#include "automation/config/McpConfig.h"
#include "relay/Lines.h"
#include "relay/ReplyHeader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QUrl>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

const QString kNotRunning = QStringLiteral(
    "The VRO Quillet MCP server is not running. Start VRO Quillet (MCP is enabled in Preferences -> AI / "
    "Automation), then retry.");
// The request may have reached the server and still be running: saying the
// server is not running would make a client send it again.
QString noAnswer(int seconds)
{
    return QStringLiteral("VRO Quillet MCP server did not answer within %1 s; the request may still be running.")
        .arg(seconds);
}

// A reply beyond these is no answer of our server's; it is dropped rather
// than held in memory without end.
constexpr qsizetype kMaxReplyHeaderBytes = 64 * 1024;
constexpr qint64 kMaxReplyBodyBytes = 64 * 1024 * 1024;
const QString kTooLarge = QStringLiteral("VRO Quillet MCP server sent a reply larger than 64 MiB; it was dropped.");

// No message the server takes is longer; a longer line is dropped as it is
// read instead of being held, however long it grows.
constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;
const QString kLineTooLong =
    QStringLiteral("The message was longer than 16 MiB and was not sent to the VRO Quillet MCP server.");

constexpr int kConnectMs = 5000;
constexpr int kSendMs = 5000;

// A server with every connection taken answers 503 before it reads the
// request and says when to come back: the message is sent again then, a few
// times and never after a longer wait than this.
constexpr int kMaxRetries = 5;
constexpr int kMaxRetryWaitSeconds = 10;

// How long a request may go unanswered: 60 s, or PLOTRELAY_ANSWER_SECONDS
// (1 to 3600) so that a test of the limit need not wait a minute.
int answerSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("PLOTRELAY_ANSWER_SECONDS", &ok);
    return ok && seconds >= 1 && seconds <= 3600 ? seconds : 60;
}

void writeLine(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeError(const QJsonValue &id, const QString &message)
{
    const QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                            {QStringLiteral("id"), id},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32000},
                                                                  {QStringLiteral("message"), message}}}};
    writeLine(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void note(const QByteArray &line)
{
    std::fputs("plotrelay: ", stderr);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The token goes only to this computer: a file that names any other host is
// no server of ours.
bool loopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Reads mcp.json for one message. A file another user could have written
// names their port, and one left by a run that has ended names a port anyone
// may have taken since: the token is sent to neither.
bool readUsable(VRO::mcp::McpConfig *config)
{
    bool ok = false;
    QString refusal;
    *config = VRO::mcp::McpConfig::readOwn(&ok, &refusal);
    if (!refusal.isEmpty()) {
        note(refusal.toUtf8() + "; nothing is sent to the port it names.");
        return false;
    }
    if (!ok || !config->enabled || config->token.isEmpty())
        return false;
    if (config->ownerGone()) {
        note("mcp.json was left by a VRO Quillet that has ended; nothing is sent to the port it names.");
        return false;
    }
    return true;
}

enum class Outcome { Reply, NotReached, NoAnswer, TooLarge, Stranger };

struct Reply
{
    Outcome outcome = Outcome::NotReached;
    int status = 0;
    int retryAfter = -1;
    QByteArray body;
    QString refusal; // why the listener was not trusted
};

// The newest session id the server sent replaces the one kept.
void takeHeader(const QByteArray &block, int *status, qint64 *contentLength, QString *sessionId, int *retryAfter)
{
    const VRO::relay::ReplyHeader header = VRO::relay::readReplyHeader(block);
    *status = header.status;
    *retryAfter = header.retryAfter;
    *contentLength = header.contentLength;
    if (header.sawSession)
        *sessionId = header.sessionId;
}

Reply post(const VRO::mcp::McpConfig &config, const QByteArray &body, QString *sessionId)
{
    Reply reply;
    const QUrl url(config.url());
    const QString host = url.host();
    const int port = url.port(80);
    QTcpSocket socket;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    else
        socket.connectToHost(QHostAddress(host), quint16(port));
    if (!socket.waitForConnected(kConnectMs))
        return reply;
    // Before the token goes out: the listener must be the one the file's
    // writer holds.
    const VRO::mcp::LoopbackConnection ends{socket.localAddress().toIPv4Address(), socket.localPort(),
                                            socket.peerAddress().toIPv4Address(), socket.peerPort()};
    if (socket.peerAddress().protocol() != QAbstractSocket::IPv4Protocol
        || !VRO::mcp::servedByProcess(config.pid, config.processStart, ends, &reply.refusal)) {
        if (reply.refusal.isEmpty())
            reply.refusal = QStringLiteral("the port cannot be checked over IPv6");
        socket.abort();
        reply.outcome = Outcome::Stranger;
        return reply;
    }
    QByteArray request = "POST " + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\n";
    request += "Host: " + host.toUtf8() + "\r\n";
    request += "Authorization: Bearer " + config.token.toUtf8() + "\r\n";
    request += "Content-Type: application/json\r\n";
    if (!sessionId->isEmpty())
        request += "Mcp-Session-Id: " + sessionId->toUtf8() + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kSendMs))
            return reply;

    QByteArray buffer;
    qsizetype headerEnd = -1;
    qint64 contentLength = -1;
    bool cut = false;
    bool timedOut = false;
    const auto overBound = [&] {
        return headerEnd < 0 ? buffer.size() > kMaxReplyHeaderBytes
                             : contentLength > kMaxReplyBodyBytes || buffer.size() - (headerEnd + 4) > kMaxReplyBodyBytes;
    };
    while (true) {
        if (headerEnd < 0) {
            headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd >= 0)
                takeHeader(buffer.left(headerEnd), &reply.status, &contentLength, sessionId, &reply.retryAfter);
        }
        if (headerEnd >= 0 && contentLength >= 0 && buffer.size() - (headerEnd + 4) >= contentLength) {
            cut = true;
            break;
        }
        if (overBound()) {
            socket.abort();
            reply.outcome = Outcome::TooLarge;
            return reply;
        }
        if (!socket.waitForReadyRead(answerSeconds() * 1000)) {
            timedOut = socket.state() == QAbstractSocket::ConnectedState;
            cut = contentLength >= 0;
            break;
        }
        buffer += socket.readAll();
    }
    buffer += socket.readAll();
    if (headerEnd < 0) {
        headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd >= 0)
            takeHeader(buffer.left(headerEnd), &reply.status, &contentLength, sessionId, &reply.retryAfter);
    }
    if (headerEnd < 0) {
        reply.outcome = timedOut ? Outcome::NoAnswer : Outcome::NotReached;
        return reply;
    }
    reply.body = buffer.mid(headerEnd + 4);
    if (cut && contentLength >= 0 && reply.body.size() > contentLength)
        reply.body.truncate(qsizetype(contentLength));
    if (reply.body.size() > kMaxReplyBodyBytes) {
        reply.outcome = Outcome::TooLarge;
        return reply;
    }
    reply.outcome = Outcome::Reply;
    socket.disconnectFromHost();
    return reply;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same names as the main program's, or mcp.json is looked for in
    // another folder.
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));

    VRO::mcp::McpConfig config;
    if (!readUsable(&config)) {
        note(kNotRunning.toUtf8());
        return 1;
    }

    QString sessionId;
    VRO::relay::LineReader input(
        [](char *buffer, qsizetype capacity) {
            while (true) {
                const ssize_t got = ::read(STDIN_FILENO, buffer, size_t(capacity));
                if (got >= 0 || errno != EINTR)
                    return qsizetype(got);
            }
        },
        kMaxLineBytes);
    QByteArray line;
    while (true) {
        const VRO::relay::LineReader::Result read = input.next(&line);
        if (read == VRO::relay::LineReader::Result::End)
            break;
        if (read == VRO::relay::LineReader::Result::TooLong) {
            // Its id was in the part dropped.
            note("an input line longer than 16 MiB was dropped.");
            writeError(QJsonValue::Null, kLineTooLong);
            continue;
        }
        // Trimmed in place: a long line is held once.
        const QByteArray body = std::move(line).trimmed();
        if (body.isEmpty())
            continue;
        const QJsonObject message = QJsonDocument::fromJson(body).object();
        const bool hasId = message.contains(QStringLiteral("id"));
        const QJsonValue id = message.value(QStringLiteral("id"));

        if (!readUsable(&config)) {
            if (hasId)
                writeError(id, kNotRunning);
            continue;
        }
        if (!loopbackHost(config.host)) {
            note("mcp.json names a host that is not this computer's loopback; nothing is sent there.");
            if (hasId)
                writeError(id, kNotRunning);
            continue;
        }

        Reply reply = post(config, body, &sessionId);
        for (int retry = 0; retry < kMaxRetries && reply.outcome == Outcome::Reply && reply.status == 503
                            && reply.retryAfter >= 0 && reply.retryAfter <= kMaxRetryWaitSeconds;
             ++retry) {
            ::sleep(unsigned(reply.retryAfter));
            reply = post(config, body, &sessionId);
        }
        if (reply.outcome == Outcome::Stranger) {
            note("the port mcp.json names is not the server of the VRO Quillet that wrote it ("
                 + reply.refusal.toUtf8() + "); nothing was sent.");
            if (hasId)
                writeError(id, kNotRunning);
            continue;
        }
        if (reply.outcome == Outcome::TooLarge) {
            note("the MCP server's reply was too large.");
            if (hasId)
                writeError(id, kTooLarge);
            continue;
        }
        if (reply.outcome != Outcome::Reply) {
            note("could not reach the MCP server.");
            if (hasId)
                writeError(id, reply.outcome == Outcome::NoAnswer ? noAnswer(answerSeconds()) : kNotRunning);
            continue;
        }
        const QByteArray text = reply.body.trimmed();
        if (reply.status >= 200 && reply.status <= 299) {
            if (!text.isEmpty())
                writeLine(VRO::relay::asOneLine(text));
            else if (hasId)
                writeError(id, QStringLiteral("VRO Quillet MCP server sent an empty reply."));
            continue;
        }
        note("server replied HTTP " + QByteArray::number(reply.status));
        if (hasId)
            writeError(id, QStringLiteral("VRO Quillet MCP server replied HTTP %1: %2")
                               .arg(reply.status)
                               .arg(QString::fromUtf8(text)));
    }
    return 0;
}
