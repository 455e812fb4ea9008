#pragma once

#include <QString>
#include <QtGlobal>

namespace VRO::mcp {

// Both ends of an IPv4 connection on this machine; addresses in host order.
struct LoopbackConnection
{
    quint32 clientAddress = 0;
    quint16 clientPort = 0;
    quint32 serverAddress = 0;
    quint16 serverPort = 0;
};

// Whether the connection ends at a listener that the process pid (started at
// processStart, as mcp.json records) holds, and at a socket of this user's:
// a file of ours can still name a port that another program took after our
// server stopped, or one that a stranger bound first. Read from the kernel's
// socket and process tables; false, with *why set, when that cannot be shown.
bool servedByProcess(qint64 pid, qint64 processStart, const LoopbackConnection &connection, QString *why);

} // namespace VRO::mcp
