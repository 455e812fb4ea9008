#pragma once

#include "storage/DocumentAssetCatalog.h"
#include "storage/DocumentAssetStore.h"
#include "storage/Sqlite.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace VRO {

namespace files {
class OutputFile;
}

class Document;
class DocumentObject;

// What the open-time model reads of a file before it is opened.
struct LoadFeatures
{
    double dataMegabytes = 0.0;
    double objectThousands = 0.0;
    double textObjectThousands = 0.0;
    double objects3DThousands = 0.0;
};

// The open document file (a SQLite database) of one document, with the
// assets and asset catalogue that live beside the document while it is open.
// Save is a full rewrite inside one transaction; any failure rolls the file
// back. Failures are reported by the result and lastError().
class DocumentStore
{
public:
    // Durations in nanoseconds of the last successful save. The phases are
    // wall time on the saving thread and add up to the save; mapBuildNs and
    // encodeNs are the row encoders' CPU time summed over the pool threads.
    struct SaveStats
    {
        qint64 deleteNs = 0;
        qint64 mapBuildNs = 0;
        qint64 encodeNs = 0;
        qint64 serializeNs = 0; // waiting for (or doing) the encoding
        qint64 writeNs = 0;
        qint64 assetNs = 0;
        qint64 stackNs = 0;
        qint64 commitNs = 0;
        int objectCount = 0;
    };

    // Durations in nanoseconds of the last successful load.
    struct LoadStats
    {
        qint64 sqlNs = 0;
        qint64 parseNs = 0;
        qint64 buildNs = 0;
        qint64 createNs = 0; // part of buildNs: constructing the objects
        qint64 addNs = 0; // part of buildNs: adding them to the document
        qint64 linkNs = 0;
        qint64 sortKeyNs = 0;
        qint64 assetNs = 0;
        qint64 stackNs = 0;
        int objectCount = 0;
        // Objects given a fresh id because theirs was null, unreadable or
        // already taken by an earlier row.
        int reidentifiedCount = 0;
        // Rows of unknown or damaged type names, kept for the next save.
        int unreadRowCount = 0;
    };

    // (phase, fraction of the phase done, caption); called on the loading thread.
    using ProgressCallback = std::function<void(int, double, const QString &)>;

    DocumentStore();
    ~DocumentStore();
    DocumentStore(const DocumentStore &) = delete;
    DocumentStore &operator=(const DocumentStore &) = delete;

    // Opens an existing document file. A missing or empty file, a file that
    // is no document, and one carrying triggers or views of its own are
    // refused and left as they are. A write-protected file opens read-only,
    // and so does one that another store (in this program or another) holds
    // open for writing: isHeldElsewhere() tells.
    bool open(const QString &path);
    // Opens the file for a new document, creating it when missing; a path
    // that names no plain file, or a file another store holds open, is
    // refused. A file this call created is removed again when it or the
    // first save fails, so a failed save of a new document leaves nothing
    // behind.
    bool create(const QString &path);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    bool isReadOnly() const { return m_db.isOpen() && m_readOnly; }
    // Opened read-only because another store holds the file for writing.
    bool isHeldElsewhere() const { return m_db.isOpen() && m_heldElsewhere; }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }

    // Rewrites the file with the document. Refused when the file is
    // read-only, and when another program changed it since this store read
    // or last wrote it, so that no row written meanwhile is dropped.
    bool save(const Document *doc);
    bool load(Document *doc, bool loadUndoStacks, bool registerLinks);
    bool loadUndoRedoStacks(Document *doc);

    // The document in a new file beside `path` that replaces it once saved
    // whole, onto a plain file or a new name only; a failed save leaves the
    // earlier file as it was.
    static bool saveWholeFile(const Document &document, const QString &path, QString *error);
    // The same with this store, so its assets go into the file; closes the
    // store. Fails with lastError() set.
    bool saveWholeFileWithAssets(const Document &document, const QString &path);
    // Its two halves, for a run that claims its output before the work that
    // fills it. Opening `output` (made on `path`) fails, with lastError(),
    // where the path cannot take a file and, with `documentsOnly`, where it
    // holds a file that is neither empty nor a document, which is then left
    // as it was. Saving writes the document into `output` and replaces the
    // target with it; an output left unsaved leaves the target untouched.
    bool openWholeFile(files::OutputFile &output, const QString &path, bool documentsOnly);
    bool saveWholeFileWithAssets(const Document &document, files::OutputFile &output);

    static bool queryLoadFeatures(const QString &path, LoadFeatures *out);
    static int maxSavedUndoSteps();
    static void setMaxSavedUndoSteps(int steps);

    DocumentAssetStore &assetStore() { return m_assetStore; }
    const DocumentAssetStore &assetStore() const { return m_assetStore; }
    DocumentAssetCatalog &assetCatalog() { return m_assetCatalog; }
    const DocumentAssetCatalog &assetCatalog() const { return m_assetCatalog; }

    const SaveStats &saveStats() const { return m_saveStats; }
    const LoadStats &loadStats() const { return m_loadStats; }
    void setProgressCallback(ProgressCallback callback) { m_progressCallback = std::move(callback); }

private:
    bool openConnection(const QString &path, Sqlite::OpenMode mode);
    // Takes the file's hold for this store: false when another store has it
    // (m_heldElsewhere), true also when the file cannot be opened at all.
    bool holdFile(const QString &path);
    void releaseFile();
    qint64 dataVersion();
    // The key of an object row's id as the file holds it (its text's bytes).
    static std::size_t rowKey(QByteArrayView id);
    static std::size_t rowKey(QStringView id);
    // True when every object row of the file is one this store read or wrote.
    bool holdsOnlyKnownRows();
    // Closes the file and removes it and its journal when this store made it.
    void removeCreatedFile();
    bool refuseForeignSchema();
    bool ensureSchema();
    bool saveUnreadRows(const Document *doc);
    bool saveStack(const Document *doc, bool undo);
    bool saveMetadata(const Document *doc);
    bool loadStack(Document *doc, bool undo);
    void restoreMetadata(Document *doc);
    // Rebuilds the generated geometry of `candidates`, which are in the
    // document's order; progress counts every object of the document.
    void regenerateGeometry(Document *doc, const std::vector<DocumentObject *> &candidates, qsizetype step,
                            const QString &caption);
    void report(int phase, double fraction, const QString &caption) const;

    DocumentAssetStore m_assetStore;
    DocumentAssetCatalog m_assetCatalog;
    Sqlite m_db;
    QString m_path;
    QString m_lastError;
    bool m_readOnly = false;
    bool m_heldElsewhere = false;
    int m_lockFd = -1; // the descriptor holding the file, or -1
    qint64 m_dataVersion = -1; // as of the last open, read or write
    std::unordered_set<std::size_t> m_rowKeys; // of the rows last read or written
    bool m_createdFile = false; // made by create() and never saved whole
    SaveStats m_saveStats;
    LoadStats m_loadStats;
    ProgressCallback m_progressCallback;
};

} // namespace VRO
