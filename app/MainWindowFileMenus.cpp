// The File menu's export commands.
// Writing the foreign formats belongs to the exporters; these commands
// choose the file and hand it over.
#include "app/MainWindow.h"

#include "app/DxfExportDialog.h"
#include "app/ImportRunner.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "exchange/dwg/DwgExporter.h"
#include "paperwork/export/ExportDialog.h"
#include "storage/DocumentStore.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <algorithm>

namespace VRO {

// Runs the sheet export dialog modally, after making the canvas and the sheet offered in the
// dialog agree. The format is clamped to 0 to 2, so -1 becomes 0 and 7 becomes 2 before the cast
// to the enum.
void MainWindow::onExportSheets(int format)
{
    // Needs an open document and the paper canvas; the sheet export dialog
    // takes it from there.
    if (!document() || !frameSet.paperCanvas())
        return;
    const QList<PaperProperties *> sheets = PaperProperties::all(document());
    PaperProperties *shown = frameSet.paperCanvas()->paperProperties;
    // The canvas may show no sheet, or one that is not in this document's list. The first listed
    // sheet then takes its place, and with an empty list the dialog receives null.
    if (!sheets.contains(shown))
        shown = sheets.isEmpty() ? nullptr : sheets.first();
    // The image road draws the sheet the canvas shows: make it the one listed.
    if (shown && frameSet.paperCanvas()->paperProperties != shown)
        showPaperSheet(shown, false);
    const QString path = documents.activeFilePath();
    // The callback lets the dialog put another sheet on the canvas while it is open. It captures
    // this window, which outlives the dialog because the dialog is a local of this call.
    ExportDialog dialog(
        frameSet.paperCanvas(), sheets, shown, [this](PaperProperties *sheet) { showPaperSheet(sheet, false); }, path,
        ExportDialog::Format(std::clamp(format, 0, 2)), this);
    dialog.exec();
}

// Exports the design container to DXF in a blocking call, then reports the count and shows the
// folder. Cancelling the dialog or leaving its path empty ends the command silently.
void MainWindow::onExportDxf()
{
    if (!document() || !binder->designContainer()) {
        VRO::PlainMessageBox::warning(this, tr("DXF Export"), tr("No active drawing to export."));
        return;
    }
    QString suggested;
    // An unsaved drawing has no open store to take a name from, so the dialog starts with an empty
    // suggestion.
    if (DocumentStore *store = documents.activeStore(); store && store->isOpen()) {
        const QFileInfo info(store->path());
        suggested = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dxf");
    }
    DxfExportDialog dialog(suggested, this);
    if (dialog.exec() != QDialog::Accepted || dialog.outputPath().isEmpty())
        return;
    const QString outputPath = dialog.outputPath();
    const double unitScale = dialog.unitScale();
    // No suffix: the worker is a program of this platform beside ours.
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/plotcast");

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    DwgExporter exporter;
    const DocumentStore *store = documents.activeStore();
    // The exporter receives the worker's path and, when a store is active, its assets; otherwise
    // the asset store is null.
    const DxfExportResult result = exporter.exportToDxf(binder->designContainer(), outputPath, unitScale, worker,
                                                        store ? &store->assetStore() : nullptr);
    QGuiApplication::restoreOverrideCursor();

    if (!result.ok) {
        VRO::PlainMessageBox::warning(this, tr("DXF Export Failed"),
                             result.error.isEmpty() ? tr("Unknown error.") : result.error);
        return;
    }
    // The second placeholder completes the word: 1 gives "1 entity", while 0 or 3 gives
    // "entities". The path is filled in last, so a percent sign followed by a digit in it is not
    // taken for another placeholder.
    QString message = tr("Exported %1 entit%2 to:\n%3")
                          .arg(result.written)
                          .arg(result.written == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                          .arg(outputPath);
    if (!result.warnings.isEmpty())
        message += QStringLiteral("\n\n") + result.warnings.join(QLatin1Char('\n'));
    VRO::PlainMessageBox::information(this, tr("DXF Export"), message);
    // Opens the folder that holds the exported file, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(outputPath).absolutePath()));
}

} // namespace VRO
