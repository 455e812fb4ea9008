// The window's side of file imports: commands, importer choice, the scan
// (in the background behind a busy dialog, or on the GUI thread), the
// review and apply continuation with its progress, images and OS drops.
#include "app/ImportFinish.h"
#include "app/ImportProgress.h"
#include "app/MainWindow.h"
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
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace VRO {

namespace {

const QString kStoreNeededText = QStringLiteral(
    "This format embeds data and can only be imported into a saved document. Save the document first, then import.");

bool storeOpen(DocumentStore *store)
{
    return store && store->isOpen();
}

} // namespace

ImportContext MainWindow::importContext(std::optional<QPointF> dropPoint) const
{
    ImportContext context;
    context.document = activeDocument.get();
    if (storeOpen(documentStore.get())) {
        context.assetStore = &documentStore->assetStore();
        context.assetCatalog = &documentStore->assetCatalog();
    }
    context.userLibrary = userLibrary.get();
    if (dropPoint)
        context.placement = *dropPoint;
    else if (designCanvas)
        context.placement = designCanvas->camera.center;
    context.applicationDir = QCoreApplication::applicationDirPath();
    return context;
}

void MainWindow::onImportFile()
{
    if (!activeDocument)
        return;
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Import File"), dirs.dir(LastDirKey::kImportAny),
        QStringLiteral("All Supported (*.dwg *.dxf *.pdf *.svg *.gdtf *.mvr *.glb *.gltf *.fbx *.obj *.dae *.stl "
                       "*.ply *.3ds);;AutoCAD Drawing (*.dwg *.dxf);;PDF Document (*.pdf);;SVG Image (*.svg);;GDTF "
                       "Fixture (*.gdtf);;My Virtual Rig (*.mvr);;3D Model (*.glb *.gltf *.fbx *.obj *.dae *.stl "
                       "*.ply *.3ds);;All Files (*)"));
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kImportAny, QFileInfo(path).absolutePath());
    if (!importFileAtPath(path))
        VRO::PlainMessageBox::warning(this, tr("Unsupported File"),
                     tr("There is no importer for \".%1\" files.").arg(QFileInfo(path).suffix()));
}

void MainWindow::onImportDwg()
{
    runImport(std::make_unique<DwgImportSource>(appConfig.compressedDwgImport));
}

void MainWindow::onImportPdf()
{
    runImport(std::make_unique<PdfImportSource>());
}

void MainWindow::onImportSvg()
{
    runImport(std::make_unique<SvgImportSource>());
}

void MainWindow::onImportGdtf()
{
    runImport(std::make_unique<GdtfImportSource>());
}

void MainWindow::onImportMvr()
{
    runImport(std::make_unique<MvrImportSource>());
}

void MainWindow::onImportModel3d()
{
    runImport(std::make_unique<Model3DImportSource>());
}

void MainWindow::runImport(std::unique_ptr<Importer> importer)
{
    if (!activeDocument || !importer)
        return;
    if (importer->requiresAssetStore() && !storeOpen(documentStore.get())) {
        VRO::PlainMessageBox::critical(this, tr("Import Failed"), kStoreNeededText);
        return;
    }
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = QFileDialog::getOpenFileName(this, importer->title(), dirs.dir(importer->lastDirKey()),
                                                      importer->fileFilter());
    if (path.isEmpty())
        return;
    dirs.setDir(importer->lastDirKey(), QFileInfo(path).absolutePath());
    runImportWithPath(std::move(importer), path);
}

bool MainWindow::importFileAtPath(const QString &path)
{
    if (!activeDocument)
        return false;
    std::unique_ptr<Importer> importer = importerForExtension(QFileInfo(path).suffix(), appConfig.compressedDwgImport);
    if (!importer)
        return false;
    runImportWithPath(std::move(importer), path);
    return true;
}

void MainWindow::runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                                   std::optional<QPointF> dropPoint)
{
    if (!activeDocument || !importer || path.isEmpty())
        return;
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(
            QStringLiteral("file.import.") + telemetry::UsageMetrics::sanitize(QFileInfo(path).suffix()), 1);
    if (importer->requiresAssetStore() && !storeOpen(documentStore.get())) {
        VRO::PlainMessageBox::critical(this, tr("Import Failed"), kStoreNeededText);
        return;
    }
    std::shared_ptr<Importer> shared(std::move(importer));
    QPointer<MainWindow> self(this);
    auto continuation = [self, shared, path, dropPoint](const ImportReport &report) {
        if (self)
            self->continueImport(shared, path, dropPoint, report);
    };
    const ImportContext context = importContext(dropPoint);
    ImportLog::source(path, *shared, context);
    if (shared->scanOnGuiThread()) {
        continuation(shared->scan(path, context));
        return;
    }

    auto *busy = new QProgressDialog(tr("Reading %1…").arg(QFileInfo(path).fileName()), tr("Cancel"), 0, 0, this);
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
    auto cancelled = std::make_shared<bool>(false);
    auto *watcher = new QFutureWatcher<ImportReport>(this);
    const QMetaObject::Connection cancelConnection =
        connect(busy, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    QPointer<QProgressDialog> dialog(busy);
    connect(watcher, &QFutureWatcher<ImportReport>::finished, this,
            [watcher, dialog, cancelled, cancelConnection, continuation] {
                disconnect(cancelConnection);
                if (dialog) {
                    dialog->reset();
                    dialog->close();
                }
                const ImportReport report = watcher->future().result();
                watcher->deleteLater();
                if (!*cancelled)
                    continuation(report);
            });
    // The worker keeps the importer alive while it scans, also past a cancel.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [shared, path, context] { return shared->scan(path, context); }));
}

void MainWindow::continueImport(const std::shared_ptr<Importer> &importer, const QString &path,
                                std::optional<QPointF> dropPoint, const ImportReport &scanned)
{
    ImportLog::report(path, scanned);
    if (!activeDocument)
        return;
    // The stored undo history must be in place before the import's own step.
    flushPostOpenInit();
    if (!scanned.ok) {
        if (scanned.nothingToImport) {
            if (overlay)
                overlay->showInformation(scanned.error, 8000, -1, scanned.messageId);
            else
                VRO::PlainMessageBox::information(this, tr("Nothing Imported"), scanned.error);
        } else if (!scanned.messageId.isEmpty() && overlay) {
            overlay->showError(scanned.error, 10000, -1, scanned.messageId);
        } else {
            VRO::PlainMessageBox::critical(this, tr("Import Failed"),
                         scanned.error.isEmpty() ? tr("Could not read the file.") : scanned.error);
        }
        return;
    }

    ImportReport report = scanned;
    importer->reviewOnGuiThread(report, importContext(dropPoint));
    const QList<ImportOption> options = importer->options(report);
    ImportParams params;
    // A document closed or switched away while the review is open ends the
    // import: it was reviewed for that document only.
    QPointer<Document> reviewed(activeDocument.get());
    {
        ImportReviewDialog review(path, report, options, this);
        const int result = review.exec();
        if (result != QDialog::Accepted || !activeDocument || activeDocument.get() != reviewed)
            return;
        params = review.selectedParams();
    }

    Document *document = activeDocument.get();
    auto task = std::make_shared<TaskProgress>();
    task->progressBar = progressBar;
    const qint64 fileBytes = QFileInfo(path).size();
    task->showProgress = importShowsProgress(isVisible(), fileBytes, report.contentTotal());
    task->expectedMs = importExpectedMs(report.contentTotal(), fileBytes);
    ImportContext context = importContext(dropPoint);
    QPointer<Document> guardedDocument(document);
    context.progress = [task, guardedDocument](const QString &stage, double fraction, bool repaintOnly) {
        if (!repaintOnly && guardedDocument && guardedDocument->hasActiveTransaction())
            repaintOnly = true;
        reportTaskProgress(*task, stage, fraction, repaintOnly);
    };

    // New assets land in the document folder selected in the Library.
    const LibraryPanel::DocumentImportScope scope =
        library ? library->beginDocumentImport() : LibraryPanel::DocumentImportScope();
    ImportedAssets *stored = importedAssetsOf(document);
    const QSet<QString> assetsBefore = stored ? stored->snapshot() : QSet<QString>();
    const QStringList undoBefore = document->undoStackNames();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportOutcome outcome = importer->apply(report, params, context);
    QApplication::restoreOverrideCursor();
    // Only an import that is one undo step gives its assets back with it.
    if (outcome.ok && stored && document->undoStackNames().size() == undoBefore.size() + 1)
        stored->importCommitted(assetsBefore);
    finishTaskProgress(*task);
    ImportLog::outcome(path, outcome);
    if (!outcome.ok) {
        VRO::PlainMessageBox::critical(this, tr("Import Failed"),
                     outcome.error.isEmpty() ? tr("The import could not be completed.") : outcome.error);
        return;
    }

    if (library)
        library->finishDocumentImport(scope);
    tagSourceFile(outcome.createdObjects, path);
    showCreatedObjects({activeCanvas(), designCanvas}, outcome);
    refreshLibraryAfterImport(library, outcome);
    if (!outcome.notes.isEmpty()) {
        QString text = QStringLiteral("• ") + outcome.notes.join(QStringLiteral("\n• "));
        if (!outcome.headline.isEmpty())
            text = outcome.headline + QStringLiteral("\n\n") + text;
        VRO::PlainMessageBox::showWithDetails(this, QMessageBox::Information, tr("Import Notes"), text,
                     outcome.detailLines.join(QLatin1Char('\n')));
    }
    showOutcomeStatus(statusBar(), outcome);
}

ImportedAssets *MainWindow::importedAssetsOf(Document *document)
{
    if (!document || !documentStore || document != activeDocument.get())
        return nullptr;
    // One per document, living with it; its store is parked and dropped
    // together with it.
    if (auto *existing = document->findChild<ImportedAssets *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *made = new ImportedAssets(document, &documentStore->assetStore(), document);
    connect(made, &ImportedAssets::libraryChanged, this, [this] {
        if (library)
            library->refreshAssets();
    });
    return made;
}

void MainWindow::onImportImage()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Image"), dirs.dir(LastDirKey::kImportImage),
                                                      tr("Images (*.png *.jpg *.jpeg *.webp)"));
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kImportImage, QFileInfo(path).absolutePath());
    importImageFile(path);
}

bool MainWindow::importImageFile(const QString &path)
{
    if (!activeDocument || !documentStore)
        return false;
    const LibraryPanel::DocumentImportScope scope =
        library ? library->beginDocumentImport() : LibraryPanel::DocumentImportScope();
    const QString id = documentStore->assetStore().importImage(path, QString());
    if (id.isEmpty()) {
        if (overlay)
            overlay->showError(tr("Image import failed: %1").arg(documentStore->assetStore().lastError()), 10000, -1,
                               QStringLiteral("image-import-failed"));
        return false;
    }
    // The image is a document asset the user places from the library.
    if (library) {
        library->finishDocumentImport(scope);
        library->refreshAssets();
    }
    return true;
}

void MainWindow::setupFileDrop()
{
    dropRouter = new FileDropRouter(this);
    dropRouter->addRoute({QStringLiteral("project"), {QStringLiteral("vro")},
                          [this](const QList<QString> &files, const FileDropTarget &) {
                              for (const QString &file : files)
                                  openFile(file, true);
                          }});
    dropRouter->addRoute({QStringLiteral("import"), importableExtensions(),
                          [this](const QList<QString> &files, const FileDropTarget &target) {
                              for (const QString &file : files) {
                                  std::unique_ptr<Importer> importer = importerForExtension(
                                      QFileInfo(file).suffix(), appConfig.compressedDwgImport);
                                  if (!importer)
                                      continue;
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
    connect(dropRouter, &FileDropRouter::unhandledFiles, this, &MainWindow::onUnsupportedFilesDropped);
}

void MainWindow::onUnsupportedFilesDropped(const QList<QString> &files)
{
    const QString text = unsupportedFilesMessage(files);
    if (overlay)
        overlay->showInformation(text, 8000);
    else
        statusBar()->showMessage(text, 8000);
}

} // namespace VRO
