#pragma once

#include "automation/config/McpConfig.h"
#include "automation/McpTypes.h"

#include <QObject>

#include <functional>

namespace VRO {

namespace mcp {
class McpServer;
}

// The main window's side of the automation server: owns the one server,
// switches it, counts its use and answers its tools through callbacks the
// window and the scripting runtime install.
class McpService : public QObject
{
    Q_OBJECT
public:
    using PythonRunner = std::function<mcp::McpPythonResult(const QString &code, const QString &summary)>;
    using DocsProvider = std::function<QString(const QString &topic)>;
    using Capture = decltype(mcp::McpHost::screenshot);
    using Summary = decltype(mcp::McpHost::documentSummary);

    // The window is the parent; the service lives and dies with it.
    explicit McpService(QObject *window);
    ~McpService() override;

    // On: listen from port 7333 unless already listening. Off: stop.
    void setEnabled(bool on);
    // The last wish given to setEnabled.
    bool isEnabled() const { return wanted; }
    bool isRunning() const;
    mcp::McpConfig config() const;
    QString lastError() const;

    void setPythonRunner(PythonRunner runner);
    void setDocsProvider(DocsProvider provider);
    // The window's capture and document summary; until set, the tools
    // that need them say they are not available.
    void setCapture(Capture capture);
    void setDocumentSummary(Summary summary);

    mcp::McpServer *server() const { return mcpServer; }

    static constexpr std::uint16_t kFirstPort = 7333;

signals:
    void runningChanged(bool running);

private:
    void countUsage(const QString &event, const QString &detail);

    mcp::McpServer *mcpServer = nullptr;
    PythonRunner pythonRunner;
    DocsProvider docsProvider;
    bool wanted = false;
};

} // namespace VRO
