#pragma once

#include "app/CaptureSources.h"
#include "app/DockPanels.h"
#include "app/DocumentBinder.h"
#include "app/DocumentSessions.h"
#include "app/FrameSet.h"
#include "app/WindowChrome.h"
#include "scene/data/document/UniqueId.h"
#include "settings/AppConfig.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QPainterPath;
class QMenu;
class QMenuBar;
class QTimer;

namespace ads {
class CDockManager;
class CDockWidget;
}

namespace VRO {

namespace Scripting {
struct ImportPlan;
} // namespace Scripting

class Canvas2DPanel;
class DockArrangement;
class Document;
class McpService;
class SelectionEdits;
class SelectionModel;
class UnifiedViewport;
class ViewportSplitHost;
class Viewport3D;
class Viewport3DSource;
class ContextBarFollower;
class LightingDeviceTool;
class LightingDevice;
class GlobalLibrarySource;
class TitleBlockLayout;
class DataTagsWindow;
class SnapControlsWidget;
class TitleBlockWindow;
class AutoSheetsSession;
class AutomationHooks;
class LayoutEditorDialog;
class PaperProperties;
class SceneObject;
class ToolFollower;
class ToolWindows;
class DocumentObject;
class DocumentStore;
class Importer;
class ImportRunner;
class LibraryActions;
class PaperRoom;
class PlaceActorTool;
class ReadyMarkers;
class PartOriginWindow;
class Actor;
class Asset;
struct ImportContext;
class FileExports;
class Canvas2DView;
class CommandMenus;
struct ParkedCanvasView;
class DesignWorkbench;
class GeneralSceneDescription;
class PaperworkWorkbench;
class Tool;
class AlignDistributePanel;
class AssetEditorWindow;
class DuplicateArrayDialog;
class GpuDrawCallPanel;
class ProjectObjectsPanel;
class ProjectionDebugDialog;
class RescaleTool;
class TileDebugPanel;
class Viewport;
class UserLibraryStore;
class ToolSet;
class Workbench;
class WorkbenchSwitch;
class Scene;
class StatusMessages;
class StatusOverlay;
class StatusProgressBar;

class DocumentFlow;

class MainWindow : public QMainWindow
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/paperwork/TitleBlockLayout.h")
public:
    using DocumentSession = VRO::DocumentSession;

    explicit MainWindow(QWidget *parent = nullptr);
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
    ImportRunner *importRunner() const { return imports; }
    LibraryActions *libraryRequests() const { return libraryActions; }
    SelectionEdits *selectionEdits() const { return edits; }
    ToolWindows *toolWindowSet() const { return toolWindows.get(); }
    CaptureSources *captures() const { return captureSources; }
    ReadyMarkers *readyMarkers() const { return readyMarks; }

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
    void onOpenAlignDistribute();
    void onOpenProjectInfo();
    void onToolSearchRequested();
    void onFindInLibraryShortcut();
    void onFindInLibrary(const QString &assetId);
    void onOpenAssetPicker();
    void onPopOutAssetEditor();
    void onEditAssetRequested(VRO::Asset *asset);
    // Edits how layers, types and departments show in a sheet viewport of
    // the active document; one undo step "Viewport Setup".
    void onViewportSetupRequested(VRO::Viewport *viewport);
    // Replaces the active canvas's selection with every span connected to
    // its selected truss and pipe members; nothing without such members.
    void selectConnectedSpans();
    // Selects the detached data tags on the active canvas.
    void selectDetachedDataTags();
    void onNewTitleBlockPart();
    void onShowGpuDrawCallInspector();
    void onShowTileInspector();
    void onShowSceneObjectsPanel();
    void onShowProjectionDebugDialog();
    void onOpenSchemaEditor();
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
    void onExportSheets(int format);
    void onExportDxf();
    void onExportMvr();

public:
    // The canvas's "Replace Symbol…": the actors take the asset picked from
    // the document, in one step.
    void onReplaceSymbolRequested(const QList<VRO::Actor *> &actors);
    // --- following the active tool (bodies in MainWindowToolFollow.cpp,
    // MainWindowGhost.cpp, MainWindowDuplicate.cpp, MainWindowPaperRoom.cpp)
    void onActiveToolChanged(VRO::Tool *tool);
    Tool *followedTool() const;
    // Shows and raises the Library panel with its search field focused.
    void openLibraryBrowser();
    // The data tags window and its requests.
    void updateDataTagsWindow(VRO::Tool *tool);
    DataTagsWindow *dataTagsWindow() const;
    void editDataTagStyle(const VRO::UniqueId &styleId);
    void newDataTagStyle();
    void duplicateDataTagStyle(const VRO::UniqueId &styleId);
    // The Library brought forward on the user library's data tag styles,
    // the starter styles written into it first when it holds none.
    void showDataTagStylesInLibrary();
    void updateDetachedTagCount();
    Q_INVOKABLE int detachedDataTagCount() const;
    // Tool windows (MainWindowToolWindows.cpp).
    void updateTitleBlockWindow(VRO::Tool *tool);
    TitleBlockWindow *titleBlockWindow() const;
    // The title block window's layout onto the active sheet, one step.
    void applyTitleBlockToCurrentSheet();
    // Where a tool window first opens: beside the active canvas's corner.
    QPoint toolWindowPosition() const;
    // Activates a tool of a set as if it was picked in tool search.
    void onSearchedToolChosen(VRO::ToolSet *set, VRO::Tool *tool);
    // The fixture that follows the cursor before a click places it.
    void armFixtureGhost(VRO::LightingDeviceTool *tool);
    void commitFixtureGhost(VRO::LightingDeviceTool *tool, const QPointF &point);
    void discardFixtureGhost();
    QPointF fixtureGhostWorldPos(VRO::LightingDeviceTool *tool) const;
    QList<UniqueId> fixtureGhostObjects() const;
    // A live copy of one fixture, truss or pipe carried by its placement
    // tool; false when the caller should fall back to a quick duplicate.
    bool startPlacementDuplicate(VRO::Canvas2DView *view, VRO::SceneObject *object);
    void finishPlacementDuplicate();
    Tool *placementDuplicateCarrier() const;
    // The container that holds a sheet's content; made on first request.
    GeneralSceneDescription *sheetContainerFor(VRO::PaperProperties *sheet);
    PaperProperties *activeSheet() const;
    // Shows the sheet on the paper canvas, the sheet bar and the stack; its
    // space is made when missing only with `createSpace`.
    void showPaperSheet(VRO::PaperProperties *sheet, bool createSpace = true);
    // The sheet controls picked a sheet: paper, stack and active container follow.
    void followActiveSheet(VRO::PaperProperties *sheet);
    // --- script and automation hooks (MainWindowHooks.cpp)
    // Exports each (sheet id, path) job; empty on success, else the first error.
    QString scriptExportSheetsPdf(const QList<QPair<VRO::UniqueId, QString>> &jobs, int dpi);
    static int clampExportDpi(int dpi);
    // The lighting device a library placement added, or a null id.
    UniqueId scriptPlaceLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at);
    // A fixture type the document keeps with its GDTF file, placed at the
    // plan point; null when the item is none or could not be built.
    VRO::LightingDevice *placeDocumentFixture(const QString &itemId, const QPointF &at);
    void scriptWaitIdle();
    // Opens the in-canvas text editor on the object on a later turn.
    void scriptEditText(const VRO::UniqueId &id);
    // The design scene's rectangle as the sheet viewports' source canvas
    // draws it; null without a document or that canvas.
    QImage captureDesignImage(const QRectF &rect, const QSize &size, const QColor &background);
    // The hidden 3D view sheet viewports capture from, or null.
    Viewport3D *captureViewport3D() const;
    // The sheet viewports' source canvas follows the document only while it
    // has sheet viewports; a capture binds it to the active document for
    // its own length. True when this call bound it and release must follow.
    bool bindCaptureSource();
    void releaseCaptureSource();
    // Automation captures come in bursts, and binding the source costs as
    // much as the render: it stays bound until kCaptureSourceHoldMs after
    // the last capture, then the window's own rule applies again.
    void holdCaptureSource();
    static constexpr int kCaptureSourceHoldMs = CaptureSources::kHoldMs;
    // The menu bar inside the frameless title bar, or null.
    QMenuBar *appMenuBar() const;
    SnapControlsWidget *snapControls() const;
    // Frames the objects in the active canvas on a later turn; pans only
    // when they fit with room to spare. Never changes the selection.
    void revealObjects(const QList<VRO::UniqueId> &ids);
    // --- panel wiring (MainWindowWiring.cpp)
    void showViewModeBlockMessage(const QString &text);
    void showToolErrorMessage(const QString &text);
    void showToolWarning(const QString &text);
    void showFilteredObjectWarning(const QString &text);
    // A title block layout dropped on paper goes onto the active sheet.
    void applyDroppedTitleBlock(const QString &sourceId, const QString &itemId);
    // Docks, snapping, tint and the active container of the workbench.
    void updateModePanels();
    // A sheet viewport of the crop outline drawn on the design canvas, on the
    // sheet and at the scale the user picks; then the sheet is shown.
    void onCreateViewportRequested(const QPainterPath &cropPath, const QList<VRO::DocumentObject *> &cropObjects);
    // Gives the Stack and Sheets areas room in their splitters.
    void ensurePaperworkPanelRoom();
    // Auto Sheets: an interactive preview over the paper canvas, one at a
    // time; every settle of the window cancels it.
    void onAutoSheetsRequested();
    void cancelAutoSheets();
    AutoSheetsSession *autoSheetsPreview() const;
    // A sheet or sheet space about to leave the document is taken off the
    // paper canvas and the sheet controls first.
    void forgetRemovedPaperSheet(VRO::DocumentObject *object);
    // The title block layout editor, one at a time; null edits a new layout.
    void openLayoutEditor(VRO::TitleBlockLayout *layout);
    LayoutEditorDialog *layoutEditorDialog() const;

public slots:
    void onStartDuplicate();
    void forgetWaitingDuplicate();
    void onSendTestEvent();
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
    void onUnsupportedFilesDropped(const QList<QString> &files);
    // A double click on a library asset: a data tag style, a GDTF fixture
    // or any other symbol (armed in Place Actor).
    void onActorDoubleClicked(VRO::Asset *asset);
    // Selects the new part's actor, arms the set-origin tool on it and opens
    // "Set Part Origin" (closing one already open).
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
    QString sourceDisplayName(const QString &sourceId) const;
    void buildMenus();
    void buildDocumentTabBar();
    void setupDockWidgets(QWidget *host);
    void setupDesignFrames();
    // Gives the hidden viewport source the bound document once it holds a
    // sheet viewport: until then nothing renders from it, and its providers
    // would double the cost of every open.
    void bindViewportSource();
    // Hands every new document and scene registry to the views and panels.
    void connectLifecycleObservers();
    void setupDocumentBinder();
    // Imports, desktop drops and merges into the active document.
    void setupImports();
    void setupFileExports();
    void setupSelectionEdits();
    void setupLibraryActions();
    void setupAutomationHooks();
    void setupPaperRoom();
    void setupDockArrangement();
    void setupWorkbenchSwitch();
    void setupCaptureSources();
    void setupToolFollower();
    void duplicateUnderPointer();
    void connectLibraryActions();

    // The title bar, the document tabs, the status line and the mode switch.
    WindowChrome chrome;
    // Canvases going after it still report their selections.
    QPointer<CommandMenus> menus;
    SelectionEdits *edits = nullptr;
    ads::CDockManager *dockManager = nullptr;
    // The views and the side panels, the window's children.
    FrameSet frameSet;
    DockPanels panels;
    McpService *automationService = nullptr;
    // Frames and canvases going after it still report to it.
    QPointer<ContextBarFollower> contextFollower;
    void setupContextBar();
    QPointer<CaptureSources> captureSources;

    // The tabs, and the active tab's document and store.
    // Opening, switching and closing them, in the order views follow.
    DocumentFlow *flow = nullptr;
    void setupDocumentFlow();
    DocumentSessions documents;
    std::unique_ptr<UserLibraryStore> userLibrary;
    bool userLibraryTried = false;
    // The bound document, its wiring and the scene registry that follows it.
    DocumentBinder *binder = nullptr;

    // Tools going after it still report to it.
    QPointer<WorkbenchSwitch> workbenches;
    Tool *designTool = nullptr;

    ReadyMarkers *readyMarks = nullptr;

    ImportRunner *imports = nullptr;
    FileExports *fileExports = nullptr;
    QList<QAction *> scriptedToolShortcutActions;
    LibraryActions *libraryActions = nullptr;
    AutomationHooks *hooks = nullptr;
    PaperRoom *paperRoom = nullptr;
    DockArrangement *arrangement = nullptr;
    void connectPanelWiring();
    void connectDocumentControls();
    // Both go with the window's members: the canvases' last reports, sent as
    // the child widgets go, find neither.
    std::unique_ptr<StatusMessages> toolMessages;
    std::unique_ptr<ToolFollower> follower;
    void setupToolWindows();
    std::unique_ptr<ToolWindows> toolWindows;
};

} // namespace VRO
