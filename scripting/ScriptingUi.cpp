#include "scripting/ScriptingUi.h"

#include "scripting/Interpreter.h"
#include "scripting/ScriptManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace VRO::Scripting {

namespace {

// The window's menu bar: the menu widget itself, or one inside it (a custom
// title bar carries it); null when the window has none. Never creates one,
// which would replace a custom menu widget.
QMenuBar *windowMenuBar(QMainWindow *window)
{
    QWidget *menuWidget = window->menuWidget();
    if (!menuWidget)
        return nullptr;
    if (auto *bar = qobject_cast<QMenuBar *>(menuWidget))
        return bar;
    return menuWidget->findChild<QMenuBar *>();
}

class ScriptingUiHost : public QObject
{
    Q_OBJECT
public:
    explicit ScriptingUiHost(QMainWindow *owner)
        : QObject(owner)
        , window(owner)
    {
        setObjectName(QStringLiteral("scripting-ui-host"));
    }

    // Filled from the script manager's last scan each time it opens.
    void rebuildMenu(QMenu *menu)
    {
        menu->clear();
        const ScriptManager &manager = ScriptManager::instance();
        if (manager.scripts.isEmpty()) {
            menu->addAction(tr("No scripts in the scripts folder"))->setEnabled(false);
        } else {
            for (const ScriptManager::ScriptEntry &script : manager.scripts) {
                const QString path = script.path;
                QAction *action =
                    menu->addAction(script.name, this, [path] { ScriptManager::instance().runScriptFile(path); });
                action->setToolTip(script.path);
                // Names from the user's folder never reach the usage log.
                action->setProperty("vroNoTelemetry", true);
            }
        }
        menu->addSeparator();
        menu->addAction(tr("Open Scripts &Folder"), this, [] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(ScriptManager::instance().scriptsDir));
        });
    }

    QMainWindow *window;
};

} // namespace

void installScriptingUi(QMainWindow *window)
{
    if (!window)
        return;
    auto *host = new ScriptingUiHost(window);

    if (QMenuBar *bar = windowMenuBar(window)) {
        auto *menu = new QMenu(QObject::tr("&Scripts"), bar);
        menu->setObjectName(QStringLiteral("scripts-menu"));
        QObject::connect(menu, &QMenu::aboutToShow, host, [host, menu] { host->rebuildMenu(menu); });
        QAction *help = nullptr;
        for (QAction *action : bar->actions())
            if (action->menu() && action->menu()->title() == QLatin1String("&Help"))
                help = action;
        bar->insertMenu(help, menu);
        host->rebuildMenu(menu);
    }

    // Plug-ins unload while the interpreter still lives, then it goes; once
    // per process, however many windows are wired.
    static const bool quitWired = [] {
        QObject::connect(
            qApp, &QCoreApplication::aboutToQuit, qApp,
            [] {
                ScriptManager::instance().shutdown();
                shutdown();
            },
            Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(quitWired);

    ScriptManager::instance().startup();
}

} // namespace VRO::Scripting

#include "ScriptingUi.moc"
