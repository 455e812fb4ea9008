// The view's input: its filter hands what the frame gates leave to the
// input router; what the scene asks of the input map.
#include "view3d/InputRouter3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QCursor>
#include <QQuickView>
#include <QTimer>

namespace VRO {

using namespace view3d_input;

// Leaves every entered group of the source canvas: the banner's "Done".
void Viewport3D::exitContainerEdit()
{
    // The canvas's whole edit session ends, as its own "Done" ends it.
    SceneSourcePort *source = m_link.port();
    if (source && source->offers().picks)
        source->finishEditSession();
    else if (source && source->offers().edits)
        source->exitContainerEdit();
}

// The tool's hints and the view's own, while the view is shown.
void Viewport3D::publishInputHints()
{
    m_parts->router->publishHints();
}

// What the scene asks of the view's input map: whether a press with this
// button and these modifiers pans, orbits or flies, and whether a selection
// modifier is held.
bool Viewport3D::mouseMatches(int action, int button, int modifiers) const
{
    return m_parts->router->input().mouseMatches(action, button, modifiers);
}

bool Viewport3D::navMatchesOrbit(int button, int modifiers) const
{
    return mouseMatches(OrbitAction, button, modifiers);
}

bool Viewport3D::navMatchesPan(int button, int modifiers) const
{
    return mouseMatches(PanAction, button, modifiers);
}

bool Viewport3D::navMatchesFly(int button, int modifiers) const
{
    return mouseMatches(FlyAction, button, modifiers);
}

bool Viewport3D::selectHasModifier(int modifiers) const
{
    return m_parts->router->input().selectAdds(modifiers) || m_parts->router->input().selectRemoves(modifiers);
}

// The canvas's selection menu at the cursor, posted so the scene ends its
// release first.
void Viewport3D::showContextMenu()
{
    const SceneSourcePort *source = m_link.port();
    const auto menu = source ? source->contextMenu() : nullptr;
    if (!menu)
        return;
    const QPoint at = QCursor::pos();
    // The canvas guards itself: a canvas gone before the call opens nothing.
    QTimer::singleShot(0, this, [menu, at] { menu(at); });
}

bool Viewport3D::eventFilter(QObject *watched, QEvent *event)
{
    const bool onView = m_host.view() && watched == m_host.view();
    if (onView && m_host.filterShownEvent(*event))
        return true;
    return m_parts->router->filter(watched, event) || QWidget::eventFilter(watched, event);
}

} // namespace VRO
