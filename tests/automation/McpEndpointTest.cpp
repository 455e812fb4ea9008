/*
 * Starts real McpServer instances on loopback ports and talks HTTP and JSON-RPC to them over
 * sockets, checking start and stop, access rules, malformed input, time-outs, connection limits
 * and the published config file. Server and clients mostly share one thread, so the waits have to
 * run the event loop for an answer to come about; the deadline test, which blocks that thread,
 * uses plain sockets on a second one. The servers publish to the single path McpConfig::filePath()
 * gives, so a test's servers must be stopped or destroyed before the next test relies on that
 * file.
 */
#include "McpTestClient.h"

#include "automation/config/McpConfig.h"
#include "automation/McpEndpointKeeper.h"
#include "automation/McpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace VRO;
using namespace VRO::test;
using mcp::McpConfig;
using mcp::McpServer;

namespace {

int fileMode(const QString &path)
{
    // The mask drops the file type and keeps the nine permission bits, so a regular file of mode
    // 0100600 gives 0600. A missing file gives -1, which equals no mode a case expects.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

bool canBind(quint16 port)
{
    // The probe stops listening when it is destroyed on return, so the caller may bind the port
    // itself afterwards. The answer holds for that moment only.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// A server that is started on construction and stopped by its destructor, also when an ASSERT
// leaves the test early. The port stays 0 if no base was found or the start failed, which is why
// the tests check it before they connect. It is read back from the config because the server may
// settle on a later port than the base it was given.
struct Running
{
    McpServer server;
    quint16 port = 0;
    QString token;
    Running()
    {
        const quint16 base = freeBase();
        if (base && server.start(base)) {
            port = server.config().port;
            token = server.config().token;
        }
    }
};

// Headers of one request and the status it gets.
struct HeaderCase
{
    const char *name;
    // Complete header lines, each with its own CRLF, so that they can be joined straight to the
    // request line and the length header. Empty adds none.
    QByteArray headers;
    int status;
};

// Builds a request by splicing the parts in as raw JSON; nothing is quoted or escaped. An id of 7
// is therefore a number, while "\"list\"" gives a text id. rpc("ping", "{}", "7") yields
// {"jsonrpc":"2.0","id":7,"method":"ping","params":{}}. The malformed cases rely on this to put an
// array or a string where params belong.
QByteArray rpc(const QByteArray &method, const QByteArray &params = "{}", const QByteArray &id = "1")
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"" + method + "\",\"params\":" + params + "}";
}

} // namespace

TEST(McpEndpoint, StartPublishesPrivateFileAndStopWithdrawsIt)
{
    // A file left behind earlier must not pass for the one this start publishes.
    McpConfig::remove();
    McpServer server;
    // The spy has to exist before the start, or the first change of state would go uncounted.
    QSignalSpy running(&server, &McpServer::runningChanged);
    EXPECT_FALSE(server.isRunning());
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    ASSERT_TRUE(server.start(base)) << server.lastError().toStdString();
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(server.lastError().isEmpty());
    ASSERT_EQ(running.count(), 1);
    EXPECT_TRUE(running.at(0).at(0).toBool());

    const McpConfig live = server.config();
    EXPECT_TRUE(live.enabled);
    EXPECT_EQ(live.host, QStringLiteral("127.0.0.1"));
    EXPECT_GE(live.port, base);
    // The server tries sixteen ports, base to base + 15, so a base of 9000 could end on 9015 at
    // the latest.
    EXPECT_LE(live.port, base + 15);
    EXPECT_EQ(live.token.size(), 32);
    EXPECT_EQ(fileMode(McpConfig::filePath()), 0600);
    bool ok = false;
    // Read back from disk, as a client would, rather than taken from the server's memory: host
    // code and file have to agree on port and token.
    const McpConfig published = McpConfig::read(&ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(published.enabled);
    EXPECT_EQ(published.port, live.port);
    EXPECT_EQ(published.token, live.token);
    // Only the loopback address answers.
    EXPECT_FALSE(canBind(live.port));

    // A second start keeps port and token and says nothing.
    EXPECT_TRUE(server.start(base));
    EXPECT_EQ(server.config().token, live.token);
    EXPECT_EQ(running.count(), 1);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
    EXPECT_FALSE(server.config().enabled);
    // Stopping clears the enabled flag but leaves the last port in the config, which the bind
    // check below still needs to match.
    EXPECT_EQ(server.config().port, live.port);
    ASSERT_EQ(running.count(), 2);
    EXPECT_FALSE(running.at(1).at(0).toBool());
    // The port is free again once the listener is gone.
    EXPECT_TRUE(waitUntil([&] { return canBind(live.port); }, 3000));
    // Stopping a stopped server does nothing, so the signal count stays at two.
    server.stop();
    EXPECT_EQ(running.count(), 2);

    // A restart is a new run with a new token.
    ASSERT_TRUE(server.start(base));
    EXPECT_NE(server.config().token, live.token);
    EXPECT_EQ(fileMode(McpConfig::filePath()), 0600);
}

TEST(McpEndpoint, StaleWideFileIsNarrowedOnStart)
{
    McpConfig stale;
    stale.token = QStringLiteral("old");
    ASSERT_TRUE(stale.write());
    QFile(McpConfig::filePath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Confirms that the wide mode really took effect. Without it the checks after the start could
    // pass on a file that was narrow all along.
    ASSERT_EQ(fileMode(McpConfig::filePath()), 0644);
    // A folder others may write would let them swap the file, and clients
    // refuse it: the server closes it to them.
    const QString folder = QFileInfo(McpConfig::filePath()).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    Running run;
    ASSERT_NE(run.port, 0);
    EXPECT_EQ(fileMode(McpConfig::filePath()), 0600);
    // From 0777 the write bits of group and others go and the rest stays, which gives 0755. The
    // folder may still be listed; what matters here is that no one but the owner can replace the
    // file in it.
    EXPECT_EQ(fileMode(folder), 0755);
}

TEST(McpEndpoint, TakenPortsAreSkippedAndAFullRangeFails)
{
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    // Hold the first three ports of the range (a port that cannot be held
    // is busy anyway).
    std::vector<std::unique_ptr<QTcpServer>> holders;
    // The holders stay alive in the vector, and with them the ports. Their listen results are not
    // checked, since a port that refuses a holder is taken just the same.
    for (int i = 0; i < 3; ++i) {
        holders.push_back(std::make_unique<QTcpServer>());
        holders.back()->listen(QHostAddress::LocalHost, quint16(base + i));
    }
    {
        // The inner scope ends this server before the second half. Its destructor has to withdraw
        // the file, and it must give up its port so that the next loop can hold it too.
        McpServer server;
        ASSERT_TRUE(server.start(base)) << server.lastError().toStdString();
        const quint16 port = server.config().port;
        EXPECT_GE(port, base + 3);
        EXPECT_LE(port, base + 15);
        // Each port below the chosen one must really be busy, which shows that the server took the
        // first free port and did not skip a usable one.
        for (quint16 p = base; p < port; ++p)
            EXPECT_FALSE(canBind(p)) << p;
        bool ok = false;
        EXPECT_EQ(McpConfig::read(&ok).port, port);
    }
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath())); // the destructor stops

    // Ports 3 to 15 join the three already held, which makes all sixteen of the range busy.
    for (int i = 3; i < 16; ++i) {
        holders.push_back(std::make_unique<QTcpServer>());
        holders.back()->listen(QHostAddress::LocalHost, quint16(base + i));
    }
    McpServer server;
    QSignalSpy running(&server, &McpServer::runningChanged);
    // A failed start must leave no trace but the error text: no signal, no file and a config that
    // is still disabled. The text names the base port, not the last one tried.
    EXPECT_FALSE(server.start(base));
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(server.lastError().startsWith(QStringLiteral("Could not bind a loopback port near %1: ").arg(base)))
        << server.lastError().toStdString();
    EXPECT_EQ(running.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
    EXPECT_FALSE(server.config().enabled);

    holders.clear();
    // The same object can be started again after a failure, and success clears the old error.
    EXPECT_TRUE(server.start(base));
    EXPECT_TRUE(server.lastError().isEmpty());
}

TEST(McpEndpoint, EveryRequestNeedsTheTokenOfThisRun)
{
    Running run;
    ASSERT_NE(run.port, 0);
    const QByteArray ping = rpc("ping");
    // The length is that of the ping body, which is the same in all cases, so the headers under
    // test are the only thing that differs between them.
    const QByteArray length = "Content-Length: " + QByteArray::number(ping.size()) + "\r\n";
    const QByteArray token = run.token.toLatin1();
    // The header name is matched without regard to case, but what follows must be exactly
    // "Bearer", one space and the 32 characters of the token. Hence left(31), one character short,
    // is refused, and so are an extra character at the end and a second space. A repeated header
    // is a malformed request, 400, and not a failed login, 401.
    const HeaderCase cases[] = {
        {"no header", "", 401},
        {"right token", "Authorization: Bearer " + token + "\r\n", 200},
        {"header name in capitals", "AUTHORIZATION: Bearer " + token + "\r\n", 200},
        {"scheme in lower case", "Authorization: bearer " + token + "\r\n", 401},
        {"token alone", "Authorization: " + token + "\r\n", 401},
        {"token with a tail", "Authorization: Bearer " + token + "0\r\n", 401},
        {"token cut short", "Authorization: Bearer " + token.left(31) + "\r\n", 401},
        {"empty value", "Authorization:\r\n", 401},
        {"bare scheme", "Authorization: Bearer\r\n", 401},
        {"other case token", "Authorization: Bearer " + token.toUpper() + "\r\n", 401},
        {"two spaces", "Authorization: Bearer  " + token + "\r\n", 401},
        {"basic scheme", "Authorization: Basic " + token + "\r\n", 401},
        // Two tokens are one too many, whichever comes last.
        {"wrong then right", "Authorization: Bearer x\r\nAuthorization: Bearer " + token + "\r\n", 400},
        {"right then wrong", "Authorization: Bearer " + token + "\r\nAuthorization: Bearer x\r\n", 400},
        {"token of another run", "Authorization: Bearer " + McpConfig::generateToken().toLatin1() + "\r\n", 401},
    };
    for (const HeaderCase &c : cases) {
        const HttpReply reply = exchange(run.port, "POST /mcp HTTP/1.1\r\n" + c.headers + length + "\r\n" + ping);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status == 401) {
            // The body is compared whole, so the refusal cannot say which part of the header was
            // wrong.
            EXPECT_EQ(reply.body, QByteArrayLiteral("{\"error\":\"unauthorized\"}")) << c.name;
            EXPECT_EQ(reply.header("content-type"), "application/json") << c.name;
        }
    }
}

// A web page that learned the token reaches the port only through a
// rebound name or from a foreign origin; either is refused before the token
// is even looked at, so a wrong token tells it nothing either.
TEST(McpEndpoint, OnlyLoopbackOriginsAndHostsAreServed)
{
    Running run;
    ASSERT_NE(run.port, 0);
    const QByteArray ping = rpc("ping");
    const QByteArray length = "Content-Length: " + QByteArray::number(ping.size()) + "\r\n";
    const QByteArray good = "Authorization: Bearer " + run.token.toLatin1() + "\r\n";
    const QByteArray bad = "Authorization: Bearer x\r\n";
    // Origin and Host may both be missing, as with clients that are not browsers. When present
    // they must name a loopback address as a whole: "127.0.0.1.evil.example" starts like one and
    // is still refused. The last two rows with a wrong token or none show the order of the checks:
    // a foreign origin gives 403 even then, and a loopback origin lets the token check run and
    // gives 401.
    const HeaderCase cases[] = {
        {"no origin, no host", good, 200},
        {"loopback host with port", good + "Host: 127.0.0.1:8123\r\n", 200},
        {"localhost host", good + "Host: LocalHost\r\n", 200},
        {"ipv6 loopback host", good + "Host: [::1]:9\r\n", 200},
        {"loopback origin", good + "Host: 127.0.0.1\r\nOrigin: http://127.0.0.1:3000\r\n", 200},
        {"localhost origin", good + "Origin: http://localhost\r\n", 200},
        {"ipv6 origin", good + "Origin: http://[::1]:80\r\n", 200},
        {"foreign origin with token", good + "Origin: http://evil.example\r\n", 403},
        {"null origin", good + "Origin: null\r\n", 403},
        {"empty origin", good + "Origin:\r\n", 403},
        {"https loopback origin", good + "Origin: https://evil.example\r\n", 403},
        {"origin with a loopback prefix", good + "Origin: http://127.0.0.1.evil.example\r\n", 403},
        {"origin with a user part", good + "Origin: http://localhost@evil.example\r\n", 403},
        {"origin with a path", good + "Origin: http://localhost/x\r\n", 403},
        {"rebound host with token", good + "Host: rebound.example:8123\r\n", 403},
        {"host with a loopback prefix", good + "Host: localhost.evil.example\r\n", 403},
        {"host with a bad port", good + "Host: 127.0.0.1:80x\r\n", 403},
        {"foreign origin, wrong token", bad + "Origin: http://evil.example\r\n", 403},
        {"rebound host, no token", "Host: rebound.example\r\n", 403},
        {"loopback origin, wrong token", bad + "Origin: http://localhost:1\r\n", 401},
    };
    for (const HeaderCase &c : cases) {
        const HttpReply reply = exchange(run.port, "POST /mcp HTTP/1.1\r\n" + c.headers + length + "\r\n" + ping);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status == 403) {
            EXPECT_TRUE(reply.body.isEmpty()) << c.name;
        }
    }
    // Refused before its body is buffered, as a request without the token is.
    RawClient client(run.port);
    ASSERT_TRUE(client.connected());
    // Announces ten million bytes and sends one. An answer can only come if the server decides on
    // the headers without waiting for the rest.
    client.send("POST /mcp HTTP/1.1\r\n" + good + "Origin: http://evil.example\r\nContent-Length: 10000000\r\n\r\n{");
    const QList<HttpReply> replies = client.read();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().status, 403);
}

TEST(McpEndpoint, HandshakeListsAndCallsTools)
{
    Running run;
    ASSERT_NE(run.port, 0);
    RawClient client(run.port);
    ASSERT_TRUE(client.connected());
    // The handshake: the server answers with the protocol version the client asked for and opens a
    // session, whose id comes back in a header and not in the JSON.
    client.send(postBytes(
        rpc("initialize", R"({"protocolVersion":"2025-03-26","clientInfo":{"name":"tester"},"capabilities":{}})"),
        run.token));
    QList<HttpReply> replies = client.read(1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].status, 200);
    const QByteArray session = replies[0].header("mcp-session-id");
    // Thirty-six characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(session.size(), 36);
    EXPECT_EQ(session, session.toLower());
    const QJsonObject init = replies[0].json().value("result").toObject();
    EXPECT_EQ(init.value("protocolVersion").toString(), QStringLiteral("2025-03-26"));
    EXPECT_EQ(init.value("serverInfo").toObject().value("name").toString(), QStringLiteral("VRO Quillet"));
    // The default of true makes a missing member fail the check, so the server has to state false
    // explicitly.
    EXPECT_FALSE(init.value("capabilities").toObject().value("tools").toObject().value("listChanged").toBool(true));
    EXPECT_TRUE(init.value("instructions").toString().startsWith(QStringLiteral("VRO Quillet drives")));
    // QJsonObject writes its keys sorted, so the reply starts with id, then jsonrpc, then result,
    // and capabilities comes first inside the result.
    EXPECT_TRUE(replies[0].body.startsWith("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":"));

    // The client's acknowledgement, a ping and the tool list, on the same
    // connection; the notification gets no body.
    client.received.clear();
    // The received bytes were cleared just before because the client keeps what it has read, and
    // read(n) counts the replies in all of it. Without that, the handshake's reply would be the
    // first of the three expected here.
    client.send(postBytes(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", run.token,
                          "Mcp-Session-Id: " + session + "\r\n"));
    client.send(postBytes(rpc("ping", "{}", "7"), run.token, "Mcp-Session-Id: " + session + "\r\n"));
    // Sent without the session header on purpose: the token alone is enough for the list. The text
    // id has to come back as text.
    client.send(postBytes(rpc("tools/list", "{}", "\"list\""), run.token));
    replies = client.read(3);
    ASSERT_EQ(replies.size(), 3);
    // A notification is acknowledged with 202 and an empty body, and it opens no session.
    EXPECT_EQ(replies[0].status, 202);
    EXPECT_TRUE(replies[0].body.isEmpty());
    EXPECT_TRUE(replies[0].header("mcp-session-id").isEmpty());
    EXPECT_EQ(replies[1].status, 200);
    EXPECT_EQ(replies[1].body, QByteArrayLiteral("{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}"));
    EXPECT_EQ(replies[1].header("connection"), "keep-alive");
    QStringList names;
    for (const QJsonValue &tool : replies[2].json().value("result").toObject().value("tools").toArray())
        names << tool.toObject().value("name").toString();
    // The order of the tools is part of the check, not just their names.
    EXPECT_EQ(names, (QStringList{"screenshot", "document_summary", "run_python", "docs", "check"}));
    EXPECT_EQ(replies[2].json().value("id").toString(), QStringLiteral("list"));

    client.received.clear();
    // Nothing in this test gives the server a document to summarise. The tool is still listed, and
    // calling it yields an ordinary result marked isError, not a JSON-RPC error, and the
    // connection stays open.
    client.send(postBytes(rpc("tools/call", R"({"name":"document_summary"})", "9"), run.token));
    replies = client.read(1);
    ASSERT_EQ(replies.size(), 1);
    const QJsonObject result = replies[0].json().value("result").toObject();
    EXPECT_TRUE(result.value("isError").toBool());
    EXPECT_EQ(result.value("content").toArray().at(0).toObject().value("text").toString(),
              QStringLiteral("Document summary is not available in this session."));
    EXPECT_TRUE(client.connected());
}

TEST(McpEndpoint, HostileRequestsGetTheirStatusAndNeverHang)
{
    Running run;
    ASSERT_NE(run.port, 0);
    const QByteArray auth = "Authorization: Bearer " + run.token.toLatin1() + "\r\n";
    const QByteArray ping = rpc("ping");
    const QByteArray pingLength = "Content-Length: " + QByteArray::number(ping.size()) + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int status;      // of the first response
        bool closes;     // the server closes the connection afterwards
        // A reply without an error member reads as 0 through toInt(), so 0 also checks that no
        // error was reported.
        int rpcError;    // JSON-RPC error code in a 200 reply, 0 for none
    };
    // Path and method are judged before the token: a wrong path gives 404 and a wrong method 405
    // without one. The path is compared exactly, the method without regard to case. A refused
    // request whose body has arrived whole leaves the connection usable; one with body bytes still
    // to come closes it, because those bytes would otherwise be read as the next request. Errors
    // inside the JSON travel in a 200 reply with a JSON-RPC code. The binary case passes its size
    // explicitly, as its first byte is zero.
    const Case cases[] = {
        {"get", "GET /mcp HTTP/1.1\r\n" + auth + "\r\n", 405, false, 0},
        {"options preflight", "OPTIONS /mcp HTTP/1.1\r\nOrigin: http://evil\r\n\r\n", 405, false, 0},
        {"trailing slash", "POST /mcp/ HTTP/1.1\r\n" + auth + pingLength + "\r\n" + ping, 404, false, 0},
        {"query", "POST /mcp?x=1 HTTP/1.1\r\n" + auth + pingLength + "\r\n" + ping, 404, false, 0},
        {"other path", "POST /admin HTTP/1.1\r\n\r\n", 404, false, 0},
        {"path in capitals", "POST /MCP HTTP/1.1\r\n" + auth + pingLength + "\r\n" + ping, 404, false, 0},
        {"lower-case method", "post /mcp HTTP/1.1\r\n" + auth + pingLength + "\r\n" + ping, 200, false, 0},
        {"one word", "GARBAGE\r\n\r\n", 400, true, 0},
        {"empty request line", "\r\n\r\n", 400, true, 0},
        {"binary", QByteArray("\x00\xff\x01 \x02\r\n\r\n", 10), 404, false, 0},
        {"malformed json", postBytes("{\"jsonrpc\":\"2.0\",", run.token), 200, false, -32700},
        {"batch array", postBytes("[" + ping + "," + ping + "]", run.token), 200, false, -32700},
        {"json string", postBytes("\"ping\"", run.token), 200, false, -32700},
        {"no body", "POST /mcp HTTP/1.1\r\n" + auth + "\r\n", 200, false, -32700},
        {"deep nesting", postBytes(QByteArray(5000, '[') + QByteArray(5000, ']'), run.token), 200, false, -32700},
        {"unknown method", postBytes(rpc("Ping"), run.token), 200, false, -32601},
        {"method not text", postBytes(R"({"jsonrpc":"2.0","id":1,"method":5})", run.token), 200, false, -32601},
        {"params an array", postBytes(rpc("tools/call", "[1,2]"), run.token), 200, false, 0},
        {"params a string", postBytes(rpc("initialize", "\"x\""), run.token), 200, false, 0},
        {"negative length", "POST /mcp HTTP/1.1\r\n" + auth + "Content-Length: -5\r\n\r\n", 400, true, 0},
        {"length not a number", "POST /mcp HTTP/1.1\r\n" + auth + "Content-Length: 12abc\r\n\r\n", 400, true, 0},
        {"length overflowing", "POST /mcp HTTP/1.1\r\n" + auth + "Content-Length: 99999999999999999999\r\n\r\n",
         400, true, 0},
        {"lengths disagreeing",
         "POST /mcp HTTP/1.1\r\n" + auth + pingLength + "Content-Length: 2\r\n\r\n" + ping, 400, true, 0},
        {"lengths agreeing", "POST /mcp HTTP/1.1\r\n" + auth + pingLength + pingLength + "\r\n" + ping, 200, false, 0},
        {"refused before its body", "POST /mcp HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n{", 401, true, 0},
        {"wrong path before its body", "POST /x HTTP/1.1\r\n" + auth + "Content-Length: 1000\r\n\r\n{", 404, true, 0},
        {"body too large", "POST /mcp HTTP/1.1\r\n" + auth + "Content-Length: 999999999\r\n\r\n", 413, true, 0},
        {"chunked", "POST /mcp HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         501, true, 0},
        {"header without end", "POST /mcp HTTP/1.1\r\nX-Pad: " + QByteArray(70 * 1024, 'a'), 431, true, 0},
        {"header too long", "POST /mcp HTTP/1.1\r\nX-Pad: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", 431, true, 0},
        {"connection close", "POST /mcp HTTP/1.1\r\n" + auth + "Connection: CLOSE\r\n" + pingLength + "\r\n" + ping,
         200, true, 0},
        {"no token, close", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", 404, true, 0},
        {"close among options", "POST /mcp HTTP/1.1\r\n" + auth + "Connection: keep-alive, Close\r\n" + pingLength
                                    + "\r\n" + ping,
         200, true, 0},
        // An HTTP/1.0 client closes unless it asks otherwise, and waits for
        // the server to close first.
        {"http/1.0", "POST /mcp HTTP/1.0\r\n" + auth + pingLength + "\r\n" + ping, 200, true, 0},
        {"http/1.0 refused", "GET /mcp http/1.0\r\n\r\n", 405, true, 0},
        {"http/1.0 keep-alive", "POST /mcp HTTP/1.0\r\n" + auth + "Connection: Keep-Alive\r\n" + pingLength
                                    + "\r\n" + ping,
         200, false, 0},
        {"http/1.0 keep-alive, then close",
         "POST /mcp HTTP/1.0\r\n" + auth + "Connection: keep-alive\r\nConnection: close\r\n" + pingLength + "\r\n"
             + ping,
         200, true, 0},
    };
    for (const Case &c : cases) {
        // A connection of its own for each case, so that one the server closes cannot spoil the
        // next.
        RawClient client(run.port);
        ASSERT_TRUE(client.connected()) << c.name;
        client.send(c.bytes);
        const QList<HttpReply> replies = client.read(1);
        ASSERT_FALSE(replies.isEmpty()) << c.name;
        EXPECT_EQ(replies[0].status, c.status) << c.name;
        // What the header announces and what the server then does are checked separately, here and
        // after the JSON checks. A client that believes "keep-alive" would otherwise send its next
        // request into a closed socket.
        EXPECT_EQ(replies[0].header("connection"), c.closes ? "close" : "keep-alive") << c.name;
        if (c.status == 200) {
            const QJsonObject reply = replies[0].json();
            EXPECT_EQ(reply.value("error").toObject().value("code").toInt(), c.rpcError) << c.name;
            if (c.rpcError == -32700) {
                // When the message cannot be read as a single JSON object there is no id to
                // repeat, so the reply carries null.
                EXPECT_TRUE(reply.value("id").isNull()) << c.name;
                EXPECT_EQ(reply.value("error").toObject().value("message").toString(), QStringLiteral("Invalid JSON"));
            }
        }
        if (c.closes) {
            EXPECT_TRUE(client.waitClosed()) << c.name;
        } else {
            EXPECT_TRUE(client.connected()) << c.name;
        }
    }
    // Still serving after all that.
    EXPECT_EQ(exchange(run.port, postBytes(ping, run.token)).status, 200);
}

TEST(McpEndpoint, PipelinedSplitAndNotifiedRequests)
{
    Running run;
    ASSERT_NE(run.port, 0);
    {
        // Two requests in one write get two responses in order.
        RawClient client(run.port);
        // Both requests arrive together, so the server has to find the end of the first by its
        // length and keep the remaining bytes for the second.
        client.send(postBytes(rpc("ping", "{}", "1"), run.token) + postBytes(rpc("ping", "{}", "2"), run.token));
        const QList<HttpReply> replies = client.read(2);
        ASSERT_EQ(replies.size(), 2);
        EXPECT_EQ(replies[0].json().value("id").toInt(), 1);
        EXPECT_EQ(replies[1].json().value("id").toInt(), 2);
    }
    {
        // A request dribbled in pieces is answered once, when whole.
        RawClient client(run.port);
        const QByteArray bytes = postBytes(rpc("ping", "{}", "3"), run.token);
        // Pieces of 17 bytes fall in the middle of header lines and of the body. The short wait
        // runs the event loop, so that the server gets to see the request unfinished.
        for (qsizetype at = 0; at < bytes.size(); at += 17) {
            client.send(bytes.mid(at, 17));
            QTest::qWait(2);
        }
        const QList<HttpReply> replies = client.read(1);
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(replies[0].json().value("id").toInt(), 3);
        // Asks for a second reply for 200 ms and must still end up with one, which shows that no
        // piece set off an answer of its own.
        EXPECT_TRUE(client.read(2, 200).size() == 1);
    }
    {
        // A tool call without an id is a notification: nothing runs.
        int runs = 0;
        // The tool keeps a reference to the local counter and stays registered after this block,
        // so no later code in this test may call it.
        run.server.registerTool(mcp::McpTool{QStringLiteral("count"), QString(), QJsonObject(),
                                             [&runs](const QJsonObject &, QString *) {
                                                 ++runs;
                                                 return mcp::McpToolResult();
                                             }});
        QSignalSpy usage(&run.server, &McpServer::usage);
        HttpReply reply = exchange(
            run.port, postBytes(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"count"}})", run.token));
        EXPECT_EQ(reply.status, 202);
        EXPECT_TRUE(reply.body.isEmpty());
        EXPECT_EQ(runs, 0);
        // The usage signal stays silent too: a call that did not run is not reported as one.
        EXPECT_EQ(usage.count(), 0);
        // An initialize without an id still opens a session.
        reply = exchange(run.port, postBytes(R"({"jsonrpc":"2.0","method":"initialize"})", run.token));
        EXPECT_EQ(reply.status, 202);
        EXPECT_EQ(reply.header("mcp-session-id").size(), 36);
        // The same call with an id does run. This proves that the tool was registered properly and
        // that the zero above came from the missing id.
        reply = exchange(run.port, postBytes(rpc("tools/call", R"({"name":"count"})"), run.token));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(runs, 1);
    }
}

TEST(McpEndpoint, SlowAndIdleClientsAreDroppedInBoundedTime)
{
    Running run;
    ASSERT_NE(run.port, 0);
    // Set before the clients connect, so that the short limit applies to them from the start. Four
    // kinds of silence follow: nothing sent, an unfinished header, an unfinished body, and a
    // finished request with nothing after it.
    run.server.setRequestTimeout(400);
    QElapsedTimer clock;
    clock.start();
    // Nothing sent at all.
    RawClient idle(run.port);
    // A header that never ends, one byte at a time, each within the limit.
    RawClient slow(run.port);
    // A body that never fully arrives.
    RawClient partial(run.port);
    partial.send("POST /mcp HTTP/1.1\r\nAuthorization: Bearer " + run.token.toLatin1()
                 + "\r\nContent-Length: 100\r\n\r\n{\"jsonrpc\"");
    // A keep-alive client that goes quiet after one answer.
    RawClient quiet(run.port);
    quiet.send(postBytes(rpc("ping"), run.token));
    ASSERT_EQ(quiet.read(1).size(), 1);
    const QByteArray dribble = "POST /mcp HTTP/1.1\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    // A byte every 50 ms never leaves a gap near the limit, yet the whole header takes far longer
    // than 400 ms. The slow client is dropped only if the limit covers the request as a whole and
    // does not start afresh with each byte. The loop ends as soon as that happens.
    for (qsizetype i = 0; i < dribble.size() && slow.connected(); ++i) {
        slow.send(dribble.mid(i, 1));
        QTest::qWait(50);
    }
    EXPECT_TRUE(idle.waitClosed(3000));
    EXPECT_TRUE(slow.waitClosed(3000));
    EXPECT_TRUE(partial.waitClosed(3000));
    EXPECT_TRUE(quiet.waitClosed(3000));
    // The waits above could add up to far more than this, so the total is bounded as well.
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_TRUE(slow.received.isEmpty()); // dropped, not answered
}

TEST(McpEndpoint, ConnectionsBeyondTheCapAreRefused)
{
    Running run;
    ASSERT_NE(run.port, 0);
    run.server.setRequestTimeout(60000); // only the cap may close anything here
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Sized once and never resized, because the handlers below write into it by reference. They
    // set a flag rather than count, so a socket that reports both an error and a disconnect is
    // still one dropped client.
    std::vector<int> dropped(McpServer::kMaxConnections + 8, 0);
    for (int i = 0; i < McpServer::kMaxConnections + 8; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QObject::connect(sockets.back().get(), &QTcpSocket::disconnected, [&dropped, i] { dropped[i] = 1; });
        QObject::connect(sockets.back().get(), &QTcpSocket::errorOccurred, [&dropped, i] { dropped[i] = 1; });
        sockets.back()->connectToHost(QHostAddress::LocalHost, run.port);
    }
    auto droppedCount = [&] { return int(std::count(dropped.begin(), dropped.end(), 1)); };
    // Both numbers have to be right at the same moment: eight turned away and every slot taken.
    // Checking the drops alone could pass while some clients are still on their way in.
    EXPECT_TRUE(waitUntil([&] { return droppedCount() == 8 && run.server.openConnections() == McpServer::kMaxConnections; }))
        << droppedCount() << " dropped, " << run.server.openConnections() << " open";
    // The ones let in are served; the others were told to come back.
    int served = 0;
    for (int i = 0; i < int(sockets.size()); ++i) {
        if (dropped[i]) {
            // A QTcpSocket keeps the bytes it has received after the other side disconnects, so
            // the refusal can still be read here.
            const QList<HttpReply> replies = splitReplies(sockets[i]->readAll());
            ASSERT_EQ(replies.size(), 1) << i;
            EXPECT_EQ(replies[0].status, 503) << i;
            EXPECT_EQ(replies[0].header("retry-after"), "1") << i;
            continue;
        }
        sockets[i]->write(postBytes(rpc("ping"), run.token));
        // The wait returns a bool, which adds one for each client that gets an answer.
        served += waitUntil([&] { return sockets[i]->bytesAvailable() > 0; }, 3000);
    }
    EXPECT_EQ(served, McpServer::kMaxConnections);
    sockets.clear();
    // The slots have to be free before the last request, or it could be turned away like the eight
    // before it.
    EXPECT_TRUE(waitUntil([&] { return run.server.openConnections() == 0; }));
    EXPECT_EQ(exchange(run.port, postBytes(rpc("ping"), run.token)).status, 200);
}

// More clients at once than there are slots, each sending its request as
// soon as it connects and keeping its connection: every one gets an answer
// (its result, or a 503 saying when to come back), none a reset, and those
// told to come back are served when they do.
TEST(McpEndpoint, ClientsPastTheCapAreToldToRetryNeverReset)
{
    Running run;
    ASSERT_NE(run.port, 0);
    run.server.setRequestTimeout(60000);
    constexpr int kClients = McpServer::kMaxConnections + 8;
    struct Client
    {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QByteArray received;
        bool closed = false;
    };
    // Created at full size at once. The handlers hold references to the elements, and growing the
    // vector would move them away.
    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        Client &c = clients[size_t(i)];
        QObject::connect(c.socket.get(), &QTcpSocket::disconnected, [&c] { c.closed = true; });
        QObject::connect(c.socket.get(), &QTcpSocket::errorOccurred, [&c] { c.closed = true; });
        c.socket->connectToHost(QHostAddress::LocalHost, run.port);
        // Written before the connection is up; QTcpSocket holds the bytes and sends them once it
        // is connected. That makes a request follow on the heels of its connection, which is the
        // situation under test. The client's index serves as the request id, so a mixed-up answer
        // would show.
        c.socket->write(postBytes(rpc("ping", "{}", QByteArray::number(i)), run.token));
    }
    // Adds what has come in since the last look and then parses everything so far. A reply that
    // arrives in two parts is thus recognised once the second is there.
    const auto answered = [&](Client &c) {
        c.received += c.socket->readAll();
        return !splitReplies(c.received).isEmpty();
    };
    EXPECT_TRUE(waitUntil([&] {
        // The read comes before the look at the closed flag, so a client that was answered and
        // then closed still has its reply collected. Closed counts as finished too; without that a
        // reset client would hold up the loop until its time-out instead of failing the check
        // below.
        return std::all_of(clients.begin(), clients.end(), [&](Client &c) { return answered(c) || c.closed; });
    }, 20000));
    int ok = 0;
    std::vector<int> toldToRetry;
    for (int i = 0; i < kClients; ++i) {
        Client &c = clients[size_t(i)];
        const QList<HttpReply> replies = splitReplies(c.received);
        // A client that was closed without a full reply has none in its list, and that is how a
        // reset shows up.
        ASSERT_EQ(replies.size(), 1) << "client " << i << " was reset without an answer";
        if (replies[0].status == 200) {
            EXPECT_EQ(replies[0].json().value("id").toInt(), i);
            ++ok;
        } else {
            EXPECT_EQ(replies[0].status, 503) << i;
            EXPECT_EQ(replies[0].header("retry-after"), "1") << i;
            EXPECT_EQ(replies[0].header("connection"), "close") << i;
            EXPECT_FALSE(replies[0].json().value("error").toObject().value("message").toString().isEmpty()) << i;
            toldToRetry.push_back(i);
        }
    }
    EXPECT_EQ(ok, McpServer::kMaxConnections);
    EXPECT_EQ(int(toldToRetry.size()), kClients - McpServer::kMaxConnections);
    // The served ones are done; those told to retry come back and are served.
    for (Client &c : clients)
        if (!c.closed)
            c.socket->disconnectFromHost();
    // Retrying before the slots are free could run into the same limit again.
    ASSERT_TRUE(waitUntil([&] { return run.server.openConnections() == 0; }));
    for (const int i : toldToRetry) {
        const HttpReply again = exchange(run.port, postBytes(rpc("ping", "{}", QByteArray::number(i)), run.token));
        EXPECT_EQ(again.status, 200) << i;
        EXPECT_EQ(again.json().value("id").toInt(), i);
    }
}

TEST(McpEndpoint, StopDropsOpenConnections)
{
    Running run;
    ASSERT_NE(run.port, 0);
    RawClient client(run.port);
    // Ten bytes announced and one sent: the server is still waiting for the body when it is
    // stopped.
    client.send("POST /mcp HTTP/1.1\r\nAuthorization: Bearer " + run.token.toLatin1()
                + "\r\nContent-Length: 10\r\n\r\n{");
    // Without this wait the stop could come before the server has accepted the connection, and
    // there would be nothing to drop.
    ASSERT_TRUE(waitUntil([&] { return run.server.openConnections() == 1; }));
    run.server.stop();
    EXPECT_TRUE(client.waitClosed());
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
}

TEST(McpEndpoint, StoppingOneOfTwoServersKeepsTheOthersFile)
{
    McpServer first;
    McpServer second;
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    ASSERT_TRUE(first.start(base));
    // Both servers write the same file, so from here on it names the second.
    ASSERT_TRUE(second.start(base)); // the next free port of the range
    ASSERT_NE(first.config().port, second.config().port);
    first.stop();
    bool ok = false;
    McpConfig published = McpConfig::read(&ok);
    // The first server may remove the file only if it still describes that server, so stopping it
    // has to compare before it deletes.
    ASSERT_TRUE(ok) << "the first server's stop removed the second's file";
    EXPECT_EQ(published.port, second.config().port);
    EXPECT_EQ(published.token, second.config().token);
    second.stop();
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));

    // A file that names another port with this token, or this port with
    // another token, is not this server's either.
    ASSERT_TRUE(first.start(base));
    // One round with this port and a foreign token, one with this token and the next port. Either
    // difference alone must be enough to leave the file in place.
    for (const bool samePort : {true, false}) {
        McpConfig other = first.config();
        if (samePort)
            other.token = McpConfig::generateToken();
        else
            other.port = quint16(other.port + 1);
        ASSERT_TRUE(other.write());
        first.stop();
        published = McpConfig::read(&ok);
        EXPECT_TRUE(ok) << samePort;
        EXPECT_EQ(published.port, other.port) << samePort;
        EXPECT_EQ(published.token, other.token) << samePort;
        // Starting again writes the server's own file over the planted one, so the next round
        // begins from the same state.
        ASSERT_TRUE(first.start(base));
    }
}

TEST(McpEndpoint, OneRequestAtATimeAcrossConnections)
{
    Running run;
    ASSERT_NE(run.port, 0);
    // Depth counts the tool calls in progress and deepest keeps the highest value reached. If a
    // second request were answered from the event loop that the first one runs, deepest would
    // become 2.
    int depth = 0;
    int deepest = 0;
    QStringList order;
    std::vector<std::unique_ptr<RawClient>> others;
    const QStringList laterNames{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // Spins the event loop as a capture or a Python run does, while three
    // more clients send their requests one after the other.
    run.server.registerTool(mcp::McpTool{
        QStringLiteral("spin"), QString(), QJsonObject(), [&](const QJsonObject &arguments, QString *) {
            ++depth;
            deepest = std::max(deepest, depth);
            const QString name = arguments.value(QStringLiteral("name")).toString();
            order.append(name);
            // Only the first call opens further clients; b, c and d just record their names and
            // return.
            if (name == QLatin1String("a")) {
                for (int i = 0; i < int(laterNames.size()); ++i) {
                    others.push_back(std::make_unique<RawClient>(run.port));
                    const QByteArray params = "{\"name\":\"spin\",\"arguments\":{\"name\":\"" + laterNames[i].toLatin1()
                                              + "\"}}";
                    others.back()->send(postBytes(rpc("tools/call", params, QByteArray::number(i + 2)), run.token));
                    // Waits until this client is in the queue before the next one connects, which
                    // fixes the order b, c, d. With i = 1, two must be waiting. A nested call
                    // would keep the queue from filling, so depth above 1 ends the wait early and
                    // leaves the failure to the check on deepest.
                    waitUntil([&] { return run.server.waitingConnections() == i + 1 || depth > 1; }, 3000);
                }
            }
            --depth;
            return mcp::McpToolResult();
        }});
    RawClient first(run.port);
    first.send(postBytes(rpc("tools/call", R"({"name":"spin","arguments":{"name":"a"}})"), run.token));
    const QList<HttpReply> firstReply = first.read(1, 10000);
    ASSERT_EQ(firstReply.size(), 1);
    EXPECT_EQ(firstReply[0].json().value("id").toInt(), 1);
    // The clients are created inside the tool, so this also shows that the first call ran in full
    // before the list is indexed.
    ASSERT_EQ(others.size(), size_t(3));
    for (size_t i = 0; i < others.size(); ++i) {
        const QList<HttpReply> replies = others[i]->read(1, 5000);
        ASSERT_EQ(replies.size(), 1) << i;
        EXPECT_EQ(replies[0].status, 200);
        // Ids were given as i + 2 when the requests were sent: b has 2, c has 3 and d has 4.
        EXPECT_EQ(replies[0].json().value("id").toInt(), int(i) + 2);
        EXPECT_FALSE(replies[0].json().value("result").toObject().value("isError").toBool());
    }
    EXPECT_EQ(deepest, 1) << "a request was answered inside another one's event loop";
    EXPECT_EQ(order, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(run.server.waitingConnections(), 0);
    // The waiting clients were not dropped for the time the first one took.
    EXPECT_EQ(exchange(run.port, postBytes(rpc("ping"), run.token)).status, 200);
}

// Strangers without the token cannot keep a client that has it out: a
// refusal ends their connection, an idle one is dropped sooner than a token
// holder's, and a full house makes room by dropping the oldest of them.
TEST(McpEndpoint, StrangersDoNotHoldTheSlotsOfClientsWithTheToken)
{
    Running run;
    ASSERT_NE(run.port, 0);
    // Long enough that no stranger is dropped for its silence until the
    // last part, which shortens it.
    run.server.setRequestTimeout(60000);
    const QByteArray ping = rpc("ping");
    const QByteArray length = "Content-Length: " + QByteArray::number(ping.size()) + "\r\n";
    const QByteArray token = "Authorization: Bearer " + run.token.toLatin1() + "\r\n";
    const HeaderCase refusals[] = {
        {"no token", "", 401},
        {"wrong token", "Authorization: Bearer 0123\r\n", 401},
        {"foreign origin with the token", token + "Origin: http://evil.example\r\n", 403},
        {"rebound host with the token", token + "Host: rebound.example\r\n", 403},
    };
    // Opens as many connections as there are slots and waits until the server counts them all. A
    // connection belongs to a stranger until it has sent a request that is accepted.
    const auto fillWithStrangers = [&](std::vector<std::unique_ptr<RawClient>> &strangers) {
        for (int i = 0; i < McpServer::kMaxConnections; ++i)
            strangers.push_back(std::make_unique<RawClient>(run.port));
        return waitUntil([&] { return run.server.openConnections() == McpServer::kMaxConnections; }, 15000);
    };
    std::vector<std::unique_ptr<RawClient>> strangers;
    ASSERT_TRUE(fillWithStrangers(strangers));
    // Keep-alive requests that are refused: each gets its answer and loses
    // its connection.
    for (size_t i = 0; i < strangers.size(); ++i) {
        // Goes round the four refusals in turn: client 0 has no token, client 3 a foreign host,
        // client 4 again no token.
        const HeaderCase &r = refusals[i % std::size(refusals)];
        strangers[i]->send("POST /mcp HTTP/1.1\r\n" + r.headers + length + "\r\n" + ping);
    }
    for (size_t i = 0; i < strangers.size(); ++i) {
        const HeaderCase &r = refusals[i % std::size(refusals)];
        const QList<HttpReply> replies = strangers[i]->read(1, 10000);
        ASSERT_EQ(replies.size(), 1) << r.name;
        EXPECT_EQ(replies[0].status, r.status) << r.name;
        // The requests are HTTP/1.1 and did not ask to close. A refusal for token, origin or host
        // ends the connection all the same, so it frees its slot.
        EXPECT_EQ(replies[0].header("connection"), "close") << r.name;
        ASSERT_TRUE(strangers[i]->waitClosed(10000)) << r.name;
    }
    EXPECT_EQ(exchange(run.port, postBytes(ping, run.token)).status, 200);

    // A full house of silent strangers: a client with the token still gets
    // in, in the place of one of them.
    strangers.clear();
    ASSERT_TRUE(waitUntil([&] { return run.server.openConnections() == 0; }, 15000));
    ASSERT_TRUE(fillWithStrangers(strangers));
    // Connects while all slots are taken by strangers that have sent nothing. With the time-out at
    // a minute, the only way in is for the server to drop one of them.
    RawClient holder(run.port);
    holder.send(postBytes(ping, run.token));
    QList<HttpReply> replies = holder.read(1, 10000);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].status, 200);
    const auto closedStrangers = [&] {
        return int(std::count_if(strangers.begin(), strangers.end(), [](const auto &s) {
            s->received += s->socket->readAll();
            return s->socket->state() == QAbstractSocket::UnconnectedState;
        }));
    };
    // Exactly one has to go: making room for one client must not cost more than one stranger its
    // place.
    EXPECT_TRUE(waitUntil([&] { return closedStrangers() == 1; }, 10000)) << closedStrangers();
    EXPECT_TRUE(holder.connected());
    strangers.clear();

    // Token holders filling every slot keep them: a stranger is refused.
    ASSERT_TRUE(waitUntil([&] { return run.server.openConnections() == 1; }, 15000));
    std::vector<std::unique_ptr<RawClient>> holders;
    // Starts at 1 because the holder already fills one slot, so that together they come to the
    // maximum.
    for (int i = 1; i < McpServer::kMaxConnections; ++i)
        holders.push_back(std::make_unique<RawClient>(run.port));
    // All requests go out before any reply is awaited. Once answered, these connections count as
    // token holders and may no longer be dropped to make room.
    for (auto &h : holders)
        h->send(postBytes(ping, run.token));
    for (auto &h : holders)
        ASSERT_EQ(h->read(1, 10000).size(), 1);
    RawClient late(run.port);
    EXPECT_TRUE(late.waitClosed(10000));
    const QList<HttpReply> lateReplies = splitReplies(late.received);
    ASSERT_EQ(lateReplies.size(), 1);
    // With no stranger to drop, the newcomer itself is turned away, with the same 503 that tells
    // it when to come back.
    EXPECT_EQ(lateReplies[0].status, 503);
    EXPECT_EQ(lateReplies[0].header("retry-after"), "1");
    for (auto &h : holders)
        EXPECT_TRUE(h->connected());
    holders.clear();

    // A stranger that stays silent goes well before a token holder that
    // does: a quarter of the request time-out against the whole of it.
    ASSERT_TRUE(waitUntil([&] { return run.server.openConnections() == 1; }, 15000));
    // A quarter of 8000 ms gives a stranger about two seconds, which leaves several more before
    // the holder's own limit.
    run.server.setRequestTimeout(8000);
    holder.send(postBytes(rpc("ping", "{}", "2"), run.token));
    // Two replies are expected since the holder's first one is still in its buffer. This ping also
    // starts the holder's idle time anew, just before the stranger connects.
    replies = holder.read(2, 10000);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].json().value("id").toInt(), 2);
    RawClient silent(run.port);
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.waitClosed(15000));
    EXPECT_TRUE(silent.received.isEmpty());
    // That the holder is still there once the stranger has gone shows the two limits differ; the
    // 15 seconds above are merely an upper bound for the wait.
    EXPECT_TRUE(holder.connected());
}

// Each of several Origin headers must be a loopback page's, and a request
// with two Host or two Authorization headers is malformed: neither lets a
// foreign page past by adding a loopback value after its own.
TEST(McpEndpoint, RepeatedOriginAndHostHeadersAreAllChecked)
{
    Running run;
    ASSERT_NE(run.port, 0);
    const QByteArray ping = rpc("ping");
    const QByteArray length = "Content-Length: " + QByteArray::number(ping.size()) + "\r\n";
    const QByteArray token = "Authorization: Bearer " + run.token.toLatin1() + "\r\n";
    // Repeating Origin is allowed if all values are loopback, whatever the case of the header
    // name, and one foreign, empty or null value among them gives 403. Repeating Host or
    // Authorization gives 400 even when both values are the same. A single Host listing two names
    // is not a repeat but a name that is not loopback, hence 403.
    const HeaderCase cases[] = {
        {"foreign origin, then loopback", "Origin: http://evil.example\r\nOrigin: http://127.0.0.1\r\n", 403},
        {"loopback origin, then foreign", "Origin: http://localhost\r\nOrigin: http://evil.example\r\n", 403},
        {"null among loopback origins", "Origin: http://[::1]\r\nOrigin: null\r\nOrigin: http://localhost\r\n", 403},
        {"empty origin, then loopback", "Origin:\r\nORIGIN: http://127.0.0.1\r\n", 403},
        {"two loopback origins", "Origin: http://127.0.0.1:3000\r\norigin: http://localhost\r\n", 200},
        {"one value listing two origins", "Origin: http://127.0.0.1, http://evil.example\r\n", 403},
        {"two loopback hosts", "Host: 127.0.0.1\r\nHost: localhost\r\n", 400},
        {"rebound host, then loopback", "Host: rebound.example\r\nhost: 127.0.0.1\r\n", 400},
        {"loopback host, then rebound", "Host: 127.0.0.1\r\nHOST: rebound.example\r\n", 400},
        {"empty host twice", "Host:\r\nHost:\r\n", 400},
        {"host listing two names", "Host: 127.0.0.1, rebound.example\r\n", 403},
        // The request already carries the right token: the last one of two
        // must not be the one that counts.
        {"the token twice", token, 400},
        {"a wrong token after the right one", "authorization: Bearer 0\r\n", 400},
        {"an empty one after the right one", "AUTHORIZATION:\r\n", 400},
    };
    // Each on a connection of its own, side by side: the refused ones close
    // after the server's linger, which they then sit out together.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const HeaderCase &c : cases) {
        clients.push_back(std::make_unique<RawClient>(run.port));
        ASSERT_TRUE(clients.back()->connected()) << c.name;
        // The right token is always sent first, so a row that adds another Authorization line
        // makes two of them.
        clients.back()->send("POST /mcp HTTP/1.1\r\n" + token + c.headers + length + "\r\n" + ping);
    }
    // Clients and cases run in step: the request of cases[i] went out on clients[i].
    for (size_t i = 0; i < std::size(cases); ++i) {
        const HeaderCase &c = cases[i];
        RawClient &client = *clients[i];
        const QList<HttpReply> replies = client.read(1);
        ASSERT_EQ(replies.size(), 1) << c.name;
        EXPECT_EQ(replies[0].status, c.status) << c.name;
        if (c.status != 200) {
            EXPECT_TRUE(replies[0].body.isEmpty()) << c.name;
            EXPECT_TRUE(client.waitClosed()) << c.name;
        }
    }
    // Without the token the answer is the same: it is not looked at first.
    EXPECT_EQ(exchange(run.port, "POST /mcp HTTP/1.1\r\nOrigin: http://evil.example\r\nOrigin: http://localhost\r\n"
                                     + length + "\r\n" + ping)
                  .status,
              403);
}

// Qt's JSON reader keeps the last of two equal names; a request that holds
// one twice is refused whole, so what is checked is what runs.
TEST(McpEndpoint, RequestsThatNameAMemberTwiceAreRefused)
{
    Running run;
    ASSERT_NE(run.port, 0);
    struct Case
    {
        const char *name;
        QByteArray body;
        // The name the error message has to quote, in its decoded form.
        const char *repeated; // null: served as usual
    };
    const Case cases[] = {
        {"method twice", R"({"jsonrpc":"2.0","id":1,"method":"ping","method":"tools/call"})", "method"},
        {"method twice, one escaped", R"({"jsonrpc":"2.0","id":1,"method":"tools/list","\u006dethod":"ping"})",
         "method"},
        {"id twice", R"({"jsonrpc":"2.0","id":1,"id":2,"method":"ping"})", "id"},
        {"a tool's argument twice",
         R"({"jsonrpc":"2.0","id":1,"method":"tools/call",)"
         R"("params":{"name":"docs","arguments":{"topic":"a","topic":"b"}}})",
         "topic"},
        {"inside an array", R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":[{"k":1,"k":2}]}})", "k"},
        {"equal names in sibling objects",
         R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":{"k":1},"b":{"k":2}}})", nullptr},
        {"a name inside a text value", R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":"\"method\":2,"}})",
         nullptr},
        {"names differing in case", R"({"jsonrpc":"2.0","id":1,"method":"ping","Method":"tools/call"})", nullptr},
        {"objects in an array share no names",
         R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"l":[{"k":1},{"k":2}]}})", nullptr},
    };
    for (const Case &c : cases) {
        const HttpReply reply = exchange(run.port, postBytes(c.body, run.token));
        // The HTTP exchange itself succeeds; the refusal is in the JSON-RPC reply, as code -32600
        // with a null id, since a request that may hold two ids has none to rely on.
        ASSERT_EQ(reply.status, 200) << c.name;
        const QJsonObject object = reply.json();
        if (!c.repeated) {
            EXPECT_FALSE(object.contains("error")) << c.name << ": " << reply.body.constData();
            EXPECT_EQ(object.value("id").toInt(), 1) << c.name;
            continue;
        }
        EXPECT_TRUE(object.value("id").isNull()) << c.name;
        EXPECT_EQ(object.value("error").toObject().value("code").toInt(), -32600) << c.name;
        EXPECT_EQ(object.value("error").toObject().value("message").toString(),
                  QStringLiteral("Invalid Request: the name \"%1\" appears twice in one object").arg(c.repeated))
            << c.name;
    }
}

// A second instance takes the file over while it runs and removes it when
// it quits; the first one, still serving, then writes its own again, as it
// does for a file deleted, damaged or left by an instance that ended.
TEST(McpEndpoint, TheServingInstanceKeepsTheFileNamingIt)
{
    McpServer first;
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    ASSERT_TRUE(first.start(base));
    // The keeper is a QObject below the server, so it can be found there and its signal used to
    // learn when it has looked at the file.
    auto *keeper = first.findChild<mcp::McpEndpointKeeper *>();
    ASSERT_NE(keeper, nullptr);
    // True if the file can be read and names this very server. Port and token must both match, as
    // either could be shared with another run.
    const auto names = [](const McpConfig &server) {
        bool ok = false;
        const McpConfig published = McpConfig::read(&ok);
        return ok && published.port == server.port && published.token == server.token;
    };
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted(30000));
    // Read while QProcess still knows it, since processId() returns 0 once the process has
    // finished. After the wait below, the number belongs to a process that has ended, which a
    // planted file can then name as its writer.
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(30000));
    const auto plant = [](const QByteArray &bytes) {
        // Written beside the target and then renamed over it, so the server sees the old file or
        // the complete new one and never a half-written one. The damaged case is cut off on
        // purpose, not by timing.
        QFile file(McpConfig::filePath() + QStringLiteral(".planted"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Renamed over it, as another writer does.
        ASSERT_EQ(std::rename(QFile::encodeName(file.fileName()).constData(),
                              QFile::encodeName(McpConfig::filePath()).constData()),
                  0);
    };
    struct Case
    {
        const char *name;
        std::function<void()> disturb;
    };
    const Case cases[] = {
        {"a second instance that quit",
         [&] {
             McpServer second;
             ASSERT_TRUE(second.start(base));
             ASSERT_TRUE(names(second.config()));
             // While the second serves, the file stays its: the newest start
             // is the one clients reach.
             QSignalSpy looked(keeper, &mcp::McpEndpointKeeper::checked);
             // Creating and removing a neighbouring file makes the keeper look at the folder. The
             // spy is set up first and its signal awaited, because an unchanged file would
             // otherwise only show that the keeper had not looked yet.
             QFile(McpConfig::filePath() + QStringLiteral(".nudge")).open(QIODevice::WriteOnly);
             QFile::remove(McpConfig::filePath() + QStringLiteral(".nudge"));
             ASSERT_TRUE(waitUntil([&] { return looked.count() > 0; }, 10000));
             EXPECT_TRUE(names(second.config()));
             second.stop();
         }},
        {"deleted", [] { McpConfig::remove(); }},
        {"damaged", [&] { plant("{\"enabled\": tr"); }},
        {"disabled", [&] { plant(R"({"enabled":false,"port":1,"token":"x"})"); }},
        {"left by an instance that ended",
         [&] {
             // Enabled and well formed, so the content alone gives no reason to replace it. What
             // marks it as left over is the process it names, which is no longer running.
             plant(R"({"enabled":true,"port":1,"token":"x","pid":)" + QByteArray::number(endedPid)
                   + R"(,"processStart":1})");
         }},
    };
    for (const Case &c : cases) {
        c.disturb();
        // The file is put right from the event loop some time after the disturbance, so this waits
        // instead of checking at once. The case before leaves the first server's file in place,
        // and so each disturbance starts from the same state.
        EXPECT_TRUE(waitUntil([&] { return names(first.config()); }, 10000)) << c.name;
        // A planted file gets whatever mode the process creates files with, so the rewrite has to
        // bring back the private mode as well as the content.
        EXPECT_EQ(fileMode(McpConfig::filePath()), 0600) << c.name;
    }
    // Stopped, it keeps nothing.
    first.stop();
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
}

namespace {

// What a client on a thread of its own reads on one connection: everything
// until the server closes its side, or the bound.
QByteArray readUntilClosed(quint16 port, const QByteArray &request, int boundMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QByteArray();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray got;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as a failure.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == ssize_t(request.size())) {
        QElapsedTimer clock;
        clock.start();
        char chunk[4096];
        // The bound covers the whole read, not each wait. With 20000 ms and 300 already gone, the
        // next poll waits 19700 at most, so a server that sends in small pieces cannot stretch the
        // time.
        for (qint64 left = boundMs; left > 0; left = boundMs - clock.elapsed()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, int(left)) <= 0)
                break;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means the server has closed its side, a negative value is an error; either ends
            // the reading.
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
    }
    ::close(fd);
    return got;
}

} // namespace

// Python stuck in a call into C holds the GUI thread for good. The client is
// answered all the same once the deadline has passed, from the server's own
// thread, and so is every newcomer until the GUI thread is back; the reply
// the GUI thread makes when it comes back is dropped.
TEST(McpEndpoint, AStuckRequestIsAnsweredWhenItsDeadlinePasses)
{
    struct Case
    {
        const char *what;
        QByteArray message;
        // Decides where the deadline's message is looked for: a tool reports failure in its result
        // with isError set, a resource read as a JSON-RPC error.
        bool toolResult; // an error in a tool's result, else a JSON-RPC error
    };
    const std::vector<Case> cases = {
        {"a tool", rpc("tools/call", R"({"name":"stuck","arguments":{}})", "7"), true},
        {"a resource", rpc("resources/read", R"({"uri":"vro://stuck"})", "\"r\""), false},
    };
    Running run;
    ASSERT_NE(run.port, 0);
    // One second, which the message below repeats as "within 1 s".
    run.server.setAnswerDeadline(std::chrono::milliseconds(1000));
    // Points to the promise of the current case and is null outside one, so the handlers,
    // registered once for both cases, block only while a case wants them to.
    std::promise<void> *release = nullptr;
    // Blocks without running the event loop, as a call into C does.
    const auto hold = [&release] {
        // The 60 seconds are a way out should the client never release it. A promise gives out its
        // future once only, so each case needs a new promise and may enter a handler once.
        if (release)
            release->get_future().wait_for(std::chrono::seconds(60));
    };
    run.server.registerTool(mcp::McpTool{QStringLiteral("stuck"), QString(), QJsonObject(),
                                         [&](const QJsonObject &, QString *) {
                                             hold();
                                             return mcp::McpToolResult();
                                         }});
    run.server.addResourceProvider(mcp::McpResourceProvider{
        {}, [&](const QString &uri, mcp::McpResourceContents &contents, QString *) {
            // False means the URI is not this provider's. The text set after the hold is the late
            // answer, which must never reach the client.
            if (uri != QLatin1String("vro://stuck"))
                return false;
            hold();
            contents.text = QStringLiteral("late");
            return true;
        }});
    for (const Case &c : cases) {
        std::promise<void> released;
        release = &released;
        std::atomic<bool> done{false};
        QByteArray got;
        QByteArray newcomer;
        // The order in this thread is the test. The first read returns when the deadline passes,
        // with the GUI thread still blocked; the newcomer's ping meets the same blocked thread;
        // only then is the handler released. Releasing earlier would let the GUI thread answer the
        // newcomer normally. The done flag comes last, so once it is seen both replies are
        // complete.
        std::thread client([&] {
            got = readUntilClosed(run.port, postBytes(c.message, run.token), 20000);
            newcomer = readUntilClosed(run.port, postBytes(rpc("ping"), run.token), 20000);
            released.set_value();
            done = true;
        });
        // This wait runs the event loop in which the server takes the request, so the handler
        // blocks right here. The condition is looked at again only after the client thread has
        // released it.
        const bool finished = waitUntil([&] { return done.load(); }, 40000);
        // Joined before anything can leave the loop: the thread uses locals of this round, and
        // destroying a thread that is still joinable ends the program. That is why the assertion
        // on finished waits until after this. The pointer is cleared before the promise it refers
        // to goes out of scope.
        client.join();
        release = nullptr;
        ASSERT_TRUE(finished) << c.what;
        const QList<HttpReply> replies = splitReplies(got);
        // Exactly one reply: the answer the handler produces after its release must not follow the
        // deadline's on the same connection.
        ASSERT_EQ(replies.size(), 1) << c.what << ": " << got.toStdString();
        EXPECT_EQ(replies[0].status, 200) << c.what;
        EXPECT_EQ(replies[0].header("connection"), QByteArray("close")) << c.what;
        const QJsonObject reply = replies[0].json();
        // The id is compared as a JSON value, so the number 7 and the text "r" must each come back
        // in their own type.
        EXPECT_EQ(reply.value("id"), QJsonDocument::fromJson(c.message).object().value("id")) << c.what;
        const QString text = c.toolResult
            ? reply.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString()
            : reply.value("error").toObject().value("message").toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("VRO Quillet did not finish this request within 1 s")))
            << c.what << ": " << replies[0].body.toStdString();
        if (c.toolResult)
            EXPECT_TRUE(reply.value("result").toObject().value("isError").toBool()) << c.what;
        else
            EXPECT_EQ(reply.value("error").toObject().value("code").toInt(), -32603) << c.what;
        const QList<HttpReply> turnedAway = splitReplies(newcomer);
        ASSERT_EQ(turnedAway.size(), 1) << c.what << ": " << newcomer.toStdString();
        // The newcomer is refused straight away instead of being left to wait for a deadline of
        // its own.
        EXPECT_EQ(turnedAway[0].status, 503) << c.what;
        EXPECT_TRUE(turnedAway[0].json().value("error").toObject().value("message").toString().startsWith(
            QStringLiteral("VRO Quillet is not responding")))
            << c.what << ": " << turnedAway[0].body.toStdString();
        // The server goes on once the GUI thread is back.
        EXPECT_EQ(exchange(run.port, postBytes(rpc("ping"), run.token)).status, 200) << c.what;
    }
    // A request done in time is answered by the GUI thread, as ever.
    const HttpReply quick = exchange(run.port, postBytes(rpc("tools/list"), run.token));
    EXPECT_EQ(quick.status, 200);
    // An answer made in time leaves the connection open, unlike the deadline's, which announces
    // close.
    EXPECT_EQ(quick.header("connection"), QByteArray("keep-alive"));
}
