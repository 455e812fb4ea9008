#pragma once

// The fixture types an MVR scene names: found in the archive, extracted,
// hashed and parsed once per file on the import worker, then turned into
// document fixture resources during the build.

#include "exchange/gdtf/GdtfImporter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace VRO {

class Asset;
class Document;
class DocumentObject;
class DocumentAssetStore;
class MvrArchiveReader;
struct MvrScene;

// One GDTF file of the archive that at least one object names.
struct MvrGdtfSpec
{
    QString entryName;
    QStringList specNames;
    QByteArray bytes;
    QString sha1;
    bool usedByFixture = false;
    int fixtureCount = 0;
    std::shared_ptr<const GdtfImporter::GdtfFixture> fixture;
    QString originId;
    QString problem;

    bool usable() const { return usedByFixture && fixture && fixture->ok; }
};

class MvrGdtfResolver
{
public:
    MvrGdtfResolver() = delete;

    struct ScanResult
    {
        QHash<QString, MvrGdtfSpec> specs;
        QHash<QString, QString> resolvedNames;
        QStringList missing;
        QHash<QString, int> missingFixtureCounts;
        int fixtureTypeCount = 0;

        // The text is looked up as given: callers pass the trimmed spec text.
        const MvrGdtfSpec *specFor(const QString &specText) const;
    };

    // Reads only the scene and the archive; safe on a worker thread.
    static ScanResult scan(const MvrScene &scene, const MvrArchiveReader &archive);
    // -1 for no modes or a blank name; 0 with matched false for an unknown one.
    static int resolveModeIndex(const GdtfImporter::GdtfFixture &fixture, const QString &modeName, bool *matched);
    // The key a fixture type is kept under as a document resource, whatever
    // the file's bytes; the single-file GDTF import uses the same rule.
    static QString baseOriginId(const GdtfImporter::GdtfFixture &fixture);

    using ResourceProgress = std::function<void(int done, int total)>;
    // Entry name to the document resource of every usable file; GUI thread,
    // inside the caller's transaction.
    static QHash<QString, Asset *> ensureResources(Document *document, DocumentAssetStore *store,
                                                  const ScanResult &scan, const ResourceProgress &progress);
};

// The "GdtfArchiveId" of a fixture resource; empty for anything else.
QString gdtfArchiveIdOf(const DocumentObject *asset);

// SHA-1 as 40 lower-case hexadecimal digits.
QString mvrSha1Hex(const QByteArray &bytes);

} // namespace VRO
