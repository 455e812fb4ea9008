import QtQuick
import QtQuick3D

Node {
    // Materials
    DefaultMaterial {
        id: defaultMaterial_material
        diffuseColor: "#ff999999"
    }
    // end of Materials

    Node {
        id: cube_obj
        Model {
            id: defaultobject
            source: "meshes/defaultobject.mesh"
            materials: [
                defaultMaterial_material
            ]
        }
    }
}
