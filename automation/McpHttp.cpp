#include "automation/McpHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace VRO::mcp::http {

namespace {

Request rejected(int status)
{
    Request request;
    request.state = Request::State::Rejected;
    request.rejectStatus = status;
    request.keepAlive = false;
    return request;
}

// A Content-Length of plain decimal digits within the body limit; -1 for
// anything else (signs, spaces inside, hexadecimal, overflow).
qint64 readContentLength(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > 18)
        return -1;
    qint64 length = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

// "127.0.0.1", "localhost" or "[::1]", with an optional decimal port.
bool isLoopbackAuthority(const QByteArray &authority)
{
    for (const QByteArray name : {QByteArray("127.0.0.1"), QByteArray("localhost"), QByteArray("[::1]")}) {
        if (authority.size() < name.size() || authority.left(name.size()).toLower() != name)
            continue;
        const QByteArray rest = authority.mid(name.size());
        if (rest.isEmpty())
            return true;
        if (rest.size() < 2 || rest.size() > 6 || rest[0] != ':')
            return false;
        for (qsizetype i = 1; i < rest.size(); ++i)
            if (rest[i] < '0' || rest[i] > '9')
                return false;
        return true;
    }
    return false;
}

// Whether a Connection value lists the given option among its
// comma-separated ones, in any case.
bool listsOption(const QByteArray &value, const char *option)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(option, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool fromLoopbackPage(const Request &request)
{
    if (!request.host.isEmpty() && !isLoopbackAuthority(request.host))
        return false;
    // "null" (a sandboxed frame or a file) is as foreign as any other site.
    static const QByteArray scheme = "http://";
    for (const QByteArray &origin : request.origins)
        if (origin.size() <= scheme.size() || origin.left(scheme.size()).toLower() != scheme
            || !isLoopbackAuthority(origin.mid(scheme.size())))
            return false;
    return true;
}

Request parseRequest(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() > kMaxHeaderBytes ? rejected(431) : Request();
    if (end > kMaxHeaderBytes)
        return rejected(431);

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    if (words.size() < 2 || words[0].isEmpty() || words[1].isEmpty())
        return rejected(400);

    Request request;
    request.method = QString::fromLatin1(words[0]).toUpper();
    request.path = QString::fromLatin1(words[1]);
    // An HTTP/1.0 client closes unless it asks to keep the connection; one
    // kept open for it waits for an end that never comes.
    const bool http10 = words.size() > 2 && words[2].compare("HTTP/1.0", Qt::CaseInsensitive) == 0;
    qint64 contentLength = 0;
    bool sawLength = false;
    bool sawHost = false;
    bool sawAuthorization = false;
    bool closeAsked = false;
    bool keepAsked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray raw = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 length = readContentLength(raw);
            // Two lengths that disagree leave the body's end to guesswork.
            if (length < 0 || (sawLength && length != contentLength))
                return rejected(400);
            contentLength = length;
            sawLength = true;
        } else if (name == "transfer-encoding") {
            // Bodies are framed by Content-Length alone; a chunked body read
            // as the next request would be answered as one.
            return rejected(501);
        } else if (name == "mcp-session-id") {
            request.sessionId = QString::fromUtf8(raw);
        } else if (name == "authorization") {
            // Which of two tokens is meant is guesswork, as with two hosts.
            if (sawAuthorization)
                return rejected(400);
            request.authorization = QString::fromUtf8(raw);
            sawAuthorization = true;
        } else if (name == "origin") {
            request.origins.append(raw);
        } else if (name == "host") {
            // Which of two hosts is meant is guesswork, and a check of either
            // one alone can be passed by the other.
            if (sawHost)
                return rejected(400);
            request.host = raw;
            sawHost = true;
        } else if (name == "connection") {
            closeAsked = closeAsked || listsOption(raw, "close");
            keepAsked = keepAsked || listsOption(raw, "keep-alive");
        }
    }
    if (contentLength > kMaxBodyBytes)
        return rejected(413);
    request.keepAlive = !closeAsked && (!http10 || keepAsked);

    request.headerComplete = true;
    const qsizetype bodyStart = end + 4;
    if (buffer.size() - bodyStart < contentLength)
        return request; // the body is still on its way
    request.body = buffer.mid(bodyStart, qsizetype(contentLength));
    request.consumed = bodyStart + qsizetype(contentLength);
    request.state = Request::State::Complete;
    return request;
}

QString reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 202:
        return QStringLiteral("Accepted");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 413:
        return QStringLiteral("Payload Too Large");
    case 431:
        return QStringLiteral("Request Header Fields Too Large");
    case 501:
        return QStringLiteral("Not Implemented");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        return QStringLiteral("Error");
    }
}

QByteArray response(int status, const QByteArray &body, const QString &contentType, const QString &sessionId,
                    bool keepAlive)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status).toLatin1() + "\r\n";
    if (!body.isEmpty() || !contentType.isEmpty())
        bytes += "Content-Type: " + contentType.toLatin1() + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!sessionId.isEmpty())
        bytes += "Mcp-Session-Id: " + sessionId.toLatin1() + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    bytes += "\r\n";
    bytes += body;
    return bytes;
}

QByteArray retryLater(int seconds, const QString &message)
{
    const QJsonObject error{{QStringLiteral("code"), -32000}, {QStringLiteral("message"), message}};
    const QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                            {QStringLiteral("id"), QJsonValue()},
                            {QStringLiteral("error"), error}};
    QByteArray bytes = response(503, QJsonDocument(reply).toJson(QJsonDocument::Compact),
                                QStringLiteral("application/json"), QString(), false);
    // After the status line, before the other headers.
    bytes.insert(bytes.indexOf("\r\n") + 2, "Retry-After: " + QByteArray::number(seconds) + "\r\n");
    return bytes;
}

bool constantTimeEquals(const QByteArray &presented, const QByteArray &expected)
{
    // Every byte of the expected value is looked at whatever was presented,
    // and a length difference only joins the sum at the end.
    unsigned difference = presented.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const unsigned char a = i < presented.size() ? uchar(presented[i]) : 0;
        difference |= a ^ uchar(expected[i]);
    }
    return difference == 0 && !expected.isEmpty();
}

} // namespace VRO::mcp::http
