/*
 * Fills two File menu submenus at the moment they open, so each opening shows the current
 * templates and recent files. Build must run before either rebuild, because it creates the menus
 * they clear. A chosen entry ends in the port's openFile: a recent file by its own path, a
 * template by the path of a fresh copy.
 */
#include "app/FileMenus.h"

#include "app/PrivateMenuEntry.h"
#include "app/ShippedTemplates.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>

namespace VRO {

FileMenus::FileMenus(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

FileMenus::~FileMenus() = default;

void FileMenus::build(QMenu *file)
{
    templates = file->addMenu(tr("New from &Template"));
    connect(templates, &QMenu::aboutToShow, this, &FileMenus::rebuildTemplateMenu);
    recent = file->addMenu(tr("Open &Recent"));
    connect(recent, &QMenu::aboutToShow, this, &FileMenus::rebuildRecentMenu);
}

void FileMenus::rebuildTemplateMenu()
{
    templates->clear();
    const QStringList paths = ShippedTemplates::templatePaths();
    if (paths.isEmpty()) {
        templates->addAction(tr("(no templates installed)"))->setEnabled(false);
        return;
    }
    for (const QString &path : paths) {
        const bool isExample = ShippedTemplates::isExample(path);
        QAction *action = templates->addAction(isExample ? tr("Example Project") : ShippedTemplates::displayName(path));
        // The path is captured by value, since the list it comes from is gone by the time the
        // entry is clicked.
        connect(action, &QAction::triggered, this, [this, path] {
            const QString copy = ShippedTemplates::copyForUser(path);
            // An empty result means that no copy was made, so nothing is opened.
            if (copy.isEmpty())
                VRO::PlainMessageBox::warning(window, tr("New from Template"),
                                     tr("Could not copy the template into Documents\\VRO Quillet."));
            else
                port.openFile(copy);
        });
    }
}

void FileMenus::rebuildRecentMenu()
{
    recent->clear();
    const QStringList files = port.recentFiles();
    for (const QString &path : files) {
        QAction *action = addPrivateEntry(recent, QFileInfo(path).fileName(), QStringLiteral("menu.file.open-recent"));
        // Files of the same name in different folders read alike in the menu; the full path tells
        // them apart.
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { port.openFile(path); });
    }
    if (files.isEmpty())
        recent->addAction(tr("(No Recent Files)"))->setEnabled(false);
}

} // namespace VRO
