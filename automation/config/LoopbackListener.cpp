#include "automation/config/LoopbackListener.h"

#include "automation/config/McpConfig.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace VRO::mcp {

namespace {

constexpr char kListen[] = "0A";
// The table of every socket on a busy machine is long, yet bounded.
constexpr qint64 kMaxTableBytes = 64 * 1024 * 1024;

struct Row
{
    quint32 localAddress = 0;
    quint16 localPort = 0;
    quint32 remoteAddress = 0;
    quint16 remotePort = 0;
    QByteArray state;
    qint64 uid = -1;
    QByteArray inode;
};

// "0100007F:1CA5": the address as the kernel holds it in memory, printed as
// a native number, and the port in hexadecimal.
bool readEndpoint(const QByteArray &text, quint32 *address, quint16 *port)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 2 || parts[0].size() != 8 || parts[1].size() != 4)
        return false;
    bool addressOk = false;
    bool portOk = false;
    *address = parts[0].toUInt(&addressOk, 16);
    *port = quint16(parts[1].toUInt(&portOk, 16));
    return addressOk && portOk;
}

// The rows of /proc/net/tcp; false when the table cannot be read.
bool readTable(QList<Row> *rows)
{
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(kMaxTableBytes).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local remote st queues timer retransmits uid timeout inode
        if (fields.size() < 10)
            continue;
        Row row;
        if (!readEndpoint(fields[1], &row.localAddress, &row.localPort)
            || !readEndpoint(fields[2], &row.remoteAddress, &row.remotePort))
            continue;
        row.state = fields[3];
        bool uidOk = false;
        row.uid = fields[7].toLongLong(&uidOk);
        if (!uidOk)
            row.uid = -1;
        row.inode = fields[9];
        rows->append(row);
    }
    return true;
}

// The socket inodes among the open files of pid; empty when they cannot be
// read, as for another user's process.
QSet<QByteArray> socketsOf(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &name : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(folder + QLatin1Char('/') + name);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        // A socket's link reads "socket:[<inode>]".
        const QByteArray text(target, length > 0 ? qsizetype(length) : 0);
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes.insert(text.mid(8, text.size() - 9));
    }
    return inodes;
}

bool fail(QString *why, const char *text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return false;
}

} // namespace

bool servedByProcess(qint64 pid, qint64 processStart, const LoopbackConnection &connection, QString *why)
{
    if (why)
        why->clear();
    // As the kernel prints them: in network order, read as a native number.
    const quint32 serverAddress = qToBigEndian(connection.serverAddress);
    const quint32 clientAddress = qToBigEndian(connection.clientAddress);
    const quint16 serverPort = connection.serverPort;
    QList<Row> rows;
    if (!readTable(&rows))
        return fail(why, "the system's table of connections cannot be read");
    QList<QByteArray> listeners;
    for (const Row &row : rows) {
        if (row.localAddress != serverAddress || row.localPort != serverPort)
            continue;
        if (row.state == kListen) {
            listeners.append(row.inode);
        } else if (row.remoteAddress == clientAddress && row.remotePort == connection.clientPort
                   && row.uid != qint64(::geteuid())) {
            return fail(why, "the port is served by another user's program");
        }
    }
    if (listeners.isEmpty())
        return fail(why, "nothing listens on the port");
    struct stat info = {};
    const QByteArray process = QFile::encodeName(QStringLiteral("/proc/%1").arg(pid));
    if (pid <= 0 || ::stat(process.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return fail(why, "the program that wrote mcp.json is not yours or has ended");
    const QSet<QByteArray> own = socketsOf(pid);
    for (const QByteArray &inode : listeners)
        if (inode == "0" || !own.contains(inode))
            return fail(why, "the port is served by a program other than the one that wrote mcp.json");
    // The sockets read were that process's, not a later one's given its id.
    if (McpConfig::startTimeOf(pid) != processStart)
        return fail(why, "the program that wrote mcp.json has ended");
    return true;
}

} // namespace VRO::mcp
