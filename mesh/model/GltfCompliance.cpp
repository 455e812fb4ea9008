#include "mesh/model/GltfCompliance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace VRO {

namespace {

constexpr quint32 kJsonChunk = 0x4E4F534A;
constexpr quint32 kBinChunk = 0x004E4942;

quint32 readU32(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

QJsonObject parseObject(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

QJsonObject GltfCompliance::glbJson(const QByteArray &bytes)
{
    if (bytes.size() < 20 || !bytes.startsWith("glTF") || readU32(bytes, 16) != kJsonChunk)
        return {};
    // 64-bit sum: a chunk length near 4 GiB must not wrap round.
    const quint64 length = readU32(bytes, 12);
    if (20 + length > quint64(bytes.size()))
        return {};
    return parseObject(bytes.mid(20, qsizetype(length)));
}

bool GltfCompliance::urisEmbedded(const QJsonObject &gltf)
{
    for (const char *key : {"buffers", "images"}) {
        const QJsonArray entries = gltf.value(QLatin1String(key)).toArray();
        for (const QJsonValue &entry : entries) {
            const QString uri = entry.toObject().value(QLatin1String("uri")).toString();
            if (!uri.isEmpty() && !uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

bool GltfCompliance::isGlb2(const QByteArray &bytes)
{
    if (bytes.size() < 20 || !bytes.startsWith("glTF") || readU32(bytes, 4) != 2)
        return false;
    // Every length must stay inside the bytes at hand: the declared total,
    // the JSON chunk and, when present, the binary chunk after it (64-bit
    // sums, so lengths near 4 GiB cannot wrap round).
    const quint64 total = readU32(bytes, 8);
    if (total < 20 || total > quint64(bytes.size()) || readU32(bytes, 16) != kJsonChunk)
        return false;
    const quint64 jsonEnd = 20 + quint64(readU32(bytes, 12));
    if (jsonEnd > total)
        return false;
    if (jsonEnd + 8 <= total) {
        const quint64 binEnd = jsonEnd + 8 + quint64(readU32(bytes, qsizetype(jsonEnd)));
        if (binEnd > total || readU32(bytes, qsizetype(jsonEnd) + 4) != kBinChunk)
            return false;
    } else if (jsonEnd != total) {
        return false;
    }
    // The library's own reader trusts the JSON chunk to be whole JSON.
    return !glbJson(bytes).isEmpty();
}

bool GltfCompliance::modelLibraryMayRead(const QByteArray &bytes)
{
    return !bytes.isEmpty() && (!bytes.startsWith("glTF") || isGlb2(bytes));
}

bool GltfCompliance::isSelfContained(const QByteArray &bytes)
{
    const QJsonObject gltf = bytes.startsWith("glTF") ? glbJson(bytes) : parseObject(bytes);
    if (gltf.isEmpty())
        return false;
    if (!gltf.value(QLatin1String("extensionsRequired")).toArray().isEmpty())
        return false;
    return urisEmbedded(gltf);
}

} // namespace VRO
