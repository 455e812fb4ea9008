/*
 * Looks up entries of a zip archive held in memory and unpacks them against a budget shared by all
 * extractions from one object. Entries returned by the two searches point into the reader's list,
 * so they must not outlive the archive.
 */
#include "exchange/gdtf/GdtfArchive.h"

#include <algorithm>
#include <cstring>

namespace VRO {

GdtfArchive::GdtfArchive(const QByteArray &bytes, std::uint64_t budget) : m_budget(budget)
{
    m_ok = m_reader.open(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::uint64_t(bytes.size()));
}

const vro_zip::Entry *GdtfArchive::find(const QByteArray &name) const
{
    for (const vro_zip::Entry &e : m_reader.entries)
        if (e.name.size() == std::size_t(name.size()) && std::equal(e.name.begin(), e.name.end(), name.constData()))
            return &e;
    return nullptr;
}

const vro_zip::Entry *GdtfArchive::findSuffix(const char *suffix) const
{
    const std::size_t n = std::strlen(suffix);
    for (const vro_zip::Entry &e : m_reader.entries) {
        if (e.name.size() < n)
            continue;
        bool match = true;
        for (std::size_t i = 0; i < n && match; ++i) {
            char c = e.name[e.name.size() - n + i];
            // Only the entry's name is folded, so a suffix with capitals would never match:
            // "A.XML" matches ".xml" but not ".XML".
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            match = c == suffix[i];
        }
        if (match)
            return &e;
    }
    return nullptr;
}

QByteArray GdtfArchive::extract(const vro_zip::Entry *entry)
{
    // Extraction produces exactly the declared size or fails, so the declared
    // size is what it costs.
    if (!entry || entry->uncompressedSize > m_budget || entry->isSymlink())
        return {};
    std::vector<std::uint8_t> out;
    if (!m_reader.extract(*entry, out))
        return {};
    // Cannot wrap below zero, as the size was checked against the budget first. A failed
    // extraction costs nothing.
    m_budget -= out.size();
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

} // namespace VRO
