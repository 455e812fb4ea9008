#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace VRO::mcp::http {

// Bounds on what one request may hold; a client that exceeds them is
// answered and dropped rather than buffered without end.
inline constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
inline constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

// One request read from the front of a connection's buffer.
struct Request
{
    enum class State {
        Incomplete, // wait for more bytes
        Complete,   // header and body are in the buffer
        Rejected,   // answer rejectStatus and close the connection
    };
    State state = State::Incomplete;
    int rejectStatus = 0;
    QString method; // upper-cased
    QString path;
    QByteArray body;
    QString authorization;
    QString sessionId;
    // Every Origin value in the order sent (a browser sends one); the Host
    // value is empty when the header is absent.
    QList<QByteArray> origins;
    QByteArray host;
    bool keepAlive = true;
    qsizetype consumed = 0;
    // The header has arrived and the fields above are read; the body may
    // still be on its way.
    bool headerComplete = false;
};

// Parses the request at the front of buffer. Never reads past its end.
Request parseRequest(const QByteArray &buffer);

// True when every Origin the request carries and its Host (if any) name this
// machine's loopback: a page elsewhere that reaches the port through a
// rebound name is refused even when it holds the token.
bool fromLoopbackPage(const Request &request);

// The reason phrase of a status this server sends.
QString reasonPhrase(int status);

// The bytes of one complete response.
QByteArray response(int status, const QByteArray &body, const QString &contentType, const QString &sessionId,
                    bool keepAlive);

// A 503 that asks the client to come back after `seconds`, with a JSON-RPC
// error (id null) saying why; the connection closes after it.
QByteArray retryLater(int seconds, const QString &message);

// True when presented equals expected, in time that does not depend on
// where they first differ.
bool constantTimeEquals(const QByteArray &presented, const QByteArray &expected);

} // namespace VRO::mcp::http
