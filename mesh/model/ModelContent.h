#pragma once

#include <QByteArray>
#include <QString>

namespace VRO {

// What a model file holds, told from its bytes rather than its name, and a
// bounded look at it before the model library reads it: the library's
// readers recurse over nesting, trust the counts a file states and crash on
// some damaged files. Pure, safe on any thread, linear in the size.
class ModelContent
{
public:
    ModelContent() = delete;

    static constexpr int kMaxXmlDepth = 256;
    static constexpr int kMaxFbxDepth = 64;
    static constexpr int kMaxFaceCorners = 4096;
    static constexpr int k3dsMaxDepth = 32;
    static constexpr qint64 kMaxPlyHeaderBytes = 64 << 10;
    // What one FBX array may unpack to.
    static constexpr quint64 kMaxFbxArrayBytes = 512ull << 20;
    // glTF work the converters do per instance of a mesh.
    static constexpr int kMaxMeshInstances = 4096;
    static constexpr quint64 kMaxInstancedVertices = 16ull << 20;

    // "glb", "gltf", "dae", "fbx", "obj", "ply", "stl" or "3ds"; empty when
    // the bytes are none of them. An OBJ has no signature: text whose lines
    // are OBJ statements counts as one; any XML counts as Collada.
    static QString formatOf(const QByteArray &bytes);
    // Why the bytes, read as format (one of the above), may not go to a
    // converter, or empty. glTF is checked for what converting it costs:
    // mesh instances and the vertices they copy (GlbCheck does the rest).
    static QString problem(const QByteArray &bytes, const QString &format);
};

} // namespace VRO
