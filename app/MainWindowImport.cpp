// The window's import and export commands hand over to its import runner and
// its file exports.
#include "app/FileExports.h"
#include "app/ImportRunner.h"
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scripting/ScriptHost.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <QStatusBar>

namespace VRO {

// Forwards the import and merge commands to the import runner and the MVR and DWG batch exports to
// the file exports, adding no checks or messages of its own. The entry points differ in what the
// caller already holds: a path, a ready importer, both, or nothing. Both parts are used without a
// test and must exist before a command runs.
void MainWindow::onExportMvr() { parts.fileExports->exportMvr(); }
void MainWindow::onBatchConvertDwg() { parts.fileExports->batchConvertDwg(); }

bool MainWindow::importFileAtPath(const QString &path) { return parts.imports->importFileAtPath(path); }
// Ownership moves on with the call, so the caller's pointer is empty afterwards.
void MainWindow::runImport(std::unique_ptr<Importer> importer) { parts.imports->runImport(std::move(importer)); }
// An empty dropPoint means that no position was given, which is not the same as a drop at (0, 0).
void MainWindow::runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                                   std::optional<QPointF> dropPoint)
{
    parts.imports->runImportWithPath(std::move(importer), path, dropPoint);
}
bool MainWindow::importImageFile(const QString &path) { return parts.imports->importImageFile(path); }
// A script's import, run after the script has finished.
void MainWindow::scriptImportFileConfigured(const QString &path, bool interactive,
                                            const QMap<QString, QVariant> &options)
{
    parts.imports->importConfigured(path, interactive, options);
}
void MainWindow::onImportFile() { parts.imports->importAnyFile(); }
void MainWindow::onImportImage() { parts.imports->importImage(); }
void MainWindow::onImportDwg() { parts.imports->importDwg(); }
void MainWindow::onImportPdf() { parts.imports->importPdf(); }
void MainWindow::onImportSvg() { parts.imports->importSvg(); }
void MainWindow::onImportGdtf() { parts.imports->importGdtf(); }
void MainWindow::onImportMvr() { parts.imports->importMvr(); }
void MainWindow::onImportModel3d() { parts.imports->importModel3d(); }
void MainWindow::onMergeFromFile() { parts.imports->mergeFromFile(); }

} // namespace VRO
