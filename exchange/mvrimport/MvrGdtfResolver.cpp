/*
 * Matches the GDTF names that scene objects carry to entries of the MVR archive and turns those
 * entries into document assets. scan() gathers the distinct names, reads each matched entry once
 * and parses the ones fixtures use. Its ScanResult is then the input of ensureResources(), which
 * reuses or creates an asset per usable entry and returns them keyed by entry name. specFor()
 * leads from a name in the scene to its entry's spec.
 */
#include "exchange/mvrimport/MvrGdtfResolver.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrScene.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace VRO {

// The result is 40 lowercase hex digits. scan() stores it, and ensureResources() compares it and
// puts its first 12 digits into an asset id, so both sides need the same form.
QString mvrSha1Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

namespace {

// The lists keep the texts in the order first seen; the hash and the set only answer whether a
// text is known. Objects other than fixtures are not counted.
struct Gathered
{
    int untypedFixtures = 0;
    QStringList fixtureTexts;
    QHash<QString, int> fixtureCounts;
    QSet<QString> otherSet;
    QStringList otherTexts;
};

void collectSpecs(const std::vector<MvrObject> &objects, Gathered &g)
{
    MvrScene::forEachObject(objects, [&g](const MvrObject &o) {
        const QString text = o.gdtfSpec.trimmed();
        if (o.kind == MvrObject::Fixture) {
            if (text.isEmpty()) {
                ++g.untypedFixtures;
            } else {
                if (!g.fixtureCounts.contains(text))
                    g.fixtureTexts.append(text);
                ++g.fixtureCounts[text];
            }
        } else if (!text.isEmpty() && !g.otherSet.contains(text)) {
            g.otherSet.insert(text);
            g.otherTexts.append(text);
        }
    });
}

} // namespace

QString gdtfArchiveIdOf(const DocumentObject *asset)
{
    const Attribute *attribute = asset ? asset->attributeByName(QStringLiteral("GdtfArchiveId")) : nullptr;
    return attribute ? attribute->toVariant().toString() : QString();
}

// The text must be trimmed as in collectSpecs(), since the keys are. A text without an entry is
// stored with an empty entry name and gives null. The pointer leads into specs, so it lasts no
// longer than this result.
const MvrGdtfSpec *MvrGdtfResolver::ScanResult::specFor(const QString &specText) const
{
    const auto it = resolvedNames.constFind(specText);
    if (it == resolvedNames.constEnd() || it->isEmpty())
        return nullptr;
    const auto spec = specs.constFind(*it);
    return spec == specs.constEnd() ? nullptr : &*spec;
}

MvrGdtfResolver::ScanResult MvrGdtfResolver::scan(const MvrScene &scene, const MvrArchiveReader &archive)
{
    ScanResult result;
    Gathered g;
    for (const MvrLayer &layer : scene.layers)
        collectSpecs(layer.objects, g);
    if (g.untypedFixtures > 0)
        result.missingFixtureCounts.insert(QString(), g.untypedFixtures);

    QSet<QString> countedEntries;
    // Runs once per text, but several texts can lead to one entry. If two names with 3 and 2
    // fixtures resolve to the same entry, its fixtureCount is 5 and the type is counted once.
    const auto lookUp = [&](const QString &text, bool byFixture) {
        const QString entry = archive.resolve(text, true);
        result.resolvedNames.insert(text, entry);
        if (entry.isEmpty()) {
            if (byFixture) {
                result.missing.append(text);
                result.missingFixtureCounts.insert(text, g.fixtureCounts.value(text));
            }
            return;
        }
        auto it = result.specs.find(entry);
        if (it == result.specs.end()) {
            MvrGdtfSpec spec;
            spec.entryName = entry;
            QByteArray bytes;
            // A failed read still inserts a spec, so the entry is not read again and the problem
            // is kept.
            if (archive.read(entry, bytes) && !bytes.isEmpty()) {
                spec.bytes = bytes;
                spec.sha1 = mvrSha1Hex(bytes);
            } else {
                spec.problem = QStringLiteral("could not be extracted from the MVR file");
            }
            it = result.specs.insert(entry, spec);
        }
        if (!it->specNames.contains(text))
            it->specNames.append(text);
        if (!byFixture)
            return;
        it->usedByFixture = true;
        it->fixtureCount += g.fixtureCounts.value(text);
        if (!countedEntries.contains(entry)) {
            countedEntries.insert(entry);
            ++result.fixtureTypeCount;
        }
    };
    // Fixture texts go first: the second loop skips known texts, so a name shared with another
    // kind of object would otherwise lose its fixture counts.
    for (const QString &text : std::as_const(g.fixtureTexts))
        lookUp(text, true);
    for (const QString &text : std::as_const(g.otherTexts)) {
        if (!result.resolvedNames.contains(text))
            lookUp(text, false);
    }
    result.fixtureTypeCount += int(result.missing.size());

    for (MvrGdtfSpec &spec : result.specs) {
        if (!spec.usedByFixture)
            continue;
        GdtfImporter::GdtfFixture parsed;
        if (!spec.bytes.isEmpty()) {
            parsed = GdtfImporter::parse(spec.bytes, nullptr, true);
        } else {
            parsed.ok = false;
            parsed.error = spec.problem;
        }
        if (parsed.ok)
            spec.originId = baseOriginId(parsed);
        else if (spec.problem.isEmpty())
            spec.problem = parsed.error.isEmpty() ? QStringLiteral("not a readable GDTF file") : parsed.error;
        spec.fixture = std::make_shared<const GdtfImporter::GdtfFixture>(std::move(parsed));
    }
    return result;
}

// An empty mode name or a type without modes gives -1 with matched left true. Only a name that no
// mode bears sets matched to false, and then index 0 is returned as the fallback.
int MvrGdtfResolver::resolveModeIndex(const GdtfImporter::GdtfFixture &fixture, const QString &modeName,
                                      bool *matched)
{
    if (matched)
        *matched = true;
    if (fixture.modes.isEmpty())
        return -1;
    const QString name = modeName.trimmed();
    if (name.isEmpty())
        return -1;
    // A type's own mode names may carry spaces at their ends, which the
    // name a scene gives never keeps.
    for (int i = 0; i < fixture.modes.size(); ++i) {
        if (fixture.modes[i].name.trimmed() == name)
            return i;
    }
    // Runs only after the exact pass: with modes Basic and BASIC, the name BASIC must give 1, not
    // 0.
    for (int i = 0; i < fixture.modes.size(); ++i) {
        if (fixture.modes[i].name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    if (matched)
        *matched = false;
    return 0;
}

QString MvrGdtfResolver::baseOriginId(const GdtfImporter::GdtfFixture &fixture)
{
    return GdtfLibraryImporter::libraryId(fixture);
}

QHash<QString, Asset *> MvrGdtfResolver::ensureResources(Document *document, DocumentAssetStore *store,
                                                        const ScanResult &scan, const ResourceProgress &progress)
{
    QHash<QString, Asset *> result;
    if (!document || !store)
        return result;
    QList<const MvrGdtfSpec *> usable;
    for (const MvrGdtfSpec &spec : scan.specs) {
        if (spec.usable())
            usable.append(&spec);
    }
    // A fixed order, so progress and resource creation repeat run to run.
    std::sort(usable.begin(), usable.end(),
              [](const MvrGdtfSpec *a, const MvrGdtfSpec *b) { return a->entryName < b->entryName; });
    const int total = int(usable.size());
    int done = 0;
    for (const MvrGdtfSpec *spec : std::as_const(usable)) {
        // Reports the entries finished so far: three usable entries give 0, 1 and 2 of 3 here, and
        // the call after the loop gives 3 of 3.
        if (progress)
            progress(done, total);
        ++done;
        Asset *resource = GdtfLibraryImporter::findDocumentResource(document, spec->originId);
        // An asset with the same origin id is reused only if its stored archive has the same hash
        // as this entry. Without an archive to compare, it counts as different.
        bool reuse = false;
        if (resource) {
            const QString archiveId = gdtfArchiveIdOf(resource);
            if (!archiveId.isEmpty()) {
                if (const auto raw = store->asset<ImageAsset>(archiveId))
                    reuse = mvrSha1Hex(raw->data) == spec->sha1;
            }
        }
        if (!reuse) {
            // The hash part gives different contents of one origin id separate ids, while equal
            // bytes repeat the same one. A first import takes this form too.
            const QString variant = spec->originId + QLatin1Char('-') + spec->sha1.left(12);
            resource = GdtfLibraryImporter::ensureDocumentResource(document, spec->bytes, variant, store,
                                                                   spec->fixture.get());
        }
        if (!resource)
            continue;
        const QString archiveId = gdtfArchiveIdOf(resource);
        if (!archiveId.isEmpty()) {
            const QString cacheKey = QStringLiteral("doc:") + archiveId;
            if (!GdtfLibraryImporter::cachedParse(cacheKey)) {
                // Copied because the scan result shares its fixture as const, while the cache
                // takes over the object it is given.
                GdtfImporter::GdtfFixture copy = *spec->fixture;
                GdtfLibraryImporter::storeParse(cacheKey, std::move(copy));
            }
        }
        result.insert(spec->entryName, resource);
    }
    if (progress && total > 0)
        progress(total, total);
    return result;
}

} // namespace VRO
