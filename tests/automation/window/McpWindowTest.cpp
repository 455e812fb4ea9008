#include "../McpTestClient.h"

#include "app/MainWindow.h"
#include "automation/McpConfig.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <memory>

using namespace VRO;

namespace {

QJsonObject callTool(McpService &service, const QString &name)
{
    return service.server()->handleToolsCall(QJsonObject{{"name", name}});
}

} // namespace

TEST(McpWindow, ServiceAnswersTheSummaryOfTheActiveDocumentAndEndsWithTheWindow)
{
    mcp::McpConfig::remove();
    auto window = std::make_unique<MainWindow>();
    McpService *service = window->mcpService();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->parent(), window.get());
    // The window switches the server from its configuration at start-up.
    EXPECT_EQ(service->isEnabled(), window->appConfig.mcpServerEnabled);

    const QJsonObject result = callTool(*service, QStringLiteral("document_summary"));
    ASSERT_FALSE(result.value("isError").toBool())
        << result.value("content").toArray().at(0).toObject().value("text").toString().toStdString();
    const QJsonObject summary =
        QJsonDocument::fromJson(result.value("content").toArray().at(0).toObject().value("text").toString().toUtf8())
            .object();
    EXPECT_EQ(summary.value("units").toString(), QStringLiteral("mm, Z-up, degrees"));
    EXPECT_TRUE(summary.value("filePath").isNull()); // never saved
    ASSERT_NE(window->activeSession(), -1);
    EXPECT_EQ(summary.value("name").toString(),
              window->documentSessions()[size_t(window->activeSession())]->tabTitle);
    EXPECT_GT(summary.value("objectCount").toInt(), 0);

    // Closing the window while the server listens withdraws the endpoint.
    service->setEnabled(true);
    const bool listened = service->isRunning();
    if (listened)
        EXPECT_TRUE(QFileInfo::exists(mcp::McpConfig::filePath()));
    window.reset();
    EXPECT_FALSE(QFileInfo::exists(mcp::McpConfig::filePath()));
}
