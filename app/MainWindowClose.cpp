// Closing the window: every drawing is kept, then the settings are written.
#include "app/MainWindow.h"
#include "app/DocumentFlow.h"
#include "app/SnapSettingsSync.h"

#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/docking/DockManager.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QSettings>

namespace VRO {

// Per-user settings keys of the window's geometry and dock arrangement.
QString MainWindow::windowGeometryKey()
{
    return QStringLiteral("mainWindow/geometry");
}

QString MainWindow::windowStateKey()
{
    return QStringLiteral("mainWindow/state-v3");
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    lifecycle::Span span(QStringLiteral("shutdown closeEvent"));
    // A script waiting in a nested event loop would find its drawing gone.
    bool held = flow->refuseWhileRunHolds(documents.active());
    for (const auto &session : documents.all())
        held = held || flow->refuseWhileRunHolds(session->parkedDocument.get());
    if (held) {
        event->ignore();
        return;
    }
    // A just-opened file would otherwise be written with empty undo tables,
    // and a half-made gesture would be saved.
    flushPostOpenInit();
    // A gesture may preview without holding a transaction (a click-click
    // scale): it is ended too, as Undo ends it.
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
        if (canvas)
            canvas->cancelActiveToolGesture();
    flow->settle();
    if (benchMode) {
        QMainWindow::closeEvent(event);
        return;
    }

    {
        // Written while the window is up, as the user sees it.
        lifecycle::Span layoutSpan(QStringLiteral("close save dock layout"));
        QSettings settings;
        settings.setValue(windowGeometryKey(), saveGeometry());
        if (dockManager)
            settings.setValue(windowStateKey(), dockManager->saveState(0));
    }
    // Nothing below can keep the window open: it leaves the screen now rather
    // than stand unanswering while a large drawing is kept, and so does every
    // window of its own (floating panels would keep the program running with
    // no main window and no menu to quit from).
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == this || !top->isVisible())
            continue;
        QWidget *up = top->parentWidget();
        while (up && up != this)
            up = up->parentWidget();
        if (up)
            top->hide();
    }
    hide();

    QStringList lost;
    if (appConfig.autosaveOnClose && documents.active()) {
        syncCanvasViewToDocument();
        {
            lifecycle::Span activeSpan(QStringLiteral("close save active"));
            const DocumentSession *session = documents.activeSession();
            QString scratch;
            if (session)
                scratch = !session->scratchPath.isEmpty() ? session->scratchPath
                          : !session->tabTitle.isEmpty()  ? AppConfig::untitledScratchPath(session->tabTitle)
                                                          : QString();
            QString savedTo;
            DocumentStore *store = documents.activeStore();
            if (!flow->keepForClose(documents.active(), store, scratch, &savedTo))
                lost << (session ? session->tabTitle : tr("Untitled"));
            else if (!savedTo.isEmpty())
                appConfig.lastFilePath = savedTo;
            else if (store && store->isOpen())
                appConfig.lastFilePath = store->path();
        }
        lifecycle::Span parkedSpan(QStringLiteral("close save parked"), QString::number(documents.count()));
        for (int i = 0; i < documents.count(); ++i) {
            DocumentSession &session = *documents.all()[size_t(i)];
            if (i == documents.activeIndex() || !session.parkedDocument)
                continue;
            const QString scratch = !session.scratchPath.isEmpty() ? session.scratchPath
                                    : !session.tabTitle.isEmpty()  ? AppConfig::untitledScratchPath(session.tabTitle)
                                                                   : QString();
            if (!flow->keepForClose(session.parkedDocument.get(), session.parkedStore.get(), scratch))
                lost << session.tabTitle;
        }
    }

    // Saves that failed everywhere are told once; closing never asks.
    if (!lost.isEmpty())
        VRO::PlainMessageBox::warning(this, tr("Not Saved"),
                             tr("These drawings could not be saved anywhere and are lost:\n%1").arg(lost.join(QLatin1Char('\n'))));

    // The snap toggles edit the canvas in use; its settings are the user's last word.
    if (Canvas2DView *canvas = activeCanvas())
        forEachSnapSetting(appConfig, canvas->snapEngine, [](auto &stored, const auto &live) { stored = live; });
    appConfig.save();
    QMainWindow::closeEvent(event);
}

} // namespace VRO
