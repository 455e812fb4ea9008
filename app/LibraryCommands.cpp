/*
 * Carries out catalogue and template jobs and reports each outcome as a printed line and an exit
 * code. The catalogue jobs open their own UserLibraryStore through openCatalog, work through it,
 * and turn its lastError text into the failure line. Starter styles and title blocks are built in
 * a local Document, encoded together with a thumbnail, and stored as rows. writeStarterStyles
 * serves two callers: the export job asks it to rewrite rows, ensureStarterPaperwork does not. The
 * template job uses no catalogue and saves whole documents instead.
 */
#include "app/LibraryCommands.h"

#include "library/GenericTrussLibrary.h"
#include "library/codec/LibraryAssetCodec.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace VRO {

namespace {

// Hands the code back after printing, so a job can report and leave in one return statement.
int result(int code, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks, so without the flush a waiting reader would see the
    // line late.
    std::fflush(stdout);
    return code;
}

// Prints the failure itself; on false the caller only has to return 1.
bool openCatalog(UserLibraryStore &store, const QString &path)
{
    if (store.open(path))
        return true;
    result(1, QStringLiteral("FAIL: open ") + path + QStringLiteral(": ") + store.lastError());
    return false;
}

// A name that is not found, or an attribute that is not an integer, fails the cast and leaves the
// object as it was, without a report.
void setInt(DocumentObject *object, const char *name, int value)
{
    if (auto *attribute = dynamic_cast<AttributeInt *>(object->attributeByName(QLatin1String(name))))
        attribute->setValue(value);
}

// What differs between two generated templates; everything else in them is built the same way in
// generateTemplates.
struct Template
{
    const char *fileName;
    int displayUnit;
    int paperSize;
};

} // namespace

// Stops at the first row the store refuses. Callers take an empty list as failure, so the returned
// ids also count styles that were kept without being written.
QStringList writeStarterStyles(UserLibraryStore &store, bool rewriteExisting, QString *error)
{
    // A style already in the catalogue keeps its row: the build makes fresh
    // ids, and writing under them would add a second set on every run.
    const QString type = QStringLiteral("data-tag-style");
    // The first row of a name wins: with rows 1 and 2 both named "A", the map holds row 1 and row
    // 2 is never touched.
    QHash<QString, QString> rowByName;
    for (const UserLibraryEntry &entry : store.entries())
        if (entry.type == type && !rowByName.contains(entry.name))
            rowByName.insert(entry.name, entry.id);
    Document document;
    QStringList ids;
    for (const Asset *style : DataTagStarter::build(&document)) {
        if (!style)
            continue;
        const auto kept = rowByName.constFind(style->name());
        // A known name reuses its row id, so an export replaces that row; a new name takes the id
        // the build just made.
        const QString id = kept != rowByName.cend() ? *kept : style->id().toString();
        // The export is skipped only for a kept row without rewriting. With three starters, one of
        // them kept, two are exported but three ids are returned.
        if ((kept == rowByName.cend() || rewriteExisting)
            && !store.exportAsset(id, style->name(), LibraryAssetCodec::encodeAsset(style),
                                  thumbnailPngBytes(renderAssetThumbnail(style, 128)), type, {}, {}, {})) {
            if (error)
                *error = style->name() + QStringLiteral(": ") + store.lastError();
            return {};
        }
        ids << id;
    }
    return ids;
}

// Both questions are settled in one pass before anything is written. If the title block fails
// after the styles went in, the result is -1, and the next run finds the styles and tries only the
// title block.
int ensureStarterPaperwork(UserLibraryStore &store, QString *error)
{
    // Judged by what the library holds, so a user's own edits and removals
    // stay: no tag style at all, no title block named "Standard".
    bool hasStyle = false;
    bool hasStandard = false;
    for (const UserLibraryEntry &entry : store.entries()) {
        hasStyle = hasStyle || entry.type == QLatin1String("data-tag-style");
        hasStandard = hasStandard
            || (entry.type == QLatin1String("title-block") && entry.name == TitleBlockStarter::standardLayoutName());
    }
    int written = 0;
    if (!hasStyle) {
        // No row of this type exists at this point, so the rewrite flag has nothing to act on.
        const QStringList styles = writeStarterStyles(store, false, error);
        if (styles.isEmpty())
            return -1;
        written += int(styles.size());
    }
    if (!hasStandard) {
        Document document;
        const TitleBlockLayout *layout = TitleBlockStarter::build(&document);
        if (!layout
            || !store.exportAsset(layout->id().toString(), layout->name(),
                                  LibraryAssetCodec::encodeLayout(&document, layout),
                                  thumbnailPngBytes(renderTitleBlockLayoutThumbnail(&document, layout, 128)),
                                  QStringLiteral("title-block"), {}, {}, {})) {
            if (error)
                *error = QString(TitleBlockStarter::standardLayoutName()) + QStringLiteral(": ") + store.lastError();
            return -1;
        }
        ++written;
    }
    return written;
}

// Rewriting is on, so a repeated run refreshes the starter rows under their existing ids.
int exportStarterStyles(const QString &catalogPath)
{
    UserLibraryStore store;
    if (!openCatalog(store, catalogPath))
        return 1;
    QString error;
    const QStringList written = writeStarterStyles(store, true, &error);
    if (written.isEmpty())
        return result(1, QStringLiteral("FAIL: write ") + error);
    return result(0, QStringLiteral("OK: wrote %1 data-tag styles to ").arg(written.size()) + catalogPath);
}

int exportGenericTruss(const QString &catalogPath)
{
    UserLibraryStore store;
    if (!openCatalog(store, catalogPath))
        return 1;
    // Only a negative count means failure; zero rows still end in an OK line.
    const int rows = seedGenericTrussLibrary(&store);
    if (rows < 0)
        return result(1, QStringLiteral("FAIL: write: ") + store.lastError());
    // The thumbnail count is reported but does not influence the exit code.
    const int thumbnails = generateGenericTrussThumbnails(&store, 256);
    return result(0, QStringLiteral("OK: wrote %1 generic truss rows (%2 thumbnails) to ").arg(rows).arg(thumbnails)
                         + catalogPath);
}

// Sorts the lighting rows into those without a folder, which are moved one by one, and those in
// folders, whose top folder is renamed once. Rows already below "Lighting" fall into neither
// group.
int nestLightingFolders(const QString &catalogPath)
{
    const QString lighting = QStringLiteral("Lighting");
    UserLibraryStore store;
    if (!openCatalog(store, catalogPath))
        return 1;
    QStringList topFolders;
    QStringList rootRows;
    for (const UserLibraryEntry &entry : store.entries()) {
        // The model format is looked up only when the type does not already settle the matter.
        const bool isLighting = entry.type == QLatin1String("Lighting Device")
            || store.modelFormat(entry.id) == QLatin1String("gdtf");
        if (!isLighting)
            continue;
        if (entry.folderPath.isEmpty()) {
            rootRows << entry.id;
            continue;
        }
        // For "Spots/Profile" this gives "Spots", which the rename below turns into
        // "Lighting/Spots".
        const QString top = entry.folderPath.section(QLatin1Char('/'), 0, 0);
        // Leaving out "Lighting" itself prevents "Lighting/Lighting"; the contains check keeps a
        // folder with many fixtures from being renamed twice.
        if (top != lighting && !topFolders.contains(top))
            topFolders << top;
    }
    // The count doubles as the index of the row that failed: with five rows and a result of 3,
    // rootRows.at(3) is the one named. With no root rows, 0 is not below 0 and the job goes on.
    const int moved = store.setFolderOfRows(rootRows, lighting);
    if (moved < rootRows.size())
        return result(1, QStringLiteral("FAIL: move ") + rootRows.at(moved) + QStringLiteral(": ") + store.lastError());
    // Requested before the renames that put folders below it, also when there was no root row to
    // move.
    store.createFolder(lighting);
    for (const QString &top : topFolders)
        if (!store.renameFolder(top, lighting + QLatin1Char('/') + top))
            return result(1, QStringLiteral("FAIL: rename ") + top + QStringLiteral(": ") + store.lastError());
    return result(0, QStringLiteral("OK: nested %1 folder(s) and %2 root fixture(s) under \"Lighting\" in ")
                         .arg(topFolders.size())
                         .arg(moved)
                     + catalogPath);
}

// An existing folder is fine, since mkpath succeeds on it. The files are written in table order,
// and a failed save ends the job before the next one.
int generateTemplates(const QString &outDir)
{
    if (!QDir().mkpath(outDir))
        return result(64, QStringLiteral("Usage: Tarnwick --generate-templates <out-dir>"));
    static const Template templates[] = {{"Metric.VRO", 0, PaperProperties::A3},
                                         {"Imperial.VRO", 5, PaperProperties::Tabloid}};
    for (const Template &row : templates) {
        const QString path = QDir(outDir).filePath(QString::fromLatin1(row.fileName));
        // A fresh document per row keeps the first template's content out of the second.
        Document document;
        document.addDesignLayer(QStringLiteral("None"));
        document.addObjectType(QStringLiteral("None"));
        document.addDepartment(QStringLiteral("None"));
        setInt(ProjectInfo::findOrCreate(&document), "DisplayUnit", row.displayUnit);
        // Kept for the sheet's link further down, so the title block has to be built before the
        // sheet is set up.
        TitleBlockLayout *layout = TitleBlockStarter::build(&document);
        DataTagStarter::build(&document);
        auto *paper = document.addObject<PaperProperties>();
        paper->setPaperSize(row.paperSize);
        paper->setOrientation(PaperProperties::Landscape);
        paper->setLabel(QStringLiteral("Sheet 1"));
        paper->titleBlockLayout().setLink(layout);
        QString error;
        if (!DocumentStore::saveWholeFile(document, path, &error))
            return result(1, QStringLiteral("FAIL: ") + path + QStringLiteral(": ") + error);
        // Called for its printing; the returned 0 is dropped and the loop goes on, so a full run
        // prints one OK line per template.
        result(0, QStringLiteral("OK: wrote ") + path);
    }
    return 0;
}

} // namespace VRO
