#pragma once

#include <optional>

class QEvent;
class QKeyEvent;
class QObject;

namespace VRO {

// A gesture of the 3D view as the view's input router sees it: whether one
// runs, the cancel that ends it and the events it takes in the router's
// order. Each gesture answers what applies to it; the rest keeps the
// defaults, which take nothing.
class Gesture3D
{
public:
    virtual ~Gesture3D() = default;

    // A drag or an edit is under way: Escape ends it, and nothing else acts
    // on the selection meanwhile.
    virtual bool live() const { return false; }
    // Its chrome stands over the view (the gizmo placed, grips shown, a
    // drawing tool taken up), so the axis lock and its keys apply.
    virtual bool shown() const { return live(); }
    // Ends what runs, keeping nothing of it.
    virtual void cancel() {}
    // While live with the application's events held: an event that is not
    // a cancel; true when taken.
    virtual bool heldEvent(QEvent *) { return false; }
    // A key press offered in the view's order; `cancels` when it matches
    // the cancel action. True when taken.
    virtual bool key(QKeyEvent *, bool /*cancels*/) { return false; }
    // The axis lock or the tool's state changed: the chrome follows.
    virtual void refresh() {}
    // Delete: removes what the pointer rests on; true when something went.
    virtual bool removeHovered() { return false; }
    // An event sent to what the gesture put over the view (a floating
    // editor): what the filter answers, or nothing for another's event.
    virtual std::optional<bool> ownEvent(QObject *, QEvent *) { return std::nullopt; }
};

} // namespace VRO
