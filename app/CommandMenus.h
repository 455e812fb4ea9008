#pragma once

#include "app/ClipboardCommands.h"
#include "app/DebugMenu.h"
#include "app/FileMenus.h"
#include "app/HelpMenu.h"
#include "app/PanelPresetMenus.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace VRO {

class Viewport3D;

// The menu bar: which command stands in which menu under which shortcut,
// the Panels list, and the usage counting of menu commands. The commands
// themselves stay with their owners, reached through the port; the File,
// Edit, Panels, Debug and Help menus' own parts are built from their ports.
class CommandMenus : public QObject
{
    Q_OBJECT
public:
    struct Commands
    {
        // File
        std::function<void()> newDocument;
        std::function<void()> openDocument;
        std::function<void()> closeTab;
        std::function<void()> save;
        std::function<void()> saveAs;
        std::function<void()> mergeFromFile;
        // Adds the Import submenu to the File menu.
        std::function<void(QMenu *file)> buildImportMenu;
        // PDF 0, PNG 1, JPEG 2.
        std::function<void(int format)> exportSheets;
        std::function<void()> exportDxf;
        std::function<void()> exportMvr;
        std::function<void()> preferences;
        std::function<void()> quit;
        // Edit
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void()> selectDetachedTags;
        // Tools
        std::function<void()> findTool;
        std::function<void()> findInLibrary;
        std::function<void()> openAssetPicker;
        std::function<void()> libraryBrowser;
        std::function<void()> projectInfo;
        std::function<void()> alignDistribute;
        std::function<void()> rescale;
        std::function<void()> duplicateArray;
        std::function<void()> transform;
        std::function<void()> popOutAssetEditor;
        std::function<void()> newTitleBlockPart;
        // Rescale and Transform are design commands.
        std::function<bool()> paperworkMode;
        std::function<void(const QString &objectName)> showDock;
        // View
        std::function<Viewport3D *()> primary3D;
        // Panels
        std::function<ads::CDockManager *()> docks;
        std::function<void(ads::CDockWidget *)> showPanelFloating;
    };
    struct Parts
    {
        FileMenus::Port files;
        ClipboardCommands::Port clipboard;
        PanelPresetMenus::Port presets;
        DebugMenu::Port debug;
        HelpMenu::Port help;
    };

    // The menus' parts are the window's children, as the dialogs they open.
    CommandMenus(QMainWindow *window, Commands commands, Parts parts);
    ~CommandMenus() override;

    void build(QMenuBar *bar);

    // The usage key a menu command counts, or empty when it counts nothing.
    static QString usageKey(const QAction *action);

    // Every panel by title, checked when open; picking one floats it.
    void rebuildWindowsMenu();

    FileMenus *files() const { return fileMenus; }
    ClipboardCommands *clipboard() const;
    PanelPresetMenus *presets() const { return presetMenus; }
    DebugMenu *debug() const { return debugTools; }
    HelpMenu *help() const { return helpTools; }
    QMenu *windowsMenu() const { return panelList; }
    QMenu *toolsMenu() const { return tools; }
    QMenu *exportMenu() const { return exports; }
    QAction *undoAction() const { return undo; }
    QAction *redoAction() const { return redo; }
    QAction *saveAction() const { return save; }

private:
    void buildFileMenu(QMenuBar *bar);
    void buildEditMenu(QMenuBar *bar);
    void buildToolsMenu(QMenuBar *bar);
    void buildViewMenu(QMenuBar *bar);
    void buildPanelsMenu(QMenuBar *bar);

    QMainWindow *window;
    Commands commands;
    Parts parts;

    FileMenus *fileMenus = nullptr;
    // Canvases going after it still report their selections.
    QPointer<ClipboardCommands> clipboardCommands;
    PanelPresetMenus *presetMenus = nullptr;
    DebugMenu *debugTools = nullptr;
    HelpMenu *helpTools = nullptr;
    QMenu *panelList = nullptr;
    QMenu *tools = nullptr;
    QMenu *exports = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *save = nullptr;
};

} // namespace VRO
