/*
 * Screens glTF bytes, binary or plain JSON, and gives the first reason for refusal as text, or an
 * empty string when there is none. For the binary form the header and chunk lengths are checked
 * before the JSON is cut out; both forms then go through the same parse and the same check of the
 * node tree. No state is kept between calls.
 */
#include "mesh/model/GlbCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <vector>

namespace VRO {

namespace {

constexpr quint32 kJsonChunk = 0x4E4F534A;
constexpr quint32 kBinChunk = 0x004E4942;

// The caller must already know that offset + 4 lies within bytes, as nothing is checked here.
quint32 readU32(const QByteArray &bytes, quint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The JSON chunk of a GLB, or the reason there is none to read.
QString glbJsonChunk(const QByteArray &bytes, QByteArray *json)
{
    if (bytes.size() < 20)
        return QStringLiteral("the binary glTF header is cut short");
    if (readU32(bytes, 4) != 2)
        return QStringLiteral("the binary glTF is not of version 2");
    // 64-bit sums: lengths near 4 GiB must not wrap round.
    const quint64 total = readU32(bytes, 8);
    // Bytes after the stated total are tolerated and not looked at. Every later bound is taken
    // against total, so this test is what keeps those reads inside the buffer.
    if (total < 20 || total > quint64(bytes.size()))
        return QStringLiteral("the binary glTF's length runs past its bytes");
    if (readU32(bytes, 16) != kJsonChunk)
        return QStringLiteral("the binary glTF does not begin with its JSON chunk");
    const quint64 jsonLength = readU32(bytes, 12);
    if (jsonLength > GlbCheck::kMaxJsonBytes)
        return QStringLiteral("the binary glTF's JSON chunk is larger than %1 MB").arg(GlbCheck::kMaxJsonBytes >> 20);
    const quint64 jsonEnd = 20 + jsonLength;
    if (jsonEnd > total)
        return QStringLiteral("the binary glTF's JSON chunk runs past its end");
    // With jsonLength 100, jsonEnd is 120: a total of 120 means no binary chunk, 124 ends inside a
    // chunk header, and from 128 on the length and type can be read.
    if (jsonEnd + 8 <= total) {
        const quint64 binEnd = jsonEnd + 8 + quint64(readU32(bytes, jsonEnd));
        if (binEnd > total || readU32(bytes, jsonEnd + 4) != kBinChunk)
            return QStringLiteral("the binary glTF's binary chunk runs past its end");
    } else if (jsonEnd != total) {
        return QStringLiteral("the binary glTF ends inside a chunk header");
    }
    *json = bytes.mid(20, qsizetype(jsonLength));
    return {};
}

// The node tree without recursion: parents are recorded once each, then
// every node's depth is its parent's plus one, found by walking up with the
// depths already known.
QString nodeTreeProblem(const QJsonObject &gltf)
{
    const QJsonValue nodesValue = gltf.value(QLatin1String("nodes"));
    if (nodesValue.isUndefined())
        return {};
    if (!nodesValue.isArray())
        return QStringLiteral("the glTF's nodes are not a list");
    const QJsonArray nodes = nodesValue.toArray();
    // Comes before the narrowing to int and the two vectors sized by the count.
    if (nodes.size() > GlbCheck::kMaxNodes)
        return QStringLiteral("the glTF has more than %1 nodes").arg(GlbCheck::kMaxNodes);
    const int count = int(nodes.size());
    std::vector<int> parent(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const QJsonValue children = nodes.at(i).toObject().value(QLatin1String("children"));
        if (children.isUndefined())
            continue;
        if (!children.isArray())
            return QStringLiteral("node %1's children are not a list").arg(i);
        for (const QJsonValue &child : children.toArray()) {
            // Anything but a number becomes -1 and is refused, as is a fraction: 1.5 turns into 1
            // and no longer matches.
            const double index = child.toDouble(-1);
            if (!(index >= 0 && index < count) || index != double(int(index)))
                return QStringLiteral("node %1 names a child that does not exist").arg(i);
            int &slot = parent[size_t(index)];
            // A child listed twice by the same node is refused here too. Past this loop each node
            // has at most one parent, which the walk upwards relies on.
            if (slot != -1 || int(index) == i)
                return QStringLiteral("node %1 is the child of more than one node").arg(int(index));
            slot = i;
        }
    }
    std::vector<int> depth(size_t(count), 0); // 0: not known yet
    std::vector<int> path;
    for (int i = 0; i < count; ++i) {
        path.clear();
        int n = i;
        // Stops at a root or at a node whose depth is known, so no node is given its depth twice.
        while (n != -1 && depth[size_t(n)] == 0) {
            path.push_back(n);
            // A chain longer than the nodes there are has come round again.
            if (int(path.size()) > count)
                return QStringLiteral("the glTF's nodes form a cycle");
            n = parent[size_t(n)];
        }
        // Unwinds from the top down. If 2 holds 1 and 1 holds 0, starting at 0 gives the path 0,
        // 1, 2, and the depths become 1 for node 2, 2 for node 1 and 3 for node 0.
        int d = n == -1 ? 0 : depth[size_t(n)];
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            depth[size_t(*it)] = ++d;
            if (d > GlbCheck::kMaxDepth)
                return QStringLiteral("the glTF's node tree is deeper than %1").arg(GlbCheck::kMaxDepth);
        }
    }
    return {};
}

} // namespace

// A cheap look at the first bytes only; empty or all-blank input gives false, and a true result
// does not mean that problem() will pass it.
bool GlbCheck::looksLikeGltf(const QByteArray &bytes)
{
    if (bytes.startsWith("glTF"))
        return true;
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{';
    }
    return false;
}

QString GlbCheck::problem(const QByteArray &bytes)
{
    QByteArray json;
    if (bytes.startsWith("glTF")) {
        if (QString why = glbJsonChunk(bytes, &json); !why.isEmpty())
            return why;
    } else {
        // Bounds the text before it is parsed, as glbJsonChunk does for the binary form.
        if (quint64(bytes.size()) > kMaxJsonBytes)
            return QStringLiteral("the glTF is larger than %1 MB").arg(kMaxJsonBytes >> 20);
        json = bytes;
    }
    // Qt's reader bounds its own nesting depth.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the glTF's JSON cannot be read");
    return nodeTreeProblem(document.object());
}

} // namespace VRO
