import QtQuick
import QtQuick3D
import VRO.Viewport3D 1.0

// The transform gizmo: move arrows along the document axes, rotate rings
// and scale sticks in the selection's frame. Every pickable handle carries
// its id as objectName; the viewport maps the id to a gesture.
Node {
    id: gizmo
    property int mode: 0 // 1 move, 2 rotate, 3 scale
    property string activeHandle: ""
    property bool duplicate: false
    property quaternion frame: Qt.quaternion(1, 0, 0, 0)

    function tint(id, colour) { return id === activeHandle ? "#ffd400" : colour }

    component HandleMaterial: DefaultMaterial {
        lighting: DefaultMaterial.NoLighting
        cullMode: Material.NoCulling
        depthDrawMode: Material.AlwaysDepthDraw
    }

    // An arrow along local +y.
    component Arrow: Node {
        id: arrow
        property string handleId
        property color colour
        visible: gizmo.mode === 1
        Model {
            objectName: arrow.handleId
            source: "#Cylinder"
            pickable: arrow.visible
            y: 31
            scale: Qt.vector3d(0.045, 0.62, 0.045)
            materials: HandleMaterial { diffuseColor: gizmo.tint(arrow.handleId, arrow.colour) }
        }
        Model {
            objectName: arrow.handleId
            source: "#Cone"
            pickable: arrow.visible
            y: 62
            scale: Qt.vector3d(0.16, 0.28, 0.16)
            materials: HandleMaterial { diffuseColor: gizmo.tint(arrow.handleId, arrow.colour) }
        }
    }

    Arrow { handleId: "gizmo:move:x"; colour: "#e5493f"; eulerRotation: Qt.vector3d(0, 0, -90) }
    Arrow { handleId: "gizmo:move:y"; colour: "#3f8fe5" }
    Arrow { handleId: "gizmo:move:z"; colour: "#4fc24f"; eulerRotation: Qt.vector3d(90, 0, 0) }

    // A ring about local y.
    component Ring: Model {
        id: ring
        property string handleId
        property color colour
        objectName: handleId
        visible: gizmo.mode === 2
        pickable: visible
        geometry: TorusGeometry { ringRadius: 62; tubeRadius: 2.6 }
        materials: HandleMaterial { diffuseColor: gizmo.tint(ring.handleId, ring.colour) }
    }

    // A stick along local +y ending in a cube.
    component Stick: Node {
        id: stick
        property string handleId
        property color colour
        visible: gizmo.mode === 3
        Model {
            objectName: stick.handleId
            source: "#Cylinder"
            pickable: stick.visible
            y: 27.5
            scale: Qt.vector3d(0.035, 0.55, 0.035)
            materials: HandleMaterial { diffuseColor: gizmo.tint(stick.handleId, stick.colour) }
        }
        Model {
            objectName: stick.handleId
            source: "#Cube"
            pickable: stick.visible
            y: 58
            scale: Qt.vector3d(0.1, 0.1, 0.1)
            materials: HandleMaterial { diffuseColor: gizmo.tint(stick.handleId, stick.colour) }
        }
    }

    // Local x = u, y = n, z = v.
    Node {
        rotation: gizmo.frame
        Ring { handleId: "gizmo:rotate:u"; colour: "#e5493f"; eulerRotation: Qt.vector3d(0, 0, -90) }
        Ring { handleId: "gizmo:rotate:n"; colour: "#3f8fe5" }
        Ring { handleId: "gizmo:rotate:v"; colour: "#4fc24f"; eulerRotation: Qt.vector3d(90, 0, 0) }
        Stick { handleId: "gizmo:scale:u"; colour: "#e5493f"; eulerRotation: Qt.vector3d(0, 0, -90) }
        Stick { handleId: "gizmo:scale:n"; colour: "#3f8fe5" }
        Stick { handleId: "gizmo:scale:v"; colour: "#4fc24f"; eulerRotation: Qt.vector3d(90, 0, 0) }
        Model {
            objectName: "gizmo:scale:uniform"
            source: "#Cube"
            visible: gizmo.mode === 3
            pickable: visible
            scale: Qt.vector3d(0.14, 0.14, 0.14)
            materials: HandleMaterial { diffuseColor: gizmo.tint("gizmo:scale:uniform", "#d8d8d8") }
        }
    }

    // The duplicate badge: a green "+", not pickable.
    Node {
        visible: gizmo.duplicate
        position: Qt.vector3d(25, 25, 0)
        Model {
            source: "#Cube"
            pickable: false
            scale: Qt.vector3d(0.16, 0.04, 0.04)
            materials: HandleMaterial { diffuseColor: "#39d353" }
        }
        Model {
            source: "#Cube"
            pickable: false
            scale: Qt.vector3d(0.04, 0.16, 0.04)
            materials: HandleMaterial { diffuseColor: "#39d353" }
        }
    }
}
