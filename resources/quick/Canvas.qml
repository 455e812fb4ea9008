import QtQuick
import QtQuick.Shapes
import VRO.Canvas 1.0

// The Qt Quick canvas scene: grid below the records, then the selection
// outline and the interaction chrome above them, each layer under the
// camera's world-to-item matrix. Strokes stay at their on-screen width by
// dividing it by the layer's scale.
Item {
    id: root
    anchors.fill: parent

    function layerScale(m) {
        const s = Math.sqrt(m.m11 * m.m11 + m.m21 * m.m21);
        return s > 1e-12 ? s : 1e-12;
    }

    function dashPattern(dash) {
        switch (dash) {
        case 1: return [4, 4];
        case 2: return [1, 2];
        case 3: return [4, 2, 1, 2];
        case 4: return [4, 2, 1, 2, 1, 2];
        default: return [1, 0];
        }
    }

    Item {
        id: gridLayer
        objectName: "gridLayer"
        anchors.fill: parent
        z: 0
        readonly property real pxScale: root.layerScale(canvas.cameraMatrix)
        transform: Matrix4x4 { matrix: canvas.cameraMatrix }

        Repeater {
            model: canvas.gridShapes
            delegate: Shape {
                ShapePath {
                    strokeColor: modelData.stroke
                    strokeWidth: modelData.width / gridLayer.pxScale
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    strokeStyle: ShapePath.SolidLine
                    PathSvg { path: modelData.svg }
                }
            }
        }
    }

    SceneCanvas {
        id: canvas
        objectName: "sceneCanvas"
        anchors.fill: parent
        z: 1
        layer.enabled: sgLayerEnabled
        layer.samples: sgLayerSamples
    }

    Item {
        id: selectionLayer
        objectName: "selectionLayer"
        anchors.fill: parent
        z: 2
        readonly property real pxScale: root.layerScale(canvas.selectionMatrix)
        transform: Matrix4x4 { matrix: canvas.selectionMatrix }

        Repeater {
            model: canvas.selectionShapes
            delegate: Shape {
                asynchronous: true
                ShapePath {
                    strokeColor: modelData.stroke
                    strokeWidth: modelData.width / selectionLayer.pxScale
                    fillColor: "transparent"
                    joinStyle: ShapePath.RoundJoin
                    capStyle: ShapePath.RoundCap
                    strokeStyle: ShapePath.SolidLine
                    PathSvg { path: modelData.svg }
                }
            }
        }
    }

    Item {
        id: chromeLayer
        objectName: "chromeLayer"
        anchors.fill: parent
        z: 3
        readonly property real pxScale: root.layerScale(canvas.cameraMatrix)
        transform: Matrix4x4 { matrix: canvas.cameraMatrix }

        Repeater {
            model: canvas.chromeShapes
            delegate: Shape {
                ShapePath {
                    strokeColor: modelData.stroke
                    strokeWidth: modelData.width / chromeLayer.pxScale
                    fillColor: modelData.fill
                    joinStyle: ShapePath.RoundJoin
                    capStyle: ShapePath.RoundCap
                    strokeStyle: modelData.dash === 0 ? ShapePath.SolidLine : ShapePath.DashLine
                    dashPattern: root.dashPattern(modelData.dash)
                    PathSvg { path: modelData.svg }
                }
            }
        }
    }

    Item {
        id: hudLayer
        objectName: "hudLayer"
        anchors.fill: parent
        z: 4
    }
}
