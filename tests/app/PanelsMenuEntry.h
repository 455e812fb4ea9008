#pragma once

// The entry of the Panels menu's panel list that a user picks to open a
// panel, listed as the menu lists it when it is about to show.
#include "app/CommandMenus.h"
#include "app/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QString>

// `window`: the main window; `title`: the panel's title. Null when not listed.
inline QAction *panelsMenuEntry(const VRO::MainWindow &window, const QString &title)
{
    QMenu *panels = window.commandMenus()->windowsMenu();
    emit panels->aboutToShow();
    for (QAction *action : panels->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}
