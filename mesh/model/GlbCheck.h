#pragma once

#include <QByteArray>
#include <QString>

namespace VRO {

// Our own bounded look at a glTF model before anything else reads it: the
// model library and the converter walk the node tree recursively and trust
// the chunk lengths, so a file from a stranger passes here first. Pure, safe
// on any thread, linear in the size of the JSON.
class GlbCheck
{
public:
    GlbCheck() = delete;

    static constexpr quint64 kMaxJsonBytes = 64ull << 20;
    static constexpr int kMaxNodes = 65536;
    static constexpr int kMaxDepth = 64;

    // Empty when the model may be read on: a GLB of version 2 whose header
    // and chunk lengths stay inside the bytes, or a glTF JSON document; in
    // both, a node tree within the count and depth limits (every child index
    // in range, no node with two parents, no cycle). Otherwise the reason.
    static QString problem(const QByteArray &bytes);
    // Whether bytes look like a glTF at all (binary magic, or a JSON object).
    static bool looksLikeGltf(const QByteArray &bytes);
};

} // namespace VRO
