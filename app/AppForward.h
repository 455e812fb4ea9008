#pragma once

// The classes the window's header names only by pointer or reference, so
// that including it does not pull in their headers.

class QAction;
class QMenu;
class QMenuBar;
class QPainterPath;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace VRO {

namespace Scripting {
struct ImportPlan;
} // namespace Scripting

class Actor;
class AlignDistributePanel;
class Asset;
class AssetEditorWindow;
class Canvas2DPanel;
class Canvas2DView;
class CommandMenus;
class ContextBarFollower;
class DesignWorkbench;
class DockArrangement;
class Document;
class DocumentFlow;
class DocumentObject;
class DocumentStore;
class DuplicateArrayDialog;
class GeneralSceneDescription;
class GlobalLibrarySource;
class GpuDrawCallPanel;
class Importer;
class LightingDeviceTool;
class McpService;
class PaperProperties;
class PaperworkWorkbench;
class PartOriginWindow;
class PlaceActorTool;
class ProjectObjectsPanel;
class ProjectionDebugDialog;
class RescaleTool;
class Scene;
class SceneObject;
class SelectionEdits;
class SnapControlsWidget;
class StatusOverlay;
class StatusProgressBar;
class TileDebugPanel;
class TitleBlockLayout;
class Tool;
class ToolSet;
class UnifiedViewport;
class UserLibraryStore;
class Viewport;
class Viewport3D;
class Viewport3DSource;
class ViewportSplitHost;
class Workbench;
class WorkbenchSwitch;
struct ImportContext;
struct ImportPlan;

} // namespace VRO
