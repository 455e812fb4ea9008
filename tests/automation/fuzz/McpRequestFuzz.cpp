// libFuzzer target: the automation server's request reader and what it
// hands the JSON-RPC dispatcher. Whatever arrives, the reader never reads
// past the buffer, always advances on a whole request, and the dispatcher
// answers without crashing; the reader of repeated member names stays
// within any body.
#include "automation/JsonKeys.h"
#include "automation/McpHttp.h"
#include "automation/McpServer.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VRO::mcp::McpServer server;
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    // Pipelined requests are read one after another, as a connection does.
    for (int round = 0; round < 64 && !buffer.isEmpty(); ++round) {
        const VRO::mcp::http::Request request = VRO::mcp::http::parseRequest(buffer);
        if (request.state != VRO::mcp::http::Request::State::Complete)
            break;
        if (request.consumed <= 0 || request.consumed > buffer.size()
            || request.body.size() > VRO::mcp::http::kMaxBodyBytes)
            std::abort();
        buffer.remove(0, request.consumed);
        // The names of every body, JSON or not, are read within it.
        (void)VRO::mcp::firstRepeatedKey(request.body);
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        if (document.isObject()) {
            QString session;
            bool notification = false;
            // Tool calls reach only the host-less built-ins here.
            server.dispatch(document.object(), request.sessionId, &session, &notification);
        }
        (void)VRO::mcp::http::response(200, request.body, QStringLiteral("application/json"), request.sessionId,
                                       request.keepAlive);
    }
    return 0;
}
