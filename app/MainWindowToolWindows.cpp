// Windows that belong to a tool: shown while it is active, hidden (not
// destroyed) when another tool takes over.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"
#include "app/ToolFollower.h"

#include "app/Canvas2DPanel.h"
#include "tools/PaperworkTools.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/ui/ProjectInfoDialog.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "ops/SheetOps.h"
#include "ops/SheetRoom.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"

#include <QFileInfo>

namespace VRO {

namespace {

// What applying the layout to the named sheet did, said only once it is so.
QString titleBlockOutcome(const TitleBlockLayout *layout, const TitleBlockInstance *instance, const QString &sheet)
{
    if (!layout)
        return MainWindow::tr("Removed the title block from %1.").arg(sheet);
    if (!instance)
        return MainWindow::tr("Couldn't apply \u201c%1\u201d to %2.").arg(layout->name(), sheet);
    const QString applied = MainWindow::tr("Applied \u201c%1\u201d to %2.").arg(layout->name(), sheet);
    const auto *paper = qobject_cast<const PaperProperties *>(instance->sheetLink().linkedObject());
    const qsizetype covered = Ops::viewportsUnderTitleBlock(instance->document(), paper).size();
    if (covered == 0)
        return applied;
    return applied + QLatin1Char(' ')
           + (covered == 1 ? MainWindow::tr("It covers part of a viewport: move or rescale it into the room beside it.")
                           : MainWindow::tr("It covers part of %1 viewports: move or rescale them into the room "
                                            "beside it.")
                                 .arg(covered));
}

} // namespace

QPoint MainWindow::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = activeCanvasPanel())
        return panel->mapToGlobal(QPoint(24, 24));
    return mapToGlobal(QPoint(80, 80));
}

TitleBlockWindow *MainWindow::titleBlockWindow() const
{
    return follower ? follower->titleBlockWindow() : nullptr;
}

void MainWindow::updateTitleBlockWindow(Tool *tool)
{
    if (!follower)
        return;
    auto *titleTool = qobject_cast<TitleBlockTool *>(tool);
    if (!titleTool) {
        if (TitleBlockWindow *window = follower->titleBlockWindow())
            window->hide();
        return;
    }
    if (!follower->titleBlockWindow()) {
        auto *window = new TitleBlockWindow(this);
        follower->setTitleBlockWindow(window);
        connect(window, &TitleBlockWindow::projectInfoRequested, this, [this, window] {
            if (Document *doc = document())
                ProjectInfoDialog::edit(doc, window);
        });
        connect(window, &TitleBlockWindow::applyToCurrentSheetRequested, this,
                &MainWindow::applyTitleBlockToCurrentSheet);
        connect(window, &TitleBlockWindow::editLayoutRequested, this, &MainWindow::openLayoutEditor);
        connect(window, &QDialog::finished, this, [this] {
            if (qobject_cast<TitleBlockTool *>(followedTool()))
                onSelectToolRequested();
        });
        window->move(toolWindowPosition());
    }
    TitleBlockWindow *window = follower->titleBlockWindow();
    window->setContext(document(), panels.documentControls() && panels.documentControls()->sheetControls()
                                        ? panels.documentControls()->sheetControls()->activeSheet()
                                        : nullptr);
    window->showStatus(QString());
    QPointer<TitleBlockWindow> guarded(window);
    titleTool->layoutProvider = [guarded](Document *) -> TitleBlockLayout * {
        // Once the window is gone a click removes nothing and applies nothing new.
        return guarded ? guarded->layoutForApply() : nullptr;
    };
    titleTool->appliedReport = [guarded](TitleBlockLayout *layout, TitleBlockInstance *instance) {
        if (guarded)
            guarded->showStatus(titleBlockOutcome(layout, instance, tr("the clicked sheet")));
    };
    window->show();
    window->raise();
}

void MainWindow::applyTitleBlockToCurrentSheet()
{
    TitleBlockWindow *window = titleBlockWindow();
    if (!window)
        return;
    Document *doc = document();
    PaperProperties *sheet = panels.documentControls() && panels.documentControls()->sheetControls()
                                 ? panels.documentControls()->sheetControls()->activeSheet()
                                 : nullptr;
    if (!doc || !sheet) {
        window->showStatus(tr("No sheet is open."));
        return;
    }
    const QString fileName = documents.activeStore() ? QFileInfo(documents.activeStore()->path()).fileName() : QString();
    doc->openTransaction(QStringLiteral("Sheet Title Block"));
    // Inside the step: choosing the ready-made layout builds it here.
    TitleBlockLayout *layout = window->layoutForApply();
    TitleBlockInstance *instance = Ops::applySheetTitleBlock(doc, sheet, layout, fileName);
    // Said before a rollback can take a layout built in the step away.
    window->showStatus(
        titleBlockOutcome(layout, instance, sheet->label().isEmpty() ? tr("the sheet") : sheet->label()));
    // A layout that made no title block leaves the sheet as it was.
    if (layout && !instance)
        doc->rollbackTransaction();
    else
        doc->commitTransaction();
    if (frameSet.paperCanvas())
        frameSet.paperCanvas()->update();
}

LayoutEditorDialog *MainWindow::layoutEditorDialog() const
{
    return layoutEditor.data();
}

void MainWindow::openLayoutEditor(TitleBlockLayout *layout)
{
    Document *doc = document();
    if (!doc || !panels.library())
        return;
    if (layoutEditor)
        layoutEditor->close();
    auto *editor = new LayoutEditorDialog(doc, panels.library()->assetStore(), panels.library()->librarySources(),
                                          panels.library()->documentSource(), layout, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setModal(false);
    connect(editor, &LayoutEditorDialog::layoutSaved, this, [this](TitleBlockLayout *saved) {
        if (TitleBlockWindow *window = titleBlockWindow(); window && window->isVisible())
            window->populate(saved);
        if (panels.library())
            panels.library()->refreshAssets();
        updateUndoRedoActions();
    });
    layoutEditor = editor;
    // Opening on no layout has just made one as its own step.
    updateUndoRedoActions();
    editor->show();
    editor->raise();
}

} // namespace VRO
