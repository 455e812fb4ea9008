/*
 * Camera changes arrive as notify signals of properties on the view's root item, found by name at
 * run time and all led to fire(). Calling watch() again reuses the view's existing child and its
 * first callback, and attaches to the root item if that has changed.
 */
#include "app/SceneCameraWatch.h"

#include "view3d/Viewport3D.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickView>

namespace VRO {

SceneCameraWatch::SceneCameraWatch(Viewport3D *view, std::function<void()> moved)
    : QObject(view), m_moved(std::move(moved))
{
    // A rebuild bakes what the view shows, the selection's place with it.
    connect(view, &Viewport3D::rebuilt, this, &SceneCameraWatch::fire);
}

void SceneCameraWatch::watch(Viewport3D *view, std::function<void()> moved)
{
    if (!view)
        return;
    auto *watch = view->findChild<SceneCameraWatch *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new SceneCameraWatch(view, std::move(moved));
    QQuickView *quick = view->quickWindow();
    watch->attach(quick ? quick->rootObject() : nullptr);
}

void SceneCameraWatch::attach(QQuickItem *root)
{
    // The same root is left alone; connecting twice would call back twice per change.
    if (!root || root == m_root)
        return;
    if (m_root)
        disconnect(m_root, nullptr, this, nullptr);
    m_root = root;
    // The signals are known only at run time, so the slot is needed as a QMetaMethod too.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("fire()"));
    for (const char *property : {"yaw", "pitch", "dist", "target", "ortho", "width", "height"}) {
        const int index = root->metaObject()->indexOfProperty(property);
        // A scene lacking one of these properties is still watched through the others.
        if (index >= 0)
            if (const QMetaProperty meta = root->metaObject()->property(index); meta.hasNotifySignal())
                connect(root, meta.notifySignal(), this, slot);
    }
}

void SceneCameraWatch::fire()
{
    if (m_moved)
        m_moved();
}

} // namespace VRO
