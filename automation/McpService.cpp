#include "automation/McpService.h"

#include "automation/McpServer.h"
#include "diagnostics/usage/UsageMetrics.h"

namespace VRO {

McpService::McpService(QObject *window)
    : QObject(window)
    , mcpServer(new mcp::McpServer(this))
{
    // A run that was killed could not withdraw its file; left, it would send
    // clients (and their token) to whatever takes the port next.
    mcp::McpConfig::removeIfStale();
    connect(mcpServer, &mcp::McpServer::runningChanged, this, &McpService::runningChanged);
    connect(mcpServer, &mcp::McpServer::usage, this, &McpService::countUsage);
    // The forwarders read the installed callbacks at each call, so a later
    // install needs no new host record. Capture and summary go into the
    // record itself: the tools say so while they are missing.
    mcp::McpHost host;
    host.runPython = [this](const QString &code, const QString &label) {
        if (pythonRunner)
            return pythonRunner(code, label);
        mcp::McpPythonResult refused;
        refused.error = QStringLiteral("Python scripting is not available in this session.");
        return refused;
    };
    host.docs = [this](const QString &topic, QString *error) {
        if (docsProvider)
            return docsProvider(topic);
        if (error)
            *error = QStringLiteral("The live docs are not available in this session.");
        return QString();
    };
    mcpServer->host = std::move(host);
}

McpService::~McpService()
{
    mcpServer->stop();
    docsProvider = nullptr;
    pythonRunner = nullptr;
}

void McpService::setEnabled(bool on)
{
    wanted = on;
    if (!on)
        mcpServer->stop();
    else if (!mcpServer->isRunning())
        mcpServer->start(kFirstPort);
}

bool McpService::isRunning() const
{
    return mcpServer->isRunning();
}

mcp::McpConfig McpService::config() const
{
    return mcpServer->config();
}

QString McpService::lastError() const
{
    return mcpServer->lastError();
}

void McpService::setPythonRunner(PythonRunner runner)
{
    pythonRunner = std::move(runner);
}

void McpService::setDocsProvider(DocsProvider provider)
{
    docsProvider = std::move(provider);
}

void McpService::setCapture(Capture callback)
{
    mcpServer->host.screenshot = std::move(callback);
}

void McpService::setDocumentSummary(Summary callback)
{
    mcpServer->host.documentSummary = std::move(callback);
}

void McpService::countUsage(const QString &event, const QString &detail)
{
    using telemetry::UsageMetrics;
    if (!UsageMetrics::enabled())
        return;
    QString key = QStringLiteral("ai.mcp.") + event;
    const QString part = UsageMetrics::sanitize(detail).left(40);
    if (!part.isEmpty())
        key += QLatin1Char('.') + part;
    UsageMetrics::count(key, 1);
}

} // namespace VRO
