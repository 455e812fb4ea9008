#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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
    // The process that wrote the file, and the kernel's start time of it in
    // clock ticks after boot, which tells it from a later process given the
    // same id; both 0 in a file that names none.
    qint64 pid = 0;
    qint64 processStart = 0;

    QString url() const;
    static QString filePath();
    // 32 lower-case hexadecimal digits from the system's secure random source.
    static QString generateToken();
    // Readable by the user alone: the token is a secret. Replaces the file
    // whole, naming this process as the one that listens, in a folder that
    // only the user may write (clients trust no other); false when it could
    // not be written.
    bool write() const;
    // True when the process the file names is not running any more (or no
    // process is named): whatever listens on the port now is no server of
    // ours and must not be sent the token.
    bool ownerGone() const;
    // Deletes a file whose owner is gone, left by a run that could not
    // withdraw it; true when deleted.
    static bool removeIfStale();
    // The defaults, with *ok false, when the file is missing, unreadable or
    // not one JSON object.
    static McpConfig read(bool *ok);
    // As read(), for a client about to send the token where the file says:
    // only a plain file of this user's, in a folder of this user's, neither
    // of them writable by anyone else, is read. Otherwise the defaults, with
    // *ok false and *refusal saying why (empty when there is no file).
    static McpConfig readOwn(bool *ok, QString *refusal);
    // The kernel's start time of a process, in clock ticks after boot; -1
    // when there is no such process, 0 where the system keeps no record.
    static qint64 startTimeOf(qint64 pid);
    static void remove();
    // Deletes the file only while it still names this port and token, so a
    // second server's file outlives the first server's stop; true when
    // deleted.
    bool removeIfCurrent() const;

private:
    static McpConfig fromBytes(const QByteArray &bytes, bool *ok);
};

} // namespace VRO::mcp
