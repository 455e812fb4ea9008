#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace VRO {

// Whether a glTF (JSON) or GLB model stands on its own, as a scene archive
// needs it: it parses, requires no extension and embeds every buffer and
// image. Pure functions, safe on any thread.
class GltfCompliance
{
public:
    GltfCompliance() = delete;

    static bool isSelfContained(const QByteArray &bytes);
    // A binary glTF of version 2 that passes GlbCheck: the only binary glTF
    // the model library reads without running past a damaged buffer or
    // overflowing its stack on a deep node tree.
    static bool isGlb2(const QByteArray &bytes);
    // Whether bytes of any format may go to the model library: not empty,
    // and a glTF (binary or JSON) only when GlbCheck finds nothing wrong.
    static bool modelLibraryMayRead(const QByteArray &bytes);
    // The JSON object of a GLB whose first chunk is JSON; empty for anything
    // else (short, other chunk type, chunk running past the end, not JSON).
    static QJsonObject glbJson(const QByteArray &bytes);
    // False when a buffer or an image names a file instead of a "data:" URI.
    static bool urisEmbedded(const QJsonObject &gltf);
};

} // namespace VRO
