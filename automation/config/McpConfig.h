#pragma once

#include <QString>

#include <cstdint>

namespace VRO::mcp {

// Where the automation server listens and the token it asks for, as kept in
// mcp.json while it listens.
struct McpConfig
{
    bool enabled = false;
    QString host = QStringLiteral("127.0.0.1");
    std::uint16_t port = 0;
    QString token;

    QString url() const;
    static QString filePath();
    // 32 lower-case hexadecimal digits from the system's secure random source.
    static QString generateToken();
    // Readable by the user alone: the token is a secret. Replaces the file
    // whole; false when it could not be written.
    bool write() const;
    // The defaults, with *ok false, when the file is missing, unreadable or
    // not one JSON object.
    static McpConfig read(bool *ok);
    static void remove();
    // Deletes the file only while it still names this port and token, so a
    // second server's file outlives the first server's stop; true when
    // deleted.
    bool removeIfCurrent() const;
};

} // namespace VRO::mcp
