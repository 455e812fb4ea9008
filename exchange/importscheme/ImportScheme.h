#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace VRO {

class Document;
class DocumentAssetCatalog;
class DocumentAssetStore;
class DocumentObject;
class UserLibraryStore;

// One line of what a scanned file holds.
struct ImportCategory
{
    QString label;
    int count = 0;
    // How many of them will not be imported; shown when 1 or more.
    int skipped = 0;
    // The label for a count of one ("1 Truss", not "1 Trusses"); empty keeps `label`.
    QString singular;
};

// What a scan found; a plain value so it can cross from a worker thread.
struct ImportReport
{
    bool ok = false;
    QString error;
    // With ok false: the file was read but holds nothing importable.
    bool nothingToImport = false;
    // Help message key belonging to error.
    QString messageId;
    QStringList warnings;
    QString name;
    QString folder;
    QString format;
    QList<QPair<QString, QString>> details;
    QList<ImportCategory> categories;

    int contentTotal() const
    {
        int total = 0;
        for (const ImportCategory &category : categories)
            total += category.count;
        return total;
    }
};

// One choice an importer offers in the review.
struct ImportOption
{
    enum Kind : int { Choice = 0, Toggle = 1 };
    QString key;
    QString label;
    int kind = Choice;
    QStringList choiceLabels;
    QVariantList choiceValues;
    int defaultIndex = 0;
    bool defaultOn = false;
    bool visible = false;
    QString toolTip;
};

// Progress during apply: stage text, fraction 0..1, repaint only.
using ImportProgress = std::function<void(const QString &, double, bool)>;

// What the window hands to each step; rebuilt from its state per step.
struct ImportContext
{
    Document *document = nullptr;
    DocumentAssetStore *assetStore = nullptr;
    // An untitled document's own store, left out of assetStore: what goes in
    // it is written by the first save, with the document.
    DocumentAssetStore *unsavedAssetStore = nullptr;
    DocumentAssetCatalog *assetCatalog = nullptr;
    UserLibraryStore *userLibrary = nullptr;
    QPointF placement;
    QString applicationDir;
    ImportProgress progress;
};

// What an apply did.
struct ImportOutcome
{
    bool ok = false;
    QString error;
    QList<DocumentObject *> createdObjects;
    bool frameResult = true;
    QRectF frameRect;
    bool refreshLibrary = false;
    QString revealSource;
    QString revealItemId;
    QList<QPair<QString, QString>> assets;
    QStringList notes;
    QString summary;
    QString headline;
    QStringList detailLines;
};

using ImportParams = QHash<QString, QVariant>;

// A file kind's importer: scan reads the file and keeps what it parsed in
// the importer itself; apply builds from that into the document. scan may
// run on a worker thread and must not touch the document.
class Importer
{
public:
    virtual ~Importer() = default;
    virtual QString title() const = 0;
    virtual QString fileFilter() const = 0;
    virtual QString lastDirKey() const = 0;
    virtual ImportReport scan(const QString &path, const ImportContext &context) = 0;
    virtual void reviewOnGuiThread(ImportReport &report, const ImportContext &context);
    virtual QList<ImportOption> options(const ImportReport &report) const;
    virtual ImportOutcome apply(const ImportReport &report, const ImportParams &params,
                                const ImportContext &context) = 0;
    virtual bool scanOnGuiThread() const { return false; }
    virtual bool requiresAssetStore() const { return false; }
};

// The option defaults a run without review uses: a toggle's state, a
// choice's value at its index clamped into range; then the given values
// over them (replacing defaults, adding keys no option lists).
ImportParams defaultImportParams(const QList<ImportOption> &options,
                                 const QMap<QString, QVariant> &overrides = {});

} // namespace VRO
