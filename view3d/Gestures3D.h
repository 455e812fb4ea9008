#pragma once

#include "view3d/AcquiredPoints3D.h"
#include "view3d/GestureGuides3D.h"
#include "view3d/GestureSession.h"
#include "view3d/InputRouter3D.h"
#include "view3d/Readout3D.h"
#include "view3d/Snap3D.h"

#include <memory>

namespace VRO {

class Boolean3D;
class BooleanHost;
class CameraRig;
class DrawHost;
class DrawInPlane3D;
class DropHost;
class DropPlacement;
class FaceTools3D;
class FaceToolsHost;
class GizmoGesture3D;
class GizmoHost;
class OriginHost;
class OriginTool;
class OverlayHost;
class OverlayPreviews3D;
class PickService;
class PickSource;
class Reshape3D;
class ReshapeHost;
class Snap3DService;
class SnapSource;
class TextEdit3D;
class TextEditHost;
class ToolHover3D;
class ToolHoverHost;

// The 3D view's gestures and what they share: one session, one readout,
// the acquired points, the draw plane, the snapping over them and the
// guides drawn into the scene's preview; the
// gizmo and the move drag, the face tools and the Boolean tools, the
// grips, drawing, the tools' hover, the text editor, Set Origin, the drop
// of library items and the plan's previews. The shared state is made with
// the view; the gestures once the view's ports exist, and only then.
class Gestures3D
{
public:
    // What each gesture reads of its view; one object may serve them all.
    struct Hosts
    {
        const PickSource &source;
        const SnapSource &snapSource;
        TextEditHost &text;
        DrawHost &draw;
        GizmoHost &gizmo;
        FaceToolsHost &face;
        BooleanHost &boolean;
        ReshapeHost &reshape;
        ToolHoverHost &hover;
        OriginHost &origin;
        DropHost &drop;
        const OverlayHost &overlays;
    };

    // `acquireSource` names the object whose changes drop an acquired point.
    explicit Gestures3D(AcquiredPoints3D::SourceObject acquireSource);
    ~Gestures3D();
    Gestures3D(const Gestures3D &) = delete;
    Gestures3D &operator=(const Gestures3D &) = delete;

    void make(const Hosts &hosts, CameraRig &camera, const PickService &pick);
    // The gestures the input router sees, in its roles.
    InputRouter3D::Gestures routed() const;
    // What a new document or a new tool ends, before either is taken: the
    // gesture under way, the face chrome, the acquired points and the last
    // snap; a new document also the text edit and a grip drag, a new tool
    // the readout shown for the old one.
    enum class Change { Document, Tool };
    void endFor(Change change);

    GestureSession session;
    Readout3D readout;
    AcquiredPoints3D acquire;
    // The plane drawing runs on, read by the snapping too.
    DrawPlane3D drawPlane;
    GestureGuides3D guides{session};

    std::unique_ptr<TextEdit3D> textEdit;
    std::unique_ptr<OverlayPreviews3D> overlays;
    std::unique_ptr<Snap3DService> snap;
    std::unique_ptr<DrawInPlane3D> draw;
    std::unique_ptr<GizmoGesture3D> gizmo;
    std::unique_ptr<FaceTools3D> face;
    std::unique_ptr<Boolean3D> boolean;
    std::unique_ptr<OriginTool> origin;
    std::unique_ptr<DropPlacement> drop;
    std::unique_ptr<Reshape3D> reshape;
    std::unique_ptr<ToolHover3D> hover;
};

} // namespace VRO
