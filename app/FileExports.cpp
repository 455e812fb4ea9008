// The window's exports of a whole drawing: the MVR export of the design, the
// sheets' and the DXF export, and the Debug menu's batch conversion of a folder of drawings by the console
// program "plotsweep" beside the application.
#include "app/FileExports.h"

#include "app/DxfExportDialog.h"
#include "app/ImportProgress.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "canvas/Canvas2DView.h"
#include "exchange/dwg/DwgExporter.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/import/MvrExportDialog.h"
#include "exchange/mvr/MvrExporter.h"
#include "scene/data/document/Document.h"
#include "paperwork/export/ExportDialog.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace VRO {

// The window is also the QObject parent, so it deletes this object. Documents, canvases and stores
// are asked of the port at each use instead of being kept, because they change with the active
// tab.
FileExports::FileExports(QMainWindow *window, Port port)
    : QObject(window), window(window), port(std::move(port))
{
}

// Collects the dialog's choices, runs the exporter in this call with a wait cursor, then reports
// the outcome. Failures go to the overlay or, without one, a message box; notes get a box of their
// own; a plain success goes to the overlay or the status line.
void FileExports::exportMvr()
{
    Document *boundDocument = port.document();
    GeneralSceneDescription *designContainerObject = port.container();
    DocumentStore *documentStore = port.store();
    if (!boundDocument || !designContainerObject) {
        VRO::PlainMessageBox::warning(window, tr("MVR Export"), tr("No active drawing to export."));
        return;
    }
    QString suggested;
    if (documentStore && documentStore->isOpen()) {
        const QFileInfo file(documentStore->path());
        // Only the last suffix is replaced: a store named tour.v2.x suggests tour.v2.mvr beside
        // it. Without an open store the suggestion stays empty.
        suggested = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".mvr");
    }
    // Ids rather than pointers, so the list itself holds no reference to objects that could go
    // while the dialog is open.
    QList<UniqueId> selected;
    if (Canvas2DView *designCanvas = port.designCanvas())
        for (DocumentObject *object : designCanvas->selectedObjects())
            if (object)
                selected.append(object->id());

    QString path;
    MvrExportOptions options;
    int expected = 0;
    {
        // Turns null if the document is destroyed while the dialog runs; the export is then
        // dropped even though the dialog was accepted.
        QPointer<Document> shown(boundDocument);
        MvrExportDialog dialog(boundDocument, designContainerObject, suggested, selected, window);
        if (dialog.exec() != QDialog::Accepted || !shown)
            return;
        // The dialog's own loop may have shown another document meanwhile.
        boundDocument = port.document();
        designContainerObject = port.container();
        documentStore = port.store();
        if (!boundDocument || !designContainerObject)
            return;
        path = dialog.outputPath();
        if (path.isEmpty())
            return;
        options = dialog.options();
        expected = dialog.expectedObjectCount();
    }

    // Shared with the progress callback stored in the options, so the state lives as long as
    // either of them needs it.
    auto task = std::make_shared<TaskProgress>();
    task->progressBar = port.progressBar();
    // Small exports show no progress: 200 expected objects stay below the limit, 201 pass it.
    task->showProgress = window->isVisible() && expected > 200;
    task->expectedMs = exportExpectedMs(expected);
    options.progress = [task](const QString &stage, double fraction) {
        reportTaskProgress(*task, stage, fraction, false);
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MvrExportResult result = MvrExporter::exportToMvr(
        boundDocument, designContainerObject, documentStore ? &documentStore->assetStore() : nullptr, path, options);
    // Restored before any message is shown, or the boxes below would appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    finishTaskProgress(*task);

    const QString fileName = QFileInfo(path).fileName();
    if (!result.ok) {
        const QString text = result.error.isEmpty() ? tr("Couldn't export %1.").arg(fileName) : result.error;
        if (StatusOverlay *overlay = port.overlay())
            overlay->showError(text, 10000, -1, QStringLiteral("mvr-export-failed"));
        else
            VRO::PlainMessageBox::warning(window, tr("MVR Export Failed"), text);
        return;
    }

    QString message = mvrExportMessage(fileName, result.counts);
    // Warnings are the remarks: short sentences that follow the message.
    const QString remarks = result.warnings.join(QLatin1Char(' '));
    // Notes need to be read, so they open a modal box with one bullet each, with the remarks as a
    // last paragraph and the details folded away. The status line then gets the message alone.
    if (!result.notes.isEmpty()) {
        QString text = message + QStringLiteral("\n\n\u2022 ") + result.notes.join(QStringLiteral("\n\u2022 "));
        if (!remarks.isEmpty())
            text += QStringLiteral("\n\n") + remarks;
        QMessageBox box(QMessageBox::Information, tr("MVR Export Notes"), text, QMessageBox::Ok, window);
        // Keeps characters such as < in names from being read as markup.
        box.setTextFormat(Qt::PlainText);
        if (!result.details.isEmpty())
            box.setDetailedText(result.details.join(QLatin1Char('\n')));
        box.exec();
        port.showStatus(message, 5000);
        return;
    }
    if (!remarks.isEmpty())
        message += QLatin1Char(' ') + remarks;
    if (StatusOverlay *overlay = port.overlay())
        overlay->showInformation(message, 8000);
    else
        port.showStatus(message, 8000);
}

// Asks for two folders, then runs the converter as a separate process with its output shown in a
// results window. The method returns once the process is started; the connections made here carry
// the rest, so what they capture has to outlive this call.
void FileExports::batchConvertDwg()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString input = QFileDialog::getExistingDirectory(window, tr("Select DWG Input Folder"),
                                                            dirs.dir(LastDirKey::kBatchConvertInput),
                                                            QFileDialog::ShowDirsOnly);
    if (input.isEmpty())
        return;
    // Stored at once, so the input folder is remembered even if the output choice is cancelled.
    dirs.setDir(LastDirKey::kBatchConvertInput, input);
    QString outputStart = dirs.dir(LastDirKey::kBatchConvertOutput);
    if (outputStart.isEmpty())
        outputStart = input;
    const QString output = QFileDialog::getExistingDirectory(window, tr("Select DXF Output Folder"), outputStart,
                                                             QFileDialog::ShowDirsOnly);
    if (output.isEmpty())
        return;
    dirs.setDir(LastDirKey::kBatchConvertOutput, output);

    auto *results = new QDialog(window);
    results->setObjectName(QStringLiteral("batchConvertResults"));
    // Closing the window deletes it, and the destroyed handler below relies on that to stop the
    // process.
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->setWindowTitle(tr("Batch Convert — Results"));
    results->resize(900, 500);
    auto *layout = new QVBoxLayout(results);
    auto *text = new QPlainTextEdit(results);
    text->setReadOnly(true);
    text->setFont(QFont(QStringLiteral("Courier New")));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, results);
    layout->addWidget(buttons);

    // The tool reads one drawing after another, easily minutes for a large
    // folder: it runs beside the event loop, and Cancel or closing the
    // results window ends it.
    auto *process = new QProcess(window);
    // The handlers can run after this object is gone, so they check this before using the port.
    QPointer<FileExports> exports(this);
    QObject::connect(results, &QObject::destroyed, process, [process, exports] {
        // First of all, so that the kill below does not call handlers that write to the text and
        // buttons of a window being destroyed.
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Blocks for at most five seconds, giving the killed process time to end before its
            // object is deleted.
            process->waitForFinished(5000);
            if (exports)
                exports->port.showStatus(tr("Batch conversion failed: %1").arg(tr("cancelled.")), 5000);
        }
        process->deleteLater();
    });
    // Error output joins the normal output, so both land in the text in one stream.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/plotsweep"));
    // An argument list, never a shell: folder names reach the program as they are.
    process->setArguments({input, output});
    // Kept between reads because it has state: a character whose bytes are split over two reads is
    // completed by the second.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::System);
    // Shared by the Cancel handler, which sets it, and the finish handler, which reads it after
    // this method has returned.
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::readyRead, text, [process, text, decoder] {
        // The user may have clicked elsewhere in the text; new output still belongs at the end.
        text->moveCursor(QTextCursor::End);
        text->insertPlainText((*decoder)(process->readAll()));
    });

    // Works out one outcome, shows it in the status line and turns Cancel into Close. An empty
    // failure text means that the program ran and returned 0.
    auto finish = [exports, process, text, buttons, cancelled] {
        // The Close button doubles as the mark that the outcome was already reported, so a second
        // call does nothing.
        if (buttons->standardButtons() == QDialogButtonBox::Close)
            return;
        // A program that never ran, crashed or reported failure is not a
        // completed conversion.
        QString failure;
        // Tested before the crash case, because a killed process can also report a crash exit and
        // would be described as having stopped by itself.
        if (*cancelled)
            failure = tr("cancelled.");
        else if (process->error() == QProcess::FailedToStart)
            failure = tr("plotsweep could not be started.");
        else if (process->exitStatus() == QProcess::CrashExit)
            failure = tr("plotsweep stopped unexpectedly.");
        else if (process->exitCode() != 0)
            failure = tr("plotsweep ended with code %1.").arg(process->exitCode());
        if (exports)
            exports->port.showStatus(failure.isEmpty() ? tr("Batch conversion complete.")
                                                       : tr("Batch conversion failed: %1").arg(failure),
                                     5000);
        if (text->document()->isEmpty())
            text->setPlainText(tr("No output captured. Check that plotsweep is built and in the same directory as "
                                  "this application."));
        buttons->setStandardButtons(QDialogButtonBox::Close);
    };
    QObject::connect(process, &QProcess::finished, results, finish);
    // A program that fails to start emits no finished signal, so it is reported from here. Other
    // errors are left to the finished handler, since a crash emits both signals.
    QObject::connect(process, &QProcess::errorOccurred, results, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish();
    });
    // Cancel and the later Close both arrive here, as both have the reject role. While the process
    // runs, the click only kills it and the window stays open with the output so far; once it has
    // ended, the click closes the window.
    QObject::connect(buttons, &QDialogButtonBox::rejected, results, [results, process, cancelled] {
        if (process->state() == QProcess::NotRunning) {
            results->close();
            return;
        }
        *cancelled = true;
        process->kill();
    });

    port.showStatus(tr("Batch converting DWG files…"), 0);
    results->show();
    // Started last, with the connections in place, so neither early output nor a failed start is
    // missed.
    process->start();
}

void FileExports::exportSheets(int format)
{
    // Needs an open document and the paper canvas; the sheet export dialog
    // takes it from there.
    if (!port.document() || !port.paperCanvas())
        return;
    Canvas2DView *paper = port.paperCanvas();
    const QList<PaperProperties *> sheets = PaperProperties::all(port.document());
    PaperProperties *shown = paper->paperProperties;
    // Covers a canvas that shows no sheet as well as one whose sheet is not in this document's
    // list; both fall back to the first sheet, or to none when the list is empty.
    if (!sheets.contains(shown))
        shown = sheets.isEmpty() ? nullptr : sheets.first();
    // The image road draws the sheet the canvas shows: make it the one listed.
    if (shown && paper->paperProperties != shown)
        port.showSheet(shown);
    const QString path = port.filePath();
    // The format is clamped before the cast to the enum: -1 becomes 0 and 7 becomes 2. The
    // callback captures this object, which is fine for a dialog that lives only within this call.
    ExportDialog dialog(
        paper, sheets, shown, [this](PaperProperties *sheet) { port.showSheet(sheet); }, path,
        ExportDialog::Format(std::clamp(format, 0, 2)), window);
    dialog.exec();
}

// Takes path and unit from the dialog and hands the container to the exporter together with the
// path of a worker program. It runs within this call under a wait cursor, and success ends by
// opening the output folder.
void FileExports::exportDxf()
{
    if (!port.document() || !port.container()) {
        VRO::PlainMessageBox::warning(window, tr("DXF Export"), tr("No active drawing to export."));
        return;
    }
    // Left empty for a drawing without an open store; the dialog then refuses to export until a
    // path is entered.
    QString suggested;
    if (DocumentStore *store = port.store(); store && store->isOpen()) {
        const QFileInfo info(store->path());
        suggested = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dxf");
    }
    DxfExportDialog dialog(suggested, window);
    if (dialog.exec() != QDialog::Accepted || dialog.outputPath().isEmpty())
        return;
    const QString outputPath = dialog.outputPath();
    const double unitScale = dialog.unitScale();
    // No suffix: the worker is a program of this platform beside ours.
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/plotcast");

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    DwgExporter exporter;
    // May be null; the exporter then gets a null asset store.
    const DocumentStore *store = port.store();
    const DxfExportResult result = exporter.exportToDxf(port.container(), outputPath, unitScale, worker,
                                                        store ? &store->assetStore() : nullptr);
    QGuiApplication::restoreOverrideCursor();

    if (!result.ok) {
        VRO::PlainMessageBox::warning(window, tr("DXF Export Failed"),
                             result.error.isEmpty() ? tr("Unknown error.") : result.error);
        return;
    }
    // The suffix completes the word: 1 gives "entity", 0 or 5 gives "entities".
    QString message = tr("Exported %1 entit%2 to:\n%3")
                          .arg(result.written)
                          .arg(result.written == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                          .arg(outputPath);
    if (!result.warnings.isEmpty())
        message += QStringLiteral("\n\n") + result.warnings.join(QLatin1Char('\n'));
    VRO::PlainMessageBox::information(window, tr("DXF Export"), message);
    // Opens the folder that holds the file, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(outputPath).absolutePath()));
}

} // namespace VRO
