#pragma once

// Runs plotrelay as an MCP client does, one line in, one line out, and a
// scripted HTTP server for it to reach; every wait bounded.

#include "automation/config/McpConfig.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace VRO::test {

// The relay finds mcp.json under the main program's names; the suite
// publishes and reads it under the same ones.
inline void useTarnwickNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
}

inline void publish(quint16 port, const QString &token, const QString &host = QStringLiteral("127.0.0.1"))
{
    mcp::McpConfig config;
    config.enabled = true;
    config.host = host;
    config.port = port;
    config.token = token;
    config.write();
}

class Relay
{
public:
    explicit Relay(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VRO_PLOTRELAY_PATH));
        process.start();
        process.waitForStarted(5000);
    }
    ~Relay()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
    void send(const QByteArray &bytes) { process.write(bytes); }
    // The next complete output line, or empty after ms.
    QByteArray line(int ms = 5000)
    {
        waitUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains('\n') || process.state() == QProcess::NotRunning;
            },
            ms);
        out += process.readAllStandardOutput();
        const qsizetype end = out.indexOf('\n');
        if (end < 0)
            return QByteArray();
        const QByteArray first = out.left(end);
        out.remove(0, end + 1);
        return first;
    }
    QByteArray takeErr()
    {
        err += process.readAllStandardError();
        const QByteArray all = err;
        err.clear();
        return all;
    }
    // Ends its input and waits for its exit code.
    int finish()
    {
        process.closeWriteChannel();
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000))
            return -1;
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return process.exitCode();
    }
    QProcess process;
    QByteArray out;
    QByteArray err;
};

// One connection at a time: reads a whole request (header and
// Content-Length body) and answers with the bytes the case gives (the next
// of `answers`, else `answer`), then closes unless told to hold the
// connection.
class ScriptedServer
{
public:
    struct Seen
    {
        QByteArray head;
        QByteArray body;
    };
    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray &line : buffer->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    seen.append(Seen{buffer->left(end), buffer->mid(end + 4, length)});
                    buffer->clear();
                    socket->write(answers.isEmpty() ? answer : answers.takeFirst());
                    socket->flush();
                    if (!hold)
                        socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    QTcpServer server;
    QByteArray answer;
    // Taken one a request before `answer`, while there are any.
    QList<QByteArray> answers;
    bool hold = false;
    QList<Seen> seen;
};

inline QJsonObject json(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

inline QString errorMessage(const QByteArray &line)
{
    return json(line).value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

inline const QString kNotRunningText = QStringLiteral(
    "The VRO Quillet MCP server is not running. Start VRO Quillet (MCP is enabled in Preferences -> AI / "
    "Automation), then retry.");

} // namespace VRO::test
