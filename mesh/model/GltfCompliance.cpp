/*
 * Decides whether a glTF can be handed on: whether the model library may read it, and whether it
 * needs nothing outside its own bytes. The first question goes to GlbCheck; the second is answered
 * here from the parsed JSON, where an empty object stands for any failure to read it.
 */
#include "mesh/model/GltfCompliance.h"

#include "mesh/model/GlbCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace VRO {

namespace {

constexpr quint32 kJsonChunk = 0x4E4F534A;

quint32 readU32(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Malformed text and a top-level array both give an empty object, which isSelfContained refuses.
QJsonObject parseObject(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

QJsonObject GltfCompliance::glbJson(const QByteArray &bytes)
{
    // 20 bytes are the 12-byte header plus the first chunk's length (at 12) and type (at 16); the
    // size test must precede both reads.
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
    // An entry without a uri passes, as with a buffer held in the GLB's own binary chunk.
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
    // GlbCheck accepts JSON documents as well, so the magic is tested separately.
    return bytes.startsWith("glTF") && GlbCheck::problem(bytes).isEmpty();
}

bool GltfCompliance::modelLibraryMayRead(const QByteArray &bytes)
{
    return !bytes.isEmpty() && (!GlbCheck::looksLikeGltf(bytes) || GlbCheck::problem(bytes).isEmpty());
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
