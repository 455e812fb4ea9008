#pragma once

// A raw HTTP client for the automation server's tests: writes exactly the
// bytes a case gives and reads back whole responses, all on the test's own
// thread with its event loop running, every wait bounded.

#include "support/WaitUntil.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace VRO::test {

// A port with fifteen more above it, free a moment ago.
inline quint16 freeBase()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0) && probe.serverPort() < 65000)
            return probe.serverPort();
    }
    return 0;
}


struct HttpReply
{
    int status = 0;
    QByteArray head; // status line and headers
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Splits complete responses off the front of bytes.
inline QList<HttpReply> splitReplies(QByteArray bytes)
{
    QList<HttpReply> replies;
    while (true) {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        HttpReply reply;
        reply.head = bytes.left(end);
        const QList<QByteArray> words = reply.head.split(' ');
        reply.status = words.size() > 1 ? words[1].toInt() : -1;
        const qsizetype length = reply.header("content-length").toLongLong();
        if (bytes.size() < end + 4 + length)
            break;
        reply.body = bytes.mid(end + 4, length);
        replies.append(reply);
        bytes.remove(0, end + 4 + length);
    }
    return replies;
}

class RawClient
{
public:
    explicit RawClient(quint16 port)
        : socket(std::make_unique<QTcpSocket>())
    {
        socket->connectToHost(QHostAddress::LocalHost, port);
        waitUntil([this] { return socket->state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    bool connected() const { return socket->state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    // Waits for count responses (or the close of the connection).
    QList<HttpReply> read(int count = 1, int ms = 3000)
    {
        waitUntil(
            [&] {
                received += socket->readAll();
                return splitReplies(received).size() >= count
                       || socket->state() == QAbstractSocket::UnconnectedState;
            },
            ms);
        received += socket->readAll();
        return splitReplies(received);
    }
    bool waitClosed(int ms = 3000)
    {
        return waitUntil(
            [&] {
                received += socket->readAll();
                return socket->state() == QAbstractSocket::UnconnectedState;
            },
            ms);
    }
    QByteArray received;
    std::unique_ptr<QTcpSocket> socket;
};

inline QByteArray postBytes(const QByteArray &body, const QString &token, const QByteArray &extraHeaders = {})
{
    QByteArray bytes = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.isNull())
        bytes += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    bytes += extraHeaders;
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return bytes;
}

// One request on a fresh connection.
inline HttpReply exchange(quint16 port, const QByteArray &bytes)
{
    RawClient client(port);
    client.send(bytes);
    const QList<HttpReply> replies = client.read(1);
    return replies.isEmpty() ? HttpReply() : replies.first();
}

} // namespace VRO::test
