#pragma once

#include "automation/config/McpConfig.h"

#include <QObject>

class QFileSystemWatcher;
class QTimer;

namespace VRO::mcp {

// Keeps mcp.json naming a server that listens. Another instance may take the
// file over while this one serves, and remove it when it quits; this one then
// writes its own again, as it does for a file deleted or damaged by hand or
// left by an instance that ended without withdrawing it. A file that names a
// live instance is left alone: the newest start is the one clients reach.
class McpEndpointKeeper : public QObject
{
    Q_OBJECT
public:
    explicit McpEndpointKeeper(QObject *parent = nullptr);

    // Writes the file for this server and keeps it so until withdraw().
    void publish(const McpConfig &config);
    // Stops keeping the file and deletes it while it is still this server's.
    void withdraw();

signals:
    // After each look at the file while keeping it, whatever it found.
    void checked();

private:
    void check();
    void watchFolder();

    McpConfig published;
    QFileSystemWatcher *watcher = nullptr;
    // Where the folder cannot be watched, and for an instance that ended
    // without a word: nothing in the folder changes then.
    QTimer *poll = nullptr;
};

} // namespace VRO::mcp
