// The File menu's Import and Export submenus and their commands. Reading and
// writing the foreign formats belongs to the importers and exporters; these
// commands choose the file and hand it over.
#include "app/MainWindow.h"

#include "app/DxfExportDialog.h"
#include "app/StatusOverlay.h"
#include "exchange/dwg/DwgExporter.h"
#include "storage/DocumentStore.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace VRO {

namespace {

struct ImportKind
{
    const char *text;
    void (MainWindow::*command)();
};

} // namespace

void MainWindow::addImportExportMenus(QMenu *file)
{
    QMenu *imports = file->addMenu(tr("&Import"));
    importMenuItem = imports;
    imports->addAction(tr("Import &File\u2026"), QKeySequence(QStringLiteral("Ctrl+I")), this, &MainWindow::onImportFile);
    imports->addSeparator();
    const ImportKind kinds[] = {
        {QT_TR_NOOP("&Image\u2026"), &MainWindow::onImportImage},
        {QT_TR_NOOP("&DWG / DXF\u2026"), &MainWindow::onImportDwg},
        {QT_TR_NOOP("&PDF\u2026"), &MainWindow::onImportPdf},
        {QT_TR_NOOP("&SVG\u2026"), &MainWindow::onImportSvg},
        {QT_TR_NOOP("&GDTF Fixture\u2026"), &MainWindow::onImportGdtf},
        {QT_TR_NOOP("&MVR Scene\u2026"), &MainWindow::onImportMvr},
        {QT_TR_NOOP("&3D Model\u2026"), &MainWindow::onImportModel3d},
    };
    for (const ImportKind &kind : kinds)
        imports->addAction(tr(kind.text), this, kind.command);

    QMenu *exports = file->addMenu(tr("&Export"));
    exportMenuItem = exports;
    exports->addAction(tr("&PDF\u2026"), this, [this] { onExportSheets(0); });
    exports->addAction(tr("PN&G Image\u2026"), this, [this] { onExportSheets(1); });
    exports->addAction(tr("&JPEG Image\u2026"), this, [this] { onExportSheets(2); });
    exports->addAction(tr("&DXF\u2026"), this, &MainWindow::onExportDxf);
    exports->addAction(tr("&MVR Scene\u2026"), this, &MainWindow::onExportMvr);
}

void MainWindow::importWithDialog(const QString &title, const QString &filter, const QString &)
{
    const QString path = QFileDialog::getOpenFileName(this, title, QString(), filter);
    if (!path.isEmpty())
        runImportWithPath(path);
}

void MainWindow::runImportWithPath(const QString &path)
{
    if (!boundDocument)
        return;
    // The importers plug in here; until one takes the file it is named, not
    // silently dropped.
    QMessageBox::critical(this, tr("Import Failed"),
                          tr("No importer can read \"%1\" in this build.").arg(QFileInfo(path).fileName()));
}

void MainWindow::onImportFile()
{
    importWithDialog(tr("Import File"),
                     tr("Importable files (*.dwg *.dxf *.pdf *.svg *.gdtf *.glb *.gltf *.obj *.stl *.fbx *.dae *.ply "
                        "*.3ds);;All Files (*)"),
                     QStringLiteral("ImportFile"));
}

void MainWindow::onImportImage()
{
    importWithDialog(tr("Import Image"), tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;All Files (*)"),
                     QStringLiteral("ImportImage"));
}

void MainWindow::onImportDwg()
{
    importWithDialog(tr("Import DWG / DXF"), tr("Drawings (*.dwg *.dxf)"), QStringLiteral("ImportDwg"));
}

void MainWindow::onImportPdf()
{
    importWithDialog(tr("Import PDF"), tr("PDF (*.pdf)"), QStringLiteral("ImportPdf"));
}

void MainWindow::onImportSvg()
{
    importWithDialog(tr("Import SVG"), tr("SVG (*.svg)"), QStringLiteral("ImportSvg"));
}

void MainWindow::onImportGdtf()
{
    importWithDialog(tr("Import GDTF Fixture"), tr("GDTF (*.gdtf)"), QStringLiteral("ImportGdtf"));
}

void MainWindow::onImportMvr()
{
    importWithDialog(tr("Import MVR Scene"), tr("MVR (*.mvr)"), QStringLiteral("ImportMvr"));
}

void MainWindow::onImportModel3d()
{
    importWithDialog(tr("Import 3D Model"),
                     tr("3D models (*.glb *.gltf *.obj *.stl *.fbx *.dae *.ply *.3ds)"), QStringLiteral("ImportModel3d"));
}

void MainWindow::onExportSheets(int format)
{
    Q_UNUSED(format);
    // Needs an open document and the paper canvas; the sheet export dialog
    // takes it from there.
    if (!boundDocument || !paperCanvas)
        return;
    if (overlay)
        overlay->showWarning(tr("Sheet export is not available in this build."), 4000);
}

void MainWindow::onExportDxf()
{
    if (!boundDocument || !designContainerObject) {
        QMessageBox::warning(this, tr("DXF Export"), tr("No active drawing to export."));
        return;
    }
    QString suggested;
    if (DocumentStore *store = activeStore(); store && store->isOpen()) {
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
    const DocumentStore *store = activeStore();
    const DxfExportResult result = exporter.exportToDxf(designContainerObject, outputPath, unitScale, worker,
                                                        store ? &store->assetStore() : nullptr);
    QGuiApplication::restoreOverrideCursor();

    if (!result.ok) {
        QMessageBox::warning(this, tr("DXF Export Failed"),
                             result.error.isEmpty() ? tr("Unknown error.") : result.error);
        return;
    }
    QString message = tr("Exported %1 entit%2 to:\n%3")
                          .arg(result.written)
                          .arg(result.written == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                          .arg(outputPath);
    if (!result.warnings.isEmpty())
        message += QStringLiteral("\n\n") + result.warnings.join(QLatin1Char('\n'));
    QMessageBox::information(this, tr("DXF Export"), message);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(outputPath).absolutePath()));
}

void MainWindow::onExportMvr()
{
    if (!boundDocument || !designContainerObject) {
        QMessageBox::warning(this, tr("MVR Export"), tr("No active drawing to export."));
        return;
    }
    if (overlay)
        overlay->showWarning(tr("MVR export is not available in this build."), 4000);
}

void MainWindow::onMergeFromFile()
{
    if (!boundDocument)
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Merge from File"), QString(),
                                                      tr("VRO Project (*.VRO);;All Files (*)"));
    if (!path.isEmpty())
        QMessageBox::critical(this, tr("Merge Failed"), tr("Merging documents is not available in this build."));
}

void MainWindow::onBatchConvertDwg()
{
    const QString input = QFileDialog::getExistingDirectory(this, tr("Select DWG Input Folder"));
    if (input.isEmpty())
        return;
    const QString output = QFileDialog::getExistingDirectory(this, tr("Select DXF Output Folder"));
    if (output.isEmpty())
        return;
    // Started with an argument list: folder names never pass through a shell.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/plotsweep"), {input, output});
    QString text;
    if (process.waitForStarted(10000)) {
        process.waitForFinished(-1);
        text = QString::fromLocal8Bit(process.readAll()).trimmed();
    }
    if (text.isEmpty())
        text = tr("No output captured.");
    QMessageBox::information(this, tr("Batch Convert \u2014 Results"), text);
}

} // namespace VRO
