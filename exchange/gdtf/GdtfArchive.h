#pragma once

#include "exchange/zip/ZipReader.h"

#include <QByteArray>

#include <cstdint>

namespace VRO {

// The entries of one .gdtf file as GDTF reading looks for them. What one read
// may unpack in total is bounded, so that many small entries that each
// expand to the per-entry ceiling cannot exhaust memory together.
class GdtfArchive
{
public:
    static constexpr std::uint64_t kDefaultBudget = 1ull << 30;

    explicit GdtfArchive(const QByteArray &bytes, std::uint64_t budget = kDefaultBudget);

    bool ok() const { return m_ok; }
    // The first entry of exactly this name, or null.
    const vro_zip::Entry *find(const QByteArray &name) const;
    // The first entry whose name ends with the lower-case ASCII suffix, in
    // any letter case, or null.
    const vro_zip::Entry *findSuffix(const char *suffix) const;
    // The entry's bytes; empty when it is null, damaged, a symbolic link
    // (whose bytes name another file), or would pass the budget left.
    QByteArray extract(const vro_zip::Entry *entry);
    std::uint64_t budgetLeft() const { return m_budget; }

private:
    vro_zip::Reader m_reader;
    std::uint64_t m_budget = 0;
    bool m_ok = false;
};

} // namespace VRO
