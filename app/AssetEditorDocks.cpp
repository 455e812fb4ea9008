/*
 * Fills a table of functions with which the asset editor builds its panels without knowing their
 * classes. Nothing is created here: a panel comes into being when the editor calls its function
 * with a window. The editor gets back the panel and, where it must steer it later, callbacks that
 * hold the panel by plain pointer, so these must not be called once the panel is gone. Signals go
 * the other way, from the panel to the window's slots or its status bar.
 */
#include "app/AssetEditorDocks.h"

#include "app/Canvas2DPanel.h"
#include "app/DockStyleSheet.h"
#include "library/AssetEditorWindow.h"
#include "paperwork/ui/DataTagFieldsPanel.h"
#include "tools/ToolSet.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/organisation/DocumentControlsPanel.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"
#include "widgets/theme/ThemeManager.h"

#include <QStatusBar>

namespace VRO {

AssetEditorPanels assetEditorPanels()
{
    AssetEditorPanels panels;
    panels.canvasPanel = [](AssetEditorWindow &window) {
        auto *panel = new Canvas2DPanel(&window, QString());
        return AssetEditorCanvasPanel{panel, panel->canvasView()};
    };
    panels.basicTools = [](AssetEditorWindow &window, ToolSet *basic) {
        auto *panel = new ToolSelectionPanel(AssetEditorWindow::tr("Basic Tools"), &window);
        // The set's own order: the user's layout belongs to the main window.
        panel->setUseLayoutConfig(false);
        panel->setToolSet(basic);
        // The second member stays empty, as there is one fixed tool set and nothing to select; the
        // toolbox below fills it with a callback.
        return AssetEditorToolPanel{panel, {}};
    };
    panels.toolbox = [](AssetEditorWindow &window, const QList<ToolSet *> &sets) {
        auto *toolbox = new ToolboxPanel(&window);
        // Connected before the sets are handed over, so a selection made while the toolbox fills
        // already reaches the window.
        QObject::connect(toolbox, &ToolboxPanel::toolSetSelected, &window, &AssetEditorWindow::toolboxSetSelected);
        toolbox->setToolSets(sets);
        return AssetEditorToolPanel{toolbox, [toolbox](ToolSet *set) { toolbox->selectToolSet(set); }};
    };
    panels.documentControls = [](AssetEditorWindow &window) -> PanelBase * {
        auto *controls = new DocumentControlsPanel(&window);
        // One view of one asset: no split, no 3D modes, and snapping has a
        // dock of its own beside it.
        controls->setSplitControlsVisible(false);
        controls->setRenderModeVisible(false);
        controls->setSnapControlsVisible(false);
        QObject::connect(controls, &DocumentControlsPanel::viewEverythingRequested, &window,
                         &AssetEditorWindow::viewEverything);
        QObject::connect(controls, &DocumentControlsPanel::viewSelectionRequested, &window,
                         &AssetEditorWindow::viewSelection);
        return controls;
    };
    panels.attributes = [](AssetEditorWindow &window) {
        auto *attributes = new ObjectAttributesPanel(&window);
        // Three ways in to the same panel: the document, a single object, and a list of objects.
        return AssetEditorAttributes{
            attributes, [attributes](Document *document) { attributes->setDocument(document); },
            [attributes](DocumentObject *object) { attributes->setObject(object); },
            [attributes](const QList<DocumentObject *> &objects) { attributes->setObjects(objects); }};
    };
    panels.strokeFill = [](AssetEditorWindow &window) {
        auto *bar = new ContextStrokeFillBar(&window);
        // The window is the connection's context, so the lambda is not called after the window it
        // refers to has been destroyed. Information shows for 4 seconds, errors for 5.
        QObject::connect(bar, &ContextStrokeFillBar::infoRequested, &window,
                         [&window](const QString &message) { window.statusBar()->showMessage(message, 4000); });
        QObject::connect(bar, &ContextStrokeFillBar::errorRequested, &window,
                         [&window](const QString &message) { window.statusBar()->showMessage(message, 5000); });
        QObject::connect(bar, &ContextStrokeFillBar::assetsChanged, &window, &AssetEditorWindow::assetsChanged);
        return AssetEditorStrokeFill{bar,
                                     [bar](Document *document, DocumentAssetStore *store) {
                                         // One callback sets both, so the bar is not left with the
                                         // store of another document.
                                         bar->setDocument(document);
                                         bar->setAssetStore(store);
                                     },
                                     [bar](const QList<DocumentObject *> &objects) {
                                         bar->setObjects(objects);
                                         // The answer is read after the new objects are set, so it
                                         // tells the editor whether the bar has anything to act on
                                         // for this selection.
                                         return bar->hasTargets();
                                     },
                                     [bar](Canvas2DView *view) { bar->repositionOver(view); }};
    };
    panels.tagFields = [](AssetEditorWindow &window) {
        auto *fields = new DataTagFieldsPanel(&window);
        QObject::connect(fields, &DataTagFieldsPanel::previewObjectPickRequested, &window, [&window] {
            window.statusBar()->showMessage(
                AssetEditorWindow::tr("Select an object in the drawing, then reopen the style to preview."), 5000);
        });
        return AssetEditorTagFields{
            fields, [fields](Document *document, Asset *style) { fields->setContext(document, style); },
            [fields](DocumentObject *object) { fields->setPreviewObject(object); }};
    };
    // The palette is read at each call, not when the table is built, so a call after a theme
    // change gives the new colours.
    panels.dockStyleSheet = [] { return buildAdsStyleSheet(ThemeManager::instance().palette()); };
    return panels;
}

} // namespace VRO
