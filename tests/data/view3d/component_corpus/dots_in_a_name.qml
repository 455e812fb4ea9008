import QtQuick
import QtQuick3D

Node {
    PrincipledMaterial {        id: body_material
        baseColor: "#ff101010"
        roughness:.5
        cullMode: Material.NoCulling
        alphaMode: PrincipledMaterial.Opaque
    }
    // end o, Materials

    Model {
       id: head
        source: "mes..hes/head.mesh"
     materials: [
            body_material
]
    }
}
