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

void MainWindow::setupImports()
{
    imports = new ImportRunner(this, {[this] { return documents.active(); }, [this] { return documents.activeStore(); },
                                      [this] { return userLibrary.get(); }, [this] { return frameSet.designCanvas(); },
                                      [this] {
                                          return QList<Canvas2DView *>{activeCanvas(), frameSet.designCanvas()};
                                      },
                                      [this] { return panels.library(); }, [this] { return chrome.overlay(); },
                                      [this] { return chrome.progressBar(); }, [this] { return appConfig.compressedDwgImport; },
                                      [this] { flushPostOpenInit(); },
                                      [this](const QString &path) { openFile(path, true); }});
}

void MainWindow::setupFileExports()
{
    fileExports = new FileExports(this, {[this] { return document(); }, [this] { return binder->designContainer(); },
                                         [this] { return documents.activeStore(); },
                                         [this] { return frameSet.designCanvas(); }, [this] { return chrome.overlay(); },
                                         [this] { return chrome.progressBar(); },
                                         [this](const QString &text, int ms) { statusBar()->showMessage(text, ms); }});
}

void MainWindow::onExportMvr() { fileExports->exportMvr(); }
void MainWindow::onBatchConvertDwg() { fileExports->batchConvertDwg(); }

bool MainWindow::importFileAtPath(const QString &path) { return imports->importFileAtPath(path); }
void MainWindow::runImport(std::unique_ptr<Importer> importer) { imports->runImport(std::move(importer)); }
void MainWindow::runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                                   std::optional<QPointF> dropPoint)
{
    imports->runImportWithPath(std::move(importer), path, dropPoint);
}
bool MainWindow::importImageFile(const QString &path) { return imports->importImageFile(path); }
// A script's import, run after the script has finished.
void MainWindow::scriptImportFileConfigured(const QString &path, bool interactive,
                                            const QMap<QString, QVariant> &options)
{
    imports->importConfigured(path, interactive, options);
}
void MainWindow::onImportFile() { imports->importAnyFile(); }
void MainWindow::onImportImage() { imports->importImage(); }
void MainWindow::onImportDwg() { imports->importDwg(); }
void MainWindow::onImportPdf() { imports->importPdf(); }
void MainWindow::onImportSvg() { imports->importSvg(); }
void MainWindow::onImportGdtf() { imports->importGdtf(); }
void MainWindow::onImportMvr() { imports->importMvr(); }
void MainWindow::onImportModel3d() { imports->importModel3d(); }
void MainWindow::onMergeFromFile() { imports->mergeFromFile(); }
void MainWindow::onUnsupportedFilesDropped(const QList<QString> &files) { imports->reportUnsupportedFiles(files); }

} // namespace VRO
