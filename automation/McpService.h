#pragma once

#include "automation/McpConfig.h"

#include <QObject>


namespace VRO {

// The main window's switch of the automation server. This build carries no
// server: switching on records the wish and reports why nothing listens.
class McpService : public QObject
{
    Q_OBJECT
public:
    explicit McpService(QObject *window);
    ~McpService() override;

    void setEnabled(bool on);
    bool isEnabled() const { return wanted; }
    bool isRunning() const { return false; }
    mcp::McpConfig config() const { return mcp::McpConfig(); }
    QString lastError() const { return error; }

signals:
    void runningChanged(bool running);

private:
    bool wanted = false;
    QString error;
};

} // namespace VRO
