#include "RelayHarness.h"

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::test;

// A request that reached the server but got no answer within the relay's
// limit may still be running there: the client is told so, not that the
// server is not running, which would make it send the request again.
TEST(RelayTimeout, ARequestWithoutAnswerMayStillBeRunning)
{
    useTarnwickNames();
    ScriptedServer silent;
    silent.hold = true; // answers nothing, keeps the connection
    publish(silent.port(), QStringLiteral("tok"));
    // The limit is a minute; the test sets it short.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLOTRELAY_ANSWER_SECONDS"), QStringLiteral("2"));
    Relay relay(environment);
    relay.send(R"({"jsonrpc":"2.0","id":41,"method":"tools/call"})" "\n");
    ASSERT_TRUE(waitUntil([&] { return silent.seen.size() == 1; }));
    const QByteArray line = relay.line(30000);
    EXPECT_EQ(line, R"({"error":{"code":-32000,"message":"VRO Quillet MCP server did not answer within 2 s; )"
                    R"(the request may still be running."},"id":41,"jsonrpc":"2.0"})");
    EXPECT_EQ(relay.takeErr(), "plotrelay: could not reach the MCP server.\n");
    mcp::McpConfig::remove();
}
