#pragma once

#include "app/AppForward.h"
#include "app/DockPanels.h"
#include "app/DocumentBinder.h"
#include "app/DocumentSessions.h"
#include "app/FrameSet.h"
#include "app/UserLibraryOnDemand.h"
#include "app/WindowChrome.h"
#include "app/WindowParts.h"
#include "scene/data/document/UniqueId.h"
#include "settings/AppConfig.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace VRO {

class MainWindow : public QMainWindow
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/paperwork/TitleBlockLayout.h")
public:
    using DocumentSession = VRO::DocumentSession;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    StatusOverlay *statusOverlay() const { return chrome.overlay(); }
    StatusProgressBar *statusProgressBar() const { return chrome.progressBar(); }
    QAction *undoActionItem() const;
    QAction *redoActionItem() const;
    QAction *saveActionItem() const;
    Scene *scene() const { return binder->scene(); }
    GeneralSceneDescription *designContainer() const { return binder->designContainer(); }
    DocumentStore *activeStore() const { return documents.activeStore(); }
    // Opened at its default place on first use, so windows that never touch
    // the library (benches, exports) leave no library file behind.
    UserLibraryStore *userLibraryStore();
    ads::CDockManager *docks() const { return dockManager; }
    Canvas2DView *designCanvasView() const { return frameSet.designCanvas(); }
    Canvas2DView *paperCanvasView() const { return frameSet.paperCanvas(); }
    // The canvas that receives tools: the paper one in paperwork, else the
    // active design frame's.
    Canvas2DView *activeCanvas() const;
    Canvas2DView *activeCanvasView() const { return activeCanvas(); }
    Canvas2DPanel *activeCanvasPanel() const;
    // Copies the design views' cameras and the split into the document, so
    // it reopens alike.
    void syncCanvasViewToDocument();

    // --- frames
    Canvas2DPanel *designCanvasPanel() const { return frameSet.designPanel(); }
    // The hidden canvas sheet viewports render from; never shown.
    Canvas2DView *viewportSourceCanvas() const;
    Canvas2DPanel *paperCanvasPanel() const { return frameSet.paperPanel(); }
    UnifiedViewport *primaryViewport() const { return frameSet.primaryFrame(); }
    ViewportSplitHost *viewportSplitHost() const { return frameSet.splitHost(); }
    // Split layout and every frame's view into the document.
    void captureFrameViewStates();
    // Shows the document's stored view of frame `index` in the frame.
    void applyFrameViewState(UnifiedViewport *frame, int index);
    // Split layout and primary frame view of the bound document.
    void restoreDesignViewState();
    // Wires a secondary frame's design canvas like the primary one.
    void bindSecondaryDesignFrame(Canvas2DView *view);
    Canvas2DPanel *createSecondaryPaperCanvas(UnifiedViewport *frame);
    Viewport3D *createSecondaryViewport3D(UnifiedViewport *frame);
    // Drops onto a 3D view place through the library and report failures as the canvases do.
    void connectViewport3DDrops(Viewport3D *view);
    // Library items dropped on any view, and drops that view refused, end here.
    void placeLibraryItem(const QString &source, const QString &item, const QPointF &at);
    void showPlacementFailure(const QString &text);
    Viewport3D *primaryViewport3D() const { return frameSet.primary3D(); }
    Viewport3DSource *viewportSource3D() const;
    // The primary 3D view first, then the secondary frames' in frame order.
    QList<Viewport3D *> allViewports3D() const;
    void applyActive3DTool(Tool *tool);
    // The primary frame in 3D, its dock open and in front.
    void raise3DDock();
    QAction *toggle2D3DAction() const { return frameSet.toggle3D(); }
    // Shows, fills and places the bar and the truss actions for a selection.
    void updateContextBar(const QList<VRO::DocumentObject *> &selection);
    void repositionContextBar();
    // One deferred reposition for any number of requests in one pass.
    void scheduleContextBarReposition();
    // Drops splitter cursors a dock drag left behind.
    void resetStrayDockCursor();
    // Puts Sheets below Object Attributes with Stack beside it when an older
    // layout keeps them in the left column, tabbed with Object Organization
    // or stacked in the right column; any other arrangement stays.
    void migrateLegacyPaperworkDocks();

    // --- panels
    // The side panels, the window's chrome, its menus and where the docks
    // stand, each from its owner.
    const DockPanels &sidePanels() const { return panels; }
    DockArrangement *dockArrangement() const { return arrangement; }
    // The stroke-and-fill bar and the truss actions, and what they follow.
    ContextBarFollower *contextBar() const;
    // The views, their frames and the state the document keeps of them.
    const FrameSet &viewFrames() const { return frameSet; }
    const WindowChrome &windowChrome() const { return chrome; }
    CommandMenus *commandMenus() const;
    McpService *mcpService() const { return automationService; }
    // Gives the automation service what its tools read of this window.
    void installAutomationHost();
    // The active tool's name, shortcut and mode before the input hints.
    void updateToolStatusMessage();
    // Copies the configuration's snapping switches and strengths into the
    // snap engine of each canvas.
    void applySnapSettings();
    // Shows the panel as a visible floating window centred on the screen.
    void showPanelFloating(ads::CDockWidget *panel);
    void applyDefaultLayout();
    // Sizing when no built-in layout could be restored.
    void applyDefaultDockSizing();
    // The default layout again, with a note in the status overlay.
    void restoreDefaultPanels();

    // A load-progress report reaches the loading bar only while a job runs.
    void loadProgressStep(double fraction, const QString &caption);

    // Opens a document file in a tab; true when it is open afterwards (also
    // when it already was). A failure shows the box "Open Failed" only when
    // showErrors is set and leaves the tabs as they were.
    bool openFile(const QString &path, bool showErrors);
    // The document bound to the window's views and signals.
    Document *document() const { return binder->bound(); }

    // --- sessions
    const DocumentSessions::List &documentSessions() const { return documents.all(); }
    int activeSession() const { return documents.activeIndex(); }
    // The active tab's file and title; empty when no tab is active.
    QString activeDocumentFilePath() const { return documents.activeFilePath(); }
    QString activeDocumentTitle() const { return documents.activeTitle(); }
    // The session showing path (another session than `exceptIndex`), or -1.
    int sessionIndexForPath(const QString &path, int exceptIndex = -1) const { return documents.indexForPath(path, exceptIndex); }
    void activateSession(int index);
    // False when the tab stayed open: its document could not be saved, or a
    // script still works on it.
    bool closeSession(int index);
    void rebuildDocumentTabs();
    void styleDocumentTabCloseButtons();
    // Runs the active session's deferred post-open work now, when pending.
    void flushPostOpenInit();

    // --- saving
    // Saves the active document in place (an untitled one needs a path).
    bool saveActiveDocument(QString *error);
    bool saveDocumentAs(const QString &path, QString *error);

    // --- workbenches and tools
    void setWorkbench(Workbench *workbench);
    Workbench *currentWorkbench() const;
    bool isPaperworkMode() const;
    // Gives the design canvases the tool (null clears it everywhere).
    void applyActiveDesignTool(Tool *tool);
    Tool *activeDesignTool() const { return designTool; }
    ToolSet *generalSet() const;
    ToolSet *drawingSet() const;
    const QList<QAction *> &toolActions() const;

    DesignWorkbench *designWorkbench = nullptr;
    PaperworkWorkbench *paperworkWorkbench = nullptr;

    // --- document binding
    void applyNewDocument(std::unique_ptr<Document> document);
    void setDocument(Document *document);

    // Queues the lifecycle marks "<what>: ready (idle)" for the next idle
    // turn and, with firstPaint, "<what>: ready (painted)" for the next frame.
    void traceReadyMarkers(const QString &what, bool firstPaint);
    // The 3D warm-up holds the GUI thread while the 3D view's first frame is
    // drawn: held, it waits for the painted mark of `what`, so the window is
    // laid out and painted first (at most a few seconds).
    void holdWarmupUntilPainted(const QString &what);

    // Progress of an open while the window is not yet visible (the splash).
    std::function<void(double, const QString &)> loadProgressCallback;
    // Run by the "Send Test Event" debug command when set.
    std::function<void()> crashTestCallback;
    // A performance bench's window: opening files and closing leave the
    // configuration, the recent files and the dock layout alone.
    bool benchMode = false;

    AppConfig appConfig;
    // Per-user settings keys of the window's geometry and dock arrangement.
    static QString windowGeometryKey();
    static QString windowStateKey();
    // Store ms, view ms, commit us, paint us, post us of the last open.
    std::array<qint64, 5> lastOpenTimings{-1, -1, -1, -1, -1};

    // --- menus
    void rebuildOpenRecentMenu();
    void rebuildLoadPanelsMenu();
    void rebuildDeletePanelsMenu();
    // Every panel by title, checked when open; picking one floats it.
    void rebuildWindowsMenu();
    void loadPanelsPreset(const QString &name);
    void deletePanelsPreset(const QString &name);

    // --- imports (MainWindowImport*.cpp)
    // Imports one file with the importer of its suffix; false when there is
    // no document or no importer.
    bool importFileAtPath(const QString &path);
    void runImport(std::unique_ptr<Importer> importer);
    void runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                           std::optional<QPointF> dropPoint = std::nullopt);
    // Adds the image to the document's assets; false on failure.
    bool importImageFile(const QString &path);
    // Context of an import step from the window's state now.
    ImportContext importContext(std::optional<QPointF> dropPoint) const;
    // A script's import, run after the script has finished.
    void scriptImportFileConfigured(const QString &path, bool interactive, const QMap<QString, QVariant> &options);
    Scripting::ImportPlan planScriptImport(const QString &path, bool interactive,
                                           const QMap<QString, QVariant> &options);
    // The tool's action, or null when it was not registered.
    QAction *registerScriptedTool(std::unique_ptr<Tool> tool, const QString &toolSetName);
    void unregisterScriptedTool(Tool *tool);
    const QList<QAction *> &scriptedToolActions() const { return scriptedToolShortcutActions; }
    PlaceActorTool *placeActorToolItem() const;
    // --- title block parts and the fixture bench (MainWindowPartOrigin.cpp)
    // The open "Set Part Origin" window, or null.
    PartOriginWindow *partOriginWindowItem() const;
    // A view's context-menu requests (new title block parts, symbol
    // replacement, viewport setup, finding in the library); once per view.
    void connectCanvasRequests(Canvas2DView *view);
    // Arms the first fixture placement tool with a library fixture; false
    // without both ids, a workbench or such a tool.
    bool perfInteractArmLightingPlacement(const QString &sourceId, const QString &itemId,
                                          const QString &displayName);
    // Error text, empty on success.
    QString exportToUserLibrary(const QString &objectId);
    // --- library exports and imports (MainWindowLibraryExport.cpp, MainWindowLibraryScript.cpp)
    Q_INVOKABLE QString exportLayoutToUserLibrary(VRO::TitleBlockLayout *layout);
    void onExportAssetToLibrary(VRO::Asset *asset);
    void onExportTitleBlockLayoutToLibrary(const QString &layoutId);
    // The library panel's user library source bound to the user library and
    // the active document's asset store; null without a panel.
    GlobalLibrarySource *preparedUserLibrarySource();
    // The definition a library item brought into the document, or a null id.
    UniqueId scriptImportLibraryItem(const QString &sourceId, const QString &itemId);
    // A null image when the sheet has no container (none is created).
    QImage captureSheetImage(PaperProperties *sheet, const QRectF &rect, const QSize &size, const QColor &background);
    // The hidden paperwork canvas a sheet capture renders with, showing `container`.
    std::unique_ptr<Canvas2DView> makeSheetCaptureCanvas(GeneralSceneDescription *container);

    // --- Tools, Debug, Import and Export menu commands
    QMenu *toolsMenu() const;
    QMenu *debugMenu() const;
    QMenu *importMenu() const;
    QMenu *exportMenu() const;
    QMenu *helpMenu() const;
    AlignDistributePanel *alignDistributePanel() const;
    DuplicateArrayDialog *duplicateArrayDialog() const;
    GpuDrawCallPanel *gpuDrawCallPanel() const;
    TileDebugPanel *tileDebugPanel() const;
    ProjectObjectsPanel *projectObjectsPanel() const;
    ProjectionDebugDialog *projectionDebugDialog() const;
    RescaleTool *rescaleTool();
    AssetEditorWindow *assetEditorWindow() const;
    // Opens the asset in the asset editor window (created on first use).
    void openAssetEditorWindow(Asset *asset);
    // Closes the align panel, putting previewed objects back first.
    void discardAlignPanel();
    // Seeds the user library's generic truss rows and reports the outcome;
    // true when every row was written.
    bool seedGenericTrussLibraryCommand();
    // The Debug menu's two rendering switches.
    void setTextGreekingDisabled(bool disabled);
    void setDraftingProjection(bool on);

public slots:
    void onOpenTransformDialog();
    void onOpenRescaleDialog();
    void onOpenDuplicateArrayDialog();
    void onOpenAlignDistribute();
    void onToolSearchRequested();
    void onFindInLibraryShortcut();
    void onFindInLibrary(const QString &assetId);
    void onPopOutAssetEditor();
    void onEditAssetRequested(VRO::Asset *asset);
    void onViewportSetupRequested(VRO::Viewport *viewport);
    void selectDetachedDataTags();
    void onShowGpuDrawCallInspector();
    void onShowTileInspector();
    void onShowSceneObjectsPanel();
    void onShowProjectionDebugDialog();
    void onBatchConvertDwg();
    void onMergeFromFile();
    void onImportFile();
    void onImportImage();
    void onImportDwg();
    void onImportPdf();
    void onImportSvg();
    void onImportGdtf();
    void onImportMvr();
    void onImportModel3d();
    void onExportMvr();

public:
    // The command owners (WindowParts).
    const WindowParts &windowParts() const { return parts; }
    // The library's commands: LibraryActions.
    void onReplaceSymbolRequested(const QList<VRO::Actor *> &actors);
    // Following the active tool, its ghost and duplicate: ToolFollower.
    void onActiveToolChanged(VRO::Tool *tool);
    void onSearchedToolChosen(VRO::ToolSet *set, VRO::Tool *tool);
    void armFixtureGhost(VRO::LightingDeviceTool *tool);
    void commitFixtureGhost(VRO::LightingDeviceTool *tool, const QPointF &point);
    void discardFixtureGhost();
    QPointF fixtureGhostWorldPos(VRO::LightingDeviceTool *tool) const;
    bool startPlacementDuplicate(VRO::Canvas2DView *view, VRO::SceneObject *object);
    void finishPlacementDuplicate();
    // The data tags and title block windows: ToolWindows.
    void updateDataTagsWindow(VRO::Tool *tool);
    void updateDetachedTagCount();
    Q_INVOKABLE int detachedDataTagCount() const;
    void updateTitleBlockWindow(VRO::Tool *tool);
    void openLayoutEditor(VRO::TitleBlockLayout *layout);
    // Sheets, sheet viewports and Auto Sheets: PaperRoom (a settle of the window cancels Auto Sheets).
    GeneralSceneDescription *sheetContainerFor(VRO::PaperProperties *sheet);
    PaperProperties *activeSheet() const;
    void showPaperSheet(VRO::PaperProperties *sheet, bool createSpace = true);
    void onCreateViewportRequested(const QPainterPath &cropPath, const QList<VRO::DocumentObject *> &cropObjects);
    void onAutoSheetsRequested();
    void cancelAutoSheets();
    // Script and automation hooks: AutomationHooks; captures: CaptureSources.
    QString scriptExportSheetsPdf(const QList<QPair<VRO::UniqueId, QString>> &jobs, int dpi);
    UniqueId scriptPlaceLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at);
    void scriptWaitIdle();
    void scriptEditText(const VRO::UniqueId &id);
    void revealObjects(const QList<VRO::UniqueId> &ids);
    QImage captureDesignImage(const QRectF &rect, const QSize &size, const QColor &background);
    Viewport3D *captureViewport3D() const;
    // The chrome and the panels: WindowChrome, DockPanels, DockArrangement, StatusMessages.
    QMenuBar *appMenuBar() const;
    SnapControlsWidget *snapControls() const;
    void showViewModeBlockMessage(const QString &text);
    void showToolErrorMessage(const QString &text);
    void updateModePanels();
    void ensurePaperworkPanelRoom();

public slots:
    void onStartDuplicate();
    void onOpenPreferences();
    void onSavePanelsPreset();
    void onCopy();
    void onCut();
    void onPaste();
    void onPasteInPlace();
    void updateClipboardActions();
    void onNewDocument();
    void onDocumentTabChanged(int index);
    void onDocumentTabCloseRequested(int index);
    void onSaveDocument();
    void onSaveAsDocument();
    void onOpenDocument();
    void onUndo();
    void onRedo();
    void updateUndoRedoActions();
    void onToolSetSelected(VRO::ToolSet *set);
    void onToolActivated(VRO::ToolSet *set, VRO::Tool *tool);
    void onToolActivationRequested(VRO::ToolSet *set, VRO::Tool *tool);
    void onSelectToolRequested();
    void onActorDoubleClicked(VRO::Asset *asset);
    void openPartOriginWindow(VRO::Canvas2DView *view, VRO::Asset *asset, VRO::Actor *actor);

signals:
    // After the first painted frame.
    void ready();
    void documentChanged(VRO::Document *document);
    void sceneChanged(VRO::Scene *scene);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Building and wiring the members below.
    void buildMenus();
    void buildDocumentTabBar();
    void setupDockWidgets(QWidget *host);
    void setupDesignFrames();
    void connectLifecycleObservers();
    void setupDocumentBinder();
    void setupDocumentFlow();
    void setupSelectionEdits();
    void setupDockArrangement();
    void setupWorkbenchSwitch();
    void setupContextBar();
    void connectPanelWiring();
    void connectDocumentControls();

    WindowChrome chrome;
    // Canvases going after it still report their selections.
    QPointer<CommandMenus> menus;
    SelectionEdits *edits = nullptr;
    ads::CDockManager *dockManager = nullptr;
    FrameSet frameSet;
    DockPanels panels;
    McpService *automationService = nullptr;
    // Frames and canvases going after it still report to it.
    QPointer<ContextBarFollower> contextFollower;
    DocumentFlow *flow = nullptr;
    DocumentSessions documents;
    UserLibraryOnDemand userLibrary;
    DocumentBinder *binder = nullptr;
    // Tools going after it still report to it.
    QPointer<WorkbenchSwitch> workbenches;
    Tool *designTool = nullptr;
    QList<QAction *> scriptedToolShortcutActions;
    DockArrangement *arrangement = nullptr;
    // Built from the state above; last, so it goes first.
    friend class WindowParts;
    WindowParts parts;
};

} // namespace VRO
