#pragma once

// Small binary glTF files written by hand for the mesh soup tests.

#include <QByteArray>
#include <QtEndian>

#include <vector>

namespace VRO::test {

inline void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A GLB of the JSON text and binary chunk, each padded to four bytes.
inline QByteArray glbFile(QByteArray json, QByteArray bin)
{
    while (json.size() % 4)
        json.append(' ');
    while (bin.size() % 4)
        bin.append('\0');
    QByteArray out("glTF");
    appendLe32(out, 2);
    appendLe32(out, quint32(12 + 8 + json.size() + (bin.isEmpty() ? 0 : 8 + bin.size())));
    appendLe32(out, quint32(json.size()));
    appendLe32(out, 0x4E4F534Au);
    out.append(json);
    if (!bin.isEmpty()) {
        appendLe32(out, quint32(bin.size()));
        appendLe32(out, 0x004E4942u);
        out.append(bin);
    }
    return out;
}

// One triangle (0,0,0) (1,0,0) (0,0,1) in metres, Y up, under a node that
// moves it by `shift` along x.
inline QByteArray triangleGlb(float shift = 0.0f)
{
    QByteArray bin;
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    bin.append(reinterpret_cast<const char *>(positions), sizeof positions);
    const quint16 indices[3] = {0, 1, 2};
    bin.append(reinterpret_cast<const char *>(indices), sizeof indices);
    const QByteArray json = QByteArray(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)") +
                            R"("nodes":[{"mesh":0,"translation":[)" + QByteArray::number(shift) +
                            R"(,0,0]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)" +
                            R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)" +
                            R"("min":[0,0,0],"max":[1,0,1]},{"bufferView":1,"componentType":5123,"count":3,)" +
                            R"("type":"SCALAR"}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)" +
                            R"({"buffer":0,"byteOffset":36,"byteLength":6}],"buffers":[{"byteLength":44}]})";
    return glbFile(json, bin);
}

} // namespace VRO::test
