#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMainWindow;
class QMenu;

namespace ads {
class CDockManager;
}

namespace VRO {

class StatusOverlay;

// The Panels menu's presets: saving the window's arrangement under a name,
// loading and deleting the saved ones. "Default" is the built-in layout and
// never a saved preset. The window gives its geometry and is the dialogs'
// parent; its docks and overlay come through the port.
class PanelPresetMenus : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<ads::CDockManager *()> docks;
        std::function<StatusOverlay *()> overlay;
        // "Default" in the load menu.
        std::function<void()> restoreDefault;
    };

    PanelPresetMenus(QMainWindow *window, Port port);
    ~PanelPresetMenus() override;

    // Adds "Save Panels Preset…" and the load and delete submenus.
    void build(QMenu *panels);
    QMenu *loadMenu() const { return loadPresets; }
    QMenu *deleteMenu() const { return deletePresets; }
    void rebuildLoadMenu();
    void rebuildDeleteMenu();

    // Asks for a name, then saves.
    void askAndSave();
    // Saves the current arrangement as a preset under name (trimmed); true
    // when written. Asks before replacing one of the same name.
    bool save(const QString &name);
    void load(const QString &name);
    // Asks first.
    void remove(const QString &name);

private:
    QMainWindow *window;
    Port port;
    QMenu *loadPresets = nullptr;
    QMenu *deletePresets = nullptr;
};

} // namespace VRO
