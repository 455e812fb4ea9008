/*
 * Builds the 3D view's gestures around one set of shared state and ends whatever is running when
 * the document or tool changes. Each gesture gets references to the session, readout, snapping or
 * draw plane it works with, so what one stores there the others see. Nothing but the shared state
 * exists until make has run, and endFor dereferences the gestures without a check, so make must
 * come first.
 */
#include "view3d/Gestures3D.h"

#include "view3d/Boolean3D.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/DropPlacement.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/Reshape3D.h"
#include "view3d/Snap3DService.h"
#include "view3d/TextEdit3D.h"
#include "view3d/ToolHover3D.h"

namespace VRO {

Gestures3D::Gestures3D(AcquiredPoints3D::SourceObject acquireSource) : acquire(std::move(acquireSource)) {}

// Defined here, where the gesture types are complete; the header only declares them, and
// unique_ptr needs the full type to delete one.
Gestures3D::~Gestures3D() = default;

// The order follows the references handed on: snap is dereferenced by draw, gizmo and face, and
// face by boolean, so each must be made before those that take it.
void Gestures3D::make(const Hosts &hosts, CameraRig &camera, const PickService &pick)
{
    textEdit = std::make_unique<TextEdit3D>(hosts.text, hosts.source, camera);
    overlays = std::make_unique<OverlayPreviews3D>(hosts.overlays);
    snap = std::make_unique<Snap3DService>(hosts.snapSource, session, acquire.points(), drawPlane);
    draw = std::make_unique<DrawInPlane3D>(hosts.draw, hosts.source, pick, *snap, acquire, session, drawPlane);
    gizmo = std::make_unique<GizmoGesture3D>(hosts.gizmo, hosts.source, pick, *snap, readout, session);
    face = std::make_unique<FaceTools3D>(hosts.face, hosts.source, pick, *snap, readout, session);
    boolean = std::make_unique<Boolean3D>(hosts.boolean, hosts.source, *face, readout);
    origin = std::make_unique<OriginTool>(hosts.origin, hosts.source, pick);
    drop = std::make_unique<DropPlacement>(hosts.drop, hosts.source, pick);
    reshape = std::make_unique<Reshape3D>(hosts.reshape);
    hover = std::make_unique<ToolHover3D>(hosts.hover, hosts.source, pick);
}

InputRouter3D::Gestures Gestures3D::routed() const
{
    // Plain pointers that own nothing: null before make, and dangling if make is run again.
    return {gizmo.get(), reshape.get(), face.get(), draw.get(), textEdit.get()};
}

void Gestures3D::endFor(Change change)
{
    // A face gesture ends on the document and with the tool it began on.
    if (face->gestureActive)
        face->cancel();
    if (change == Change::Document)
        textEdit->end(false);
    // Called without asking whether a drag is live: cancel then just drops a deferred release and
    // the hold on events.
    gizmo->cancel();
    if (change == Change::Document && reshape->held())
        reshape->cancel();
    acquire.clear();
    // A lock or typed value shown for the old tool says nothing of the new one.
    if (change == Change::Tool)
        readout.hide();
    face->clearChrome();
    session.forgetSnap();
}

} // namespace VRO
