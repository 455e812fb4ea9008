#pragma once

#include "tools/InputMap.h"

#include <QList>

class QKeyEvent;
class QMouseEvent;

namespace VRO {

// The canvas's own input actions, with the chords that perform them, and
// what they add to the status bar's hint row.
class CanvasInputActions
{
public:
    enum Action : int {
        ActSelect = 1,
        ActBoxSelect,
        ActMove,
        ActAddToSelection,
        ActRemoveFromSelection,
        ActContextMenu,
        ActDeselect,
        ActDelete,
        ActPan,
        ActZoom,
        ActPlaceCopy,
        ActCancelCopy
    };

    CanvasInputActions();

    bool matches(Action action, const QMouseEvent *event) const { return actions.matches(action, event); }
    bool matches(Action action, const QKeyEvent *event) const { return actions.matches(action, event); }
    const InputMap &map() const { return actions; }

    // Selecting is offered while selection idles (no tool or an idle select
    // tool, no band, no pan), deleting and deselecting once something is
    // selected; pan and zoom always.
    void appendHints(QList<InputHint> &hints, bool idleSelect, bool hasSelection,
                     Qt::KeyboardModifiers modifiers) const;
    // While a quick duplicate's copy follows the pointer: what a click and
    // a cancel do to it, then pan and zoom.
    void appendDuplicateHints(QList<InputHint> &hints) const;

private:
    InputMap actions;
};

} // namespace VRO
