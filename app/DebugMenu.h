#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QMenu;
class QMenuBar;

namespace ads {
class CDockManager;
}

namespace VRO {

class Canvas2DView;
class Document;
class GpuDrawCallPanel;
class LibraryPanel;
class ProjectObjectsPanel;
class ProjectionDebugDialog;
class StatusOverlay;
class TileDebugPanel;
class UserLibraryStore;
class Viewport3D;

// The Debug menu and what it opens: renderer inspectors (one of each, bound
// to the active canvas when brought up), the scene objects tree, projection
// tools, generic truss seeding, the schema editor, two rendering switches
// and the status, crash and hang tests. The window is the dialogs' parent;
// everything else comes through the port.
class DebugMenu : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<ads::CDockManager *()> docks;
        std::function<Canvas2DView *()> activeCanvas;
        std::function<Canvas2DView *()> designCanvas;
        std::function<Canvas2DView *()> paperCanvas;
        std::function<Viewport3D *()> primary3D;
        std::function<Document *()> document;
        std::function<StatusOverlay *()> overlay;
        std::function<LibraryPanel *()> library;
        std::function<UserLibraryStore *()> userLibrary;
        // Run by "Send Test Event"; empty when crash reporting is off.
        std::function<std::function<void()>()> crashTest;
        std::function<void()> batchConvert;
        // The scene objects tree takes every document the window binds from now on.
        std::function<void(ProjectObjectsPanel *)> followDocuments;
    };

    DebugMenu(QMainWindow *window, Port port);
    ~DebugMenu() override;

    void build(QMenuBar *bar);
    QMenu *menu() const { return debugMenu; }

    GpuDrawCallPanel *gpuDrawCallPanel() const;
    TileDebugPanel *tileDebugPanel() const;
    ProjectObjectsPanel *projectObjectsPanel() const;
    ProjectionDebugDialog *projectionDebugDialog() const;

    void showGpuDrawCallInspector();
    void showTileInspector();
    void showSceneObjectsPanel();
    void showProjectionDebugDialog();
    void openSchemaEditor();
    void sendTestEvent();
    // Seeds the user library's generic truss rows and reports the outcome;
    // true when every row was written.
    bool seedGenericTrussLibrary();
    // The menu's two rendering switches.
    void setTextGreekingDisabled(bool disabled);
    void setDraftingProjection(bool on);

private:
    // Opens an inspector the first time, then binds it to the active canvas
    // and brings it up.
    template <typename Panel>
    void showInspector(QPointer<Panel> &slot, const QString &objectName);

    QMainWindow *window;
    Port port;
    QMenu *debugMenu = nullptr;
    QPointer<GpuDrawCallPanel> gpuInspector;
    QPointer<TileDebugPanel> tileInspector;
    QPointer<ProjectObjectsPanel> sceneObjectsPanel;
    QPointer<ProjectionDebugDialog> projectionDialog;
};

} // namespace VRO
