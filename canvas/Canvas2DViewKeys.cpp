// Keys that end an edit or run a selection command by its bound shortcut.
#include "canvas/Canvas2DView.h"

#include "tools/KeybindingsManager.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace VRO {

// Return or Enter closes all open edit contexts in one go, and editDone is raised once, after the
// stack is empty. With nothing open the event is not accepted and the caller gets false. Each
// popEditContext() must shrink editStack, or the loop would not end.
bool Canvas2DView::finishEditsByKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (editStack.isEmpty())
        return false;
    while (!editStack.isEmpty())
        popEditContext();
    Q_EMIT editDone();
    event->accept();
    return true;
}

bool Canvas2DView::runKeyboardCommand(QKeyEvent *event)
{
    using Command = void (Canvas2DView::*)();
    static const std::pair<const char *, Command> commands[] = {
        {"Group", &Canvas2DView::groupSelection},
        {"Ungroup", &Canvas2DView::ungroupSelection},
        {"Bring to Front", &Canvas2DView::stackBringToFront},
        {"Bring Forward", &Canvas2DView::stackBringForward},
        {"Send Backward", &Canvas2DView::stackSendBackward},
        {"Send to Back", &Canvas2DView::stackSendToBack},
    };
    const QKeySequence pressed(event->keyCombination());
    // Table order settles a shared shortcut: if one key sequence is bound to both Group and
    // Ungroup, Group runs and the search stops.
    for (const auto &[name, command] : commands) {
        if (KeybindingsManager::instance().shortcutsFor(QLatin1String(name)).contains(pressed)) {
            (this->*command)();
            event->accept();
            return true;
        }
    }
    return false;
}

} // namespace VRO
