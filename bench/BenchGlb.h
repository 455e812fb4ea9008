#pragma once

// A small binary glTF box and a GDTF archive around one, for benches that
// need a fixture file.

#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The binary glTF container of a JSON chunk and a binary chunk.
inline QByteArray glbContainer(const QByteArray &json, const QByteArray &bin)
{
    const QByteArray js = json + QByteArray((4 - json.size() % 4) % 4, ' ');
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const QByteArray body = u32(quint32(js.size())) + "JSON" + js + u32(quint32(bin.size())) + QByteArray("BIN\0", 4) + bin;
    return "glTF" + u32(2) + u32(quint32(12 + body.size())) + body;
}

// A box of half-size s; a size of its own per fixture keeps conversions
// from collapsing into one.
inline QByteArray glbBox(float s)
{
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const std::uint16_t idx[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                   1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    QByteArray bin(reinterpret_cast<const char *>(p), sizeof p);
    bin += QByteArray(reinterpret_cast<const char *>(idx), sizeof idx);
    const QByteArray json = QStringLiteral(
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
        "\"buffers\":[{\"byteLength\":168}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96},"
        "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":72}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,"
        "\"count\":8,\"type\":\"VEC3\",\"min\":[%1,%1,%1],\"max\":[%2,%2,%2]},{\"bufferView\":1,"
        "\"componentType\":5123,\"count\":36,\"type\":\"SCALAR\"}]}").arg(-s).arg(s).toUtf8();
    return glbContainer(json, bin);
}

// A stored (uncompressed) archive of the description and one GLB body model.
inline QByteArray gdtfArchive(const QByteArray &description, const QByteArray &bodyGlb)
{
    vro_zip::Writer writer;
    for (const auto &[entry, data] : {std::pair<std::string, QByteArray>{"description.xml", description},
                                      std::pair<std::string, QByteArray>{"models/gltf/body.glb", bodyGlb}})
        writer.add(entry, 0, reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size()),
                   vro_zip::crc32(data.constData(), std::uint64_t(data.size())), std::uint32_t(data.size()));
    std::vector<std::uint8_t> out;
    writer.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}
