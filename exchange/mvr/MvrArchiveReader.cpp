/*
 * Opens a ZIP archive held in memory, indexes its file entries by name and unpacks them on request
 * within one shared byte budget. open fills two parallel lists, so names[k] and entryIndex[k]
 * describe the same entry, and both hash tables store that k. resolve turns a loosely written name
 * into the stored spelling, which read then needs because it looks up exactly. After a failed open
 * the lists are empty, so lookups find nothing.
 */
#include "exchange/mvr/MvrArchiveReader.h"

#include "exchange/mvr/MvrKeys.h"

#include <QStringDecoder>

namespace VRO {

namespace {

// Flag bit 0x0800 is ZIP's mark for UTF-8 names. Without it the bytes are tried as UTF-8 first and
// fall back to Latin-1, which accepts any byte: a lone 0xE9 is invalid UTF-8 and becomes é.
QString decodeName(const std::string &raw, std::uint16_t flags)
{
    const QByteArrayView view(raw.data(), qsizetype(raw.size()));
    if (flags & 0x0800u)
        return QString::fromUtf8(view);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(view);
    if (utf8.hasError())
        return QString::fromLatin1(view);
    return text;
}

bool isDirectory(const std::string &raw)
{
    return !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
}

} // namespace

void MvrArchiveReader::clear()
{
    names.clear();
    entryIndex.clear();
    exactIndex.clear();
    foldedIndex.clear();
}

bool MvrArchiveReader::open(const QByteArray &data, QString *error, bool *unsupported)
{
    if (unsupported)
        *unsupported = false;
    // The member shares the caller's buffer and keeps it alive; zip is given a pointer into it, so
    // this has to come first.
    bytes = data;
    left = budget;
    clear();
    if (!zip.open(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::uint64_t(bytes.size()))) {
        if (zip.status == 2) {
            if (unsupported)
                *unsupported = true;
            if (error)
                *error = QStringLiteral("The file uses the ZIP64 archive format, which is not supported yet.");
        } else if (error) {
            *error = QStringLiteral("The file is not a ZIP archive.");
        }
        return false;
    }
    for (int i = 0; i < int(zip.entries.size()); ++i) {
        const vro_zip::Entry &e = zip.entries[std::size_t(i)];
        if (isDirectory(e.name))
            continue;
        // One encrypted entry, or one neither stored (0) nor deflated (8), rejects the whole
        // archive. Directories were passed over before this, so their method does not matter.
        if ((e.flags & 1u) || (e.method != 0 && e.method != 8)) {
            if (unsupported)
                *unsupported = true;
            if (error)
                *error = (e.flags & 1u)
                             ? QStringLiteral("The archive is encrypted.")
                             : QStringLiteral("The archive uses an unsupported compression method (%1).").arg(e.method);
            clear();
            return false;
        }
        const QString name = decodeName(e.name, e.flags);
        const int k = int(names.size());
        names.append(name);
        entryIndex.append(i);
        // The first entry of a name wins in both tables; a later duplicate is listed in names but
        // no lookup leads to it.
        if (!exactIndex.contains(name))
            exactIndex.insert(name, k);
        const QString folded = name.toLower();
        if (!foldedIndex.contains(folded))
            foldedIndex.insert(folded, k);
    }
    return true;
}

QString MvrArchiveReader::exactLookup(const QString &key) const
{
    const auto it = exactIndex.constFind(key);
    return it == exactIndex.constEnd() ? QString() : names[*it];
}

QString MvrArchiveReader::foldedLookup(const QString &key) const
{
    const auto it = foldedIndex.constFind(key.toLower());
    return it == foldedIndex.constEnd() ? QString() : names[*it];
}

// Exact matches, with the extension too, go before case-folded ones: for fixture type "Spot", an
// archive with "spot" and "Spot.gdtf" gives "Spot.gdtf". The ".3ds" attempt is for names that are
// not fixture types.
QString MvrArchiveReader::resolve(const QString &name, bool fixtureType) const
{
    const QString t = name.trimmed();
    if (t.isEmpty())
        return {};
    QString found = exactLookup(t);
    if (!found.isEmpty())
        return found;
    const QString gdtf = t + QStringLiteral(".gdtf");
    const bool tryGdtf = fixtureType && !t.endsWith(QStringLiteral(".gdtf"), Qt::CaseInsensitive);
    if (tryGdtf && !(found = exactLookup(gdtf)).isEmpty())
        return found;
    if (!(found = foldedLookup(t)).isEmpty())
        return found;
    if (tryGdtf && !(found = foldedLookup(gdtf)).isEmpty())
        return found;
    if (fixtureType)
        return {};
    const QString model = t + QStringLiteral(".3ds");
    if (!(found = exactLookup(model)).isEmpty())
        return found;
    return foldedLookup(model);
}

bool MvrArchiveReader::read(const QString &name, QByteArray &out) const
{
    out.clear();
    const auto it = exactIndex.constFind(name);
    if (it == exactIndex.constEnd())
        return false;
    const int index = entryIndex[*it];
    if (index < 0 || std::size_t(index) >= zip.entries.size())
        return false;
    const vro_zip::Entry &entry = zip.entries[std::size_t(index)];
    // Extraction gives exactly the declared size or fails, so that is its cost.
    if (entry.uncompressedSize > left)
        return false;
    std::vector<std::uint8_t> data;
    if (!zip.extract(entry, data))
        return false;
    // Charged after a successful extraction, so a failed read costs nothing, while reading one
    // entry twice is charged twice.
    left -= data.size();
    out = QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
    return true;
}

bool MvrArchiveReader::hasSceneXml() const
{
    return !resolve(QString::fromLatin1(MvrKeys::kSceneXmlName), false).isEmpty();
}

// A missing, unreadable and empty scene entry all give the same empty result.
QByteArray MvrArchiveReader::sceneXml() const
{
    const QString name = resolve(QString::fromLatin1(MvrKeys::kSceneXmlName), false);
    QByteArray out;
    if (name.isEmpty() || !read(name, out))
        return {};
    return out;
}

} // namespace VRO
