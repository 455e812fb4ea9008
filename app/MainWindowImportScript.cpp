// Imports asked for by scripts, and tools that scripts add to the window.
#include "app/ImportFinish.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "exchange/import/ImporterRegistry.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "storage/DocumentStore.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>

namespace VRO {

namespace {

void postScriptError(StatusOverlay *overlay, const QString &text, int timeoutMs)
{
    if (overlay)
        overlay->showError(text, timeoutMs);
}

void postNoImporter(StatusOverlay *overlay, const QString &path)
{
    postScriptError(overlay, QStringLiteral("import_file: no importer for %1").arg(QFileInfo(path).fileName()), 6000);
}

} // namespace

void MainWindow::scriptImportFileConfigured(const QString &path, bool interactive,
                                            const QMap<QString, QVariant> &options)
{
    if (!activeDocument)
        return;
    if (interactive) {
        // A script asking for a kind nothing imports hears so either way.
        if (!importFileAtPath(path))
            postNoImporter(overlay, path);
        return;
    }
    // The stored undo history of a file opened just before goes first.
    flushPostOpenInit();
    const QFileInfo info(path);
    std::unique_ptr<Importer> importer = importerForExtension(info.suffix(), appConfig.compressedDwgImport);
    if (!importer) {
        postNoImporter(overlay, path);
        return;
    }
    const bool hasStore = documentStore && documentStore->isOpen();
    if (importer->requiresAssetStore() && !hasStore) {
        postScriptError(overlay, tr("import_file: this format needs a saved document; save first."), 8000);
        return;
    }
    const ImportContext context = importContext(std::nullopt);
    ImportReport report = importer->scan(path, context);
    if (!activeDocument)
        return;
    if (!report.ok) {
        postScriptError(overlay, report.error.isEmpty() ? tr("import_file: could not read the file.") : report.error,
                        8000);
        return;
    }
    importer->reviewOnGuiThread(report, context);
    const ImportParams params = defaultImportParams(importer->options(report), options);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportOutcome outcome = importer->apply(report, params, context);
    QApplication::restoreOverrideCursor();
    if (!outcome.ok) {
        postScriptError(
            overlay, outcome.error.isEmpty() ? tr("import_file: the import could not be completed.") : outcome.error,
            8000);
        return;
    }
    tagSourceFile(outcome.createdObjects, path);
    showCreatedObjects({activeCanvas(), designCanvas}, outcome);
    refreshLibraryAfterImport(library, outcome);
    showOutcomeStatus(statusBar(), outcome);
}

QAction *MainWindow::registerScriptedTool(std::unique_ptr<Tool> tool, const QString &toolSetName)
{
    if (!tool || !designWorkbench)
        return nullptr;
    ToolSet *target = nullptr;
    ToolSet *fallback = nullptr;
    for (ToolSet *set : designWorkbench->toolSets()) {
        if (!toolSetName.isEmpty() && set->name() == toolSetName)
            target = set;
        if (set->name() == QLatin1String("Scripts"))
            fallback = set;
    }
    if (!target)
        target = fallback;
    // A set drops a tool still in development inside addTool; refuse it here
    // so nothing of it is left in the window.
    if (!target || tool->inDevelopment())
        return nullptr;
    if (!tool->shortcut().isEmpty()) {
        addAction(tool.get());
        scriptedToolShortcutActions.append(tool.get());
    }
    return target->addTool(std::move(tool));
}

void MainWindow::unregisterScriptedTool(Tool *tool)
{
    if (!tool || !designWorkbench)
        return;
    scriptedToolShortcutActions.removeAll(tool);
    removeAction(tool);
    if (designTool == tool)
        applyActiveDesignTool(nullptr);
    for (ToolSet *set : designWorkbench->toolSets()) {
        if (std::unique_ptr<Tool> taken = set->removeTool(tool))
            return;
    }
}

} // namespace VRO
