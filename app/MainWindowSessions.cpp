// Document sessions: tabs, opening, saving and closing documents.
#include "app/MainWindow.h"
#include "app/DocumentFlow.h"

#include "exchange/import/LastDirectoryManager.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace VRO {

// Handles the tab, open and save commands: it asks for paths and reports failed saves, while the
// flow object does the work on the documents. Open and Save As both start in a remembered folder,
// store the folder of the chosen file and then call the flow. Save turns into Save As when the
// active session has no open store.
bool MainWindow::openFile(const QString &path, bool showErrors) { return flow->open(path, showErrors); }

void MainWindow::activateSession(int index) { flow->activate(index); }

bool MainWindow::closeSession(int index) { return flow->close(index); }

void MainWindow::flushPostOpenInit() { flow->flushPostOpenInit(); }

void MainWindow::onNewDocument() { flow->openNew(); }

void MainWindow::onDocumentTabChanged(int index)
{
    // A negative index means that no tab is current. The session already active is skipped too:
    // with session 2 active, a change to 2 does nothing and a change to 0 activates session 0.
    if (index >= 0 && index != documents.activeIndex())
        activateSession(index);
}

void MainWindow::onDocumentTabCloseRequested(int index)
{
    closeSession(index);
}

namespace {

// Where the project dialogs start: the folder used last for the purpose, or
// the user's documents folder, never the program's working folder.
QString projectDialogFolder(const QString &remembered)
{
    // A remembered folder that has since been removed or is out of reach fails this test and gives
    // way to the documents folder.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

void MainWindow::onOpenDocument()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Project"),
                                                      projectDialogFolder(dirs.dir(LastDirKey::kOpenProject)),
                                                      tr("VRO Project (*.VRO);;All Files (*)"));
    // An empty path means the dialog was cancelled, and the remembered folder stays as it was.
    if (path.isEmpty())
        return;
    // Stored before opening, so the folder is kept even if the file fails to open.
    dirs.setDir(LastDirKey::kOpenProject, QFileInfo(path).absolutePath());
    openFile(path, true);
}

void MainWindow::onSaveDocument()
{
    // Settled before the dialog of an untitled drawing, cancelled or not.
    flow->settle();
    if (!documents.activeStore() || !documents.activeStore()->isOpen()) {
        onSaveAsDocument();
        return;
    }
    QString error;
    if (!flow->save(&error))
        VRO::PlainMessageBox::critical(this, tr("Save Failed"), error, QMessageBox::Ok);
}

void MainWindow::onSaveAsDocument()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString folder = projectDialogFolder(dirs.dir(LastDirKey::kSaveProject));
    QString suggestion = folder;
    if (const DocumentSession *session = documents.activeSession()) {
        // Only a session without a file gets a name: the tab title Plan suggests Plan.VRO in the
        // start folder. Otherwise the dialog is given the folder alone.
        if (session->filePath.isEmpty() && !session->tabTitle.isEmpty())
            suggestion = QDir(folder).filePath(session->tabTitle + QStringLiteral(".VRO"));
    }
    QString path = QFileDialog::getSaveFileName(this, tr("Save Project As"), suggestion,
                                                tr("VRO Project (*.VRO);;All Files (*)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension would give a file that the Open
    // dialog's project filter hides.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".VRO");
    // By now plan has become plan.VRO, while plan.v2 is unchanged because v2 counts as its suffix.
    dirs.setDir(LastDirKey::kSaveProject, QFileInfo(path).absolutePath());
    QString error;
    if (!saveDocumentAs(path, &error))
        VRO::PlainMessageBox::critical(this, tr("Save As"), error, QMessageBox::Ok);
}

bool MainWindow::saveDocumentAs(const QString &path, QString *error) { return flow->saveAs(path, error); }

} // namespace VRO
