#include "automation/McpEndpointKeeper.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace VRO::mcp {

namespace {
constexpr int kPollMs = 5000;
}

McpEndpointKeeper::McpEndpointKeeper(QObject *parent)
    : QObject(parent)
    , watcher(new QFileSystemWatcher(this))
    , poll(new QTimer(this))
{
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &McpEndpointKeeper::check);
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, &McpEndpointKeeper::check);
}

void McpEndpointKeeper::publish(const McpConfig &config)
{
    published = config;
    published.write();
    // The folder exists once the file is written; a rename over the file is
    // a change of the folder, so this sees every writer's replacement.
    watchFolder();
    poll->start();
}

void McpEndpointKeeper::withdraw()
{
    if (!poll->isActive())
        return;
    poll->stop();
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    published.removeIfCurrent();
}

void McpEndpointKeeper::watchFolder()
{
    const QString folder = QFileInfo(McpConfig::filePath()).absolutePath();
    if (!watcher->directories().contains(folder))
        watcher->addPath(folder);
}

void McpEndpointKeeper::check()
{
    // Kept while the poll runs: publish() starts it, withdraw() stops it.
    if (!poll->isActive())
        return;
    bool ok = false;
    const McpConfig current = McpConfig::read(&ok);
    const bool ours = ok && current.port == published.port && current.token == published.token;
    if (!ours && (!ok || !current.enabled || current.token.isEmpty() || current.ownerGone())) {
        published.write();
        // A folder removed and made again is a new folder to watch.
        watchFolder();
    }
    emit checked();
}

} // namespace VRO::mcp
