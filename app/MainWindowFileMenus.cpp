// The File menu's Import and Export submenus and their commands. Reading and
// writing the foreign formats belongs to the importers and exporters; these
// commands choose the file and hand it over.
#include "app/MainWindow.h"

#include "app/StatusOverlay.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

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
    if (overlay)
        overlay->showWarning(tr("DXF export is not available in this build."), 4000);
}

} // namespace VRO
