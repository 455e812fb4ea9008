#pragma once

#include <QString>
#include <QStringList>

namespace VRO {

class MainWindow;

namespace Scripting::ui {

// While an automation request runs, a save that its script asked for opens
// no dialog: nobody at the window is waiting for one, and a modal dialog
// holds the request and every other client until someone closes it. What
// fails is kept here and sent back to the client with the request's answer.
class AutomationSaves
{
public:
    AutomationSaves();
    ~AutomationSaves();
    AutomationSaves(const AutomationSaves &) = delete;
    AutomationSaves &operator=(const AutomationSaves &) = delete;

    // The request running now, or null outside one.
    static AutomationSaves *current();
    void fail(const QString &why) { failures.append(why); }
    const QStringList &failed() const { return failures; }

private:
    AutomationSaves *previous;
    QStringList failures;
};

// File > Save without its dialogs: an untitled drawing is not saved (that
// needs a name), and a failure is told in *error instead of a message box.
bool saveWithoutDialogs(MainWindow &window, QString *error);

} // namespace Scripting::ui
} // namespace VRO
