#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMainWindow;
class QMenuBar;
class QStatusBar;
class QTabBar;

namespace QWK {
class WidgetWindowAgent;
}

namespace VRO {

class FramelessTitleBar;
class InputHintBar;
class ModeSwitchWidget;
class StatusOverlay;
class StatusProgressBar;
class Tool;

// The window's frame around its docks: the frameless title bar that holds
// the menu bar, the strip of document tabs, the status bar's input hints led
// by the active tool, its messages and loading bar, and the Design /
// Paperwork switch. Its widgets are the window's children.
class WindowChrome
{
public:
    struct DocumentTab
    {
        QString title;
        // The file the tab shows; empty for one never saved.
        QString filePath;
    };

    // The title bar in place of the system frame.
    void buildTitleBar(QMainWindow *window);
    // The tab strip under the title bar. `changed` hears of a tab the user
    // picks, `closeRequested` of the tab bar's own close request, `close` of
    // a click on a tab's close button.
    void buildDocumentTabs(QMainWindow *window, std::function<void(int)> changed,
                           std::function<void(int)> closeRequested, std::function<void(int)> close);
    QTabBar *documentTabs() const { return tabs; }
    // The tabs anew with the current one selected, told to no one.
    void showDocumentTabs(const QList<DocumentTab> &shown, int current);
    // Each tab's close button in the theme's colours; made where missing.
    void styleDocumentTabCloseButtons();
    // The hints that the tools publish, in the status bar.
    void buildHintBar(QStatusBar *bar);
    // The hints, then the messages at the right showing ready, then the
    // loading bar over the status bar, which stays in front of both.
    void buildStatusLine(QStatusBar *bar);
    // The switch asks for the design (true) or the paperwork workbench.
    void buildModeSwitch(QMainWindow *window, std::function<void(bool design)> modeSelected);

    FramelessTitleBar *titleBar() const { return title; }
    // The menu bar inside the title bar, or null before it is built.
    QMenuBar *menuBar() const;
    InputHintBar *hintBar() const { return hints; }
    ModeSwitchWidget *modeSwitch() const { return mode; }
    StatusOverlay *overlay() const { return messages; }
    StatusProgressBar *progressBar() const { return loading; }

    // The tool's name, shortcut and mode before the hints; none clears it.
    void showToolStatus(Tool *tool);
    static QString toolStatusText(const Tool &tool);

private:
    QWK::WidgetWindowAgent *agent = nullptr;
    FramelessTitleBar *title = nullptr;
    QTabBar *tabs = nullptr;
    std::function<void(int)> closeTab;
    InputHintBar *hints = nullptr;
    ModeSwitchWidget *mode = nullptr;
    StatusOverlay *messages = nullptr;
    StatusProgressBar *loading = nullptr;
};

} // namespace VRO
