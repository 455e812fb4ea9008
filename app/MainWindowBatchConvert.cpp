// The Debug menu's batch conversion of a folder of drawings by the console
// program "plotsweep" beside the application.
#include "app/MainWindow.h"
#include "exchange/import/LastDirectoryManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <memory>

namespace VRO {

// Each run gets its own results window, process, decoder and cancel flag, shared by the handlers
// below. The function returns as soon as the process is started; the rest happens in those
// handlers.
void MainWindow::onBatchConvertDwg()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString input = QFileDialog::getExistingDirectory(this, tr("Select DWG Input Folder"),
                                                            dirs.dir(LastDirKey::kBatchConvertInput),
                                                            QFileDialog::ShowDirsOnly);
    if (input.isEmpty())
        return;
    // Stored before the output folder is asked for, so the input choice is remembered even if the
    // second dialog is cancelled.
    dirs.setDir(LastDirKey::kBatchConvertInput, input);
    QString outputStart = dirs.dir(LastDirKey::kBatchConvertOutput);
    if (outputStart.isEmpty())
        outputStart = input;
    const QString output =
        QFileDialog::getExistingDirectory(this, tr("Select DXF Output Folder"), outputStart, QFileDialog::ShowDirsOnly);
    if (output.isEmpty())
        return;
    dirs.setDir(LastDirKey::kBatchConvertOutput, output);

    auto *results = new QDialog(this);
    results->setObjectName(QStringLiteral("batchConvertResults"));
    // Closing must delete the window, because its destroyed signal is what stops the process and
    // releases it.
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
    auto *process = new QProcess(this);
    QPointer<MainWindow> window(this);
    // The process is the context object, so this handler is dropped if the process is destroyed
    // first. Its signals are disconnected before the kill: waitForFinished can deliver output and
    // the finish, and the widgets those handlers write to are going away. The wait holds up the
    // interface for at most five seconds.
    QObject::connect(results, &QObject::destroyed, process, [process, window] {
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
            if (window)
                window->statusBar()->showMessage(tr("Batch conversion failed: %1").arg(tr("cancelled.")), 5000);
        }
        process->deleteLater();
    });
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/plotsweep"));
    // An argument list, never a shell: folder names reach the program as they are.
    process->setArguments({input, output});
    // The decoder keeps its state between reads, so a character whose bytes are split over two
    // chunks still comes out whole. It is shared because the handler that uses it outlives this
    // function.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::System);
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::readyRead, text, [process, text, decoder] {
        // Text is inserted at the cursor, which the user may have moved by clicking in the output,
        // so it is sent to the end first.
        text->moveCursor(QTextCursor::End);
        text->insertPlainText((*decoder)(process->readAll()));
    });

    // The single place where a run is concluded, reached from a normal end, a crash, a cancel or a
    // failed start.
    auto finish = [window, process, text, buttons, cancelled] {
        // The Close button doubles as the mark that the run was already reported, so a second call
        // changes nothing.
        if (buttons->standardButtons() == QDialogButtonBox::Close)
            return;
        // A program that never ran, crashed or reported failure is not a
        // completed conversion.
        QString failure;
        // Cancel comes first because killing the process also looks like a crash, and would
        // otherwise be reported as an unexpected stop. The exit code is looked at last, as it
        // means something only after a normal exit: code 3 gives "plotsweep ended with code 3."
        if (*cancelled)
            failure = tr("cancelled.");
        else if (process->error() == QProcess::FailedToStart)
            failure = tr("plotsweep could not be started.");
        else if (process->exitStatus() == QProcess::CrashExit)
            failure = tr("plotsweep stopped unexpectedly.");
        else if (process->exitCode() != 0)
            failure = tr("plotsweep ended with code %1.").arg(process->exitCode());
        if (window)
            window->statusBar()->showMessage(failure.isEmpty() ? tr("Batch conversion complete.")
                                                               : tr("Batch conversion failed: %1").arg(failure),
                                             5000);
        if (text->document()->isEmpty())
            text->setPlainText(tr("No output captured. Check that plotsweep is built and in the same directory as "
                                  "this application."));
        buttons->setStandardButtons(QDialogButtonBox::Close);
    };
    QObject::connect(process, &QProcess::finished, results, finish);
    // QProcess does not emit finished for a program that failed to start, so that case is
    // concluded here. A crash emits both signals and is left to finished.
    QObject::connect(process, &QProcess::errorOccurred, results, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish();
    });
    // Cancel and Close both arrive as rejected, so the process state tells them apart. While it
    // runs, the flag is set before the kill so that the finish handler finds it; the window stays
    // open with the output so far.
    QObject::connect(buttons, &QDialogButtonBox::rejected, results, [results, process, cancelled] {
        if (process->state() == QProcess::NotRunning) {
            results->close();
            return;
        }
        *cancelled = true;
        process->kill();
    });

    statusBar()->showMessage(tr("Batch converting DWG files…"));
    results->show();
    // Started last, with all handlers connected, so that an immediate failure to start is still
    // reported.
    process->start();
}

} // namespace VRO
