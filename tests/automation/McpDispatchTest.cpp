/*
 * Drives McpServer by direct calls, with no network connection, and compares the JSON it answers.
 * dispatch() takes a whole request and wraps the answer in a reply with the id, while
 * handleToolsList() and handleToolsCall() return the bare result. Built-in tools do their work
 * through the callbacks in server.host, so the tests install lambdas there that record what
 * arrives and return whatever a local variable holds at that moment. A QSignalSpy on the usage
 * signal shows which calls are reported. Each test builds its own server, so registered tools and
 * callbacks do not carry over.
 */
#include "automation/McpServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace VRO;
using namespace VRO::mcp;

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever the order of
// insertion. The expected strings in this file therefore list their keys alphabetically.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Undefined, the default, leaves the "arguments" key out altogether. A null value would be
// inserted as null, which is a different request.
QJsonObject call(McpServer &server, const QString &name, const QJsonValue &arguments = QJsonValue::Undefined)
{
    QJsonObject params{{QStringLiteral("name"), name}};
    if (!arguments.isUndefined())
        params.insert(QStringLiteral("arguments"), arguments);
    return server.handleToolsCall(params);
}

// Gives an empty string when a step is missing, for instance for an image item or an empty content
// list, because Qt returns undefined values there and does not fail.
QString firstText(const QJsonObject &result)
{
    return result.value("content").toArray().at(0).toObject().value("text").toString();
}

// Joins the two signal arguments with a colon, so a call of the tool "first" reads "tool:first".
QStringList events(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toString() + QLatin1Char(':') + args.at(1).toString();
    return list;
}

} // namespace

// Covers the reply envelope: which requests get an answer, how the id comes back and what an
// unknown method yields.
TEST(McpDispatch, MethodsRepliesAndNotifications)
{
    McpServer server;
    QSignalSpy usage(&server, &McpServer::usage);
    struct Case
    {
        const char *name;
        QByteArray request;
        QByteArray reply; // exact compact text, or empty when only the notification flag counts
        bool notification;
    };
    // The presence of the id key decides, not its value: a null id still gets a reply, while a
    // message without the key is a notification and yields an empty object, even for an unknown
    // method. The id is echoed as it came, be it number, text or object. Method names are matched
    // with case, so "tools/List" is unknown, and a method that is not text is treated as an empty
    // name. Rows without "jsonrpc" are answered all the same.
    const Case cases[] = {
        {"ping", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})", false},
        {"id null", R"({"jsonrpc":"2.0","id":null,"method":"nope"})",
         R"({"error":{"code":-32601,"message":"Unknown method: nope"},"id":null,"jsonrpc":"2.0"})", false},
        {"case differs", R"({"id":"a","method":"tools/List"})",
         R"({"error":{"code":-32601,"message":"Unknown method: tools/List"},"id":"a","jsonrpc":"2.0"})", false},
        {"no method", R"({"id":2})",
         R"({"error":{"code":-32601,"message":"Unknown method: "},"id":2,"jsonrpc":"2.0"})", false},
        {"method a number", R"({"id":3,"method":12})",
         R"({"error":{"code":-32601,"message":"Unknown method: "},"id":3,"jsonrpc":"2.0"})", false},
        {"id an object", R"({"id":{"x":1},"method":"ping"})", R"({"id":{"x":1},"jsonrpc":"2.0","result":{}})",
         false},
        {"notification", R"({"method":"notifications/initialized"})", "{}", true},
        {"unknown notification", R"({"method":"bogus","params":5})", "{}", true},
        {"resources without docs", R"({"id":4,"method":"resources/read","params":{"uri":"vro://docs/../x"}})",
         R"({"id":4,"jsonrpc":"2.0","result":{"contents":[]}})", false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected value, so the row fails if dispatch() leaves the
        // flag alone.
        bool notification = !c.notification;
        // A marker that must survive, since none of these methods may issue a session.
        QString session = QStringLiteral("untouched");
        const QJsonObject reply = server.dispatch(QJsonDocument::fromJson(c.request).object(), QStringLiteral("any"),
                                                  &session, &notification);
        EXPECT_EQ(notification, c.notification) << c.name;
        EXPECT_EQ(compact(reply), c.reply) << c.name;
        EXPECT_EQ(session, QStringLiteral("untouched")) << c.name;
    }
    // Of all the rows only the resource read is reported, and with an empty second argument.
    // Pings, errors and notifications leave no trace.
    EXPECT_EQ(events(usage), QStringList{"resource-read:"});
    server.dispatch(QJsonObject{{"id", 1}, {"method", "ping"}}, QString(), nullptr, nullptr); // no out-pointers
}

// Each initialize call must issue a new session id, agree on a protocol version and report the
// client's name.
TEST(McpDispatch, InitializeIssuesSessionsAndEchoesVersions)
{
    McpServer server;
    QSignalSpy usage(&server, &McpServer::usage);
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    struct Case
    {
        const char *params;
        const char *version;
        const char *client;
    };
    // Any non-empty text is returned as the version just as it was sent, even "1999-01-01". A
    // version that is absent, empty or not text falls back to "2025-06-18". A missing name, or a
    // clientInfo that is not an object, gives an empty client name and no error.
    const Case cases[] = {
        {"{}", "2025-06-18", ""},
        {R"({"protocolVersion":""})", "2025-06-18", ""},
        {R"({"protocolVersion":3})", "2025-06-18", ""},
        {R"({"protocolVersion":"1999-01-01","clientInfo":{"name":"My Client 2"}})", "1999-01-01", "My Client 2"},
        {R"({"clientInfo":{"version":"1"}})", "2025-06-18", ""},
        {R"({"clientInfo":"text"})", "2025-06-18", ""},
    };
    QStringList sessions;
    for (const Case &c : cases) {
        QString session;
        bool notification = true;
        const QJsonObject request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                                  {"params", QJsonDocument::fromJson(c.params).object()}};
        const QJsonObject reply = server.dispatch(request, QString(), &session, &notification);
        EXPECT_FALSE(notification);
        // Lower-case hex in groups of 8, 4, 4, 4 and 12, without the braces that QUuid adds by
        // default.
        EXPECT_TRUE(uuid.match(session).hasMatch()) << session.toStdString();
        sessions << session;
        const QJsonObject result = reply.value("result").toObject();
        EXPECT_EQ(result.value("protocolVersion").toString().toStdString(), c.version) << c.params;
        // keys() returns sorted names, so this list is alphabetical and fails on an extra member
        // as well as on a missing one.
        EXPECT_EQ(result.keys(), (QStringList{"capabilities", "instructions", "protocolVersion", "serverInfo"}));
        EXPECT_EQ(compact(result.value("capabilities").toObject()),
                  R"({"resources":{"listChanged":false},"tools":{"listChanged":false}})");
        EXPECT_EQ(compact(result.value("serverInfo").toObject()), R"({"name":"VRO Quillet","version":"1"})");
    }
    sessions.removeDuplicates();
    // Any session id issued twice would make the list shorter than the table.
    EXPECT_EQ(sessions.size(), int(std::size(cases)));
    // Has to be fatal, because the loop below uses the signal index to look into the table, and a
    // surplus signal would read past its end.
    ASSERT_EQ(usage.count(), int(std::size(cases)));
    for (int i = 0; i < usage.count(); ++i)
        EXPECT_EQ(usage.at(i).at(1).toString().toStdString(), cases[i].client);
}

// Covers registered tools: their place in the listing, what happens when a name is registered
// twice, and how a handler's result and error text merge into one answer.
TEST(McpDispatch, RegistryOrderReplacementAndResults)
{
    McpServer server;
    QSignalSpy usage(&server, &McpServer::usage);
    QJsonObject seen;
    // Builds a tool whose handler notes its arguments in "seen" and then gives a fixed result and
    // error. Name, error and result are captured by value because these parameters are gone once
    // the factory returns; "seen" is captured by reference so that the test can look at it
    // afterwards.
    auto tool = [&seen](const QString &name, const QString &description, const QJsonObject &schema,
                        McpToolResult result, const QString &error) {
        return McpTool{name, description, schema, [=, &seen](const QJsonObject &arguments, QString *failure) {
                           seen = arguments;
                           if (failure && !error.isEmpty())
                               *failure = error;
                           return result;
                       }};
    };
    McpToolResult own;
    own.content.append(McpToolResult::textContent(QStringLiteral("own text")));
    server.registerTool(tool("first", "one", QJsonObject{{"type", "object"}}, McpToolResult(), QString()));
    server.registerTool(tool("plain", "", QJsonObject(), McpToolResult(), QString()));
    // Registering "first" again replaces its description, schema and handler but keeps its place
    // in the list, ahead of "plain".
    server.registerTool(tool("first", "two", QJsonObject{{"type", "object"}, {"required", QJsonArray{"x"}}},
                             McpToolResult(), QStringLiteral("it broke")));
    server.registerTool(tool("both", "", QJsonObject(), own, QStringLiteral("hidden")));
    // A tool without a handler is accepted and listed, yet calling it is answered like an unknown
    // name.
    server.registerTool(McpTool{QStringLiteral("empty"), QString(), QJsonObject(), nullptr});

    const QJsonArray listed = server.handleToolsList().value("tools").toArray();
    QStringList names;
    for (const QJsonValue &entry : listed)
        names << entry.toObject().value("name").toString();
    EXPECT_EQ(names, (QStringList{"screenshot", "document_summary", "run_python", "docs", "check", "first", "plain",
                                  "both", "empty"}));
    // The five built-in tools take indexes 0 to 4, so "first" is at 5 and "plain" at 6.
    EXPECT_EQ(listed.at(5).toObject().value("description").toString(), QStringLiteral("two"));
    EXPECT_EQ(compact(listed.at(5).toObject().value("inputSchema").toObject()),
              R"({"required":["x"],"type":"object"})");
    // "plain" was registered with an empty schema; the listing fills in an object schema without
    // properties.
    EXPECT_EQ(compact(listed.at(6).toObject().value("inputSchema").toObject()), R"({"properties":{},"type":"object"})");

    struct Case
    {
        const char *name;
        QJsonObject params;
        QByteArray result;
        QStringList usage;
        QJsonObject arguments;
    };
    // An error text becomes the content only if the handler supplied none. In the "both" row its
    // own text stays and "hidden" is dropped, but isError is still true. Arguments that are not an
    // object reach the handler as an empty one. A failing tool is reported twice, first as a call
    // and then as an error, while a name that cannot be run is not reported at all.
    const Case cases[] = {
        {"error text", {{"name", "first"}, {"arguments", QJsonObject{{"a", 1}}}},
         R"({"content":[{"text":"it broke","type":"text"}],"isError":true})", {"tool:first", "tool-error:first"},
         QJsonObject{{"a", 1}}},
        {"arguments an array", {{"name", "plain"}, {"arguments", QJsonArray{1}}}, R"({"content":[],"isError":false})",
         {"tool:plain"}, QJsonObject()},
        {"arguments a string", {{"name", "plain"}, {"arguments", "x"}}, R"({"content":[],"isError":false})",
         {"tool:plain"}, QJsonObject()},
        {"own content kept", {{"name", "both"}}, R"({"content":[{"text":"own text","type":"text"}],"isError":true})",
         {"tool:both", "tool-error:both"}, QJsonObject()},
        {"unknown", {{"name", "nope"}}, R"({"content":[{"text":"Unknown tool: nope","type":"text"}],"isError":true})",
         {}, QJsonObject()},
        {"name a number", {{"name", 5}}, R"({"content":[{"text":"Unknown tool: ","type":"text"}],"isError":true})", {},
         QJsonObject()},
        {"no handler", {{"name", "empty"}}, R"({"content":[{"text":"Unknown tool: empty","type":"text"}],"isError":true})",
         {}, QJsonObject()},
    };
    for (const Case &c : cases) {
        usage.clear();
        // A marker no row expects: if a handler that should run is skipped, the comparison below
        // finds it and fails.
        seen = QJsonObject{{"stale", true}};
        EXPECT_EQ(compact(server.handleToolsCall(c.params)), c.result) << c.name;
        EXPECT_EQ(events(usage), c.usage) << c.name;
        // Rows without usage events never reach a handler, so "seen" would still hold the marker
        // there.
        if (!c.usage.isEmpty()) {
            EXPECT_EQ(seen, c.arguments) << c.name;
        }
    }
    EXPECT_EQ(compact(McpToolResult::imageContent(QByteArray(), "image/png")),
              R"({"data":"","mimeType":"image/png","type":"image"})");
    // Shows the standard Base64 alphabet with padding: the bytes ff fe give "//4=", where the URL
    // variant would use underscores.
    EXPECT_EQ(McpToolResult::imageContent("\xff\xfe", "x").value("data").toString(), QStringLiteral("//4="));
}

// With no callback set in server.host, each built-in tool must answer with an error text of its
// own and not call an empty function.
TEST(McpDispatch, BuiltinToolsWithoutHostSayTheyAreNotAvailable)
{
    McpServer server;
    const struct
    {
        const char *tool;
        const char *text;
    } cases[] = {
        {"screenshot", "Screenshot is not available in this session."},
        {"document_summary", "Document summary is not available in this session."},
        {"run_python", "run_python is not available in this session."},
        {"docs", "The live docs (vro.help) are not available in this session; read the vro://docs/llms.txt resource "
                 "instead."},
        {"check", "check is not available in this session."},
    };
    for (const auto &c : cases) {
        // The code is passed along so that run_python cannot answer with its complaint about
        // missing code.
        const QJsonObject result = call(server, c.tool, QJsonObject{{"code", "1"}});
        EXPECT_TRUE(result.value("isError").toBool()) << c.tool;
        EXPECT_EQ(firstText(result).toStdString(), c.text);
    }
}

// Follows a screenshot both ways: how the tool's arguments turn into a view name and an options
// object for the host, and how the returned image or error turns into content.
TEST(McpDispatch, ScreenshotPassesOptionsAndEncodesPng)
{
    McpServer server;
    QString gotView;
    QJsonObject gotOptions;
    // Stays a null image during the table below, which counts as a failed capture; the loop looks
    // only at what the host received.
    QImage answer;
    QString answerError;
    // Captures by reference, so later changes to "answer" and "answerError" take effect without
    // installing the callback again.
    server.host.screenshot = [&](const QString &view, const QJsonObject &options, QString *error) {
        gotView = view;
        gotOptions = options;
        if (error)
            *error = answerError;
        return answer;
    };
    struct Case
    {
        const char *name;
        QByteArray arguments;
        const char *view;
        QByteArray options;
    };
    // The options always hold a frame, "scene" unless a text was given. A rect forces the frame to
    // "rect" even against an explicit "view", and is passed on unchecked, as "x" shows. Members of
    // a camera object are merged straight into the options, so {"view":"iso"} there becomes an
    // option next to the frame; a camera of another type is ignored. Unknown view names such as
    // "top" go through to the host, and only a view that is not text falls back to "2d".
    const Case cases[] = {
        {"none", "{}", "2d", R"({"frame":"scene"})"},
        {"camera", R"({"view":"3d","camera":{"view":"iso"}})", "3d", R"({"frame":"scene","view":"iso"})"},
        {"rect wins", R"({"frame":"view","rect":[1,2,3,4]})", "2d", R"({"frame":"rect","rect":[1,2,3,4]})"},
        {"rect odd", R"({"rect":"x"})", "2d", R"({"frame":"rect","rect":"x"})"},
        {"sheet not text", R"({"view":"sheet","sheet":5})", "sheet", R"({"frame":"scene","sheet":""})"},
        {"objects", R"({"objects":["a",1],"frame":7})", "2d", R"({"frame":"scene","objects":["a",1]})"},
        {"view passed on", R"({"view":"top"})", "top", R"({"frame":"scene"})"},
        {"view not text", R"({"view":3})", "2d", R"({"frame":"scene"})"},
        {"camera not object", R"({"camera":[1]})", "2d", R"({"frame":"scene"})"},
    };
    for (const Case &c : cases) {
        call(server, "screenshot", QJsonDocument::fromJson(c.arguments).object());
        EXPECT_EQ(gotView.toStdString(), c.view) << c.name;
        EXPECT_EQ(compact(gotOptions), c.options) << c.name;
    }
    // A failure without a text names the view; with one, the text is passed on.
    QJsonObject result = call(server, "screenshot", QJsonObject{{"view", "top"}});
    EXPECT_TRUE(result.value("isError").toBool());
    EXPECT_EQ(firstText(result), QStringLiteral("Failed to capture the top view."));
    answerError = QStringLiteral("No design canvas.");
    EXPECT_EQ(firstText(call(server, "screenshot")), answerError);
    // An image wins over an error text.
    answer = QImage(3, 2, QImage::Format_ARGB32);
    answer.fill(Qt::red);
    result = call(server, "screenshot");
    EXPECT_FALSE(result.value("isError").toBool());
    const QJsonObject item = result.value("content").toArray().at(0).toObject();
    EXPECT_EQ(item.value("type").toString(), QStringLiteral("image"));
    EXPECT_EQ(item.value("mimeType").toString(), QStringLiteral("image/png"));
    // Needs a name of its own, because QBuffer works on this array through a pointer and does not
    // copy it.
    QByteArray png = QByteArray::fromBase64(item.value("data").toString().toLatin1());
    QBuffer buffer(&png);
    const QImage back = QImageReader(&buffer, "PNG").read();
    EXPECT_EQ(back.size(), QSize(3, 2));
    // PNG is lossless, so the colour has to come back exactly.
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));
}

// Covers how printed output, the value of a last expression and an error are joined into one text,
// and which code is refused before it reaches the host.
TEST(McpDispatch, RunPythonAnswerTexts)
{
    McpServer server;
    McpPythonResult next;
    QString gotCode, gotSummary;
    int runs = 0;
    server.host.runPython = [&](const QString &code, const QString &summary) {
        ++runs;
        gotCode = code;
        gotSummary = summary;
        return next;
    };
    struct Case
    {
        const char *name;
        McpPythonResult run;
        const char *text;
        bool isError;
    };
    // The four members are success, printed output, value and error text. A value goes on a line
    // of its own behind "=> ", and a line feed is added only if the output lacks one: "hi" and
    // "hi\n" both give "hi\n=> 3". Output without a value is returned unchanged. After a failure
    // the output comes first and the error follows by the same line feed rule. If there is nothing
    // to show, a fixed text takes its place, so the content is never empty.
    const Case cases[] = {
        {"value only", {true, "", "2", ""}, "=> 2", false},
        {"output and value", {true, "hi", "3", ""}, "hi\n=> 3", false},
        {"output ending in a line feed", {true, "hi\n", "3", ""}, "hi\n=> 3", false},
        {"nothing", {true, "", "", ""}, "(ran; no output)", false},
        {"output only", {true, "x\n", "", ""}, "x\n", false},
        {"raised after output", {false, "partial\n", "", "Traceback"}, "partial\nTraceback", true},
        {"raised, output without line feed", {false, "partial", "", "Traceback"}, "partial\nTraceback", true},
        {"failed silently", {false, "", "", ""}, "run_python failed.", true},
    };
    for (const Case &c : cases) {
        next = c.run;
        const QJsonObject result =
            call(server, "run_python", QJsonObject{{"code", "  x = 1\n"}, {"summary", "Label"}});
        EXPECT_EQ(firstText(result).toStdString(), c.text) << c.name;
        EXPECT_EQ(result.value("isError").toBool(), c.isError) << c.name;
        EXPECT_EQ(result.value("content").toArray().size(), 1) << c.name;
    }
    // Leading spaces carry meaning in Python, so the code has to arrive exactly as sent.
    EXPECT_EQ(gotCode, QStringLiteral("  x = 1\n")); // not trimmed
    EXPECT_EQ(gotSummary, QStringLiteral("Label"));
    const int before = runs;
    // Tries blank text, a number and no code at all: the null entry stands for the last case,
    // since the check in the loop leaves the key out for it.
    for (const QJsonValue &code : {QJsonValue(" \n\t "), QJsonValue(5), QJsonValue()}) {
        QJsonObject arguments;
        if (!code.isUndefined() && !code.isNull())
            arguments.insert("code", code);
        EXPECT_EQ(firstText(call(server, "run_python", arguments)), QStringLiteral("run_python requires non-empty 'code'."));
    }
    // An unchanged count proves that refused code never got as far as the host.
    EXPECT_EQ(runs, before);
}

// The check tool writes a small Python program and runs it through the same host callback as
// run_python. The arguments travel inside it as hex digits of their JSON text, so no quote,
// backslash or line feed in them can end the string literal and be taken for code.
TEST(McpDispatch, CheckProgramCarriesAnyTextIntact)
{
    McpServer server;
    McpPythonResult next{true, QString(), QString(), QString()};
    QString program, summary;
    server.host.runPython = [&](const QString &code, const QString &label) {
        program = code;
        summary = label;
        return next;
    };
    // The capture group holds only the hex digits, which are decoded again below.
    static const QRegularExpression hexLine(QStringLiteral("bytes\\.fromhex\\('([0-9a-f]*)'\\)"));
    struct Case
    {
        const char *name;
        QByteArray arguments;
        QByteArray decoded;
    };
    // Only usable options are carried along: an empty scope or one that is not text is left out,
    // while checks that are not an array become an empty array. The last row combines triple
    // quotes, a double quote, a backslash and a line feed followed by an import statement, and
    // must decode to the same text. Its keys come back sorted, with "checks" ahead of "scope".
    const Case cases[] = {
        {"none", "{}", "{}"},
        {"checks a string", R"({"checks":"dmx"})", R"({"checks":[]})"},
        {"empty scope", R"({"scope":""})", "{}"},
        {"scope not text", R"({"scope":4})", "{}"},
        {"hostile scope", R"({"scope":"a'''b\"c\\d')\nimport os#","checks":["dmx"]})",
         R"({"checks":["dmx"],"scope":"a'''b\"c\\d')\nimport os#"})"},
    };
    for (const Case &c : cases) {
        const QJsonObject result = call(server, "check", QJsonDocument::fromJson(c.arguments).object());
        // The host gets a fixed label here, since the tool's caller has no argument for one.
        EXPECT_EQ(summary, QStringLiteral("check drawing"));
        const QStringList lines = program.split(QLatin1Char('\n'));
        // Splitting text that ends in a line feed gives one more, empty, entry. The assertion is
        // fatal because the lines are indexed next.
        ASSERT_EQ(lines.size(), 4) << c.name; // three lines, each ended
        EXPECT_EQ(lines[0], QStringLiteral("import vro, json"));
        const QRegularExpressionMatch match = hexLine.match(lines[1]);
        ASSERT_TRUE(match.hasMatch()) << c.name;
        EXPECT_EQ(QByteArray::fromHex(match.captured(1).toLatin1()), c.decoded) << c.name;
        // Nothing of the arguments appears in the program's own text.
        EXPECT_FALSE(program.contains(QStringLiteral("import os"))) << c.name;
        // The host printed nothing, and a successful run without output is answered as an empty
        // JSON list, so that a client can still parse it.
        EXPECT_EQ(firstText(result), QStringLiteral("[]"));
    }
    next = {true, "[{\"kind\":\"dmx\"}]\n", QString(), QString()};
    EXPECT_EQ(firstText(call(server, "check")), QStringLiteral("[{\"kind\":\"dmx\"}]\n"));
    // Unlike run_python, a failed check drops what was printed: half a list of findings would be
    // of no use as JSON. Only the error text is returned, or a fixed one if there is none.
    next = {false, "printed", QString(), QString()};
    QJsonObject result = call(server, "check");
    EXPECT_EQ(firstText(result), QStringLiteral("check failed."));
    EXPECT_TRUE(result.value("isError").toBool());
    next = {false, "printed", QString(), QStringLiteral("ValueError: unknown check")};
    EXPECT_EQ(firstText(call(server, "check")), QStringLiteral("ValueError: unknown check"));
}

// Covers the two tools that answer with plain text and signal failure through the error text
// alone.
TEST(McpDispatch, SummaryAndDocsAnswers)
{
    McpServer server;
    QString summaryError;
    // Returns the same object whether or not an error is set, so the test can show which of the
    // two wins.
    server.host.documentSummary = [&](QString *error) {
        if (error)
            *error = summaryError;
        return QJsonObject{{"name", "Plan"}, {"objectCount", 2}};
    };
    QJsonObject result = call(server, "document_summary");
    EXPECT_FALSE(result.value("isError").toBool());
    // The summary is sent as indented JSON with a final line feed, unlike the compact text
    // compared elsewhere in this file.
    EXPECT_EQ(firstText(result), QStringLiteral("{\n    \"name\": \"Plan\",\n    \"objectCount\": 2\n}\n"));
    // Here the error wins although the host returned an object as well; with a screenshot it is
    // the other way round, and the image wins.
    summaryError = QStringLiteral("No active document.");
    result = call(server, "document_summary");
    EXPECT_TRUE(result.value("isError").toBool());
    EXPECT_EQ(firstText(result), summaryError);

    QString asked, docsText, docsError;
    server.host.docs = [&](const QString &topic, QString *error) {
        asked = topic;
        if (error)
            *error = docsError;
        return docsText;
    };
    docsText = QStringLiteral("index text");
    // Spaces and line feeds around the topic are removed before the host sees it, so a carelessly
    // typed topic is still found.
    EXPECT_EQ(firstText(call(server, "docs", QJsonObject{{"topic", "  ops.rigging \n"}})), docsText);
    EXPECT_EQ(asked, QStringLiteral("ops.rigging"));
    // Where an installed guide answers "conventions" is the documentation
    // suite's; every other topic is the host's, trimmed.
    call(server, "docs", QJsonObject{{"topic", "\t Object "}});
    EXPECT_EQ(asked, QStringLiteral("Object"));
    // A topic that is not text becomes the empty topic, the one that asks for the index.
    call(server, "docs", QJsonObject{{"topic", 5}});
    EXPECT_EQ(asked, QString());
    // An empty answer without an error is not a failure; it gets a placeholder so that the client
    // does not receive blank text.
    docsText.clear();
    result = call(server, "docs");
    EXPECT_FALSE(result.value("isError").toBool());
    EXPECT_EQ(firstText(result), QStringLiteral("(no docs for that topic)"));
    docsError = QStringLiteral("broken");
    result = call(server, "docs");
    EXPECT_TRUE(result.value("isError").toBool());
    EXPECT_EQ(firstText(result), docsError);
}

namespace {

// Builds one expected schema entry. The constraints, such as "enum" or "minItems", are the base,
// and type and description are added to that copy; a "type" among the constraints would be
// overwritten.
QJsonObject argument(const char *type, const char *description, const QJsonObject &constraints = {})
{
    QJsonObject entry = constraints;
    entry.insert("type", QLatin1String(type));
    entry.insert("description", QString::fromUtf8(description));
    return entry;
}

// The constraint shared by array arguments whose elements are text.
QJsonObject stringItems()
{
    return QJsonObject{{"items", QJsonObject{{"type", "string"}}}};
}

} // namespace

// What a client reads of each built-in tool: its description and its input
// schema, argument by argument.
TEST(McpDispatch, BuiltInToolsDescribeThemselvesAndTheirArguments)
{
    McpServer server;
    // Keyed by name, so this test does not depend on the listing order, which the registry test
    // checks.
    QHash<QString, QJsonObject> listed;
    for (const QJsonValue &entry : server.handleToolsList().value("tools").toArray())
        listed.insert(entry.toObject().value("name").toString(), entry.toObject());
    struct Tool
    {
        const char *name;
        const char *description;
        QJsonObject properties;
        QJsonArray required;
    };
    // The texts are compared in full, so a change of wording in the server has to be repeated
    // here. Neighbouring literals are joined without a gap, which is why most pieces end in a
    // space. An empty last member means that no argument is required; only run_python demands one,
    // its code.
    const Tool tools[] = {
        {"screenshot",
         "Capture the current drawing to a PNG image. 'view' selects 2d (design canvas), 3d (3D viewport) or sheet "
         "(active paperwork sheet). 'frame' picks what fills the image: scene (all visible content, the default), "
         "selection (the selected objects), view (the user's current view) or rect (the plan box given in 'rect', for "
         "2d and sheet). 'sheet' names the sheet for view=sheet (default the active one). 'objects' is a list of object "
         "ids to frame directly (independent of the canvas selection \u2014 use this instead of frame=selection when "
         "you know the ids, e.g. from doc.objects() or vro.inspect). Captures render off-screen, so they work while the "
         "window is minimised. The user's own view is never moved. For 3d, 'camera' may name a standard view, e.g. "
         "{\"view\":\"iso\"}.",
         QJsonObject{
             {"view", argument("string", "Which view to capture (default 2d).",
                               QJsonObject{{"enum", QJsonArray{"2d", "3d", "sheet"}}})},
             {"frame", argument("string",
                                "What to frame (default scene). 'selection' fails when nothing is selected. For sheet, "
                                "scene is the whole sheet.",
                                QJsonObject{{"enum", QJsonArray{"scene", "selection", "view", "rect"}}})},
             {"rect", argument("array",
                               "[xmin, ymin, xmax, ymax] in mm, plan Y up (the vro API's units, e.g. a "
                               "vro.inspect.clusters() 'bounds'). Frames exactly that box; implies frame=rect. 2d and "
                               "sheet only.",
                               QJsonObject{{"items", QJsonObject{{"type", "number"}}}, {"minItems", 4}, {"maxItems", 4}})},
             {"sheet", argument("string", "For view=sheet: the sheet name to capture (default the active sheet). Any "
                                          "sheet can be captured, not only the one on screen.")},
             {"objects", argument("array",
                                  "Object ids to frame directly (2d, sheet or 3d), independent of the canvas selection.",
                                  stringItems())},
             {"camera", argument("object", "Optional 3D camera, e.g. {\"view\":\"iso\"}.")},
         },
         {}},
        {"document_summary",
         "Return a JSON summary of the active document: name, object counts by type, layers, bounds (mm, plan Y up) "
         "and units. For a real read of what a drawing contains (per-sheet extents, blocks, clusters of separate items, "
         "texts), use run_python with vro.inspect.overview() - see the guides/reading-drawings.md docs resource.",
         QJsonObject(), {}},
        {"run_python",
         "Run Python against the open drawing using the embedded 'vro' API. The code runs as one undo step labelled "
         "'AI: <summary>' and is rolled back if it raises. Returns captured stdout, the repr of a trailing expression "
         "(if any), or a traceback. Discover the API first with the 'docs' tool or vro.help(topic) (same text; e.g. "
         "vro.help('ops.rigging')), or the 'vro' docs resources (start at the llms.txt resource). A run that changes "
         "nothing leaves no undo step. Refused cleanly (naming the cause) while any dialog or tool window is open, a "
         "text is being edited, or a drag is in progress.",
         QJsonObject{{"code", argument("string", "Python source to execute.")},
                     {"summary", argument("string", "Short label for the undo step (a few words). Defaults to the "
                                                    "first line.")}},
         QJsonArray{"code"}},
        {"docs",
         "Look up the embedded 'vro' Python API, built live from the code's docstrings (so it never drifts). topic='' "
         "or 'index' lists the modules, classes and functions; topic='ops.rigging' lists a module's calls as name(args) "
         "with a one-line summary; topic='ops.rigging.place_truss' prints one call's full docstring; "
         "topic='conventions' returns the units / axes / transactions guide. Same text as vro.help(topic) in "
         "run_python. Read this before writing run_python code, instead of guessing the API.",
         QJsonObject{{"topic", argument("string", "A vro module / class / call path (e.g. 'ops.rigging' or 'Object'), "
                                                  "'conventions', or '' for the index.")}},
         {}},
        // The check of what hangs past the ends of a shortened truss came
        // after the first five checks, and is named with them.
        {"check",
         "Lint the open drawing and return findings (JSON list) so you can verify your own work: overlapping data "
         "tags / text, text overflowing its box, DMX address clashes and unpatched fixtures, empty layers/classes and "
         "orphaned objects, fixtures missing GDTF power/weight, and per-hoist load vs the hoist's rated limit, objects "
         "hanging past the ends of a shortened truss. Each finding has kind, severity (info/warning/error), message, "
         "objects (ids) and location (mm). 'checks' optionally limits to named checks (overlapping_text, "
         "text_overflow, dmx, empty_layers_classes, fixtures_missing_data, hoist_load, hung_past_ends); 'scope' "
         "optionally limits the per-canvas checks to one canvas (a sheet name or '*'). Read-only; leaves no undo step.",
         QJsonObject{{"checks", argument("array", "Check names to run (default all).", stringItems())},
                     {"scope", argument("string", "A sheet name or '*' to limit the per-canvas checks (default the "
                                                  "whole document).")}},
         {}},
    };
    for (const Tool &tool : tools) {
        // Adds the tool's name to every failure reported in this round of the loop.
        SCOPED_TRACE(tool.name);
        const QJsonObject entry = listed.value(QString::fromLatin1(tool.name));
        // A tool missing from the listing gives an empty object here; stopping at once avoids a
        // string of follow-on failures.
        ASSERT_FALSE(entry.isEmpty());
        EXPECT_EQ(entry.value("description").toString(), QString::fromUtf8(tool.description));
        const QJsonObject schema = entry.value("inputSchema").toObject();
        EXPECT_EQ(schema.value("type").toString(), QStringLiteral("object"));
        const QJsonObject properties = schema.value("properties").toObject();
        // Comparing the key lists catches an argument the table does not know, which the loop
        // below, running over the table's own names, would pass over.
        EXPECT_EQ(properties.keys(), tool.properties.keys());
        for (const QString &name : tool.properties.keys())
            EXPECT_EQ(compact(properties.value(name).toObject()), compact(tool.properties.value(name).toObject()))
                << name.toStdString();
        // Without required arguments the key must be absent altogether and not be an empty array.
        // The next check alone could not tell these apart, because a missing key also reads as an
        // empty array.
        EXPECT_EQ(schema.contains("required"), !tool.required.isEmpty());
        EXPECT_EQ(schema.value("required").toArray(), tool.required);
    }
}
