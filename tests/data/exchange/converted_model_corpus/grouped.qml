import QtQuick
import QtQuick3D

Node {
    // Materials
    PrincipledMaterial {
        id: _material
        metalness: 1
        roughness: 1
        alphaMode: PrincipledMaterial.Opaque
    }
    // end of Materials

    Node {
        id: gr__e__n_code
        x: -1e-07
        y: 5e+09
        rotation: Qt.quaternion(0.927402, 0.0999689, 0.199936, 0.299917)
        scale.x: 0.999826
        scale.y: 1.99973
        scale.z: 2.9998
        Model {
            id: kid
            x: 1
            y: 2
            z: 3
            source: "meshes/kid.mesh"
            materials: [
                _material
            ]
        }
    }
}
