#pragma once

#include "exchange/gdtf/GdtfImporter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <glm/vec3.hpp>

#include <memory>

class QTextStream;

namespace VRO {

class Asset;
class Document;
class DocumentAssetStore;
class LightingDevice;
class UserLibraryStore;

inline constexpr int kThumbnailPipelineVersion = 2;
inline constexpr int kImportPipelineVersion = 2;

// GDTF fixture types into documents and into the user library. Static
// functions only; everything but the batch import's mesh conversions runs on
// the GUI (or command-line main) thread.
class GdtfLibraryImporter
{
public:
    GdtfLibraryImporter() = delete;

    using FixturePtr = std::shared_ptr<const GdtfImporter::GdtfFixture>;
    using PreconvertedMeshes = QHash<QString, QHash<QString, QByteArray>>;

    static const QString kGlbSourcePrefix;

    // --- parse cache (at most four records, least recently used evicted)
    static FixturePtr cachedParse(const QString &key);
    static FixturePtr storeParse(const QString &key, GdtfImporter::GdtfFixture &&fixture);
    static void dropUserLibraryParses();
    static QHash<QString, QByteArray> takeGlbSources(QHash<QString, QHash<QString, QByteArray>> &outputs);

    // --- building a fixture into a document
    struct BuildResult
    {
        LightingDevice *device = nullptr;
        Asset *symbolAsset = nullptr;
        bool hasParts = false;
        // The fixture repeats more geometry than one build makes; the rest
        // was left out.
        bool cutShort = false;
    };
    static BuildResult buildFixtureInDocument(Document *document, const GdtfImporter::GdtfFixture &fixture,
                                              const QPointF &point, DocumentAssetStore *store, bool buildParts,
                                              Asset *symbolAsset, const PreconvertedMeshes *preconverted,
                                              int modeIndex);

    // The import message for a build that was cut short.
    static QString cutShortNote(const QString &fixtureName);
    // The import note for a library card drawn from part of the fixture.
    static QString coarserCardNote();
    // What a dropped fixture whose archive is gone tells the user.
    static QString missingSourceNote(const QString &fixtureName);

    // --- GDTF resources of a document
    static Asset *findDocumentResource(Document *document, const QString &key);
    static Asset *ensureDocumentResource(Document *document, const QByteArray &gdtfBytes, const QString &key,
                                         DocumentAssetStore *store, const GdtfImporter::GdtfFixture *fixture);
    // A fixture type imported while the document had no store carries its
    // library key but no archive; an import with a store fills it in.
    static Asset *findUnstoredResource(Document *document, const QString &key);
    static void fileUnstoredResource(Document *document, Asset *symbol, const QString &key);
    static bool isUnstoredResource(const Asset *asset);
    // What placing such a fixture type tells the user.
    static QString unstoredSourceNote(const QString &fixtureName);
    static FixturePtr resourceFixture(Asset *resourceAsset, DocumentAssetStore *store, bool convert3ds);
    static LightingDevice *placeFixtureFromResource(Document *document, Asset *resourceAsset,
                                                    const glm::dvec3 &position, DocumentAssetStore *store,
                                                    const PreconvertedMeshes *preconverted,
                                                    const GdtfImporter::GdtfFixture *fixture, int modeIndex,
                                                    bool *cutShort = nullptr);
    // A fixture put down by a drop or a double-click: over a truss or pipe
    // it hangs on the bottom chord there at the chord's height (under the
    // tube when drawn above its origin), as the Lighting Device tool does.
    // Elsewhere it stands at the position. Inside the caller's transaction.
    // `preconverted` and `fixture` as for placeFixtureFromResource.
    static LightingDevice *placeFixtureHanging(Document *document, Asset *resourceAsset, const glm::dvec3 &position,
                                               DocumentAssetStore *store, bool *cutShort = nullptr,
                                               const PreconvertedMeshes *preconverted = nullptr,
                                               const GdtfImporter::GdtfFixture *fixture = nullptr);

    // --- the user library
    struct Result
    {
        bool ok = false;
        bool excluded = false;
        QString error;
        QString assetId;
        QString name;
        QString folder;
        bool hasSymbol = false;
        bool has3D = false;
        // Model files the description names that are not in the archive or
        // are not models we read; the fixture comes in without them.
        QStringList modelProblems;
        // What was drawn or built coarser than the file asks, the fixture
        // still imported whole.
        QStringList notes;
    };

    struct PartJob
    {
        QString assetId;
        QString meshKey;
        QString format;
        QByteArray bytes;
        // SHA-256 of bytes when already known; computed when scheduled else.
        QByteArray contentKey;
    };

    // signature: sourceSignature(gdtf) when the caller has it already, so
    // a large archive is hashed once; empty to have it computed here.
    static Result importToLibrary(const QByteArray &gdtf, UserLibraryStore *store, QList<PartJob> *jobs,
                                  const QString &signature = QString());
    // A fixture type a designer brought into a drawing, kept in the user
    // library for every drawing: the row importToLibrary writes, under the
    // same id, so that bringing it in again replaces it. A type drawn from
    // primitive shapes alone is kept too; no mesh is converted here.
    // `fixture` is the parse of `gdtf`, with its 3DS models converted.
    static Result keepInLibrary(const QByteArray &gdtf, GdtfImporter::GdtfFixture fixture, UserLibraryStore *store);
    static QString sourceSignature(const QByteArray &bytes);
    // The user library's id of a fixture type, also the key its document
    // resource is placed under: "gdtf-" and the type id, else a digest of
    // maker and name.
    static QString libraryId(const GdtfImporter::GdtfFixture &fixture);

    // Command-line handlers; they return the process exit code. Output goes
    // to the given streams, standard output and error when null.
    static int runBatch(const QString &source, const QString &outDb, int jobs, QTextStream *out = nullptr,
                        QTextStream *err = nullptr);
    static int refreshThumbnails(const QString &dbPath, QTextStream *out = nullptr, QTextStream *err = nullptr);
};

// One mesh through the external converter: relative path to bytes, empty on
// any failure. Safe on any thread.
QHash<QString, QByteArray> convertPartFiles(const QByteArray &bytes, const QString &format);

} // namespace VRO
