#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMainWindow;
class QMenu;

namespace VRO {

// The File menu's "New from Template" and "Open Recent" submenus, filled as
// they open. The window is the dialogs' parent.
class FileMenus : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<QStringList()> recentFiles;
        // Opens a project file in a tab, saying so when it cannot.
        std::function<void(const QString &)> openFile;
    };

    FileMenus(QMainWindow *window, Port port);
    ~FileMenus() override;

    void build(QMenu *file);
    QMenu *templateMenu() const { return templates; }
    QMenu *recentMenu() const { return recent; }
    void rebuildTemplateMenu();
    void rebuildRecentMenu();

private:
    QMainWindow *window;
    Port port;
    QMenu *templates = nullptr;
    QMenu *recent = nullptr;
};

} // namespace VRO
