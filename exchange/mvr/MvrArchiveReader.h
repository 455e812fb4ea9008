#pragma once

#include "exchange/zip/ZipReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace VRO {

// A read-only view of an .mvr archive held in memory: entry names indexed
// once, found tolerantly, extracted on demand through the ZIP library's
// checked path (declared size, CRC, size ceiling). Names are only looked up,
// never turned into file paths.
class MvrArchiveReader
{
public:
    // What all reads of one archive may unpack together: each entry is bounded
    // by the ZIP library, but many entries at that bound are not.
    static constexpr std::uint64_t kDefaultBudget = 2ull << 30;

    explicit MvrArchiveReader(std::uint64_t budget = kDefaultBudget) : budget(budget) {}

    // Restores the whole budget.
    bool open(const QByteArray &bytes, QString *error, bool *unsupported);
    // Exact, then case-folded, then with ".gdtf" (fixture types) or ".3ds"
    // (everything else) added; empty when nothing matches.
    QString resolve(const QString &name, bool fixtureType) const;
    // name as resolve gives it; no case folding here. False as well once the
    // entry would pass what is left of the budget.
    bool read(const QString &name, QByteArray &out) const;
    std::uint64_t budgetLeft() const { return left; }
    bool hasSceneXml() const;
    QByteArray sceneXml() const;

    const QList<QString> &entryNames() const { return names; }

private:
    QString exactLookup(const QString &key) const;
    QString foldedLookup(const QString &key) const;
    void clear();

    QByteArray bytes;
    vro_zip::Reader zip;
    QList<QString> names;
    QList<int> entryIndex;
    QHash<QString, int> exactIndex;
    QHash<QString, int> foldedIndex;
    std::uint64_t budget = kDefaultBudget;
    // Reads do not change what the archive holds, only what is left to spend.
    mutable std::uint64_t left = kDefaultBudget;
};

} // namespace VRO
