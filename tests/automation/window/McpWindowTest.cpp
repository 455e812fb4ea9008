/*
 * Checks the automation service that a main window owns: its answers about the active document,
 * its endpoint file and its switch in the Preferences. The endpoint file lives outside the window,
 * so the first test removes any old one before it starts. Tool calls go straight to the server
 * object and need no open port. Where a port does matter, both tests allow for the server not
 * being able to listen.
 */
#include "automation/config/McpConfig.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"

#include "app/MainWindow.h"
#include "app/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace VRO;

TEST(McpWindow, ServiceAnswersTheSummaryOfTheActiveDocumentAndEndsWithTheWindow)
{
    mcp::McpConfig::remove();
    // Held by pointer so that the test can destroy the window midway and look at what remains.
    auto window = std::make_unique<MainWindow>();
    McpService *service = window->mcpService();
    ASSERT_TRUE(service);
    // As a child of the window the service is deleted with it, so the pointer must not be used
    // after the reset below.
    EXPECT_EQ(service->parent(), window.get());
    // The window switches the server from its configuration at start-up.
    EXPECT_EQ(service->isEnabled(), window->appConfig.mcpServerEnabled);

    const QJsonObject result =
        service->server()->handleToolsCall(QJsonObject{{"name", QStringLiteral("document_summary")}});
    const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
    ASSERT_FALSE(result.value("isError").toBool()) << text.toStdString();
    // The answer's text is itself a JSON document and has to be parsed a second time.
    const QJsonObject summary = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(summary.value("units").toString(), QStringLiteral("mm, Z-up, degrees"));
    // A missing key would read as undefined, not null, so the summary must carry the key with an
    // explicit null.
    EXPECT_TRUE(summary.value("filePath").isNull()); // never saved
    // Without an active session the index is -1, which the cast below would turn into a huge
    // position.
    ASSERT_NE(window->sessions().activeIndex(), -1);
    EXPECT_EQ(summary.value("name").toString(), window->sessions().all()[size_t(window->sessions().activeIndex())]->tabTitle);
    EXPECT_FALSE(summary.value("name").toString().isEmpty());
    EXPECT_GT(summary.value("objectCount").toInt(), 0);

    // Off screen there is no canvas to capture, and the capture says why.
    const QJsonObject capture =
        service->server()->handleToolsCall(QJsonObject{{"name", QStringLiteral("screenshot")},
                                                       {"arguments", QJsonObject{{"view", "sheet"}, {"sheet", "x'y"}}}});
    EXPECT_TRUE(capture.value("isError").toBool());
    // The name is repeated as it was given, with its own quote mark left as it is.
    EXPECT_EQ(capture.value("content").toArray().at(0).toObject().value("text").toString(),
              QStringLiteral("No sheet named 'x'y'."));

    // Closing the window while the server listens withdraws the endpoint.
    service->setEnabled(true);
    if (service->isRunning()) {
        EXPECT_TRUE(QFileInfo::exists(mcp::McpConfig::filePath()));
    }
    window.reset();
    // Holds in both cases: the file was withdrawn with the window, or the server never got to
    // listen.
    EXPECT_FALSE(QFileInfo::exists(mcp::McpConfig::filePath()));
}

namespace {

struct PreferencesView
{
    QStringList fields;
    bool offLabel = false;
};

// Opens the window's Preferences, reads what it shows about the server,
// optionally unticks the server and answers OK.
PreferencesView openPreferences(MainWindow &window, bool untickServer)
{
    PreferencesView seen;
    // Opening the Preferences blocks until the dialog closes, so the reading has to happen from a
    // timer that fires inside the dialog's own event loop.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Until the dialog is up, each tick finds no match and the timer tries again 10 ms later.
        auto *dialog = qobject_cast<PreferencesDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, so that no further tick can read or accept the dialog twice.
        closer.stop();
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->isReadOnly() && !edit->text().contains(QStringLiteral("plotrelay")))
                seen.fields << edit->text();
        for (QLabel *label : dialog->findChildren<QLabel *>())
            seen.offLabel = seen.offLabel || label->text().startsWith(QStringLiteral("The server is off."));
        if (untickServer)
            dialog->mcpEnabledCheck->setChecked(false);
        dialog->onAccepted();
    });
    // Must start before the blocking call. The lambda refers to locals of this function, which
    // stay alive because that call returns before they go.
    closer.start();
    window.onOpenPreferences();
    return seen;
}

} // namespace

TEST(McpWindow, PreferencesShowTheLiveEndpointAndSwitchItOff)
{
    MainWindow window;
    // Flag and service are both switched on here, so the test does not depend on the configuration
    // the window started with.
    window.appConfig.mcpServerEnabled = true;
    McpService *service = window.mcpService();
    service->setEnabled(true);
    if (!service->isRunning()) {
        // Every port of the range is held elsewhere on this machine.
        EXPECT_TRUE(service->lastError().startsWith(QStringLiteral("Could not bind a loopback port near 7333: ")));
        return;
    }
    // Kept as a copy from before the dialog stops the server, to compare with what the dialog
    // showed.
    const mcp::McpConfig live = service->config();
    PreferencesView view = openPreferences(window, true);
    EXPECT_FALSE(view.offLabel);
    // The order counts: the address comes first, then the token.
    EXPECT_EQ(view.fields, (QStringList{live.url(), live.token}));
    // OK with the box unticked stops the server and withdraws the file.
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(window.appConfig.mcpServerEnabled);
    EXPECT_FALSE(QFileInfo::exists(mcp::McpConfig::filePath()));
    view = openPreferences(window, false);
    EXPECT_TRUE(view.offLabel);
    EXPECT_TRUE(view.fields.isEmpty()) << view.fields.join(QLatin1Char('|')).toStdString();
}
