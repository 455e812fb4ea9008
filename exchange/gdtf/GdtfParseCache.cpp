/*
 * Keeps the last few parsed fixtures in one cache for the whole process, filed under prefixed
 * string keys so that one kind of parse can be dropped without the others. Nothing here locks, so
 * the calls must stay on one thread. takeGlbSources stands apart from the cache and only sorts
 * converter output.
 */
#include "exchange/gdtf/GdtfLibraryImporter.h"

namespace VRO {

const QString GdtfLibraryImporter::kGlbSourcePrefix = QStringLiteral("glbsrc:");

namespace {

constexpr int kParseCacheSize = 4;

struct ParseCache
{
    // Holds the same keys as recency, so a change to one has to be made to the other.
    QHash<QString, GdtfLibraryImporter::FixturePtr> fixtures;
    // Oldest first; a hit moves its key to the end.
    QList<QString> recency;
};

ParseCache &parseCache()
{
    static ParseCache *cache = new ParseCache;
    return *cache;
}

} // namespace

GdtfLibraryImporter::FixturePtr GdtfLibraryImporter::cachedParse(const QString &key)
{
    ParseCache &c = parseCache();
    const auto it = c.fixtures.constFind(key);
    if (it == c.fixtures.constEnd())
        return nullptr;
    c.recency.removeOne(key);
    c.recency.append(key);
    return *it;
}

GdtfLibraryImporter::FixturePtr GdtfLibraryImporter::storeParse(const QString &key,
                                                                GdtfImporter::GdtfFixture &&fixture)
{
    ParseCache &c = parseCache();
    // Shared ownership lets a caller go on using a fixture after its record is evicted.
    FixturePtr stored = std::make_shared<const GdtfImporter::GdtfFixture>(std::move(fixture));
    // Storing under a key already present replaces the fixture but leaves its place in recency.
    if (!c.fixtures.contains(key))
        c.recency.append(key);
    c.fixtures.insert(key, stored);
    // After a, b, c and d, storing e removes a.
    while (c.recency.size() > kParseCacheSize)
        c.fixtures.remove(c.recency.takeFirst());
    return stored;
}

void GdtfLibraryImporter::dropUserLibraryParses()
{
    ParseCache &c = parseCache();
    for (auto it = c.fixtures.begin(); it != c.fixtures.end();) {
        if (it.key().startsWith(QLatin1String("userlib:"))) {
            c.recency.removeOne(it.key());
            it = c.fixtures.erase(it);
        } else {
            ++it;
        }
    }
}

QHash<QString, QByteArray> GdtfLibraryImporter::takeGlbSources(QHash<QString, QHash<QString, QByteArray>> &outputs)
{
    QHash<QString, QByteArray> sources;
    for (auto it = outputs.begin(); it != outputs.end();) {
        if (!it.key().startsWith(kGlbSourcePrefix)) {
            ++it;
            continue;
        }
        // An entry without output adds no source but is still taken out of outputs.
        if (!it.value().isEmpty())
            sources.insert(it.key().mid(kGlbSourcePrefix.size()), it.value().constBegin().value());
        it = outputs.erase(it);
    }
    return sources;
}

} // namespace VRO
