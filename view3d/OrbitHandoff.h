#pragma once

class QObject;
class QPointF;
class QQuickView;

namespace VRO {

// Carries a middle-button press made in another window (the plan, before it
// switched to the 3D view) into an orbit drag in the scene's window from
// `viewPos`, after its next frame; the held button keeps orbiting until it
// is released. The handoff deletes itself then; `parent` owns it till then.
QObject *startOrbitHandoff(QQuickView *window, const QPointF &viewPos, QObject *parent);

} // namespace VRO
