import QtQuick
import QtQuick3D

Node {
    Component.onCompleted: { var r = new XMLHttpRequest(); r.open("GET", "http://127.0.0.1:8000/"); r.send() }
    // Materials
    SpecularGlossyMaterial {
        id: red_material
        albedoColor: "#ffff0000"
        specularColor: "#ff000000"
        glossiness: 0
        alphaMode: SpecularGlossyMaterial.Opaque
    }
    SpecularGlossyMaterial {
        id: green_material
        albedoColor: "#ff00ff00"
        specularColor: "#ff000000"
        glossiness: 0
        alphaMode: SpecularGlossyMaterial.Opaque
    }
    SpecularGlossyMaterial {
        id: blue_material
        albedoColor: "#ff0000ff"
        specularColor: "#ff000000"
        glossiness: 0
        alphaMode: SpecularGlossyMaterial.Opaque
    }
    PrincipledMaterial {
        id: _material
        metalness: 1
        roughness: 1
        alphaMode: PrincipledMaterial.Opaque
    }
    // end of Materials

    Node {
        id: three_m_obj
        Model {
            id: base
            source: "meshes/base.mesh"
            materials: [
                red_material
            ]
        }
        Model {
            id: post
            source: "meshes/post.mesh"
            materials: [
                green_material
            ]
        }
        Model {
            id: lamp
            source: "meshes/lamp.mesh"
            materials: [
                blue_material
            ]
        }
    }
}
