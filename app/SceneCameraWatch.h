#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickItem;

namespace VRO {

class Viewport3D;

// Hears every move of a 3D view's camera (orbit, pan, zoom, a view choice),
// every resize of its scene and every rebuild, which change where the
// selection shows.
// One per view, as its child; the scene is looked up again on each watch,
// since a view makes it when first shown.
class SceneCameraWatch : public QObject
{
    Q_OBJECT

public:
    static void watch(Viewport3D *view, std::function<void()> moved);

private:
    SceneCameraWatch(Viewport3D *view, std::function<void()> moved);
    void attach(QQuickItem *root);
    Q_SLOT void fire();

    std::function<void()> m_moved;
    QPointer<QQuickItem> m_root;
};

} // namespace VRO
