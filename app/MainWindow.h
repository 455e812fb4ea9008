#pragma once

#include "app/AppForward.h"
#include "app/DockPanels.h"
#include "app/DocumentBinder.h"
#include "app/DocumentSessions.h"
#include "app/FrameSet.h"
#include "app/StackModeMemory.h"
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
    // Built in steps: `betweenBuildSteps` runs after each, so a caller can
    // let the event loop take a turn while the window is made (the start's
    // splash does; nothing of the window shows or takes input meanwhile).
    MainWindow(QWidget *parent, std::function<void()> betweenBuildSteps);
    ~MainWindow() override;

    // The owners of the window's concerns: what the window does not name, its callers ask them.
    const DockPanels &sidePanels() const { return panels; }
    DockArrangement *dockArrangement() const { return arrangement; }
    ContextBarFollower *contextBar() const;
    const FrameSet &viewFrames() const { return frameSet; }
    const WindowChrome &windowChrome() const { return chrome; }
    CommandMenus *commandMenus() const;
    McpService *mcpService() const { return automationService; }
    const DocumentSessions &sessions() const { return documents; }
    const DocumentBinder &documentBinder() const { return *binder; }
    DocumentFlow *documentFlow() const { return flow; }
    WorkbenchSwitch *workbenchSwitch() const;
    SelectionEdits *selectionEdits() const { return edits; }
    const WindowParts &windowParts() const { return parts; }

    // The bound document and its scene: DocumentBinder; the user library.
    Document *document() const { return binder->bound(); }
    Scene *scene() const { return binder->scene(); }
    UserLibraryStore *userLibraryStore();

    // The views and their frames: FrameSet, CaptureSources.
    Canvas2DView *activeCanvas() const;
    Canvas2DView *activeCanvasView() const { return activeCanvas(); }
    void syncCanvasViewToDocument();
    Canvas2DView *viewportSourceCanvas() const;
    void captureFrameViewStates();
    void applyFrameViewState(UnifiedViewport *frame, int index);
    void restoreDesignViewState();
    void bindSecondaryDesignFrame(Canvas2DView *view);
    Canvas2DPanel *createSecondaryPaperCanvas(UnifiedViewport *frame);
    Viewport3D *createSecondaryViewport3D(UnifiedViewport *frame);
    void placeLibraryItem(const QString &source, const QString &item, const QPointF &at);
    Viewport3DSource *viewportSource3D() const;
    QList<Viewport3D *> allViewports3D() const;
    void applyActive3DTool(Tool *tool);
    void raise3DDock();

    // The stroke-and-fill bar and the truss actions: ContextBarFollower.
    void updateContextBar(const QList<VRO::DocumentObject *> &selection);
    void repositionContextBar();
    void scheduleContextBarReposition();

    // The docks: DockArrangement.
    void resetStrayDockCursor();
    void migrateLegacyPaperworkDocks();
    void showPanelFloating(ads::CDockWidget *panel);
    void applyDefaultLayout();
    void applyDefaultDockSizing();
    void restoreDefaultPanels();

    // The status line: WindowChrome.
    void updateToolStatusMessage();
    void loadProgressStep(double fraction, const QString &caption);

    // The tabs, opening and saving: DocumentSessions, DocumentFlow.
    bool openFile(const QString &path, bool showErrors);
    QString activeDocumentFilePath() const { return documents.activeFilePath(); }
    QString activeDocumentTitle() const { return documents.activeTitle(); }
    int sessionIndexForPath(const QString &path, int exceptIndex = -1) const { return documents.indexForPath(path, exceptIndex); }
    void activateSession(int index);
    bool closeSession(int index);
    void rebuildDocumentTabs();
    void styleDocumentTabCloseButtons();
    void flushPostOpenInit();
    bool saveDocumentAs(const QString &path, QString *error);
    void applyNewDocument(std::unique_ptr<Document> document);
    void setDocument(Document *document);

    // Workbenches and tools: WorkbenchSwitch.
    void setWorkbench(Workbench *workbench);
    Workbench *currentWorkbench() const;
    bool isPaperworkMode() const;
    void applyActiveDesignTool(Tool *tool);
    Tool *activeDesignTool() const { return designTool; }
    DesignWorkbench *designWorkbench = nullptr;
    PaperworkWorkbench *paperworkWorkbench = nullptr;

    // Readiness: ReadyMarkers.
    void traceReadyMarkers(const QString &what, bool firstPaint);

    // What the start, the benches and the crash reporting set.
    std::function<void(double, const QString &)> loadProgressCallback; // an open's progress before the window shows (the splash)
    std::function<void()> loadTurnCallback; // turns while an open reads, before the window shows
    std::function<void()> crashTestCallback; // run by the Debug menu's "Send Test Event"
    bool benchMode = false; // a bench's window: opening and closing leave the configuration, recent files and dock layout alone
    AppConfig appConfig;
    static QString windowGeometryKey();
    static QString windowStateKey();
    std::array<qint64, 5> lastOpenTimings{-1, -1, -1, -1, -1}; // store ms, view ms, commit us, paint us, post us of the last open

    // The menus: CommandMenus.
    void rebuildOpenRecentMenu();
    void rebuildLoadPanelsMenu();
    void rebuildDeletePanelsMenu();
    void rebuildWindowsMenu();
    void loadPanelsPreset(const QString &name);
    void deletePanelsPreset(const QString &name);

    // Imports and scripted tools: ImportRunner (MainWindowImport*.cpp).
    bool importFileAtPath(const QString &path);
    void runImport(std::unique_ptr<Importer> importer);
    void runImportWithPath(std::unique_ptr<Importer> importer, const QString &path, std::optional<QPointF> dropPoint = std::nullopt);
    bool importImageFile(const QString &path);
    void scriptImportFileConfigured(const QString &path, bool interactive, const QMap<QString, QVariant> &options);
    QAction *registerScriptedTool(std::unique_ptr<Tool> tool, const QString &toolSetName);
    void unregisterScriptedTool(Tool *tool);
    const QList<QAction *> &scriptedToolActions() const { return scriptedToolShortcutActions; }

    // The library panel's requests: LibraryActions (MainWindowLibrary*.cpp).
    bool perfInteractArmLightingPlacement(const QString &sourceId, const QString &itemId, const QString &displayName);
    QString exportToUserLibrary(const QString &objectId);
    Q_INVOKABLE QString exportLayoutToUserLibrary(VRO::TitleBlockLayout *layout);
    void onExportAssetToLibrary(VRO::Asset *asset);
    void onExportTitleBlockLayoutToLibrary(const QString &layoutId);
    UniqueId scriptImportLibraryItem(const QString &sourceId, const QString &itemId);
    QImage captureSheetImage(PaperProperties *sheet, const QRectF &rect, const QSize &size, const QColor &background);

    // Tools menu commands: SelectionEdits, ToolWindows.
    RescaleTool *rescaleTool();
    void openAssetEditorWindow(Asset *asset);

private:
    // The window's own slots as drop and request targets, connected once per view.
    void connectViewport3DDrops(Viewport3D *view);
    void connectCanvasRequests(Canvas2DView *view);
    void showPlacementFailure(const QString &text);
    void installAutomationHost();

public slots:
    void onOpenTransformDialog();
    void onOpenRescaleDialog();
    void onOpenDuplicateArrayDialog();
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
    void ready(); // after the first painted frame
    void documentChanged(VRO::Document *document);
    void sceneChanged(VRO::Scene *scene);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus(); // these build and wire the members below
    void buildDocumentTabBar();
    // Lets the caller's turn run between two steps of the window's making.
    void takeBuildTurn();
    void setupDockWidgets(QWidget *host);
    // Wires the DMX patch to the views and the document once it is made.
    void wireLatePanel(ads::CDockWidget *dock);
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
    QPointer<CommandMenus> menus; // canvases going after it still report their selections
    SelectionEdits *edits = nullptr;
    ads::CDockManager *dockManager = nullptr;
    FrameSet frameSet;
    DockPanels panels;
    std::function<void()> buildTurn; // while the window is made; then empty
    McpService *automationService = nullptr;
    QPointer<ContextBarFollower> contextFollower; // frames and canvases going after it still report to it
    DocumentFlow *flow = nullptr;
    DocumentSessions documents;
    UserLibraryOnDemand userLibrary;
    DocumentBinder *binder = nullptr;
    QPointer<WorkbenchSwitch> workbenches; // tools going after it still report to it
    Tool *designTool = nullptr;
    StackModeMemory stackMemory;
    QList<QAction *> scriptedToolShortcutActions;
    DockArrangement *arrangement = nullptr;
    friend class WindowParts;
    WindowParts parts; // the command owners, built from the state above; last, so they go first
};

} // namespace VRO
