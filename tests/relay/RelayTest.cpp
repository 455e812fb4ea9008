/*
 * Runs a relay process that reads JSON-RPC messages line by line on standard input, posts them
 * over HTTP to the server the endpoint file names, and writes replies as lines on standard output.
 * The real McpServer stands behind the full exchange, while ScriptedServer and StreamingServer
 * replace it where the exact bytes of an answer, or their number, matter. The endpoint file is the
 * state both sides share: a test publishes or plants it before starting a Relay, and several
 * change it between two messages to see that the running relay follows. Tests of readReplyHeader
 * and LineReader call the parsing code directly, without a process or a socket. Many tests send
 * one relay a table of cases, so a case has to read its own output and errors before the next one
 * starts.
 */
#include "RelayHarness.h"

#include "automation/McpTestClient.h"

#include "automation/McpServer.h"
#include "relay/Lines.h"
#include "relay/ReplyHeader.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace VRO;
using namespace VRO::test;
using mcp::McpConfig;

namespace {

// The endpoint file outlives a relay, so one left behind would decide how the next test's relay
// starts. It is removed before a test as well as after, which also covers a run that died before
// TearDown.
class RelayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        useTarnwickNames();
        McpConfig::remove();
    }
    void TearDown() override { McpConfig::remove(); }
};

// The line feed is part of the message, as the relay splits its input there. Tests that compare a
// posted body with a ping therefore trim it first.
QByteArray ping(int id)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + ",\"method\":\"ping\"}\n";
}

} // namespace

// A relay that finds no usable endpoint at its start ends with exit code 1 and one message on
// standard error. Standard output stays empty although a request was sent, so the client reads no
// half-made reply.
TEST_F(RelayTest, StartUpNeedsAPublishedServer)
{
    struct Case
    {
        const char *name;
        QByteArray file; // empty: no file at all
    };
    // The files go from missing through broken JSON to well-formed JSON with one unusable member.
    // In the last case the token is the number 5, which must count as no token rather than be
    // turned into the text "5".
    const Case cases[] = {
        {"no file", QByteArray()},
        {"not json", "{\"enabled\": tr"},
        {"an array", "[1]"},
        {"disabled", R"({"enabled":false,"port":7333,"token":"abc"})"},
        {"no token", R"({"enabled":true,"port":7333,"token":""})"},
        {"token not text", R"({"enabled":true,"port":7333,"token":5})"},
    };
    for (const Case &c : cases) {
        // Removed in each round, because the "no file" case writes nothing and has to find
        // nothing.
        McpConfig::remove();
        if (!c.file.isEmpty()) {
            QDir().mkpath(QFileInfo(McpConfig::filePath()).absolutePath());
            // Written by hand, since these contents are not what a config object would save. The
            // QFile goes out of scope at the end of this block, which flushes and closes it before
            // the relay starts and reads it.
            QFile file(McpConfig::filePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        Relay relay;
        relay.send(ping(1));
        EXPECT_EQ(relay.finish(), 1) << c.name;
        EXPECT_TRUE(relay.out.isEmpty()) << c.name;
        EXPECT_EQ(relay.err, "plotrelay: " + kNotRunningText.toUtf8() + "\n") << c.name;
    }
}

// One relay process lives through the whole test while servers stop, move and come back. The steps
// build on one another: ports, tokens and the file left by one step are the starting point of the
// next.
TEST_F(RelayTest, RelaysToTheRunningServerAndFollowsItsFile)
{
    mcp::McpServer server;
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    ASSERT_TRUE(server.start(base));
    Relay relay;

    relay.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"t"}}})" "\n");
    QJsonObject reply = json(relay.line());
    EXPECT_EQ(reply.value("id").toInt(), 1);
    EXPECT_EQ(reply.value("result").toObject().value("serverInfo").toObject().value("name").toString(),
              QStringLiteral("VRO Quillet"));
    // Blank lines send nothing and a notification's 202 writes nothing: the
    // next line out is the next request's.
    relay.send("\n   \t\r\n\n");
    relay.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    relay.send(ping(2));
    EXPECT_EQ(json(relay.line()).value("id").toInt(), 2);
    relay.send(R"({"jsonrpc":"2.0","id":"three","method":"tools/list"})" "\n");
    reply = json(relay.line());
    EXPECT_EQ(reply.value("id").toString(), QStringLiteral("three"));
    // This is the number of tools the real server offers, so adding or removing one there changes
    // it here.
    EXPECT_EQ(reply.value("result").toObject().value("tools").toArray().size(), 5);
    EXPECT_TRUE(relay.takeErr().isEmpty());

    // The file withdrawn (a serving server writes it again at once): refused
    // at once, with nothing on standard error.
    server.stop();
    QElapsedTimer clock;
    clock.start();
    // With the file gone the relay has no port to try, so the reply should come without a
    // connection attempt. The time limit below catches a relay that waits before it gives up.
    relay.send(ping(4));
    QByteArray line = relay.line();
    EXPECT_EQ(json(line).value("id").toInt(), 4);
    EXPECT_EQ(json(line).value("error").toObject().value("code").toInt(), -32000);
    EXPECT_EQ(errorMessage(line), kNotRunningText);
    EXPECT_LT(clock.elapsed(), 3000);
    // A request whose id is null gets its error with id null; one without
    // an id gets none.
    relay.send(R"({"jsonrpc":"2.0","method":"ping"})" "\n");
    relay.send(R"({"jsonrpc":"2.0","id":null,"method":"ping"})" "\n");
    // Two messages went in and one line is expected. A reply to the message without an id would
    // stay in the pipe and be read further down in place of the reply to ping 5.
    line = relay.line();
    EXPECT_TRUE(json(line).contains("id"));
    EXPECT_TRUE(json(line).value("id").isNull());
    EXPECT_EQ(line.left(9), "{\"error\":"); // members sorted by key
    EXPECT_TRUE(relay.takeErr().isEmpty());

    // A restart on another port with another token is followed.
    mcp::McpServer blocker; // takes the old port so the restart moves on
    // The stopped server's config still holds the port it had, which is how the blocker gets
    // exactly that one.
    ASSERT_TRUE(blocker.start(server.config().port));
    ASSERT_TRUE(server.start(base));
    ASSERT_NE(server.config().port, blocker.config().port);
    server.config().write(); // the blocker's start published its own file
    relay.send(ping(5));
    EXPECT_EQ(json(relay.line()).value("result").toObject(), QJsonObject());

    // A wrong token: the server's refusal with its status and body.
    publish(server.config().port, McpConfig::generateToken());
    relay.send(ping(6));
    line = relay.line();
    EXPECT_EQ(errorMessage(line), QStringLiteral("VRO Quillet MCP server replied HTTP 401: {\"error\":\"unauthorized\"}"));
    EXPECT_EQ(relay.takeErr(), "plotrelay: server replied HTTP 401\n");

    // A server gone with its file left: each request is refused after the
    // failed connection, with one line on standard error each.
    const McpConfig last = server.config();
    server.stop();
    blocker.stop();
    last.write();
    relay.send(ping(7));
    relay.send(ping(8));
    EXPECT_EQ(errorMessage(relay.line()), kNotRunningText);
    EXPECT_EQ(errorMessage(relay.line()), kNotRunningText);
    // Standard error is a pipe of its own, so having both replies from standard output does not
    // mean both error lines have arrived. The condition collects what has come so far into
    // relay.err, where takeErr finds it.
    EXPECT_TRUE(waitUntil([&] {
        relay.err += relay.process.readAllStandardError();
        return relay.err.count("could not reach") == 2;
    }));
    EXPECT_EQ(relay.takeErr(), "plotrelay: could not reach the MCP server.\nplotrelay: could not reach the MCP server.\n");

    // The token never leaves this computer.
    publish(last.port, last.token, QStringLiteral("192.0.2.7"));
    relay.send(ping(9));
    EXPECT_EQ(errorMessage(relay.line()), kNotRunningText);

    // A last line without a line feed is relayed; the end of input ends the
    // relay with 0.
    ASSERT_TRUE(server.start(base));
    relay.send(R"({"jsonrpc":"2.0","id":10,"method":"ping"})");
    EXPECT_EQ(relay.finish(), 0);
    EXPECT_TRUE(relay.out.contains("\"id\":10")) << relay.out.constData();
}

// Sends raw HTTP answers through one relay and compares the exact line it writes. The cases share
// the process, so bytes left over from one answer would show up in the next case.
TEST_F(RelayTest, RepliesAreFramedAsTheServerSentThem)
{
    ScriptedServer scripted;
    ASSERT_NE(scripted.port(), 0);
    publish(scripted.port(), QStringLiteral("tok"));
    Relay relay;
    struct Case
    {
        const char *name;
        // Sent byte for byte, so a case can leave out a length, state a wrong one or stop in the
        // middle of a header.
        QByteArray answer;
        QByteArray request;
        QByteArray out; // empty: no line at all
        QByteArray err;
    };
    const QByteArray withId = R"({"jsonrpc":"2.0","id":1,"method":"x"})";
    const QByteArray withoutId = R"({"jsonrpc":"2.0","method":"x"})";
    // The length decides where a body ends. With 7 stated, {"a":2} is exactly seven bytes and
    // "tail" is cut off; with 100 stated, the close of the connection ends the body after seven.
    // "ten" counts as 0 and gives the empty reply error, whereas -4 counts as no length and the
    // body is read to the close. Line breaks turn into spaces one for one: \r\n\n inside the array
    // becomes three spaces.
    const Case cases[] = {
        {"no length, read to the close", "HTTP/1.1 200 OK\r\n\r\n {\"a\":1}\r\n", withId, "{\"a\":1}", ""},
        {"longer than its length", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"a\":2}tail", withId, "{\"a\":2}", ""},
        {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":3}", withId, "{\"a\":3}", ""},
        {"length in any case", "HTTP/1.1 200 OK\r\ncontent-LENGTH:2\r\n\r\n{}xx", withId, "{}", ""},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\n{\"a\":4}", withId,
         R"({"error":{"code":-32000,"message":"VRO Quillet MCP server sent an empty reply."},"id":1,"jsonrpc":"2.0"})", ""},
        {"negative length, read to the close", "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n{\"a\":5}", withId,
         "{\"a\":5}", ""},
        {"empty 200 for a request", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", withId,
         R"({"error":{"code":-32000,"message":"VRO Quillet MCP server sent an empty reply."},"id":1,"jsonrpc":"2.0"})", ""},
        {"202 for a notification", "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n", withoutId, "", ""},
        {"404 with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 6\r\n\r\n nope ", withId,
         R"({"error":{"code":-32000,"message":"VRO Quillet MCP server replied HTTP 404: nope"},"id":1,"jsonrpc":"2.0"})",
         "plotrelay: server replied HTTP 404\n"},
        {"500 for a notification", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", withoutId, "",
         "plotrelay: server replied HTTP 500\n"},
        {"status line without a code", "HTTP/1.1\r\nContent-Length: 0\r\n\r\n", withId,
         R"({"error":{"code":-32000,"message":"VRO Quillet MCP server replied HTTP 0: "},"id":1,"jsonrpc":"2.0"})",
         "plotrelay: server replied HTTP 0\n"},
        {"closed before a header", "HTTP/1.1 200 OK\r\nContent-", withId,
         ("{\"error\":{\"code\":-32000,\"message\":\"" + kNotRunningText.toUtf8() + "\"},\"id\":1,\"jsonrpc\":\"2.0\"}"),
         "plotrelay: could not reach the MCP server.\n"},
        // One message per line: a body's line breaks never start another.
        {"a body with line breaks", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n[1,\r\n\n2]", withId,
         "[1,   2]", ""},
        {"a body smuggling a second message",
         "HTTP/1.1 200 OK\r\nContent-Length: 44\r\n\r\n{\"a\":1}\n{\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{}}", withId,
         "{\"a\":1} {\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{}}", ""},
    };
    for (const Case &c : cases) {
        scripted.answer = c.answer;
        // Counted before sending, so the wait below cannot be met by a request of an earlier case.
        const qsizetype before = scripted.seen.size();
        relay.send(c.request + "\n");
        // Cases without an output line have nothing to read from the relay, so the arrival of the
        // request is what shows that the message was handled.
        ASSERT_TRUE(waitUntil([&] { return scripted.seen.size() == before + 1; })) << c.name;
        EXPECT_EQ(scripted.seen.last().body, c.request) << c.name;
        if (!c.out.isEmpty()) {
            EXPECT_EQ(relay.line(), c.out) << c.name;
        }
        // A marker request shows that nothing else was written before it.
        scripted.answer = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n\"marker\"";
        relay.send(withId + "\n");
        EXPECT_EQ(relay.line(), "\"marker\"") << c.name;
        EXPECT_EQ(relay.takeErr(), c.err) << c.name;
    }
}

// A server whose connections are all taken answers 503 and says when to come
// back, before it reads the request: the relay sends the message again then,
// a bounded number of times, and a 503 that says nothing of the kind (a
// server stuck in a request) is passed on at once.
TEST_F(RelayTest, ABusyServersRetryAfterIsHonouredWithinBounds)
{
    ScriptedServer scripted;
    ASSERT_NE(scripted.port(), 0);
    publish(scripted.port(), QStringLiteral("tok"));
    Relay relay;
    // A wait of 0 seconds lets the cases with many tries run without delay. The four bytes of body
    // reappear at the end of the refusal's message, which shows whose answer was passed on.
    const QByteArray full = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 0\r\nContent-Length: 4\r\n\r\nfull";
    // The one answer here that asks for a real wait; it makes its case take about a second.
    const QByteArray fullFor1s = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n";
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n\"served\"";
    const QByteArray refusedLine =
        R"({"error":{"code":-32000,"message":"VRO Quillet MCP server replied HTTP 503: full"},"id":1,"jsonrpc":"2.0"})";
    struct Case
    {
        const char *name;
        QList<QByteArray> answers;
        QByteArray out;
        // Posts the server should see for one message, the first try included.
        int requests;
    };
    // A message is posted at most six times, once and then five retries: five refusals followed by
    // ok are served, six refusals are passed on. A refusal that gives no number of seconds, or
    // 3600 of them, is passed on after one post. The 404 carries a Retry-After of 0 and is still
    // not repeated, so the status has to be 503 as well.
    const Case cases[] = {
        {"served on the second try", {fullFor1s, ok}, "\"served\"", 2},
        {"served on the last try", {full, full, full, full, full, ok}, "\"served\"", 6},
        {"still full after every try", {full, full, full, full, full, full}, refusedLine, 6},
        {"stuck, no retry asked",
         {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nfull", ok}, refusedLine, 1},
        {"a date is no wait", {"HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n"
                               "Content-Length: 4\r\n\r\nfull", ok},
         refusedLine, 1},
        {"longer than the relay waits",
         {"HTTP/1.1 503 Busy\r\nRetry-After: 3600\r\nContent-Length: 4\r\n\r\nfull", ok}, refusedLine, 1},
        {"not a 503", {"HTTP/1.1 404 Not Found\r\nRetry-After: 0\r\nContent-Length: 4\r\n\r\nfull", ok},
         R"({"error":{"code":-32000,"message":"VRO Quillet MCP server replied HTTP 404: full"},"id":1,"jsonrpc":"2.0"})",
         1},
    };
    for (const Case &c : cases) {
        scripted.answers = c.answers;
        scripted.answer = ok;
        const qsizetype before = scripted.seen.size();
        relay.send(ping(1));
        // The longer time limit leaves room for the waits between tries.
        EXPECT_EQ(relay.line(10000).toStdString(), c.out.toStdString()) << c.name;
        // The count is checked as well as the line, since one try too few or too many can end in
        // the same reply.
        EXPECT_EQ(scripted.seen.size() - before, c.requests) << c.name;
        // Each retry has to carry the whole message again, not an empty or partial body.
        for (qsizetype i = before; i < scripted.seen.size(); ++i)
            EXPECT_EQ(scripted.seen[i].body, ping(1).trimmed()) << c.name;
        // Emptied without a check: what the relay says on standard error about refusals is not
        // this test's subject.
        relay.takeErr();
    }
}

// What a client writes is posted as it stands; only a JSON object's own
// "id" earns an error reply, whatever the rest of the line holds.
TEST_F(RelayTest, DamagedInputLinesArePostedAsTheyStandAndOnlyAnObjectsIdIsAnswered)
{
    ScriptedServer scripted;
    ASSERT_NE(scripted.port(), 0);
    publish(scripted.port(), QStringLiteral("tok"));
    Relay relay;
    // Qt's JSON parser gives up at 1024 levels, so 5000 cannot be parsed. The line must still be
    // posted unchanged, and the id buried in its middle earns no reply.
    const QByteArray deep = QByteArray(5000, '[') + "{\"id\":1}" + QByteArray(5000, ']');
    struct Case
    {
        const char *name;
        QByteArray line; // as written, before trimming
        QByteArray posted;
        QByteArray out; // empty: no line at all
    };
    // The middle of an expected reply, up to the brace that closes the error object. The cases add
    // the opening before it and the id after it, in the sorted order in which Qt writes object
    // members.
    const QByteArray refused = "\"message\":\"VRO Quillet MCP server replied HTTP 500: no\"}";
    // The expected output is empty wherever the line as a whole is not a JSON object with an id at
    // its top level. {"id":1} x begins like one, but the trailing x spoils the parse, so it gets
    // no reply. Where there is a reply, the id returns in its own type: "r" as text, -7 as a
    // number.
    const Case cases[] = {
        {"not JSON", "hello {", "hello {", ""},
        {"an array holding an id", "[{\"jsonrpc\":\"2.0\",\"id\":1}]", "[{\"jsonrpc\":\"2.0\",\"id\":1}]", ""},
        {"a bare string", "\"id\"", "\"id\"", ""},
        {"garbage after the object", "{\"id\":1} x", "{\"id\":1} x", ""},
        {"an id only inside params", "{\"params\":{\"id\":1}}", "{\"params\":{\"id\":1}}", ""},
        {"nesting past the parser", deep, deep, ""},
        {"carriage return and tabs", "\t{\"id\":\"r\"}\r", "{\"id\":\"r\"}",
         "{\"error\":{\"code\":-32000," + refused + ",\"id\":\"r\",\"jsonrpc\":\"2.0\"}"},
        {"a numeric id", "{\"method\":\"x\",\"id\":-7}", "{\"method\":\"x\",\"id\":-7}",
         "{\"error\":{\"code\":-32000," + refused + ",\"id\":-7,\"jsonrpc\":\"2.0\"}"},
    };
    for (const Case &c : cases) {
        // An error status makes the relay answer for itself, so whether a line comes out depends
        // on the id alone. It is set in each round because the marker below replaces it.
        scripted.answer = "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\nno";
        const qsizetype before = scripted.seen.size();
        relay.send(c.line + "\n");
        ASSERT_TRUE(waitUntil([&] { return scripted.seen.size() == before + 1; })) << c.name;
        EXPECT_EQ(scripted.seen.last().body, c.posted) << c.name;
        if (!c.out.isEmpty()) {
            EXPECT_EQ(relay.line(), c.out) << c.name;
        }
        // The next request's reply is the next line: nothing else came out.
        scripted.answer = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n\"marker\"";
        relay.send(ping(99));
        EXPECT_EQ(relay.line(), "\"marker\"") << c.name;
        // The reply to the marker and the error line travel through different pipes, so the
        // marker's arrival does not prove that the error line can be read yet.
        EXPECT_TRUE(waitUntil([&] {
            relay.err += relay.process.readAllStandardError();
            return relay.err.contains("plotrelay: server replied HTTP 500\n");
        })) << c.name;
        // An exact match: the refused line is reported once, and the marker request adds nothing.
        EXPECT_EQ(relay.takeErr(), "plotrelay: server replied HTTP 500\n") << c.name;
    }
}

// The first request is examined header by header. The steps after it follow the session id, which
// the relay takes from a reply and sends with the requests that come after.
TEST_F(RelayTest, RequestsCarryTheTokenTheSessionAndTheirByteLength)
{
    ScriptedServer scripted;
    publish(scripted.port(), QStringLiteral("secret-token"));
    Relay relay;
    // Leading and trailing white space is not sent; the length counts bytes.
    const QByteArray body = "{\"id\":1,\"method\":\"ping\",\"text\":\"\xc3\xa9\xe2\x82\xac\"}";
    // The header name is in mixed case and its value has spaces around it. The bare "s-one"
    // expected in the first step below shows that the name matches in any case and the value is
    // trimmed.
    scripted.answer = "HTTP/1.1 200 OK\r\nmcp-SESSION-id:   s-one  \r\nContent-Length: 2\r\n\r\n{}";
    relay.send(" \t" + body + " \r\n");
    EXPECT_EQ(relay.line(), "{}");
    ASSERT_EQ(scripted.seen.size(), 1);
    const ScriptedServer::Seen first = scripted.seen.first();
    EXPECT_EQ(first.body, body);
    // Splitting at the line feed leaves the carriage return on the end of each line, which is why
    // the expected lines end with one.
    const QList<QByteArray> lines = first.head.split('\n');
    EXPECT_EQ(lines.value(0), "POST /mcp HTTP/1.1\r");
    EXPECT_TRUE(lines.contains("Host: 127.0.0.1\r")) << first.head.constData();
    EXPECT_TRUE(lines.contains("Authorization: Bearer secret-token\r"));
    EXPECT_TRUE(lines.contains("Content-Type: application/json\r"));
    // A length counted in characters would be three too small here, and a server that went by it
    // would cut off the end of the JSON.
    EXPECT_TRUE(lines.contains("Content-Length: " + QByteArray::number(body.size()) + "\r"));
    EXPECT_EQ(body.size(), QString::fromUtf8(body).size() + 3); // the é and € count two and three bytes
    // No reply had come when this request was sent, so there was no session to name yet.
    EXPECT_FALSE(first.head.contains("Mcp-Session-Id"));

    struct Step
    {
        const char *name;
        QByteArray sessionHeader; // in the answer to this step's request
        QByteArray sentNext;      // the session the next request carries
        int status;
    };
    // The order matters, as the session carries over from step to step. The first step expects the
    // s-one set before the loop, and the step without a header expects the s-two of the step
    // before it.
    const Step steps[] = {
        {"space before the colon is no header", "Mcp-Session-Id : other", "s-one", 200},
        {"a non-2xx reply's session still counts", "Mcp-Session-Id: s-two", "s-two", 500},
        {"no header keeps the session", "", "s-two", 200},
        {"the newest replaces the older", "MCP-SESSION-ID:s-three", "s-three", 200},
    };
    for (const Step &step : steps) {
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(step.status) + " X\r\n";
        if (!step.sessionHeader.isEmpty())
            answer += step.sessionHeader + "\r\n";
        scripted.answer = answer + "Content-Length: 2\r\n\r\n{}";
        // Each step takes two requests. The answer to the first brings the step's header, and what
        // the relay made of it can be seen in the head of the second.
        relay.send(ping(2));
        relay.line();
        // This answer names no session, so it leaves the relay's session as the step set it.
        scripted.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
        relay.send(ping(3));
        relay.line();
        // The line breaks on both sides make the header's value match whole: a session sent as
        // "s-one" plus something more would fail.
        EXPECT_TRUE(scripted.seen.last().head.contains("\r\nMcp-Session-Id: " + step.sentNext + "\r\n"))
            << step.name << ": " << scripted.seen.last().head.constData();
        relay.takeErr();
    }
}

// A file left by a run that has ended names a port another program may
// listen on now: it gets neither the request nor the token.
TEST_F(RelayTest, FilesOfEndedRunsGetNothingSent)
{
    ScriptedServer listener;
    ASSERT_NE(listener.port(), 0);
    listener.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted(30000));
    // Read while QProcess still counts the process as running, since it reports 0 once the process
    // has finished.
    const QByteArray endedPid = QByteArray::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(30000));
    publish(listener.port(), QStringLiteral("secret-token"));
    bool ok = false;
    // The published file is read back to learn which process id and start time stand for this live
    // test process. The cases then change one of them.
    const McpConfig own = McpConfig::read(&ok);
    ASSERT_TRUE(ok);
    // Left without its closing brace: plant adds the owner members, which start with a comma, and
    // then the brace. With an empty owner the result is valid JSON that names no process.
    const QByteArray head = "{\"enabled\":true,\"port\":" + QByteArray::number(listener.port())
                            + ",\"token\":\"secret-token\"";
    struct Case
    {
        const char *name;
        QByteArray owner;
    };
    // A process id alone does not identify a run, because the system hands numbers out again. The
    // last case keeps this test's live id and moves the start time by 7, so the mismatch in time
    // alone must make the file stale.
    const Case cases[] = {
        {"no run named", ""},
        {"a run that has ended", ",\"pid\":" + endedPid + ",\"processStart\":" + QByteArray::number(own.processStart)},
        {"its id now another process's",
         ",\"pid\":" + QByteArray::number(own.pid) + ",\"processStart\":" + QByteArray::number(own.processStart + 7)},
    };
    // Writes over the file in place and reports success. The QFile closes on return, so the relay
    // finds the complete contents when it looks.
    const auto plant = [&](const Case &c) {
        QFile file(McpConfig::filePath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head + c.owner + "}") > 0;
    };
    const QByteArray stale = "plotrelay: mcp.json was left by a VRO Quillet that has ended; nothing is sent to the "
                             "port it names.\n";
    for (const Case &c : cases) {
        // Found at the start.
        ASSERT_TRUE(plant(c)) << c.name;
        {
            // In a block of its own, so this relay is gone before the file is published anew for
            // the second half of the case.
            Relay relay;
            relay.send(ping(1));
            EXPECT_EQ(relay.finish(), 1) << c.name;
            EXPECT_TRUE(relay.out.isEmpty()) << c.name;
            EXPECT_EQ(relay.err, stale + "plotrelay: " + kNotRunningText.toUtf8() + "\n") << c.name;
        }
        // Found on the way: the run ended between two messages.
        publish(listener.port(), QStringLiteral("secret-token"));
        Relay relay;
        relay.send(ping(2));
        EXPECT_EQ(relay.line(), "{}") << c.name;
        // The relay has already served one message from a good file. Refusing the next one shows
        // that it looks at the file again for each message instead of keeping what it read at its
        // start.
        ASSERT_TRUE(plant(c)) << c.name;
        relay.send(ping(3));
        EXPECT_EQ(errorMessage(relay.line()), kNotRunningText) << c.name;
        // A stale file met on the way refuses the message but does not end the relay, so the end
        // of input still gives 0. The same file found at the start gives 1.
        EXPECT_EQ(relay.finish(), 0) << c.name;
        EXPECT_EQ(relay.err, stale) << c.name;
    }
    // Only the messages sent while the file named a live run arrived.
    EXPECT_EQ(listener.seen.size(), qsizetype(std::size(cases)));
}

// Another user who can write the endpoint file, or its folder, names a port
// of theirs; a port the file names may also be held by a program other than
// the one that wrote it. Neither gets the request nor the token.
TEST_F(RelayTest, EndpointsOthersCouldHaveWrittenGetNothingSent)
{
    ScriptedServer listener;
    ASSERT_NE(listener.port(), 0);
    listener.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    const QString path = McpConfig::filePath();
    // The system calls below take the path in the encoding of the file system, so it is converted
    // once here.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const QByteArray file = QFile::encodeName(path);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // A live process of this user's that holds no listener at all.
    QProcess bystander;
    bystander.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(bystander.waitForStarted(30000));
    const qint64 bystanderPid = bystander.processId();
    struct Case
    {
        const char *name;
        // Runs after a good file has been published and spoils one thing about it. It returns
        // void, as ASSERT macros need, and a failed ASSERT leaves this function alone, not the
        // test around it.
        std::function<void()> plant;
        const char *why; // on standard error
        bool atStart;    // refused before the first message
    };
    const QByteArray notYours = "mcp.json is not yours alone: another user could have written it";
    const QByteArray folderNotYours =
        "the folder of mcp.json is not yours alone: another user could have written the file";
    // Each mode adds one write permission to what the owner has: 0620 lets the group write the
    // file, 0602 everyone else. The sticky folder is refused too, because the sticky bit keeps
    // others from removing or renaming a file but not from creating one where none exists.
    std::vector<Case> cases = {
        {"the file writable by the group", [&] { ::chmod(file.constData(), 0620); }, notYours, true},
        {"the file writable by anyone", [&] { ::chmod(file.constData(), 0602); }, notYours, true},
        {"the folder writable by the group", [&] { ::chmod(folder.constData(), 0770); }, folderNotYours, true},
        {"the folder writable by anyone", [&] { ::chmod(folder.constData(), 0777); }, folderNotYours, true},
        {"the folder writable by anyone, sticky", [&] { ::chmod(folder.constData(), 01777); }, folderNotYours,
         true},
        {"a link to a file elsewhere",
         [&] {
             const QByteArray target = QFile::encodeName(elsewhere.filePath(QStringLiteral("mcp.json")));
             // rename works within one file system, so the temporary folder and the config folder
             // have to share one; otherwise this assertion fails.
             ASSERT_EQ(::rename(file.constData(), target.constData()), 0);
             ASSERT_EQ(::symlink(target.constData(), file.constData()), 0);
         },
         "mcp.json is a link or cannot be opened", true},
        {"a folder",
         [&] {
             // The published file has to go first, as mkdir fails on a name that exists.
             ASSERT_EQ(::unlink(file.constData()), 0);
             ASSERT_EQ(::mkdir(file.constData(), 0700), 0);
         },
         "mcp.json is not a plain file", true},
        {"a pipe",
         [&] {
             // Opening a pipe to read normally waits for a writer, and none comes here. A relay
             // that opened it in the plain way would hang instead of refusing.
             ASSERT_EQ(::unlink(file.constData()), 0);
             ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
         },
         "mcp.json is not a plain file", true},
        {"a live process that does not hold the port",
         [&] {
             mcp::McpConfig config;
             config.enabled = true;
             config.port = listener.port();
             config.token = QStringLiteral("secret-token");
             ASSERT_TRUE(config.write());
             QFile planted(path);
             ASSERT_TRUE(planted.open(QIODevice::ReadWrite));
             QJsonObject object = QJsonDocument::fromJson(planted.readAll()).object();
             object.insert(QStringLiteral("pid"), bystanderPid);
             // The bystander's real start time, so the file does name a live run and passes that
             // check. What remains to refuse it is that the port belongs to another process.
             object.insert(QStringLiteral("processStart"), McpConfig::startTimeOf(bystanderPid));
             // Shrinking the file also moves the position back to the start, because it stood at
             // the old end after readAll. The new JSON is thus written from the first byte.
             planted.resize(0);
             planted.write(QJsonDocument(object).toJson());
         },
         "the port mcp.json names is not the server of the VRO Quillet that wrote it (the port is served by a "
         "program other than the one that wrote mcp.json); nothing was sent.",
         false},
    };
    // Only the superuser can make a file another user's.
    if (::geteuid() == 0)
        cases.push_back({"another user's file", [&] { ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0); },
                         notYours, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        publish(listener.port(), QStringLiteral("secret-token"));
        // The end of the loop undoes whatever this did: the folder gets mode 0700 back, unlink
        // removes a file, link or pipe, and rmdir removes the directory planted in the file's
        // place. Without that the next publish would meet the leftovers.
        c.plant();
        Relay relay;
        relay.send(ping(1));
        // What is wrong with the file itself shows before the first message and ends the relay
        // with 1. Who holds the port is found out on the first message, which gets an error reply
        // while the relay runs on to a normal end.
        if (c.atStart) {
            EXPECT_EQ(relay.finish(), 1);
            EXPECT_TRUE(relay.out.isEmpty());
            EXPECT_EQ(relay.err, "plotrelay: " + QByteArray(c.why) + "; nothing is sent to the port it names.\n"
                                     + "plotrelay: " + kNotRunningText.toUtf8() + "\n");
        } else {
            EXPECT_EQ(errorMessage(relay.line()), kNotRunningText);
            EXPECT_EQ(relay.finish(), 0);
            EXPECT_EQ(relay.err, "plotrelay: " + QByteArray(c.why) + "\n");
        }
        ::chmod(folder.constData(), 0700);
        ::unlink(file.constData());
        ::rmdir(file.constData());
    }
    EXPECT_TRUE(listener.seen.isEmpty());
    // The same listener, named by a file of this user's alone, is reached.
    publish(listener.port(), QStringLiteral("secret-token"));
    Relay relay;
    // Without this check the empty list above would prove little, since a listener that could not
    // be reached at all would have seen nothing either.
    relay.send(ping(2));
    EXPECT_EQ(relay.line(), "{}");
    EXPECT_EQ(relay.finish(), 0);
    EXPECT_EQ(listener.seen.size(), 1);
    bystander.kill();
    // Waits for the killed process to be gone, so the QProcess is not destroyed while its process
    // still runs.
    bystander.waitForFinished(30000);
}

namespace {

// Answers each request with a head and then streams filler bytes, up to a
// bound, for as long as the client reads them.
class StreamingServer
{
public:
    StreamingServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    // The mark is kept on the socket so that later input on the same connection
                    // does not start the answer again, and so that pump stays idle until the head
                    // is written.
                    socket->setProperty("answered", true);
                    // The counter belongs to the server, not to the socket, so it is right for one
                    // reply at a time. The test sends its next request after the previous reply
                    // has come out.
                    sent = 0;
                    socket->write(head);
                    pump(socket);
                });
                // Keeps the stream going: bytes leaving for the network make room, and pump fills
                // it. When the client stops reading, these signals stop and so does the filler.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
            }
        });
    }
    void pump(QTcpSocket *socket)
    {
        // More is queued just while at most one chunk is waiting, so the socket holds about two
        // chunks at the most. Without this brake the whole filler would be queued at once, and the
        // count of bytes sent would say nothing about how far the client read.
        if (!socket->property("answered").toBool() || socket->bytesToWrite() > kChunk)
            return;
        if (sent >= limit) {
            // Qt writes out what is still queued before it closes, so the client receives the
            // filler up to the limit.
            socket->disconnectFromHost();
            return;
        }
        // The last piece is cut to fit the limit. For 100000000 bytes, 95 full chunks make
        // 99614720 and the last one has 385280.
        const qint64 size = std::min<qint64>(kChunk, limit - sent);
        socket->write(QByteArray(qsizetype(size), 'a'));
        sent += size;
    }
    static constexpr qint64 kChunk = 1 << 20;
    QTcpServer server;
    QByteArray head;
    qint64 limit = 0;
    // Bytes handed to the socket since the last head, which can be ahead of what the client has
    // received.
    qint64 sent = 0;
};

} // namespace

// A reply with no end, or one that says it is larger than any reply of the
// server's, is dropped once the relay has read past the bound; the client
// hears why and the relay goes on.
TEST_F(RelayTest, OversizedRepliesAreDroppedAtTheBound)
{
    StreamingServer streaming;
    ASSERT_TRUE(streaming.server.isListening());
    publish(streaming.server.serverPort(), QStringLiteral("tok"));
    Relay relay;
    constexpr qint64 kMiB = 1 << 20;
    struct Case
    {
        const char *name;
        QByteArray head;
        qint64 limit;    // filler bytes the server would send
        bool tooLarge;
    };
    // The first length, 100000000, is about 95 MiB and so above the 64 MiB named in the error;
    // 8388608 is exactly 8 MiB and passes. In the case of the header with no end the filler
    // becomes part of a header line, so the bound has to hold before any body begins.
    const Case cases[] = {
        {"length beyond the bound", "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n", 100000000, true},
        {"length far beyond", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n", 200 * kMiB, true},
        {"no length, no end", "HTTP/1.1 200 OK\r\n\r\n", 200 * kMiB, true},
        {"a header with no end", "HTTP/1.1 200 OK\r\nX-Filler: ", 200 * kMiB, true},
        {"an error status, no end", "HTTP/1.1 500 Oops\r\n\r\n", 200 * kMiB, true},
        {"large, within the bound", "HTTP/1.1 200 OK\r\nContent-Length: 8388608\r\n\r\n", 8 * kMiB, false},
    };
    const QByteArray tooLarge =
        R"({"error":{"code":-32000,"message":"VRO Quillet MCP server sent a reply larger than 64 MiB; it was dropped."},"id":1,"jsonrpc":"2.0"})";
    for (const Case &c : cases) {
        streaming.head = c.head;
        streaming.limit = c.limit;
        relay.send(ping(1));
        const QByteArray line = relay.line(60000);
        if (c.tooLarge) {
            // The expected text is shorter than 200 bytes, so this is still an exact comparison.
            // The cut keeps a failure from printing megabytes of filler.
            EXPECT_EQ(line.left(200), tooLarge) << c.name;
            // The relay must have stopped reading before the server ran out of filler. Reading it
            // all and dropping it afterwards would fail here.
            EXPECT_LT(streaming.sent, c.limit) << c.name;
            EXPECT_EQ(relay.takeErr(), "plotrelay: the MCP server's reply was too large.\n") << c.name;
        } else {
            EXPECT_EQ(line.size(), 8 * kMiB) << c.name;
            EXPECT_EQ(relay.takeErr(), "") << c.name;
        }
    }
    EXPECT_EQ(relay.finish(), 0);
}

// Feeds the header parser blocks without the blank line that ends a header. A damaged field falls
// back to a fixed value: 0 for the status, and -1 for a Retry-After.
TEST(RelayReplyHeader, ReadsStatusLengthAndSessionOfDamagedHeaders)
{
    struct Case
    {
        const char *name;
        QByteArray block;
        int status;
        // -1 stands for no usable length, which makes the relay read to the close; 0 is a real,
        // empty length.
        qint64 length;
        // Tells an empty session header, which clears the session, from a missing one, which
        // leaves it as it was. The session text is empty in both cases.
        bool sawSession;
        const char *session;
        int retryAfter = -1;
    };
    // "2OO" is written with letters, so its status is 0. A length that is no number, or does not
    // fit 64 bits, gives 0, but -4 gives -1. Of repeated headers the last one counts even when it
    // is broken: Retry-After 3 followed by x ends as -1. The binary block states its size of 6
    // because it contains zero bytes, at which a plain literal would end.
    const Case cases[] = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 12", 200, 12, false, ""},
        {"reason with spaces", "HTTP/1.1 404 Not Found Here\r\n", 404, -1, false, ""},
        {"no code", "HTTP/1.1\r\nContent-Length: 3", 0, 3, false, ""},
        {"code not a number", "HTTP/1.1 2OO OK", 0, -1, false, ""},
        {"two spaces", "HTTP/1.1  200 OK", 0, -1, false, ""},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: ten", 200, 0, false, ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -4", 200, -1, false, ""},
        {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999", 200, 0, false, ""},
        {"later length wins", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\ncontent-length:7", 200, 7, false, ""},
        {"session any case", "HTTP/1.1 200 OK\r\nmCp-SeSsIoN-iD:  abc  ", 200, -1, true, "abc"},
        {"space before the colon", "HTTP/1.1 200 OK\r\nMcp-Session-Id : abc", 200, -1, false, ""},
        {"empty session clears", "HTTP/1.1 200 OK\r\nMcp-Session-Id:", 200, -1, true, ""},
        {"session in utf-8", "HTTP/1.1 200 OK\r\nMcp-Session-Id: \xc3\xa9t\xc3\xa9", 200, -1, true, "\xc3\xa9t\xc3\xa9"},
        {"empty block", "", 0, -1, false, ""},
        {"binary", QByteArray("\x00\xff\r\n\x00:", 6), 0, -1, false, ""},
        {"retry after seconds", "HTTP/1.1 503 Busy\r\nRetry-After: 1", 503, -1, false, "", 1},
        {"retry after in any case", "HTTP/1.1 503 Busy\r\nretry-AFTER:  7 ", 503, -1, false, "", 7},
        {"retry after a date", "HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT", 503, -1, false, ""},
        {"retry after a sign", "HTTP/1.1 503 Busy\r\nRetry-After: +1", 503, -1, false, ""},
        {"retry after below zero", "HTTP/1.1 503 Busy\r\nRetry-After: -1", 503, -1, false, ""},
        {"retry after past a day", "HTTP/1.1 503 Busy\r\nRetry-After: 86401", 503, -1, false, ""},
        {"retry after past 32 bits", "HTTP/1.1 503 Busy\r\nRetry-After: 99999999999999", 503, -1, false, ""},
        {"retry after empty", "HTTP/1.1 503 Busy\r\nRetry-After:", 503, -1, false, ""},
        {"later retry after wins", "HTTP/1.1 503 Busy\r\nRetry-After: 3\r\nRetry-After: x", 503, -1, false, ""},
    };
    for (const Case &c : cases) {
        const relay::ReplyHeader header = relay::readReplyHeader(c.block);
        EXPECT_EQ(header.status, c.status) << c.name;
        EXPECT_EQ(header.contentLength, c.length) << c.name;
        EXPECT_EQ(header.sawSession, c.sawSession) << c.name;
        EXPECT_EQ(header.sessionId, QString::fromUtf8(c.session)) << c.name;
        EXPECT_EQ(header.retryAfter, c.retryAfter) << c.name;
    }
}

// The fuzz target's seeds, whole and cut short at every byte.
TEST(RelayReplyHeader, SeedCorpusReadsInRange)
{
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/relay/reply_corpus"));
    const QStringList seeds = corpus.entryList(QDir::Files);
    // entryList gives an empty list for a folder that is missing, and the loop below would then
    // pass without testing anything.
    ASSERT_GE(seeds.size(), 5);
    for (const QString &name : seeds) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The end is included, so the last round reads the seed whole, and cut 0 reads an empty
        // block.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            const relay::ReplyHeader header = relay::readReplyHeader(bytes.left(cut));
            EXPECT_GE(header.contentLength, -1) << name.toStdString() << " at " << cut;
            // A session text may be present only if a session header was seen.
            EXPECT_TRUE(header.sawSession || header.sessionId.isEmpty()) << name.toStdString();
            EXPECT_TRUE(header.retryAfter >= -1 && header.retryAfter <= 86400) << name.toStdString();
        }
    }
}

namespace {

// Hands the reader the chunks given, one per read, then the end (or an
// error).
relay::LineReader::Source chunks(QList<QByteArray> parts, qsizetype last = 0)
{
    // Held through a shared pointer so that the lambda can use up the list although its captures
    // are const, and so that copies of the source continue from the same place.
    auto queue = std::make_shared<QList<QByteArray>>(std::move(parts));
    return [queue, last](char *buffer, qsizetype capacity) -> qsizetype {
        // Once the parts are used up, each further call gives the same result again: 0 for the end
        // or a negative number for an error.
        if (queue->isEmpty())
            return last;
        QByteArray &front = queue->first();
        // A part longer than the buffer is handed out over several reads. A part must not be
        // empty, as it would return 0 and look like the end of the input.
        const qsizetype size = std::min(capacity, front.size());
        std::memcpy(buffer, front.constData(), size_t(size));
        front.remove(0, size);
        if (front.isEmpty())
            queue->removeFirst();
        return size;
    };
}

} // namespace

// The reader is given a bound of 8 bytes, so short strings are enough to reach it from both sides.
TEST(RelayLines, SplitsDamagedAndHostileInputAtLineFeedsWithinTheBound)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> parts;
        qsizetype last; // what the source returns after its parts
        QList<QByteArray> lines; // "!" for a line dropped as too long
    };
    // The size is given because a literal with a zero byte inside would otherwise be taken to end
    // there.
    const QByteArray nul("a\0b\n", 4);
    // The line feed does not count towards the bound: the eight letters a to h pass, and the nine
    // a to i are dropped. A dropped line ends at its own line feed, so "ok" after it is read as
    // usual. Input that ends with a line feed gives no extra empty line, and a read error still
    // delivers the open line "b" first.
    const Case cases[] = {
        {"nothing", {}, 0, {}},
        {"a last line without a line feed", {"a"}, 0, {"a"}},
        {"one line", {"a\n"}, 0, {"a"}},
        {"two lines, the last open", {"a\nb"}, 0, {"a", "b"}},
        {"blank lines", {"\n\n"}, 0, {"", ""}},
        {"a carriage return stays for the trim", {"a\r\n"}, 0, {"a\r"}},
        {"a nul byte inside", {nul}, 0, {QByteArray("a\0b", 3)}},
        {"split over reads", {"ab", "c\nd", "\n"}, 0, {"abc", "d"}},
        {"at the bound", {"abcdefgh\n"}, 0, {"abcdefgh"}},
        {"one byte over", {"abcdefghi\nok\n"}, 0, {"!", "ok"}},
        {"over the bound at the end", {"abcdefghijkl"}, 0, {"!"}},
        {"over the bound over several reads", {"abc", "def", "ghi", "jk\nxy"}, 0, {"!", "xy"}},
        {"a read error ends the input", {"a\nb"}, -1, {"a", "b"}},
        {"many lines in one read", {"1\n2\n3\n4\n5\n"}, 0, {"1", "2", "3", "4", "5"}},
    };
    for (const Case &c : cases) {
        relay::LineReader reader(chunks(c.parts, c.last), 8);
        QList<QByteArray> got;
        QByteArray line;
        // The counter stops a reader that fails to report the end, so such a case shows up as a
        // wrong list instead of a hang.
        for (int guard = 0; guard < 100; ++guard) {
            const relay::LineReader::Result result = reader.next(&line);
            if (result == relay::LineReader::Result::End)
                break;
            got.append(result == relay::LineReader::Result::TooLong ? QByteArray("!") : line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
        // Asking again after the end has to give the end again, not a repeat of the last line.
        EXPECT_EQ(reader.next(&line), relay::LineReader::Result::End) << c.name;
    }
}

// A line with no end is read through, never held: what the reader keeps
// stays near the bound however much arrives.
TEST(RelayLines, AnEndlessLineIsDroppedWithoutBeingHeld)
{
    constexpr qsizetype kBound = 1 << 20;
    // 256 times the bound, so a reader that kept the whole line would be far over the limit
    // checked below.
    qint64 left = 256 << 20; // a quarter of a gigabyte, then a line feed
    bool tail = false;
    QByteArray line;
    relay::LineReader reader(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            if (left > 0) {
                const qsizetype size = qsizetype(std::min<qint64>(capacity, left));
                std::memset(buffer, 'x', size_t(size));
                left -= size;
                // Checked from inside the source, while the reader is in the middle of the line.
                // Afterwards the buffer might already have been cleared. Twice the bound allows
                // for a buffer that grows in steps.
                EXPECT_LE(line.capacity(), 2 * kBound);
                return size;
            }
            if (tail)
                return 0;
            tail = true;
            // The line feed ends the long line, and "ok" is a line of its own that must come
            // through intact. The copy relies on a buffer of at least four bytes.
            std::memcpy(buffer, "\nok\n", 4);
            return 4;
        },
        kBound);
    EXPECT_EQ(reader.next(&line), relay::LineReader::Result::TooLong);
    EXPECT_EQ(reader.next(&line), relay::LineReader::Result::Line);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(reader.next(&line), relay::LineReader::Result::End);
}

// A message longer than any the server takes is dropped as the relay reads
// it; the client hears so and the next message goes through.
TEST_F(RelayTest, InputLinesBeyondTheBoundAreDroppedAndTheRelayGoesOn)
{
    ScriptedServer scripted;
    ASSERT_NE(scripted.port(), 0);
    scripted.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    publish(scripted.port(), QStringLiteral("tok"));
    constexpr qsizetype kBound = 16 * 1024 * 1024;
    // Builds a valid request of exactly the given size. The text around the padding takes 57 and 3
    // bytes, so a message at the bound of 16777216 holds 16777156 letters p. The size must not be
    // below those 60 bytes.
    const auto message = [](qsizetype size) {
        const QByteArray head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
        const QByteArray tail = "\"}}";
        return head + QByteArray(size - head.size() - tail.size(), 'p') + tail;
    };
    Relay relay;
    // One byte over the bound, with the line feed not counted.
    relay.send(message(kBound + 1) + "\n");
    const QByteArray dropped = relay.line(60000);
    // The message had the id 1, but its line was dropped before it could be parsed, so the error
    // can name no id.
    EXPECT_TRUE(json(dropped).value("id").isNull()) << dropped.left(200).constData();
    EXPECT_EQ(errorMessage(dropped),
              QStringLiteral("The message was longer than 16 MiB and was not sent to the VRO Quillet MCP server."));
    // Exactly at the bound, so this one has to be posted whole. Together with the message before,
    // it fixes the limit to the byte.
    relay.send(message(kBound) + "\n");
    EXPECT_EQ(relay.line(60000), "{}");
    relay.send(ping(2));
    EXPECT_EQ(relay.line(), "{}");
    EXPECT_EQ(relay.finish(), 0);
    EXPECT_EQ(relay.err, "plotrelay: an input line longer than 16 MiB was dropped.\n");
    // Three messages were sent and two arrived: nothing of the dropped one may reach the server,
    // not even its beginning.
    ASSERT_EQ(scripted.seen.size(), 2);
    EXPECT_EQ(scripted.seen[0].body.size(), kBound);
    EXPECT_EQ(scripted.seen[1].body, ping(2).trimmed());
}
