// The Debug menu's batch conversion of a folder of drawings by the console
// program "plotsweep" beside the application.
#include "app/MainWindow.h"
#include "exchange/import/LastDirectoryManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusBar>
#include <QVBoxLayout>

namespace VRO {

void MainWindow::onBatchConvertDwg()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString input = QFileDialog::getExistingDirectory(this, tr("Select DWG Input Folder"),
                                                            dirs.dir(LastDirKey::kBatchConvertInput),
                                                            QFileDialog::ShowDirsOnly);
    if (input.isEmpty())
        return;
    dirs.setDir(LastDirKey::kBatchConvertInput, input);
    QString outputStart = dirs.dir(LastDirKey::kBatchConvertOutput);
    if (outputStart.isEmpty())
        outputStart = input;
    const QString output =
        QFileDialog::getExistingDirectory(this, tr("Select DXF Output Folder"), outputStart, QFileDialog::ShowDirsOnly);
    if (output.isEmpty())
        return;
    dirs.setDir(LastDirKey::kBatchConvertOutput, output);

    // An argument list, never a shell: folder names reach the program as they are.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/plotsweep"));
    process.setArguments({input, output});
    statusBar()->showMessage(tr("Batch converting DWG files…"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    process.start();
    process.waitForFinished(-1);
    QApplication::restoreOverrideCursor();
    // A program that never ran, crashed or reported failure is not a
    // completed conversion.
    QString failure;
    if (process.error() == QProcess::FailedToStart)
        failure = tr("plotsweep could not be started.");
    else if (process.exitStatus() == QProcess::CrashExit)
        failure = tr("plotsweep stopped unexpectedly.");
    else if (process.exitCode() != 0)
        failure = tr("plotsweep ended with code %1.").arg(process.exitCode());
    statusBar()->showMessage(failure.isEmpty() ? tr("Batch conversion complete.")
                                               : tr("Batch conversion failed: %1").arg(failure),
                             5000);
    const QString printed = QString::fromLocal8Bit(process.readAll());

    auto *results = new QDialog(this);
    results->setObjectName(QStringLiteral("batchConvertResults"));
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->setWindowTitle(tr("Batch Convert — Results"));
    results->resize(900, 500);
    auto *layout = new QVBoxLayout(results);
    auto *text = new QPlainTextEdit(results);
    text->setReadOnly(true);
    text->setFont(QFont(QStringLiteral("Courier New")));
    text->setPlainText(printed.isEmpty() ? tr("No output captured. Check that plotsweep is built and in the same "
                                              "directory as this application.")
                                         : printed);
    layout->addWidget(text);
    results->show();
}

} // namespace VRO
