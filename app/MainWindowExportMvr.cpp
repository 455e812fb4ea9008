/*
 * Runs the MVR export command from start to finish: it requires a bound drawing, lets a dialog
 * settle path and options, exports under a wait cursor and then reports the outcome. The export
 * call blocks, so progress is reported through a callback placed in the options. Errors and plain
 * successes go to the overlay when there is one, with a message box or the status bar as fallback.
 * Exporter notes lead to a modal box instead.
 */
#include "app/ImportProgress.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "canvas/Canvas2DView.h"
#include "exchange/import/MvrExportDialog.h"
#include "exchange/mvr/MvrExporter.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>

#include <memory>

namespace VRO {

void MainWindow::onExportMvr()
{
    if (!boundDocument || !designContainerObject) {
        VRO::PlainMessageBox::warning(this, tr("MVR Export"), tr("No active drawing to export."));
        return;
    }
    QString suggested;
    if (documentStore && documentStore->isOpen()) {
        // Only the last suffix is swapped, so a store at /shows/tour.v2.abc suggests
        // /shows/tour.v2.mvr. Without an open store the suggestion stays empty.
        const QFileInfo file(documentStore->path());
        suggested = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".mvr");
    }
    QList<UniqueId> selected;
    if (frameSet.designCanvas())
        for (DocumentObject *object : frameSet.designCanvas()->selectedObjects())
            if (object)
                selected.append(object->id());

    QString path;
    MvrExportOptions options;
    int expected = 0;
    {
        // The dialog runs its own event loop, in which the document could be deleted. The QPointer
        // turns null in that case, and the members are tested again before anything is exported.
        QPointer<Document> shown(boundDocument);
        MvrExportDialog dialog(boundDocument, designContainerObject, suggested, selected, this);
        if (dialog.exec() != QDialog::Accepted || !shown || !boundDocument || !designContainerObject)
            return;
        path = dialog.outputPath();
        if (path.isEmpty())
            return;
        options = dialog.options();
        expected = dialog.expectedObjectCount();
    }

    auto task = std::make_shared<TaskProgress>();
    task->progressBar = progressBar;
    // A bar appears for 201 expected objects but not for 200, and not while the window is hidden.
    task->showProgress = isVisible() && expected > 200;
    task->expectedMs = exportExpectedMs(expected);
    // The lambda shares ownership of the task, so copies of the options keep it alive.
    options.progress = [task](const QString &stage, double fraction) {
        reportTaskProgress(*task, stage, fraction, false);
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MvrExportResult result = MvrExporter::exportToMvr(
        boundDocument, designContainerObject, documentStore ? &documentStore->assetStore() : nullptr, path, options);
    QApplication::restoreOverrideCursor();
    // Runs before the result is examined, so progress ends on failure as well as on success.
    finishTaskProgress(*task);

    const QString fileName = QFileInfo(path).fileName();
    if (!result.ok) {
        const QString text = result.error.isEmpty() ? tr("Couldn't export %1.").arg(fileName) : result.error;
        if (overlay)
            overlay->showError(text, 10000, -1, QStringLiteral("mvr-export-failed"));
        else
            VRO::PlainMessageBox::warning(this, tr("MVR Export Failed"), text);
        return;
    }

    QString message = mvrExportMessage(fileName, result.counts);
    // Warnings are the remarks: short sentences that follow the message.
    const QString remarks = result.warnings.join(QLatin1Char(' '));
    if (!result.notes.isEmpty()) {
        QString text = message + QStringLiteral("\n\n\u2022 ") + result.notes.join(QStringLiteral("\n\u2022 "));
        if (!remarks.isEmpty())
            text += QStringLiteral("\n\n") + remarks;
        QMessageBox box(QMessageBox::Information, tr("MVR Export Notes"), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        if (!result.details.isEmpty())
            box.setDetailedText(result.details.join(QLatin1Char('\n')));
        box.exec();
        // Shown after the modal box closes, so its five seconds are not spent behind it.
        statusBar()->showMessage(message, 5000);
        return;
    }
    if (!remarks.isEmpty())
        message += QLatin1Char(' ') + remarks;
    if (overlay)
        overlay->showInformation(message, 8000);
    else
        statusBar()->showMessage(message, 8000);
}

} // namespace VRO
