// Imports into the active document: commands, importer choice, the scan
// (in the background behind a busy dialog, or on the GUI thread), the
// review and apply continuation with its progress, script imports, images,
// desktop drops and merges from another project.
#include "app/ImportRunner.h"

#include "app/DocumentFlow.h"
#include "app/ImportFinish.h"
#include "app/ImportProgress.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "app/drop/FileDropRouter.h"
#include "exchange/import/ImportLog.h"
#include "exchange/import/ImportedAssets.h"
#include "exchange/import/ImportReviewDialog.h"
#include "exchange/importscheme/ImportScheme.h"
#include "exchange/import/ImporterRegistry.h"
#include "exchange/import/ImportSources.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/merge/MergeEngine.h"
#include "exchange/merge/MergeReviewDialog.h"
#include "platform/files/PlainFile.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scripting/ScriptHost.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace VRO {

namespace {

// Shown both before the file dialog of a menu command and again where every interactive import
// passes, since drops and Import File choose the file first.
const QString kStoreNeededText = QStringLiteral(
    "This format embeds data and can only be imported into a saved document. Save the document first, then import.");

// Without an overlay the text is dropped; no message box stands in for it, so a script's error
// does not wait for a click.
void postScriptError(StatusOverlay *overlay, const QString &text, int timeoutMs)
{
    if (overlay)
        overlay->showError(text, timeoutMs);
}

void postNoImporter(StatusOverlay *overlay, const QString &path)
{
    postScriptError(overlay, QStringLiteral("import_file: no importer for %1").arg(QFileInfo(path).fileName()), 6000);
}

// The review frames and selects on the design canvas through this.
class DesignCanvasPreview : public MergePreviewCanvas
{
public:
    explicit DesignCanvasPreview(Canvas2DView *view) : view(view) {}
    void frameWorldRect(const QRectF &world, double margin) override
    {
        if (view)
            view->frameWorldRect(world, margin);
    }
    void setSelectedObjects(const QList<DocumentObject *> &objects) override
    {
        if (view)
            view->setSelectedObjects(objects);
    }

private:
    // Guarded because the review runs its own event loop, in which the canvas can be destroyed.
    // Both calls then do nothing.
    QPointer<Canvas2DView> view;
};

// One row of the Import menu. The text is only marked for translation here, and buildMenu passes
// it through tr() when it makes the action.
struct ImportKind
{
    const char *text;
    void (ImportRunner::*command)();
};

// The open dialog of an import, which reads one file: several names typed
// in quotes at once are refused with a word and the dialog stays open, where
// Qt's single-file dialog would hand back the first and drop the rest.
class OneFileDialog : public QFileDialog
{
public:
    OneFileDialog(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
        : QFileDialog(parent, title, folder, filter)
    {
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
    }

    void accept() override
    {
        const qsizetype named = selectedFiles().size();
        if (named > 1) {
            VRO::PlainMessageBox::warning(
                this, windowTitle(),
                QCoreApplication::translate("VRO::ImportRunner",
                                            "%1 files were named, and this import reads one file at a time. "
                                            "Choose one file, then import the others one by one.")
                    .arg(named));
            return;
        }
        QFileDialog::accept();
    }
};

// The chosen file, or empty when the user cancelled.
QString askForOneFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    OneFileDialog dialog(parent, title, folder, filter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, which callers treat just like a cancel.
    return dialog.selectedFiles().value(0);
}

} // namespace

// The window is the QObject parent as well as the parent of the dialogs, so the runner is
// destroyed along with it at the latest.
ImportRunner::ImportRunner(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

ImportRunner::~ImportRunner() = default;

// A store that exists but is not open goes with a document that has not been saved. Importers that
// embed data need the open one, so the mere presence of a store is not enough for them.
bool ImportRunner::storeOpen() const
{
    DocumentStore *store = port.store();
    return store && store->isOpen();
}

void ImportRunner::buildMenu(QMenu *file)
{
    importMenu = file->addMenu(tr("&Import"));
    importMenu->addAction(tr("Import &File\u2026"), QKeySequence(QStringLiteral("Ctrl+I")), this,
                          &ImportRunner::importAnyFile);
    importMenu->addSeparator();
    const ImportKind kinds[] = {
        {QT_TR_NOOP("&Image\u2026"), &ImportRunner::importImage},
        {QT_TR_NOOP("&DWG / DXF\u2026"), &ImportRunner::importDwg},
        {QT_TR_NOOP("&PDF\u2026"), &ImportRunner::importPdf},
        {QT_TR_NOOP("&SVG\u2026"), &ImportRunner::importSvg},
        {QT_TR_NOOP("&GDTF Fixture\u2026"), &ImportRunner::importGdtf},
        {QT_TR_NOOP("&MVR Scene\u2026"), &ImportRunner::importMvr},
        {QT_TR_NOOP("&3D Model\u2026"), &ImportRunner::importModel3d},
    };
    // Every command in the table is a member function without parameters, so a new format needs a
    // row here and a method that hands its importer to runImport.
    for (const ImportKind &kind : kinds)
        importMenu->addAction(tr(kind.text), this, kind.command);
}

// Gathers what an importer may use, read from the port at the moment of the call. The steps of an
// import each ask for a new one, because the canvas may have moved or the store may have been
// opened since the last.
ImportContext ImportRunner::importContext(std::optional<QPointF> dropPoint) const
{
    ImportContext context;
    context.document = port.document();
    // An importer gets either the open store with its catalog or the unsaved store, not both. With
    // no store at all, all three fields keep their defaults.
    if (storeOpen()) {
        context.assetStore = &port.store()->assetStore();
        context.assetCatalog = &port.store()->assetCatalog();
    } else if (port.store()) {
        context.unsavedAssetStore = &port.store()->assetStore();
    }
    context.userLibrary = port.userLibrary();
    // A drop lands where the pointer was. Other imports land at the centre of the design canvas's
    // present view, and without a canvas the context's default placement stands.
    if (dropPoint)
        context.placement = *dropPoint;
    else if (port.designCanvas())
        context.placement = port.designCanvas()->camera.center;
    context.applicationDir = QCoreApplication::applicationDirPath();
    return context;
}

void ImportRunner::importAnyFile()
{
    if (!port.document())
        return;
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = askForOneFile(
        window, tr("Import File"), dirs.dir(LastDirKey::kImportAny),
        QStringLiteral("All Supported (*.dwg *.dxf *.pdf *.svg *.gdtf *.mvr *.glb *.gltf *.fbx *.obj *.dae *.stl "
                       "*.ply *.3ds);;AutoCAD Drawing (*.dwg *.dxf);;PDF Document (*.pdf);;SVG Image (*.svg);;GDTF "
                       "Fixture (*.gdtf);;My Virtual Rig (*.mvr);;3D Model (*.glb *.gltf *.fbx *.obj *.dae *.stl "
                       "*.ply *.3ds);;All Files (*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered before the file is tried, so the next dialog opens there even if no
    // importer takes this file.
    dirs.setDir(LastDirKey::kImportAny, QFileInfo(path).absolutePath());
    if (!importFileAtPath(path))
        VRO::PlainMessageBox::warning(window, tr("Unsupported File"),
                     tr("There is no importer for \".%1\" files.").arg(QFileInfo(path).suffix()));
}

void ImportRunner::importDwg()
{
    runImport(std::make_unique<DwgImportSource>(port.compressedDwgImport()));
}

void ImportRunner::importPdf()
{
    runImport(std::make_unique<PdfImportSource>());
}

void ImportRunner::importSvg()
{
    runImport(std::make_unique<SvgImportSource>());
}

void ImportRunner::importGdtf()
{
    runImport(std::make_unique<GdtfImportSource>());
}

void ImportRunner::importMvr()
{
    runImport(std::make_unique<MvrImportSource>());
}

void ImportRunner::importModel3d()
{
    runImport(std::make_unique<Model3DImportSource>());
}

// Common path of the format commands: check, ask for a file, remember its folder under the
// importer's own key, run. The store is checked before the dialog so that the user does not pick a
// file in vain.
void ImportRunner::runImport(std::unique_ptr<Importer> importer)
{
    if (!port.document() || !importer)
        return;
    if (importer->requiresAssetStore() && !storeOpen()) {
        VRO::PlainMessageBox::critical(window, tr("Import Failed"), kStoreNeededText);
        return;
    }
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path =
        askForOneFile(window, importer->title(), dirs.dir(importer->lastDirKey()), importer->fileFilter());
    if (path.isEmpty())
        return;
    dirs.setDir(importer->lastDirKey(), QFileInfo(path).absolutePath());
    runImportWithPath(std::move(importer), path);
}

// Chooses the importer by file suffix. True means that the import was started, not that it
// succeeded: a background scan is still running when this returns, and its errors are shown later
// by continueImport. False means no document or no importer for the suffix, and nothing has been
// shown to the user.
bool ImportRunner::importFileAtPath(const QString &path)
{
    if (!port.document())
        return false;
    std::unique_ptr<Importer> importer = importerForExtension(QFileInfo(path).suffix(), port.compressedDwgImport());
    if (!importer)
        return false;
    runImportWithPath(std::move(importer), path);
    return true;
}

// Takes ownership of the importer and scans the file, then hands the report to continueImport.
// Scans marked for the GUI thread finish, with review and apply, before this returns. Others run
// in the global thread pool and continue from the watcher's signal, so callers must not rely on
// the import being done afterwards.
void ImportRunner::runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                                     std::optional<QPointF> dropPoint)
{
    if (!port.document() || !importer || path.isEmpty())
        return;
    // Only the file's suffix enters the counter name, after sanitizing; the path and file name
    // stay out of it.
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(
            QStringLiteral("file.import.") + telemetry::UsageMetrics::sanitize(QFileInfo(path).suffix()), 1);
    if (importer->requiresAssetStore() && !storeOpen()) {
        VRO::PlainMessageBox::critical(window, tr("Import Failed"), kStoreNeededText);
        return;
    }
    // Shared from here on, because the worker scans with the importer and the continuation later
    // reviews and applies with the same one. Whichever lets go last destroys it.
    std::shared_ptr<Importer> shared(std::move(importer));
    // The continuation may be called after the runner is gone, so it checks this guard before
    // touching any member.
    QPointer<ImportRunner> self(this);
    auto continuation = [self, shared, path, dropPoint](const ImportReport &report) {
        if (self)
            self->continueImport(shared, path, dropPoint, report);
    };
    // The worker gets a copy of this context, so the scan sees the placement and stores as they
    // were at the start. The apply step builds its own.
    const ImportContext context = importContext(dropPoint);
    ImportLog::source(path, *shared, context);
    if (shared->scanOnGuiThread()) {
        continuation(shared->scan(path, context));
        return;
    }

    // Minimum and maximum are both 0, which makes the bar a busy indicator without a percentage,
    // as the scan reports no progress.
    auto *busy = new QProgressDialog(tr("Reading %1…").arg(QFileInfo(path).fileName()), tr("Cancel"), 0, 0, window);
    busy->setObjectName(QStringLiteral("importScanProgress"));
    // The file's name as it stands, not laid out as markup.
    auto *reading = new QLabel(busy->labelText());
    reading->setTextFormat(Qt::PlainText);
    busy->setLabel(reading);
    busy->setWindowModality(Qt::WindowModal);
    busy->setMinimumDuration(250);
    // Starts the show-after clock; a quick scan ends before it fires.
    busy->setValue(0);
    busy->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the two lambdas, which may outlive this call. Both run on the GUI thread, so a
    // plain bool without locking is enough.
    auto cancelled = std::make_shared<bool>(false);
    auto *watcher = new QFutureWatcher<ImportReport>(this);
    const QMetaObject::Connection cancelConnection =
        connect(busy, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    QPointer<QProgressDialog> dialog(busy);
    // Connected before setFuture below, so that a scan which ends at once cannot finish unheard.
    connect(watcher, &QFutureWatcher<ImportReport>::finished, this,
            [watcher, dialog, cancelled, cancelConnection, continuation] {
                // Closing a QProgressDialog emits canceled. Were the connection still there, the
                // close below would set the flag and a finished scan would be thrown away as
                // cancelled.
                disconnect(cancelConnection);
                // The dialog deletes itself on close, so the guard is null if the user has already
                // closed it.
                if (dialog) {
                    dialog->reset();
                    dialog->close();
                }
                const ImportReport report = watcher->future().result();
                watcher->deleteLater();
                // A cancel does not stop the worker. The scan runs to its end, and only here is
                // its report dropped, before anything has touched the document.
                if (!*cancelled)
                    continuation(report);
            });
    // The worker keeps the importer alive while it scans, also past a cancel.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [shared, path, context] { return shared->scan(path, context); }));
}

// Second half of an interactive import, on the GUI thread: report a failed scan, let the user
// review, apply, then show the result. Up to the apply step every early return leaves the imported
// objects out of the document. The active document is read again here because the scan may have
// run while the user went on working.
void ImportRunner::continueImport(const std::shared_ptr<Importer> &importer, const QString &path,
                                  std::optional<QPointF> dropPoint, const ImportReport &scanned)
{
    ImportLog::report(path, scanned);
    if (!port.document())
        return;
    // The stored undo history must be in place before the import's own step.
    port.flushPostOpenInit();
    // Three ways to tell of a failed scan. Finding nothing to import is information, not an error.
    // A failure with a message id goes to the overlay when there is one. Everything else gets a
    // critical box, with a general text if the importer gave none.
    if (!scanned.ok) {
        if (scanned.nothingToImport) {
            if (port.overlay())
                port.overlay()->showInformation(scanned.error, 8000, -1, scanned.messageId);
            else
                VRO::PlainMessageBox::information(window, tr("Nothing Imported"), scanned.error);
        } else if (!scanned.messageId.isEmpty() && port.overlay()) {
            port.overlay()->showError(scanned.error, 10000, -1, scanned.messageId);
        } else {
            VRO::PlainMessageBox::critical(window, tr("Import Failed"),
                         scanned.error.isEmpty() ? tr("Could not read the file.") : scanned.error);
        }
        return;
    }

    // The importer may change the report while preparing the review, so it works on a copy of the
    // const one. The options are asked for afterwards and the dialog and apply step use the same
    // copy, which keeps all of them in agreement.
    ImportReport report = scanned;
    importer->reviewOnGuiThread(report, importContext(dropPoint));
    const QList<ImportOption> options = importer->options(report);
    ImportParams params;
    // A document closed or switched away while the review is open ends the
    // import: it was reviewed for that document only.
    QPointer<Document> reviewed(port.document());
    {
        // The inner block destroys the review dialog before the import is applied; only the chosen
        // parameters leave it.
        ImportReviewDialog review(path, report, options, window);
        const int result = review.exec();
        if (result != QDialog::Accepted || !port.document() || port.document() != reviewed)
            return;
        params = review.selectedParams();
    }

    Document *document = port.document();
    // Held by shared pointer because the progress function in the context keeps it too. Both see
    // the same started flag, so finishTaskProgress below knows whether this import began the bar.
    auto task = std::make_shared<TaskProgress>();
    task->progressBar = port.progressBar();
    const qint64 fileBytes = QFileInfo(path).size();
    task->showProgress = importShowsProgress(window->isVisible(), fileBytes, report.contentTotal());
    task->expectedMs = importExpectedMs(report.contentTotal(), fileBytes);
    // Built anew after the review, so that placement and stores are those of the moment of
    // applying. This is also the context that carries the progress function; the earlier ones had
    // none set here.
    ImportContext context = importContext(dropPoint);
    QPointer<Document> guardedDocument(document);
    context.progress = [task, guardedDocument](const QString &stage, double fraction, bool repaintOnly) {
        // Inside an open transaction the document is half changed. Processing events then would
        // let timers and queued calls run against it, so the report is reduced to repainting the
        // bar.
        if (!repaintOnly && guardedDocument && guardedDocument->hasActiveTransaction())
            repaintOnly = true;
        reportTaskProgress(*task, stage, fraction, repaintOnly);
    };

    // New assets land in the document folder selected in the Library.
    const LibraryPanel::DocumentImportScope scope =
        port.library() ? port.library()->beginDocumentImport() : LibraryPanel::DocumentImportScope();
    ImportedAssets *stored = importedAssetsOf(document);
    // The snapshot must precede apply: importCommitted is handed the earlier set, and one taken
    // later would already hold the new assets.
    const QSet<QString> assetsBefore = stored ? stored->snapshot() : QSet<QString>();
    // Compared by size after the import: 3 steps before and 4 after count as one undo step, while
    // 3 or 5 do not. Taken after flushPostOpenInit, so that restored history is not mistaken for
    // steps of the import.
    const QStringList undoBefore = document->undoStackNames();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportOutcome outcome = importer->apply(report, params, context);
    QApplication::restoreOverrideCursor();
    // Only an import that is one undo step gives its assets back with it.
    if (outcome.ok && stored && document->undoStackNames().size() == undoBefore.size() + 1)
        stored->importCommitted(assetsBefore);
    // Ends the bar for success and failure alike, before the error box below can wait for the
    // user.
    finishTaskProgress(*task);
    ImportLog::outcome(path, outcome);
    if (!outcome.ok) {
        VRO::PlainMessageBox::critical(window, tr("Import Failed"),
                     outcome.error.isEmpty() ? tr("The import could not be completed.") : outcome.error);
        return;
    }

    if (port.library())
        port.library()->finishDocumentImport(scope);
    // The objects are tagged after apply has returned, with the path of the file chosen by the
    // user.
    tagSourceFile(outcome.createdObjects, path);
    showCreatedObjects(port.shownCanvases(), outcome);
    refreshLibraryAfterImport(port.library(), outcome);
    if (!outcome.notes.isEmpty()) {
        // Two notes "a" and "b" become two bulleted lines, with the headline and a blank line
        // above them if there is one. The detail lines go in separately as the box's details.
        QString text = QStringLiteral("• ") + outcome.notes.join(QStringLiteral("\n• "));
        if (!outcome.headline.isEmpty())
            text = outcome.headline + QStringLiteral("\n\n") + text;
        VRO::PlainMessageBox::showWithDetails(window, QMessageBox::Information, tr("Import Notes"), text,
                     outcome.detailLines.join(QLatin1Char('\n')));
    }
    showOutcomeStatus(window->statusBar(), outcome);
}

// Finds or makes the helper that ties imported assets to the document's undo steps. Null for a
// missing store, and for a document other than the active one, because port.store() belongs to the
// active document and must not be paired with another.
ImportedAssets *ImportRunner::importedAssetsOf(Document *document)
{
    if (!document || !port.store() || document != port.document())
        return nullptr;
    // One per document, living with it; its store is parked and dropped
    // together with it.
    if (auto *existing = document->findChild<ImportedAssets *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // The document is the QObject parent, so the search above finds the helper next time. The
    // connection is made only on creation, which keeps one change from refreshing the library
    // several times.
    auto *made = new ImportedAssets(document, &port.store()->assetStore(), document);
    connect(made, &ImportedAssets::libraryChanged, this, [this] {
        if (port.library())
            port.library()->refreshAssets();
    });
    return made;
}

void ImportRunner::importImage()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = askForOneFile(window, tr("Import Image"), dirs.dir(LastDirKey::kImportImage),
                                       tr("Images (*.png *.jpg *.jpeg *.webp)"));
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kImportImage, QFileInfo(path).absolutePath());
    importImageFile(path);
}

// Stores the picture as a document asset and places nothing on the canvas. The store need not be
// open, so an unsaved document takes images too. False means no document, no store or a failed
// import; only the last is reported, through the overlay if there is one.
bool ImportRunner::importImageFile(const QString &path)
{
    if (!port.document() || !port.store())
        return false;
    // Begun before the image is stored, so that the new asset falls within the scope that
    // finishDocumentImport closes.
    const LibraryPanel::DocumentImportScope scope =
        port.library() ? port.library()->beginDocumentImport() : LibraryPanel::DocumentImportScope();
    const QString id = port.store()->assetStore().importImage(path, QString());
    // An empty id is the store's sign of failure, and its lastError holds the reason.
    if (id.isEmpty()) {
        if (port.overlay())
            port.overlay()->showError(tr("Image import failed: %1").arg(port.store()->assetStore().lastError()),
                                      10000, -1, QStringLiteral("image-import-failed"));
        return false;
    }
    // The image is a document asset the user places from the library.
    if (port.library()) {
        port.library()->finishDocumentImport(scope);
        port.library()->refreshAssets();
    }
    return true;
}

// Sorts files dropped on the window into three routes by extension: projects are opened,
// importable files go through the full interactive import, and images become library assets. Files
// that the router hands back as unhandled are named in a message.
void ImportRunner::setupFileDrop()
{
    dropRouter = new FileDropRouter(window);
    dropRouter->addRoute({QStringLiteral("project"), {QStringLiteral("vro")},
                          [this](const QList<QString> &files, const FileDropTarget &) {
                              for (const QString &file : files)
                                  port.openProject(file);
                          }});
    dropRouter->addRoute({QStringLiteral("import"), importableExtensions(),
                          [this](const QList<QString> &files, const FileDropTarget &target) {
                              for (const QString &file : files) {
                                  std::unique_ptr<Importer> importer = importerForExtension(
                                      QFileInfo(file).suffix(), port.compressedDwgImport());
                                  // The route's extensions come from importableExtensions, yet the
                                  // factory is still asked for each file and may return null; such
                                  // a file is skipped and the rest go on.
                                  if (!importer)
                                      continue;
                                  // Files dropped together all get the same world position. When
                                  // the drop has none, importContext falls back to the centre of
                                  // the design canvas.
                                  runImportWithPath(std::move(importer), file,
                                                    target.hasWorldPos ? std::optional<QPointF>(target.worldPos)
                                                                       : std::nullopt);
                              }
                          }});
    dropRouter->addRoute({QStringLiteral("image"),
                          {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                           QStringLiteral("webp")},
                          [this](const QList<QString> &files, const FileDropTarget &) {
                              for (const QString &file : files)
                                  importImageFile(file);
                          }});
    connect(dropRouter, &FileDropRouter::unhandledFiles, this, &ImportRunner::reportUnsupportedFiles);
}

void ImportRunner::reportUnsupportedFiles(const QList<QString> &files)
{
    const QString text = unsupportedFilesMessage(files);
    if (port.overlay())
        port.overlay()->showInformation(text, 8000);
    else
        window->statusBar()->showMessage(text, 8000);
}

// Checks made before a script import starts; an empty string means no objection. It is also empty
// without a document, a case planScriptImport has already turned away before it calls this.
QString ImportRunner::scriptImportRefusal(const QString &path, bool interactive) const
{
    if (!port.document())
        return {};
    const QFileInfo info(path);
    std::unique_ptr<Importer> importer = importerForExtension(info.suffix(), port.compressedDwgImport());
    if (!importer)
        return QStringLiteral("import_file: no importer for %1").arg(info.fileName());
    // Interactive imports skip this check because runImportWithPath makes it and shows its own
    // box.
    if (!interactive && importer->requiresAssetStore() && !storeOpen())
        return tr("import_file: this format needs a saved document; save first.");
    // Each importer judges the size itself.
    const Files::PlainRead read = Files::checkPlainFile(path, std::numeric_limits<qint64>::max());
    // TooLarge is let through along with Ok, leaving the size limit to the importer. Other results
    // become the refusal, worded with the file's name.
    if (read != Files::PlainRead::Ok && read != Files::PlainRead::TooLarge)
        return QStringLiteral("import_file: ")
               + Files::plainReadMessage(read, info.fileName(), std::numeric_limits<qint64>::max());
    return {};
}

// Runs a script's import at once. The interactive form goes through the review dialog, which
// supplies the parameters, so the options are not used there. The other form scans on the calling
// thread with no busy dialog, then applies with the script's options, and tells of errors on the
// overlay.
void ImportRunner::importConfigured(const QString &path, bool interactive, const QMap<QString, QVariant> &options)
{
    if (!port.document())
        return;
    if (interactive) {
        // A script asking for a kind nothing imports hears so either way.
        if (!importFileAtPath(path))
            postNoImporter(port.overlay(), path);
        return;
    }
    // The stored undo history of a file opened just before goes first.
    port.flushPostOpenInit();
    const QFileInfo info(path);
    std::unique_ptr<Importer> importer = importerForExtension(info.suffix(), port.compressedDwgImport());
    if (!importer) {
        postNoImporter(port.overlay(), path);
        return;
    }
    const bool hasStore = port.store() && port.store()->isOpen();
    if (importer->requiresAssetStore() && !hasStore) {
        postScriptError(port.overlay(), tr("import_file: this format needs a saved document; save first."), 8000);
        return;
    }
    const ImportReport report = importer->scan(path, importContext(std::nullopt));
    // The document is looked up again after the scan, before its result is reported or applied.
    if (!port.document())
        return;
    if (!report.ok) {
        postScriptError(port.overlay(),
                        report.error.isEmpty() ? tr("import_file: could not read the file.") : report.error, 8000);
        return;
    }
    finishScriptImport(*importer, report, path, options);
}

// Splits a script import in two, so that the script learns of a refusal right away while the
// document changes later. The plan carries either a refusal or a finish function; without a
// document it carries neither. The caller runs finish when the import may take place.
Scripting::ImportPlan ImportRunner::planScriptImport(const QString &path, bool interactive,
                                                     const QMap<QString, QVariant> &options)
{
    Scripting::ImportPlan plan;
    if (!port.document())
        return plan;
    plan.refusal = scriptImportRefusal(path, interactive);
    if (!plan.refusal.isEmpty())
        return plan;
    QPointer<ImportRunner> self(this);
    if (interactive) {
        plan.finish = [self, path, options] {
            if (self)
                self->importConfigured(path, true, options);
        };
        return plan;
    }
    // Not null, since scriptImportRefusal has just found an importer for the same suffix. Shared
    // because finish must be copyable to fit a std::function.
    std::shared_ptr<Importer> importer = importerForExtension(QFileInfo(path).suffix(), port.compressedDwgImport());
    // The scan touches no document: the file is read while the script can
    // still hear that it cannot be.
    const ImportReport report = importer->scan(path, importContext(std::nullopt));
    if (!report.ok) {
        plan.refusal = report.error.isEmpty() ? tr("import_file: could not read the file.") : report.error;
        return plan;
    }
    // Keeps the importer and its report, so the file is not scanned a second time. The runner and
    // document are checked again because either may be gone by the time this is called, and the
    // undo history is flushed before the import adds its own step.
    plan.finish = [self, importer, report, path, options] {
        if (!self || !self->port.document())
            return;
        self->port.flushPostOpenInit();
        self->finishScriptImport(*importer, report, path, options);
    };
    return plan;
}

// Applies a scanned report without asking anything: the parameters come from the importer's
// options together with those the script gave. The caller must have checked the document and
// flushed the stored undo history. Unlike continueImport it shows neither a progress bar nor the
// outcome's notes, only the status line.
void ImportRunner::finishScriptImport(Importer &importer, const ImportReport &scanned, const QString &path,
                                      const QMap<QString, QVariant> &options)
{
    const ImportContext context = importContext(std::nullopt);
    ImportReport report = scanned;
    // Comes before options() here as well, since the options are derived from the prepared report.
    importer.reviewOnGuiThread(report, context);
    const ImportParams params = defaultImportParams(importer.options(report), options);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportOutcome outcome = importer.apply(report, params, context);
    QApplication::restoreOverrideCursor();
    if (!outcome.ok) {
        postScriptError(port.overlay(),
                        outcome.error.isEmpty() ? tr("import_file: the import could not be completed.")
                                                : outcome.error,
                        8000);
        return;
    }
    tagSourceFile(outcome.createdObjects, path);
    showCreatedObjects(port.shownCanvases(), outcome);
    refreshLibraryAfterImport(port.library(), outcome);
    showOutcomeStatus(window->statusBar(), outcome);
}

// Loads another project into a temporary document and store, compares it with the active document
// and applies the differences accepted in the review. The temporaries live until the end of the
// method, because the review and the merge both read from the other document. The other project is
// not made the active one.
void ImportRunner::mergeFromFile()
{
    if (!port.document())
        return;
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = askForOneFile(window, tr("Merge from File"), dirs.dir(LastDirKey::kOpenProject),
                                       tr("VRO Project (*.VRO);;All Files (*)"));
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kOpenProject, QFileInfo(path).absolutePath());

    auto otherDocument = std::make_unique<Document>();
    auto otherStore = std::make_unique<DocumentStore>();
    // load is tried only if open succeeded, so lastError explains whichever of the two failed.
    if (!otherStore->open(path) || !otherStore->load(otherDocument.get(), true, true)) {
        VRO::PlainMessageBox::critical(window, tr("Merge Failed"), otherStore->lastError());
        return;
    }
    // Compared and merged in the forms this drawing holds.
    DocumentFlow::bringUpToDate(otherDocument.get());
    MergeResult differences = MergeEngine::diff(port.document(), otherDocument.get());
    if (differences.isEmpty()) {
        VRO::PlainMessageBox::information(window, tr("Merge from File"),
                                          tr("The selected file has no differences to merge."));
        return;
    }
    // Assets the merged objects may place come first, and stay even when
    // the review is cancelled. An unsaved document keeps them in memory
    // until its first save writes them.
    if (port.store()) {
        DocumentAssetStore &mine = port.store()->assetStore();
        // Only ids missing here are adopted; where both stores hold an id, this document keeps its
        // own asset. The other store is still needed as the source, so this cannot wait until it
        // is gone.
        for (const AssetMetadata &meta : otherStore->assetStore().allAssets())
            if (!mine.hasAsset(meta.id))
                mine.adopt(otherStore->assetStore(), meta.id);
    }
    // Reviewed for this document only: closed or switched away meanwhile,
    // nothing is merged.
    QPointer<Document> reviewed(port.document());
    // Declared before the dialog, so it outlives the review that holds a pointer to it. Without a
    // design canvas the review gets null instead and has no preview.
    DesignCanvasPreview preview(port.designCanvas());
    MergeReviewDialog review(reviewed, otherDocument.get(), std::move(differences),
                             port.designCanvas() ? &preview : nullptr, window);
    // The review runs its own event loop, so the guard is tested for null as well as for being the
    // active document: if both were null, the comparison alone would pass.
    if (review.exec() != QDialog::Accepted || !reviewed || port.document() != reviewed)
        return;
    // Uses the review's result, not the first comparison, which was moved into the dialog and must
    // not be read after that.
    const int applied = MergeEngine::apply(reviewed, otherDocument.get(), review.result());
    window->statusBar()->showMessage(tr("Merged %1 change(s) from %2.").arg(applied).arg(QFileInfo(path).fileName()),
                                     5000);
}

} // namespace VRO
