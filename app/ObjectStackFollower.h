#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace VRO {

class Canvas2DView;
class ObjectStackPanel;

// Keeps the Stack panel on the canvas the user works on: that canvas's
// selection and the space it shows (model space on the plan, a sheet on
// paper). A closed panel lists nothing, so a large plan costs no rows or
// thumbnails until the panel is opened.
class ObjectStackFollower : public QObject
{
    Q_OBJECT
public:
    ObjectStackFollower(ObjectStackPanel *panel, std::function<Canvas2DView *()> activeCanvas, QObject *parent);

    // Binds the panel again; call after the active canvas changed. A change
    // of the space the active canvas shows is followed by itself.
    void follow();
    // While held, follow() builds no rows (those of a space no longer shown
    // go); release() binds what it missed in a later turn. The start holds it
    // until the drawing's first frame is painted, so the Stack's rows are
    // built in a step of their own rather than in the open's.
    void hold();
    void release();

private:
    void watch(Canvas2DView *canvas);

    QPointer<ObjectStackPanel> panel;
    std::function<Canvas2DView *()> activeCanvas;
    QPointer<Canvas2DView> watched;
    QMetaObject::Connection watchedSpace;
    bool held = false;
    bool missed = false;
};

} // namespace VRO
