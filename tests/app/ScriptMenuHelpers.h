#pragma once

// What the window tests of scripting share: script files, the Scripts menu's
// actions and a pixel comparison of two grabs.
#include "app/FramelessTitleBar.h"
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scripting/ScriptManager.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace VRO::scriptwindow {

// A start as after the first one (no beta notice, no example) with the
// Scripts menu reading `scriptsDir`.
inline void prepareScriptedStart(const QString &scriptsDir)
{
    qputenv("VRO_NO_LEARNED_PROGRESS", "1");
    registerDocumentTypes();
    QSettings().clear();
    QFile::remove(configFilePath());
    AppConfig config;
    config.dismissedDisclaimerVersion = 1;
    config.save();
    ShippedTemplates::markExampleShown();
    Scripting::ScriptManager::instance().scriptsDir = scriptsDir;
}

inline void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

inline int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

inline QMenu *scriptsMenu(MainWindow *window)
{
    QMenuBar *bar = window->appMenuBar();
    return bar ? bar->findChild<QMenu *>(QStringLiteral("scripts-menu")) : nullptr;
}

inline QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

inline QAction *scriptAction(MainWindow *window, const QString &name)
{
    QMenu *menu = scriptsMenu(window);
    if (!menu)
        return nullptr;
    emit menu->aboutToShow();
    return menuEntry(menu, name);
}

} // namespace VRO::scriptwindow
