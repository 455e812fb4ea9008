import QtQuick
import QtQuick3D
import QtQuick.Timeline

Node {
    // Materials
    PrincipledMaterial {
        id: mat_x_material
        baseColor: "#80ff8080"
        baseColorMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            pivotV: 1
            positionU: 0.1
            positionV: -0.2
            rotationUV: 17.1887
            scaleU: 2
            scaleV: 2
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        opacityChannel: Material.A
        metalnessMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        metalnessChannel: Material.B
        roughnessMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        roughnessChannel: Material.G
        metalness: 0.3
        roughness: 0.7
        normalMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        normalStrength: 0.5
        occlusionMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        occlusionChannel: Material.R
        emissiveMap: Texture {
            source: "maps/0.png"
            tilingModeHorizontal: Texture.ClampToEdge
            tilingModeVertical: Texture.MirroredRepeat
            magFilter: Texture.Nearest
            generateMipmaps: true
            mipFilter: Texture.Linear
        }
        emissiveFactor: Qt.vector3d(1, 1, 0)
        cullMode: Material.NoCulling
        alphaMode: PrincipledMaterial.Mask
        alphaCutoff: 0.3
    }
    PrincipledMaterial {
        id: _material
        metalness: 1
        roughness: 1
        alphaMode: PrincipledMaterial.Opaque
    }
    // end of Materials

    Node {
        id: rOOT
        Node {
            id: root__quoted__http___x_y
            x: 1
            y: 2
            z: 3
            Node {
                id: joint0
            }
            Node {
                id: joint1
                y: 1
            }
        }
        Model {
            id: skinned
            source: "meshes/skinned.mesh"
            skin: Skin {
                joints: [
                    joint0,
                    joint1
                ]
            }
            MorphTarget {
                id: node
                weight: 0
                attributes: MorphTarget.Position
            }
            morphTargets: [
                node
            ]
            materials: [
                mat_x_material
            ]
        }
        PerspectiveCamera {
            id: cam
            z: 5
            clipNear: 0.1
            clipFar: 100
            fieldOfView: 45.8366
            fieldOfViewOrientation: PerspectiveCamera.Horizontal
        }
        PointLight {
            id: light
            brightness: 2
            quadraticFade: 10000
        }
        SpotLight {
            id: spot
            quadraticFade: 10000
            coneAngle: 57.2958
            innerConeAngle: 22.9183
        }
        DirectionalLight {
            id: cam2
        }
    }

    Timeline {
        id: timeline0
        startFrame: 0
        endFrame: 1000
        currentFrame: 0
        enabled: true
        animations: [
            TimelineAnimation {
                duration: 1000
                from: 0
                to: 1000
                running: true
                loops: Animation.Infinite
            }
        ]

        KeyframeGroup {
            target: skinned.morphTargets[0]
            property: "weight"
            keyframeSource: "animations/skinned_morphTarget_0_weight.qad"
        }

        KeyframeGroup {
            target: joint0
            property: "position"
            keyframeSource: "animations/joint0_position.qad"
        }

        KeyframeGroup {
            target: root__quoted__http___x_y
            property: "scale"
            keyframeSource: "animations/root__quoted__http___x_y_scale.qad"
        }

        KeyframeGroup {
            target: joint1
            property: "rotation"
            keyframeSource: "animations/joint1_rotation.qad"
        }
    }
}
