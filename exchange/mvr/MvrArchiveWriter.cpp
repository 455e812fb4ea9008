/*
 * Queues the files of an export under cleaned names, then packs them into a ZIP in memory and
 * saves that to disk. Callers add their files first and refer to each by the name add returns,
 * then set sceneXml, without which writeTo refuses to run. nameIndex maps lower-cased names to
 * positions in items, so no two queued names differ by case alone. writeTo leaves the queue as it
 * is.
 */
#include "exchange/mvr/MvrArchiveWriter.h"

#include "exchange/mvr/MvrKeys.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "platform/files/OutputFile.h"

#include <QFileDevice>

namespace VRO {

namespace {

struct SplitName
{
    QString base;
    QString extension;
};

// Splits at the last dot, unless that is the first character: "a.b.glb" gives "a.b" and "glb",
// while ".glb" is a base without extension.
SplitName splitName(const QString &t)
{
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot >= 1)
        return {t.left(dot), t.mid(dot + 1)};
    return {t, QString()};
}

// Replaces one UTF-16 unit by one underscore, so the length stays the same. Dots go too, which
// leaves the one that sanitize puts back before the extension.
QString cleanPart(const QString &part)
{
    QString out = part;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                          || u == '_';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

// Raw DEFLATE from zlib's stream as qCompress frames it: a 4-byte length,
// the 2-byte zlib header, the data, the 4-byte Adler-32.
QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray z = qCompress(data, 6);
    // The framing alone takes 4 + 2 + 4 = 10 bytes. The empty result makes addEntry store the data
    // uncompressed.
    if (z.size() <= 10)
        return {};
    return z.mid(6, z.size() - 10);
}

// The CRC and the last size are those of the unpacked data for both methods. Deflated data is used
// when it is really smaller. Sizes are narrowed to 32 bits here, so writeTo tests them against
// 0xFFFFFFFF before calling.
bool addEntry(vro_zip::Writer &zip, const std::string &name, const QByteArray &data, bool compress)
{
    const std::uint32_t crc = vro_zip::crc32(data.constData(), std::uint64_t(data.size()));
    if (compress && !data.isEmpty()) {
        const QByteArray raw = rawDeflate(data);
        if (!raw.isEmpty() && raw.size() < data.size())
            return zip.add(name, 8, reinterpret_cast<const std::uint8_t *>(raw.constData()),
                           std::uint64_t(raw.size()), crc, std::uint32_t(data.size()));
    }
    return zip.add(name, 0, reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size()),
                   crc, std::uint32_t(data.size()));
}

} // namespace

// For example "models/Front Truss.v2.glb" becomes "Front_Truss_v2.glb". A name that ends in a
// slash has nothing left after the cut and becomes "file".
QString MvrArchiveWriter::sanitize(const QString &name)
{
    QString t = name.trimmed();
    const qsizetype cut = std::max(t.lastIndexOf(QLatin1Char('/')), t.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        t = t.mid(cut + 1);
    const SplitName parts = splitName(t);
    QString base = cleanPart(parts.base);
    const QString extension = cleanPart(parts.extension);
    if (base.isEmpty())
        base = QStringLiteral("file");
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

// Tries the cleaned name, then "_2", "_3" and so on until one is free. With "Truss.glb" queued,
// the same name with the same bytes is returned again, while "truss.glb" becomes "truss_2.glb"
// even for equal bytes, as the spelling must match as well.
QString MvrArchiveWriter::add(const QString &name, const QByteArray &data, bool compress)
{
    const QString s = sanitize(name);
    const SplitName parts = splitName(s);
    const QString sceneName = QString::fromLatin1(MvrKeys::kSceneXmlName).toLower();
    for (int i = 1;; ++i) {
        QString candidate = s;
        if (i > 1) {
            candidate = parts.base + QLatin1Char('_') + QString::number(i);
            if (!parts.extension.isEmpty())
                candidate += QLatin1Char('.') + parts.extension;
        }
        const QString folded = candidate.toLower();
        // This name is kept for the scene description, which writeTo adds itself; a member that
        // asks for it is numbered from 2.
        if (folded == sceneName)
            continue;
        const auto it = nameIndex.constFind(folded);
        if (it != nameIndex.constEnd()) {
            const Item &existing = items[*it];
            if (existing.name == candidate && existing.data == data)
                return candidate;
            continue;
        }
        nameIndex.insert(folded, int(items.size()));
        items.append(Item{candidate, data, compress});
        return candidate;
    }
}

bool MvrArchiveWriter::writeTo(const QString &path, QString *error, WriteError *code) const
{
    auto fail = [error, code](WriteError kind, const QString &message) {
        if (error)
            *error = message;
        if (code)
            *code = kind;
        return false;
    };
    const auto zipFailure = [](const vro_zip::Writer &zip) {
        return zip.failure == vro_zip::Writer::Failure::TooLarge ? WriteError::TooLarge : WriteError::Archive;
    };
    // Reset first, so code reads None after a success; error is written on failure only.
    if (code)
        *code = WriteError::None;
    if (sceneXml.isEmpty())
        return fail(WriteError::NoScene, QStringLiteral("No scene description to write."));

    vro_zip::Writer zip;
    if (quint64(sceneXml.size()) > 0xFFFFFFFFull)
        return fail(WriteError::TooLarge,
                    QStringLiteral("Could not add the scene description: %1").arg(QStringLiteral("file too large")));
    if (!addEntry(zip, MvrKeys::kSceneXmlName, sceneXml, true))
        return fail(zipFailure(zip),
                    QStringLiteral("Could not add the scene description: %1").arg(QString::fromStdString(zip.error)));
    for (const Item &item : items) {
        const bool tooLarge = quint64(item.data.size()) > 0xFFFFFFFFull;
        // A refused entry always says why in zip.error.
        if (tooLarge || !addEntry(zip, item.name.toStdString(), item.data, item.compress)) {
            const QString why = tooLarge ? QStringLiteral("file too large") : QString::fromStdString(zip.error);
            return fail(tooLarge ? WriteError::TooLarge : zipFailure(zip),
                        QStringLiteral("Could not add %1: %2").arg(item.name, why));
        }
    }
    std::vector<std::uint8_t> archive;
    if (!zip.finish(archive))
        return fail(zipFailure(zip),
                    QStringLiteral("Could not finish the archive: %1").arg(QString::fromStdString(zip.error)));

    const qint64 size = qint64(archive.size());
    QString why;
    bool opened = false;
    // A full disk shows in the write or its flush; the user is told that
    // apart from a save that failed at the rename.
    bool wrote = false;
    QString writeWhy;
    const bool saved = files::writeOutputFile(
        path,
        [&](QIODevice &device) {
            // The flush pushes out buffered bytes while the device is still open, so their failure
            // counts as a write error. The error text is taken at once, before the save goes on.
            auto *file = qobject_cast<QFileDevice *>(&device);
            wrote = device.write(reinterpret_cast<const char *>(archive.data()), size) == size
                    && (!file || file->flush());
            if (!wrote)
                writeWhy = device.errorString();
            return wrote;
        },
        &why, &opened);
    // The tests follow the stages of the save. A failed open leaves wrote false as well, so
    // testing wrote first would report the wrong stage.
    if (!opened)
        return fail(WriteError::File, QStringLiteral("Could not open %1 for writing: %2").arg(path, why));
    if (!wrote)
        return fail(WriteError::File,
                    QStringLiteral("Could not write %1: %2").arg(path, writeWhy.isEmpty() ? why : writeWhy));
    if (!saved)
        return fail(WriteError::File, QStringLiteral("Could not save %1: %2").arg(path, why));
    return true;
}

} // namespace VRO
