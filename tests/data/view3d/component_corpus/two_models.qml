import QtQuick
import QtQuick3D

Node {
    PrincipledMaterial { id: m; baseColor: "#ff808080" }
    Model { id: base; source: "meshes/base.mesh"; materials: [m] }
    Node {
        id: yoke
        position: Qt.vector3d(0, 10, 0)
        Model { id: head; source: "meshes/head.mesh"; materials: [m] }
    }
}
