#pragma once

#include <QObject>

#include <functional>

class QMainWindow;
class QMenu;
class QMenuBar;

namespace VRO {

class UpdateChecker;

// The Help menu: the FAQ, contact, the update check (also once a little
// after the start, unless the window runs a bench) and the About box. The
// window is the dialogs' parent.
class HelpMenu : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // Brings up the FAQ panel.
        std::function<void()> showFaq;
        // Decided when the startup check is due, not when the menu is made.
        std::function<bool()> benchMode;
    };

    static constexpr int kStartupCheckDelayMs = 5000;

    HelpMenu(QMainWindow *window, Port port);
    ~HelpMenu() override;

    void build(QMenuBar *bar);
    QMenu *menu() const { return helpMenu; }
    UpdateChecker *updateChecker() const { return checker; }

private:
    QMainWindow *window;
    Port port;
    QMenu *helpMenu = nullptr;
    UpdateChecker *checker = nullptr;
};

} // namespace VRO
