// A DXF drawing imported into a real window, then read and linted over the
// automation server's loopback endpoint: the check tool returns what
// vro.check finds, run_python's vro.inspect.overview() describes the blocks
// and clusters, and neither leaves an undo step or changes an object.
#include "ImportTestSupport.h"

#include "app/ScriptingUi.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"

#include "../automation/McpTestClient.h"
#include "support/DocumentState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// Two texts on one spot, and two inserts of a block that holds a square and
// a label, far apart.
const char kDrawing[] = "0\nSECTION\n2\nBLOCKS\n"
                        "0\nBLOCK\n8\n0\n2\nSEAT\n70\n0\n10\n0\n20\n0\n30\n0\n3\nSEAT\n"
                        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n"
                        "0\nLINE\n8\n0\n10\n100\n20\n0\n11\n100\n21\n100\n"
                        "0\nTEXT\n8\n0\n10\n10\n20\n10\n40\n20\n1\nSEAT LABEL\n"
                        "0\nENDBLK\n8\n0\n"
                        "0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nTEXT\n8\n0\n10\n5000\n20\n5000\n40\n50\n1\nFIRST NOTE\n"
                        "0\nTEXT\n8\n0\n10\n5000\n20\n5000\n40\n50\n1\nSECOND NOTE\n"
                        "0\nINSERT\n8\n0\n2\nSEAT\n10\n0\n20\n0\n"
                        "0\nINSERT\n8\n0\n2\nSEAT\n10\n20000\n20\n0\n"
                        "0\nENDSEC\n0\nEOF\n";

// A script run directly sets the expected findings. The same check then goes through the server,
// and the document is compared with a snapshot taken between the two.
TEST(InspectCheckLoopback, CheckAndOverviewOfAnImportedDrawingOverHttp)
{
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    // The manager is a single instance for the process, so its folder is pointed at a temporary
    // one. That folder is declared first and so outlives both the window and the shutdown at the
    // end.
    Scripting::ScriptManager::instance().scriptsDir = scripts.path();
    QTemporaryDir dir;
    const QString drawing = writeFile(dir, "plan.dxf", QByteArray(kDrawing));
    ShownWindow shown;
    Scripting::installScriptingUi(&shown.window);
    Document *document = shown.window.document();
    ASSERT_TRUE(document);
    shown.window.scriptImportFileConfigured(drawing, false, {});
    ASSERT_FALSE(document->undoStackNames().isEmpty());
    // A DXF import carries the same undo name as a DWG one.
    ASSERT_EQ(document->undoStackNames().last(), QStringLiteral("Import DWG"));

    // What vro.check finds when a script asks directly.
    Scripting::RunOptions options;
    const Scripting::ScriptResult direct = Scripting::runScript(
        document, QStringLiteral("import vro, json\nprint(json.dumps(vro.check()))\n"), options);
    ASSERT_TRUE(direct.ok) << direct.error.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(direct.output.toUtf8()).array();
    // Makes sure the baseline holds the finding the drawing was built for: the two notes at 5000,
    // 5000. Without it, two empty arrays would compare as equal below.
    bool overlap = false;
    for (const QJsonValue &finding : expected)
        overlap |= finding.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("overlapping_text");
    EXPECT_TRUE(overlap) << direct.output.toStdString();

    mcp::McpServer *server = shown.window.mcpService()->server();
    quint16 base = 0;
    // Listening on port 0 lets the system choose a free port, and the probe releases it at the end
    // of each pass so the server can take it. A port of 65000 or above is turned down and tried
    // again; base stays 0 if all 50 attempts fail, which the assertion below catches.
    for (int attempt = 0; attempt < 50 && !base; ++attempt) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0) && probe.serverPort() < 65000)
            base = probe.serverPort();
    }
    ASSERT_TRUE(base && server->start(base)) << server->lastError().toStdString();
    int id = 0;
    // Sends one JSON-RPC tool call and joins the text items of its result. It uses EXPECT rather
    // than ASSERT because a fatal assertion returns without a value, which a lambda returning a
    // string cannot do.
    const auto call = [&](const QString &tool, const QJsonObject &arguments) {
        const QJsonObject request{{"jsonrpc", "2.0"},
                                  {"id", ++id},
                                  {"method", "tools/call"},
                                  {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
        // Port and token are read from the running server's configuration for each call, rather
        // than assuming it kept the port it was given.
        const test::HttpReply reply = test::exchange(
            server->config().port,
            test::postBytes(QJsonDocument(request).toJson(QJsonDocument::Compact), server->config().token));
        EXPECT_EQ(reply.status, 200) << tool.toStdString();
        QString text;
        const QJsonObject result = reply.json().value("result").toObject();
        EXPECT_FALSE(result.value("isError").toBool()) << tool.toStdString();
        for (const QJsonValue &item : result.value("content").toArray())
            text += item.toObject().value("text").toString();
        return text;
    };

    // Taken after the direct run and the server start, so a difference at the end can come just
    // from the calls made below.
    const std::string before = test::documentState(*document);
    const QStringList undo = document->undoStackNames();
    const QString checked = call(QStringLiteral("check"), {});
    // Compared as parsed arrays, so spacing does not matter but the order of the findings does.
    EXPECT_EQ(QJsonDocument::fromJson(checked.toUtf8()).array(), expected) << checked.toStdString();

    // Python tuples become JSON arrays, and the texts are sorted in the script, so the order of
    // the clusters has no effect on the comparison.
    const QString read = call(QStringLiteral("run_python"),
                              {{"code", "import json\n"
                                        "o = vro.inspect.overview()\n"
                                        "c = vro.inspect.clusters()\n"
                                        "print(json.dumps({'blocks': [(b['name'], b['instances']) for b in o['blocks']],"
                                        " 'clusters': len(c), 'texts': sorted(t for k in c for t in k['texts'])}))\n"},
                               {"summary", "Read"}});
    const QJsonObject seen = QJsonDocument::fromJson(read.trimmed().toUtf8()).object();
    // One block with its two inserts.
    EXPECT_EQ(seen.value("blocks").toArray(), QJsonArray{QJsonValue(QJsonArray{"SEAT", 2})}) << read.toStdString();
    // The notes share one spot and make one cluster, and the inserts at x 0 and x 20000 make one
    // each: 1 + 2 = 3.
    EXPECT_EQ(seen.value("clusters").toInt(), 3) << read.toStdString();
    // The label is defined once in the block but is reported for each insert, hence twice.
    EXPECT_EQ(seen.value("texts").toArray(),
              QJsonArray({"FIRST NOTE", "SEAT LABEL", "SEAT LABEL", "SECOND NOTE"})) << read.toStdString();

    EXPECT_EQ(document->undoStackNames(), undo);
    EXPECT_EQ(test::documentState(*document), before);
    // The server stops while the window that provides it still exists.
    server->stop();
    Scripting::ScriptManager::instance().shutdown();
}

} // namespace
