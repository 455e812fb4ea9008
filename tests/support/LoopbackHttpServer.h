#pragma once

// A small HTTP server on 127.0.0.1 for tests of clients that upload. It lives
// on the thread that creates it (the test's event loop must run), caps what
// it buffers, and closes itself after its lifetime so no test can hang on it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QEventLoop>

#include <functional>

class LoopbackHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    enum class Mode {
        Reply,     // a status line with the configured status
        Silent,    // read the request, never answer
        RawReply,  // write rawReply as is, then close
    };

    explicit LoopbackHttpServer(int status = 200, int lifetimeMs = 60000)
        : m_status(status)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
        QTimer::singleShot(lifetimeMs, this, [this] { shutDown(); });
    }
    ~LoopbackHttpServer() override { shutDown(); }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void setStatus(int status) { m_status = status; }
    void setMode(Mode mode) { m_mode = mode; }
    void setRawReply(const QByteArray &bytes) { m_rawReply = bytes; }
    // Runs when a whole request has arrived, before the reply goes out.
    std::function<void(const Request &)> onRequest;

    const QList<Request> &requests() const { return m_requests; }
    int connections() const { return m_connections; }

    // The connections accepted before a probe connection of our own that is
    // made now: the listening socket hands connections over in the order
    // they were made, so once the probe is seen, every connection a client
    // made before this call has been counted. For a client that is done
    // (its sends finished or its thread joined) this says "it connected
    // N times" without waiting a fixed time. -1 when the probe never came.
    int connectionsBeforeProbe(int ms = 10000)
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port());
        if (!probe.waitForConnected(ms))
            return -1;
        m_probePort = probe.localPort();
        m_probeSeen = false;
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        m_probeLoop = &loop;
        loop.exec();
        m_probeLoop = nullptr;
        m_probePort = 0;
        return m_probeSeen ? m_connections : -1;
    }

    static constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            if (m_probePort != 0 && socket->peerPort() == m_probePort) {
                m_probeSeen = true;
                socket->deleteLater();
                if (m_probeLoop)
                    m_probeLoop->quit();
                continue;
            }
            ++m_connections;
            m_sockets.append(socket);
            auto *buffer = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { read(socket, *buffer); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (m_mode == Mode::RawReply) {
                socket->write(m_rawReply);
                socket->flush();
                socket->disconnectFromHost();
            }
        }
    }

    void read(QTcpSocket *socket, QByteArray &buffer)
    {
        buffer += socket->read(kMaxRequestBytes - buffer.size());
        if (buffer.size() >= kMaxRequestBytes) {
            socket->abort();
            return;
        }
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0 || m_mode == Mode::RawReply)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() - (headEnd + 4) < length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.clear();
        m_requests.append(request);
        if (onRequest)
            onRequest(request);
        if (m_mode == Mode::Silent)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
    }

    void shutDown()
    {
        m_server.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
        m_sockets.clear();
    }

    QTcpServer m_server;
    int m_status;
    Mode m_mode = Mode::Reply;
    QByteArray m_rawReply;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connections = 0;
    quint16 m_probePort = 0;
    bool m_probeSeen = false;
    QEventLoop *m_probeLoop = nullptr;
};
