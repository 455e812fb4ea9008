#include "automation/McpConfig.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"

#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace VRO;

TEST(McpWindow, ServiceAnswersTheSummaryOfTheActiveDocumentAndEndsWithTheWindow)
{
    mcp::McpConfig::remove();
    auto window = std::make_unique<MainWindow>();
    McpService *service = window->mcpService();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->parent(), window.get());
    // The window switches the server from its configuration at start-up.
    EXPECT_EQ(service->isEnabled(), window->appConfig.mcpServerEnabled);

    const QJsonObject result =
        service->server()->handleToolsCall(QJsonObject{{"name", QStringLiteral("document_summary")}});
    const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
    ASSERT_FALSE(result.value("isError").toBool()) << text.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(summary.value("units").toString(), QStringLiteral("mm, Z-up, degrees"));
    EXPECT_TRUE(summary.value("filePath").isNull()); // never saved
    ASSERT_NE(window->activeSession(), -1);
    EXPECT_EQ(summary.value("name").toString(), window->documentSessions()[size_t(window->activeSession())]->tabTitle);
    EXPECT_FALSE(summary.value("name").toString().isEmpty());
    EXPECT_GT(summary.value("objectCount").toInt(), 0);

    // Off screen there is no canvas to capture, and the capture says why.
    const QJsonObject capture =
        service->server()->handleToolsCall(QJsonObject{{"name", QStringLiteral("screenshot")},
                                                       {"arguments", QJsonObject{{"view", "sheet"}, {"sheet", "x'y"}}}});
    EXPECT_TRUE(capture.value("isError").toBool());
    EXPECT_EQ(capture.value("content").toArray().at(0).toObject().value("text").toString(),
              QStringLiteral("No sheet named 'x'y'."));

    // Closing the window while the server listens withdraws the endpoint.
    service->setEnabled(true);
    if (service->isRunning()) {
        EXPECT_TRUE(QFileInfo::exists(mcp::McpConfig::filePath()));
    }
    window.reset();
    EXPECT_FALSE(QFileInfo::exists(mcp::McpConfig::filePath()));
}
