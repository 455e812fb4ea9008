#pragma once

// The classes the window's header names only by pointer or reference, so
// that including it does not pull in their headers.

class QAction;
class QMenuBar;
class QPainterPath;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace VRO {

class Actor;
class Asset;
class Canvas2DPanel;
class Canvas2DView;
class CommandMenus;
class ContextBarFollower;
class DesignWorkbench;
class DockArrangement;
class Document;
class DocumentFlow;
class DocumentObject;
class GeneralSceneDescription;
class Importer;
class LightingDeviceTool;
class McpService;
class PaperProperties;
class PaperworkWorkbench;
class RescaleTool;
class Scene;
class SceneObject;
class SelectionEdits;
class SnapControlsWidget;
class TitleBlockLayout;
class Tool;
class ToolSet;
class UnifiedViewport;
class UserLibraryStore;
class Viewport;
class Viewport3D;
class Viewport3DSource;
class Workbench;
class WorkbenchSwitch;

} // namespace VRO
