#pragma once

#include <functional>

class QMainWindow;
class QMenuBar;
class QStatusBar;
class QString;

namespace QWK {
class WidgetWindowAgent;
}

namespace VRO {

class FramelessTitleBar;
class InputHintBar;
class ModeSwitchWidget;
class Tool;

// The window's frame around its docks: the frameless title bar that holds
// the menu bar, the status bar's input hints led by the active tool, and
// the Design / Paperwork switch. Its widgets are the window's children.
class WindowChrome
{
public:
    // The title bar in place of the system frame.
    void buildTitleBar(QMainWindow *window);
    // The hints that the tools publish, in the status bar.
    void buildHintBar(QStatusBar *bar);
    // The switch asks for the design (true) or the paperwork workbench.
    void buildModeSwitch(QMainWindow *window, std::function<void(bool design)> modeSelected);

    FramelessTitleBar *titleBar() const { return title; }
    // The menu bar inside the title bar, or null before it is built.
    QMenuBar *menuBar() const;
    InputHintBar *hintBar() const { return hints; }
    ModeSwitchWidget *modeSwitch() const { return mode; }

    // The tool's name, shortcut and mode before the hints; none clears it.
    void showToolStatus(Tool *tool);
    static QString toolStatusText(const Tool &tool);

private:
    QWK::WidgetWindowAgent *agent = nullptr;
    FramelessTitleBar *title = nullptr;
    InputHintBar *hints = nullptr;
    ModeSwitchWidget *mode = nullptr;
};

} // namespace VRO
