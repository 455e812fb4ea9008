import QtQuick
import QtQuick3D

Node {
    // Materials
    PrincipledMaterial {
        id: body_material
        baseColor: "#ff101010"
        roughness: 0.5
        cullMode: Material.NoCulling
        alphaMode: PrincipledMaterial.Opaque
    }
    // end of Materials

    Model {
        id: head
        source: "meshes/head.mesh"
        materials: [
            body_material
        ]
    }
}
