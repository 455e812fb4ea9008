// Windows that belong to a tool: shown while it is active, hidden (not
// destroyed) when another tool takes over.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"

#include "app/Canvas2DPanel.h"
#include "tools/PaperworkTools.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/ui/ProjectInfoDialog.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "storage/DocumentStore.h"

#include <QFileInfo>

namespace VRO {

QPoint MainWindow::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = activeCanvasPanel())
        return panel->mapToGlobal(QPoint(24, 24));
    return mapToGlobal(QPoint(80, 80));
}

TitleBlockWindow *MainWindow::titleBlockWindow() const
{
    return toolFollow ? toolFollow->titleBlockWindow.data() : nullptr;
}

void MainWindow::updateTitleBlockWindow(Tool *tool)
{
    if (!toolFollow)
        return;
    ToolFollowState &state = *toolFollow;
    auto *titleTool = qobject_cast<TitleBlockTool *>(tool);
    if (!titleTool) {
        if (state.titleBlockWindow)
            state.titleBlockWindow->hide();
        return;
    }
    if (!state.titleBlockWindow) {
        auto *window = new TitleBlockWindow(this);
        state.titleBlockWindow = window;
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
    TitleBlockWindow *window = state.titleBlockWindow.data();
    window->setContext(document(), documentControls && documentControls->sheetControls()
                                        ? documentControls->sheetControls()->activeSheet()
                                        : nullptr);
    window->showStatus(QString());
    QPointer<TitleBlockWindow> guarded(window);
    titleTool->layoutProvider = [guarded](Document *) -> TitleBlockLayout * {
        // Once the window is gone a click removes nothing and applies nothing new.
        if (!guarded)
            return nullptr;
        TitleBlockLayout *layout = guarded->layoutForApply();
        guarded->showStatus(layout ? tr("Applied \u201c%1\u201d to the clicked sheet.").arg(layout->name())
                                   : tr("Removed the title block from the clicked sheet."));
        return layout;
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
    PaperProperties *sheet = documentControls && documentControls->sheetControls()
                                 ? documentControls->sheetControls()->activeSheet()
                                 : nullptr;
    if (!doc || !sheet) {
        window->showStatus(tr("No sheet is open."));
        return;
    }
    const QString fileName = documentStore ? QFileInfo(documentStore->path()).fileName() : QString();
    doc->openTransaction(QStringLiteral("Sheet Title Block"));
    // Inside the step: choosing the ready-made layout builds it here.
    TitleBlockLayout *layout = window->layoutForApply();
    sheet->titleBlockLayout().setLink(layout);
    syncSheetTitleBlock(doc, sheet, fileName);
    doc->commitTransaction();
    if (paperCanvas)
        paperCanvas->update();
    const QString sheetName = sheet->label().isEmpty() ? tr("the sheet") : sheet->label();
    window->showStatus(layout ? tr("Applied \u201c%1\u201d to %2.").arg(layout->name(), sheetName)
                              : tr("Removed the title block from %1.").arg(sheetName));
}

LayoutEditorDialog *MainWindow::layoutEditorDialog() const
{
    return layoutEditor.data();
}

void MainWindow::openLayoutEditor(TitleBlockLayout *layout)
{
    Document *doc = document();
    if (!doc || !library)
        return;
    if (layoutEditor)
        layoutEditor->close();
    auto *editor = new LayoutEditorDialog(doc, library->assetStore(), library->librarySources(),
                                          library->documentSource(), layout, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setModal(false);
    connect(editor, &LayoutEditorDialog::layoutSaved, this, [this](TitleBlockLayout *saved) {
        if (TitleBlockWindow *window = titleBlockWindow(); window && window->isVisible())
            window->populate(saved);
        if (library)
            library->refreshAssets();
        updateUndoRedoActions();
    });
    layoutEditor = editor;
    // Opening on no layout has just made one as its own step.
    updateUndoRedoActions();
    editor->show();
    editor->raise();
}

} // namespace VRO
