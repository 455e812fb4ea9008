// Document sessions: tabs, opening, saving and closing documents.
#include "app/MainWindow.h"
#include "app/ViewportSplitHost.h"

#include "app/ApplicationIdentity.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "exchange/import/LastDirectoryManager.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scripting/ScriptHost.h"
#include "storage/DocumentStore.h"
#include "storage/LoadTimeModel.h"
#include "ui/organisation/UndoRedoPanel.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace VRO {

bool MainWindow::isPristine() const
{
    const DocumentSession *session = documents.activeSession();
    if (!session)
        return false;
    Document *active = documents.active();
    // A run's changes sit in its open step, not yet on the undo stack.
    return session->filePath.isEmpty() && active && !active->canUndo() && !active->canRedo() && !heldByRun(active);
}

bool MainWindow::heldByRun(const Document *document) const
{
    return document && Scripting::isRunning() && Scripting::currentDocument() == document;
}

bool MainWindow::refuseWhileRunHolds(const Document *document)
{
    if (!heldByRun(document))
        return false;
    if (overlay)
        overlay->showError(tr("A script is still working on this drawing. Wait for it to end, or press Esc to "
                              "stop it."));
    return true;
}

void MainWindow::updateWindowTitleForActiveSession()
{
    const QString name = QString::fromLatin1(kDisplayName);
    const DocumentSession *session = documents.activeSession();
    if (!session) {
        setWindowTitle(name);
        setWindowFilePath(QString());
        return;
    }
    // The panels take the open document's file name from their window.
    setWindowFilePath(session->filePath);
    const QString shown = session->filePath.isEmpty() ? session->tabTitle : QFileInfo(session->filePath).fileName();
    setWindowTitle(shown.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(name, shown));
}

void MainWindow::showActiveFile(const QString &path)
{
    updateWindowTitleForActiveSession();
    if (saveAction)
        saveAction->setEnabled(true);
    if (!benchMode) {
        appConfig.lastFilePath = path;
        appConfig.pushRecentFile(path);
    }
}

void MainWindow::runPostOpenInit(DocumentSession &session, Document *doc, DocumentStore *store)
{
    QString warning;
    if (!documents.finishOpen(session, doc, store, &warning))
        return;
    if (!warning.isEmpty())
        overlay->showWarning(warning, 8000);
    if (doc == document()) {
        updateUndoRedoActions();
        // The panel was bound before the stored history was read.
        if (panels.undoRedo())
            panels.undoRedo()->setDocument(doc);
    }
}

void MainWindow::flushPostOpenInit()
{
    if (DocumentSession *session = documents.activeSession())
        runPostOpenInit(*session, documents.active(), documents.activeStore());
}

void MainWindow::queuePostOpenInit(DocumentSession *session)
{
    // First on the first turn after the open, ahead of the rest it left:
    // the stored history must be in place before anything is edited. A turn
    // of its own, so the window's events come before the rest.
    turns::postNext(this, [this, session] {
        // The session may be gone, or parked (which ran the work already).
        if (documents.activeSession() == session)
            flushPostOpenInit();
    });
}

void MainWindow::parkActiveSession()
{
    if (!documents.activeSession())
        return;
    flushPostOpenInit();
    // Gestures and previews end while the canvases still show the document.
    settleTransientState();
    syncCanvasViewToDocument();
    DocumentSession &session = *documents.activeSession();
    // The canvases keep their providers, so that coming back builds none.
    session.parkedViews.clear();
    std::vector<Canvas2DView *> canvases{frameSet.designCanvas(), frameSet.paperCanvas()};
    if (frameSet.splitHost())
        for (Canvas2DView *secondary : frameSet.splitHost()->secondaryCanvases())
            canvases.push_back(secondary);
    for (Canvas2DView *canvas : canvases)
        if (canvas && canvas->document == documents.active())
            if (std::shared_ptr<ParkedCanvasView> parked = canvas->parkDocument())
                session.parkedViews.emplace_back(canvas, std::move(parked));
    documents.parkActive();
}

void MainWindow::onNewDocument()
{
    lifecycle::Span span(QStringLiteral("file-new"), QString());
    parkActiveSession();
    DocumentSession &session = documents.append();
    documents.giveUntitledName(session);
    documents.replaceStore(std::make_unique<DocumentStore>());
    applyNewDocument(std::make_unique<Document>());
    updateWindowTitleForActiveSession();
    rebuildDocumentTabs();
    span.end(QString());
    traceReadyMarkers(QStringLiteral("file-new"), true);
}

void MainWindow::activateSession(int index)
{
    if (index < 0 || index >= documents.count() || index == documents.activeIndex())
        return;
    lifecycle::Span span(QStringLiteral("session-switch"), QString());
    parkActiveSession();
    DocumentSession &session = *documents.all()[size_t(index)];
    std::unique_ptr<Document> doc = documents.resume(index);
    Document *shown = doc.get();
    std::vector<std::pair<QPointer<Canvas2DView>, QList<UniqueId>>> selections;
    for (auto &[canvas, parked] : session.parkedViews)
        if (canvas && parked) {
            selections.emplace_back(canvas, Canvas2DView::parkedSelection(*parked));
            canvas->resumeDocument(std::move(parked));
        }
    session.parkedViews.clear();
    applyNewDocument(std::move(doc));
    for (const auto &[canvas, ids] : selections) {
        if (!canvas || ids.isEmpty() || canvas->document != shown)
            continue;
        QList<DocumentObject *> objects;
        for (const UniqueId &id : ids)
            if (DocumentObject *object = shown->objectById(id))
                objects.append(object);
        canvas->setSelectedObjects(objects);
    }
    // Painted now, so no frame of the tab left behind shows after the switch.
    if (frameSet.designCanvas() && frameSet.designCanvas()->isVisible())
        frameSet.designCanvas()->repaint();
    updateWindowTitleForActiveSession();
    if (saveAction)
        saveAction->setEnabled(true);
    if (!benchMode && !session.filePath.isEmpty())
        appConfig.lastFilePath = session.filePath;
    rebuildDocumentTabs();
    span.end(QString());
}

void MainWindow::onDocumentTabChanged(int index)
{
    if (index >= 0 && index != documents.activeIndex())
        activateSession(index);
}

void MainWindow::onDocumentTabCloseRequested(int index)
{
    closeSession(index);
}

bool MainWindow::autosaveForClose(Document *doc, DocumentStore *store, const QString &scratchPath, QString *savedTo)
{
    const DocumentSessions::CloseSave saved = documents.saveForClose(doc, store, scratchPath, appConfig);
    if (savedTo && !saved.savedTo.isEmpty())
        *savedTo = saved.savedTo;
    if (!saved.warning.isEmpty())
        overlay->showWarning(saved.warning, 10000);
    if (!saved.error.isEmpty())
        overlay->showError(saved.error);
    return saved.kept;
}

bool MainWindow::closeSession(int index)
{
    if (index < 0 || index >= documents.count())
        return true;
    if (refuseWhileRunHolds(documents.documentAt(index)))
        return false;
    if (documents.count() == 1) {
        DocumentSession &session = *documents.all()[0];
        flushPostOpenInit();
        settleTransientState();
        if (!autosaveForClose(documents.active(), documents.activeStore(), session.scratchPath))
            return false;
        documents.activeStore()->close();
        documents.replaceStore(std::make_unique<DocumentStore>());
        session.tabTitle.clear();
        documents.giveUntitledName(session);
        session.postOpenInitPending = false;
        applyNewDocument(std::make_unique<Document>());
        updateWindowTitleForActiveSession();
        appConfig.lastFilePath.clear();
        rebuildDocumentTabs();
        return true;
    }
    if (index == documents.activeIndex()) {
        // Settle before parking, so nothing half-placed is saved below.
        flushPostOpenInit();
        settleTransientState();
        activateSession(index + 1 < documents.count() ? index + 1 : index - 1);
    }
    DocumentSession &closing = *documents.all()[size_t(index)];
    if (!autosaveForClose(closing.parkedDocument.get(), closing.parkedStore.get(), closing.scratchPath)) {
        rebuildDocumentTabs();
        return false;
    }
    if (closing.parkedStore)
        closing.parkedStore->close();
    const bool erased = documents.erase(index);
    Q_ASSERT(erased);
    Q_UNUSED(erased);
    rebuildDocumentTabs();
    return true;
}

bool MainWindow::openFile(const QString &path, bool showErrors)
{
    if (path.isEmpty())
        return false;
    const int existing = sessionIndexForPath(path);
    if (existing >= 0) {
        activateSession(existing);
        return true;
    }

    const QFileInfo fileInfo(path);
    lifecycle::Span span(QStringLiteral("file-open"), fileInfo.fileName());
    // A moved or deleted file must not turn into a new empty document.
    if (!fileInfo.isFile()) {
        span.end(QStringLiteral("FAILED"));
        if (showErrors)
            VRO::PlainMessageBox::critical(this, tr("Open Failed"), tr("The file \"%1\" does not exist.").arg(path), QMessageBox::Ok);
        return false;
    }
    auto store = std::make_unique<DocumentStore>();
    auto doc = std::make_unique<Document>();

    const bool learnedOff = LoadTimeModel::disabled();
    LoadFeatures features;
    if (!learnedOff && !DocumentStore::queryLoadFeatures(path, &features)) {
        features = LoadFeatures{};
        features.dataMegabytes = double(fileInfo.size()) / 1000000.0;
        features.objectThousands = 2.0 * features.dataMegabytes;
    }
    const OpenTimeline timeline = LoadTimeModel::instance().timeline(features);

    std::function<void(double, const QString &)> sink;
    bool barBegun = false;
    if (progressBar && isVisible() && fileInfo.size() > 2097151) {
        progressBar->begin(tr("Opening %1\u2026").arg(fileInfo.fileName()), timeline.total());
        barBegun = true;
        sink = [this](double fraction, const QString &stage) { loadProgressStep(fraction, stage); };
    } else if (!isVisible() && loadProgressCallback) {
        sink = loadProgressCallback;
    }
    if (sink)
        store->setProgressCallback([sink, timeline, learnedOff](int phase, double fraction, const QString &stage) {
            // Without the learned model only phase starts carry a meaningful place.
            if (learnedOff && fraction > 0.0)
                return;
            sink(timeline.fractionAt(OpenPhase(phase), fraction), stage);
        });

    QElapsedTimer clock;
    clock.start();
    if (!store->open(path) || !store->load(doc.get(), false, false)) {
        span.end(QStringLiteral("FAILED"));
        if (barBegun)
            progressBar->finish();
        if (showErrors)
            VRO::PlainMessageBox::critical(this, tr("Open Failed"), store->lastError(), QMessageBox::Ok);
        return false;
    }
    const qint64 storeMs = clock.elapsed();
    store->setProgressCallback({});
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(QStringLiteral("file.open"));
    clock.restart();

    if (isPristine()) {
        documents.activeStore()->close();
    } else {
        parkActiveSession();
        documents.append();
    }
    DocumentSession *session = documents.activeSession();
    session->filePath = path;
    session->tabTitle = fileInfo.fileName();
    session->scratchPath.clear();
    session->postOpenInitPending = true;
    documents.replaceStore(std::move(store));
    const qint64 commitUs = clock.nsecsElapsed() / 1000;

    if (sink) {
        sink(timeline.fractionAt(OpenPhase::BuildingViews, 0.0), tr("Building views\u2026"));
        if (!learnedOff) {
            // Each canvas counts from zero again: a drop means the next one began.
            struct VpTally
            {
                int last = 0;
                double finished = 0.0;
            };
            auto tally = std::make_shared<VpTally>();
            // Every design frame's canvas builds the document's providers.
            const int canvases = 1 + (frameSet.splitHost() ? int(frameSet.splitHost()->secondaryCanvases().size()) : 0);
            const double expected = std::max(1.0, 1000.0 * features.objectThousands * canvases);
            const bool toBar = barBegun;
            Canvas2DView::s_vpBuildProgress = [this, tally, expected, toBar, sink, timeline](int done, int) {
                if (done < tally->last)
                    tally->finished += tally->last;
                tally->last = done;
                const double fraction = std::min(1.0, (done + tally->finished) / expected);
                const double overall = timeline.fractionAt(OpenPhase::BuildingViews, fraction);
                if (toBar && progressBar->isActive())
                    progressBar->setStage(tr("Building views\u2026"), overall);
                else
                    sink(overall, tr("Building views\u2026"));
            };
        }
    }
    clock.restart();
    applyNewDocument(std::move(doc));
    Canvas2DView::s_vpBuildProgress = {};
    const qint64 viewMs = clock.elapsed();
    if (sink)
        sink(timeline.fractionAt(OpenPhase::Drawing, 0.0), tr("Drawing\u2026"));

    clock.restart();
    rebuildDocumentTabs();
    const qint64 tabsUs = clock.nsecsElapsed() / 1000;
    clock.restart();
    if (frameSet.designCanvas() && frameSet.designCanvas()->isVisible())
        frameSet.designCanvas()->repaint();
    const qint64 paintUs = clock.nsecsElapsed() / 1000;

    clock.restart();
    const DocumentStore::LoadStats &stats = documents.activeStore()->loadStats();
    std::array<double, kOpenPhaseCount> measured{};
    measured[0] = double(stats.sqlNs) / 1e6;
    measured[1] = double(stats.parseNs) / 1e6;
    measured[2] = double(stats.buildNs) / 1e6;
    measured[3] = double(stats.linkNs) / 1e6;
    measured[4] = std::max(0.0, double(storeMs) - (measured[0] + measured[1] + measured[2] + measured[3]));
    measured[5] = double(viewMs);
    measured[6] = double(paintUs) / 1000.0;
    if (!learnedOff)
        LoadTimeModel::instance().record(features, measured);

    showActiveFile(path);
    const qint64 postUs = tabsUs + clock.nsecsElapsed() / 1000;
    lastOpenTimings = {storeMs, viewMs, commitUs, paintUs, postUs};
    span.end(QStringLiteral("store %1ms + view %2ms + commit %3ms + paint %4ms + post %5ms")
                 .arg(storeMs)
                 .arg(viewMs)
                 .arg(commitUs / 1000)
                 .arg(paintUs / 1000)
                 .arg(postUs / 1000));
    traceReadyMarkers(QStringLiteral("file-open"), true);
    if (barBegun)
        progressBar->finish();
    queuePostOpenInit(session);
    return true;
}

namespace {

// Where the project dialogs start: the folder used last for the purpose, or
// the user's documents folder, never the program's working folder.
QString projectDialogFolder(const QString &remembered)
{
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
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kOpenProject, QFileInfo(path).absolutePath());
    openFile(path, true);
}

bool MainWindow::saveActiveDocument(QString *error)
{
    flushPostOpenInit();
    settleTransientState();
    Document *active = documents.active();
    DocumentStore *store = documents.activeStore();
    if (!active || !store || !store->isOpen()) {
        if (error)
            *error = tr("No document is open.");
        return false;
    }
    lifecycle::Span span(QStringLiteral("file-save"), QString());
    syncCanvasViewToDocument();
    if (!store->save(active)) {
        span.end(QStringLiteral("FAILED"));
        if (error)
            *error = store->lastError();
        return false;
    }
    span.end(QString());
    active->setModified(false);
    traceReadyMarkers(QStringLiteral("file-save"), false);
    return true;
}

void MainWindow::onSaveDocument()
{
    // Settled before the dialog of an untitled drawing, cancelled or not.
    settleTransientState();
    if (!documents.activeStore() || !documents.activeStore()->isOpen()) {
        onSaveAsDocument();
        return;
    }
    QString error;
    if (!saveActiveDocument(&error))
        VRO::PlainMessageBox::critical(this, tr("Save Failed"), error, QMessageBox::Ok);
}

void MainWindow::onSaveAsDocument()
{
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString folder = projectDialogFolder(dirs.dir(LastDirKey::kSaveProject));
    QString suggestion = folder;
    if (const DocumentSession *session = documents.activeSession()) {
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
    dirs.setDir(LastDirKey::kSaveProject, QFileInfo(path).absolutePath());
    QString error;
    if (!saveDocumentAs(path, &error))
        VRO::PlainMessageBox::critical(this, tr("Save As"), error, QMessageBox::Ok);
}

bool MainWindow::saveDocumentAs(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!documents.active() || !documents.activeStore())
        return fail(tr("No document is open."));
    flushPostOpenInit();
    settleTransientState();
    if (sessionIndexForPath(path, documents.activeIndex()) >= 0)
        return fail(tr("\"%1\" is already open in another tab. Close it there first, or choose a different name.")
                        .arg(QFileInfo(path).fileName()));

    syncCanvasViewToDocument();
    QString text;
    if (!documents.saveActiveAs(path, &text))
        return fail(text);
    rebuildDocumentTabs();
    showActiveFile(path);
    return true;
}

} // namespace VRO
