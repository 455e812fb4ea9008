#pragma once

#include "tools/InputMap.h"

#include <QCoreApplication>

class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace VRO {

namespace view3d_input {

enum ViewAction : int {
    OrbitAction = 0,
    PanAction = 1,
    ZoomAction = 2,
    FlyAction = 3,
    ContextMenuAction = 4,
    SelectAction = 5,
    BoxSelectAction = 6,
    AddSelectAction = 7,
    RemoveSelectAction = 8,
    TransformAction = 9,
    CopyAction = 10,
    CancelAction = 11,
    LockXAction = 12,
    LockYAction = 13,
    LockZAction = 14,
    FreeAction = 15,
    PushPullAction = 16,
    MoveVertexAction = 17,
    DeleteAction = 18,
    ApplyAction = 19,
    ExitGroupAction = 20,
    MoveAction = 21,
    UpDownAction = 22,
    FasterAction = 23,
    SpeedAction = 24,
    LookAction = 25,
    StopFlyAction = 26,
};

} // namespace view3d_input

// The 3D view's own table of gestures and keys: one table decides what a
// gesture does and what the hint strip says, so the two cannot drift apart.
class ViewInputMap3D
{
    Q_DECLARE_TR_FUNCTIONS(VRO::Viewport3D)

public:
    ViewInputMap3D();

    const InputMap &map() const { return m_map; }
    // Whether a press with this button and these modifiers does the action.
    bool mouseMatches(int action, int button, int modifiers) const;
    // A key or mouse press that matches the cancel action.
    bool cancels(const QKeyEvent *event) const;
    bool cancels(const QMouseEvent *event) const;
    bool cancels(const QEvent *event) const;
    // A fly key: the move keys, else the up and down keys.
    bool flyKey(const QKeyEvent *event) const;
    // A click or box with these modifiers toggles in, or takes out of, the
    // selection instead of replacing it.
    bool selectAdds(int modifiers) const;
    bool selectRemoves(int modifiers) const;

private:
    InputMap m_map;
};

} // namespace VRO
