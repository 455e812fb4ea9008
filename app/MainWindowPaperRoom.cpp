// The window's paperwork commands hand over to its paper room; the room the
// Stack and Sheets panels get stays with the docks here.
#include "app/MainWindow.h"

#include "app/FramelessTitleBar.h"
#include "app/PaperRoom.h"
#include "app/panels/WindowPanels.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockWidget.h"
#include "storage/DocumentStore.h"
#include "tools/Workbench.h"

#include <QPainterPath>
#include <QSplitter>
#include <QStatusBar>

namespace VRO {

void MainWindow::setupPaperRoom()
{
    paperRoom = new PaperRoom(
        this, {[this] { return document(); }, [this] { return documentStore.get(); }, [this] { return paperCanvas; },
               [this] { return documentControls ? documentControls->sheetControls() : nullptr; },
               [this] { return designContainer(); }, [this] { return sceneRegistry; },
               [this] { return isPaperworkMode(); }, [this] { setWorkbench(paperworkWorkbench); },
               [this] { return frameTitleBar; }, [this] { updateUndoRedoActions(); },
               [this](const QString &text, int ms) { statusBar()->showMessage(text, ms); }});
}

GeneralSceneDescription *MainWindow::sheetContainerFor(PaperProperties *sheet)
{
    return paperRoom->sheetContainerFor(sheet);
}
PaperProperties *MainWindow::activeSheet() const { return paperRoom->activeSheet(); }
void MainWindow::showPaperSheet(PaperProperties *sheet, bool createSpace) { paperRoom->showSheet(sheet, createSpace); }
void MainWindow::followActiveSheet(PaperProperties *sheet) { paperRoom->followActiveSheet(sheet); }
void MainWindow::forgetRemovedPaperSheet(DocumentObject *object) { paperRoom->forgetRemovedSheet(object); }
void MainWindow::onCreateViewportRequested(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects)
{
    paperRoom->createViewport(cropPath, cropObjects);
}
void MainWindow::onAutoSheetsRequested() { paperRoom->startAutoSheets(); }
void MainWindow::cancelAutoSheets() { paperRoom->cancelAutoSheets(); }
AutoSheetsSession *MainWindow::autoSheetsPreview() const { return paperRoom->autoSheetsPreview(); }

bool MainWindow::balanceSideBySide(int &first, int &second)
{
    const int total = first + second;
    if (total <= 0 || std::min(first, second) >= total / 3)
        return false;
    second = total / 2;
    first = total - total / 2;
    return true;
}

bool MainWindow::growPanelShares(QList<int> &sizes, const QList<QPair<int, double>> &wanted)
{
    qint64 total = 0;
    for (int size : std::as_const(sizes))
        total += size;
    if (total < 1)
        return false;
    QList<int> grown = sizes;
    QList<bool> isWanted(sizes.size(), false);
    qint64 deficit = 0;
    for (const QPair<int, double> &pair : wanted) {
        const int index = pair.first;
        if (index < 0 || index >= grown.size())
            continue;
        isWanted[index] = true;
        const int target = int(double(total) * pair.second);
        if (grown[index] < (2 * target) / 3) {
            deficit += target - grown[index];
            grown[index] = target;
        }
    }
    if (deficit < 1)
        return false;
    qint64 others = 0;
    int firstWanted = -1;
    for (int i = 0; i < grown.size(); ++i) {
        if (!isWanted[i])
            others += grown[i];
        else if (firstWanted < 0)
            firstWanted = i;
    }
    // The wanted panes never take more than the others can give.
    if (deficit >= others)
        return false;
    qint64 taken = 0;
    for (int i = 0; i < grown.size(); ++i) {
        if (isWanted[i] || grown[i] <= 0)
            continue;
        const qint64 share = deficit * grown[i] / others;
        grown[i] -= int(share);
        taken += share;
    }
    // Rounding goes to the first wanted pane, so the total stays.
    grown[firstWanted] += int(taken - deficit);
    sizes = grown;
    return true;
}

void MainWindow::ensurePaperworkPanelRoom()
{
    if (!isPaperworkMode() || !objectStack || objectStack->isFloating() || !objectStack->dockAreaWidget())
        return;
    QWidget *stackArea = objectStack->dockAreaWidget();
    QWidget *sheetsArea = nullptr;
    if (sheets && sheets->isVisible() && !sheets->isFloating())
        sheetsArea = sheets->dockAreaWidget();

    QWidget *unit = stackArea;
    auto *pair = qobject_cast<QSplitter *>(stackArea->parentWidget());
    if (pair && pair->orientation() == Qt::Horizontal && sheetsArea && pair->indexOf(sheetsArea) >= 0) {
        QList<int> sizes = pair->sizes();
        const int a = pair->indexOf(stackArea);
        const int b = pair->indexOf(sheetsArea);
        if (balanceSideBySide(sizes[a], sizes[b]))
            pair->setSizes(sizes);
        unit = pair;
    }
    auto *column = qobject_cast<QSplitter *>(unit->parentWidget());
    if (!column || column->orientation() != Qt::Vertical)
        return;
    QList<QPair<int, double>> wanted;
    if (unit == stackArea) {
        wanted << qMakePair(column->indexOf(stackArea), 0.3);
        if (sheetsArea && column->indexOf(sheetsArea) >= 0)
            wanted << qMakePair(column->indexOf(sheetsArea), 0.16);
    } else {
        wanted << qMakePair(column->indexOf(unit), 0.5);
    }
    QList<int> sizes = column->sizes();
    if (growPanelShares(sizes, wanted))
        column->setSizes(sizes);
}

} // namespace VRO
