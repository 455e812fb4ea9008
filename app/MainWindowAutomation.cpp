// What the automation server's tools read of the window.
#include "app/MainWindow.h"

#include "automation/McpDocumentSummary.h"
#include "automation/McpService.h"

#include <QPointer>

namespace VRO {

void MainWindow::installAutomationHost()
{
    if (!automationService)
        return;
    // The service may outlive a closing window's last event; the guard
    // reads as null then.
    const QPointer<MainWindow> window(this);
    automationService->setDocumentSummary([window](QString *error) {
        if (!window || !window->document()) {
            if (error)
                *error = QStringLiteral("No active document.");
            return QJsonObject();
        }
        const int index = window->activeSession();
        const auto &all = window->documentSessions();
        const bool known = index >= 0 && size_t(index) < all.size();
        return mcp::documentSummary(*window->document(), known ? all[size_t(index)]->filePath : QString(),
                                    known ? all[size_t(index)]->tabTitle : QString());
    });
}

} // namespace VRO
