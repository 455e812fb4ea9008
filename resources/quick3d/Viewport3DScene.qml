import QtQuick
import QtQuick3D
import VRO.Viewport3D 1.0

// The 3D scene of one viewport. The viewport owns every geometry's data and
// finds the geometries by object name; the camera is an orbit about target.
Item {
    id: root
    property real yaw: 45
    property real pitch: -35.264
    property real dist: 100000
    property vector3d target: Qt.vector3d(0, 0, 0)
    property bool ortho: false
    property bool framedOnce: false
    readonly property bool flying: viewport ? viewport.flyActive : false
    property bool captureMode: viewport ? viewport.captureMode : false
    property color backgroundColor: viewport ? viewport.backgroundColor : "#2b2d31"
    // Post effects: off for the headless exports.
    readonly property bool effectsOn: viewport ? viewport.effectsEnabled : false
    // The click-versus-drag distance of the scene's gestures.
    readonly property int dragThreshold: viewport ? viewport.dragThresholdPx() : 5
    readonly property int chunkCount: viewport ? viewport.geomChunkCount : 32
    readonly property int edgeClassCount: viewport ? viewport.geomEdgeClassCount : 4
    // The first frame after a show is drawn without the merged chunks when
    // they would hold the window (the view's contentHeld), and without the
    // instanced models: the window waits for that frame, and on a first run
    // a software GPU would compile their shaders in it.
    readonly property bool firstFrameHeld: viewport !== null && !captureScene && viewport.contentHeld
    // A new window's first frame, which the window waits for, draws only
    // its background: the render thread makes the scene's shaders in the
    // next, on its own. Unseen, not hidden: the scene still takes a press.
    opacity: viewport !== null && !captureScene && viewport.wholeSceneHeld ? 0 : 1
    readonly property real wpp: 0.828 * dist / Math.max(height, 1)
    readonly property bool hiddenLine: viewport ? viewport.hiddenLineMode : false
    readonly property int instanceLighting: viewport && viewport.lightingEnabled ? DefaultMaterial.FragmentLighting
                                                                                 : DefaultMaterial.NoLighting
    // The instancing groups; a capture scene is given copies of its own.
    property var instanceGroups: viewport && !captureScene ? viewport.assetInstanceGroups : []
    property var meshInstanceGroups: viewport && !captureScene ? viewport.meshInstanceGroups : []
    property var hlInstanceGroups: viewport && !captureScene && viewport.hlModelInstances
                                   ? viewport.hlModelInstances.groups : []
    // The view direction in baked space: the camera looks along it.
    readonly property vector3d viewDirB: Qt.vector3d(-Math.sin(yaw * Math.PI / 180) * Math.cos(pitch * Math.PI / 180),
                                                     Math.sin(pitch * Math.PI / 180),
                                                     -Math.cos(yaw * Math.PI / 180) * Math.cos(pitch * Math.PI / 180))
    readonly property vector3d camPosB: Qt.vector3d(target.x - viewDirB.x * dist, target.y - viewDirB.y * dist,
                                                    target.z - viewDirB.z * dist)
    // False when every quad of a class lies so far off that the quad shader
    // would draw none of its edges (a band as long as its key and as wide as
    // its own under a pixel, at its depth, in a part under 16 pixels across
    // when its geometry tells its parts' span): the class is then not drawn
    // at all, sparing the shading of every corner. Its nearest depth is its
    // box's nearest corner; a hair of slack covers the shader's single
    // precision.
    function edgeClassShown(g) {
        var key = g.edgeKeyMax, span = g.edgeSpanMax
        if (ortho)
            return key >= 0.99 * wpp || span >= 0.99 * 16 * wpp
        var depth = boxDepth(g, false)
        return !(depth > 0) || key * dist * dist >= 0.99 * wpp * depth * depth
                || span * dist >= 0.99 * 16 * wpp * depth
    }

    // Every part a geometry draws is at most a few pixels across, however
    // near its nearest placement lies: its fills would draw more triangles
    // than they cover pixels.
    function partsTiny(g) {
        var span = g.edgeSpanMax
        if (!(span > 0))
            return false
        if (ortho)
            return span < 3 * wpp
        var depth = boxDepth(g, false)
        return depth > 0 && span * dist < 3 * wpp * depth
    }

    // How far along the view lies the corner of a geometry's box nearest
    // the camera, or the farthest corner.
    function boxDepth(g, farthest) {
        var lo = farthest ? g.extentMax : g.extentMin, hi = farthest ? g.extentMin : g.extentMax
        var v = viewDirB, c = camPosB
        return ((v.x > 0 ? lo.x : hi.x) - c.x) * v.x + ((v.y > 0 ? lo.y : hi.y) - c.y) * v.y
                + ((v.z > 0 ? lo.z : hi.z) - c.z) * v.z
    }

    // Back faces of closed solids are hidden by their front faces while the
    // camera sees the solids whole from outside: the box of them all lies
    // past the near plane and short of the far one.
    function closedFillsCulled(g) {
        var n = ortho ? orthoCamera.clipNear : perspectiveCamera.clipNear
        var f = ortho ? orthoCamera.clipFar : perspectiveCamera.clipFar
        return boxDepth(g, false) > n + 0.01 * Math.abs(n) && boxDepth(g, true) < 0.99 * f
    }

    function followGrid() {
        if (viewport)
            viewport.updateGridForCamera(target.x, target.y, target.z, dist, wpp)
    }
    onTargetChanged: { followGrid(); sceneMouse.forgetOrbitResume() }
    onDistChanged: { followGrid(); sceneMouse.forgetOrbitResume() }
    onWidthChanged: followGrid()
    onHeightChanged: followGrid()
    onPitchChanged: {
        if (viewport)
            viewport.updateGridPlaneForCamera(pitch, yaw)
        sceneMouse.forgetOrbitResume()
    }
    onYawChanged: {
        if (viewport)
            viewport.updateGridPlaneForCamera(pitch, yaw)
        sceneMouse.forgetOrbitResume()
    }

    // An explicit view choice: no framing or pending restore overrides it,
    // and the working plane turns to face it.
    function setView(p, y) {
        pitch = p
        yaw = y
        framedOnce = true
        if (!viewport)
            return
        viewport.cancelPendingCameraRestore()
        viewport.setWorkPlaneForView(pitch, yaw)
        viewport.reportCamera(yaw, pitch, dist, target)
    }

    // A sheet viewport's camera edited here follows every change, once per
    // turn of the event loop.
    function reportEditState() {
        if (viewport && viewport.cameraEditMode)
            viewport.reportCameraEditState(yaw, pitch, dist, target, ortho)
    }
    readonly property var editStateKey: [yaw, pitch, dist, target, ortho]
    onEditStateKeyChanged: if (viewport && viewport.cameraEditMode) Qt.callLater(reportEditState)

    // The pointer's ray in baked space, in doubles, from the orbit camera:
    // [origin x, y, z, direction x, y, z].
    function rayAt(x, y) {
        var yr = yaw * Math.PI / 180, pr = pitch * Math.PI / 180
        var f = [-Math.sin(yr) * Math.cos(pr), Math.sin(pr), -Math.cos(yr) * Math.cos(pr)]
        var r = [Math.cos(yr), 0, -Math.sin(yr)]
        var u = [Math.sin(pr) * Math.sin(yr), Math.cos(pr), Math.sin(pr) * Math.cos(yr)]
        var h = Math.max(height, 1), w = Math.max(width, 1)
        var nx = 2 * x / w - 1, ny = 1 - 2 * y / h
        var eye = [target.x - f[0] * dist, target.y - f[1] * dist, target.z - f[2] * dist]
        if (ortho) {
            var half = 0.828 * dist / 2
            return [eye[0] + (r[0] * nx * w / h + u[0] * ny) * half, eye[1] + (r[1] * nx * w / h + u[1] * ny) * half,
                    eye[2] + (r[2] * nx * w / h + u[2] * ny) * half, f[0], f[1], f[2]]
        }
        var t = Math.tan(22.5 * Math.PI / 180)
        return [eye[0], eye[1], eye[2], f[0] + (r[0] * nx * w / h + u[0] * ny) * t,
                f[1] + (r[1] * nx * w / h + u[1] * ny) * t, f[2] + (r[2] * nx * w / h + u[2] * ny) * t]
    }

    function gizmoHandleAt(x, y) {
        if (!viewport || !viewport.gizmoVisible)
            return ""
        if (!gizmoLoader.item)
            return ""
        var hit = gizmoLoader.item.pick(x, y)
        var name = hit.objectHit ? hit.objectHit.objectName : ""
        return name.indexOf("gizmo:") === 0 ? name : ""
    }

    // Where a baked point shows in the view; the third component is
    // positive in front of the camera.
    function projectToScreen(bakedPos) {
        return view.mapFrom3DScene(bakedPos)
    }

    function frameScene(minDist) {
        if (!viewport)
            return
        target = viewport.sceneCenter
        var fit = Math.max(viewport.sceneRadius, 1) * 2.4
        if (minDist && fit < minDist)
            fit = minDist
        dist = Math.min(Math.max(fit, 500), 50000000)
        framedOnce = true
        viewport.reportCamera(yaw, pitch, dist, target)
    }

    // Reset: the isometric start view of the whole scene, whatever the
    // camera was or the file restored; the projection stays the user's.
    function resetView() {
        setView(-35.264, 45)
        frameScene()
    }

    View3D {
        id: view
        anchors.fill: parent
        camera: root.ortho ? orthoCamera : perspectiveCamera
        environment: SceneEnvironment {
            id: sceneEnvironment
            objectName: "sceneEnvironment"
            backgroundMode: root.captureMode ? SceneEnvironment.Transparent : SceneEnvironment.Color
            clearColor: root.backgroundColor
            antialiasingMode: SceneEnvironment.NoAA
            // Vertex colours are the document's colours: no linear-to-sRGB step.
            tonemapMode: SceneEnvironment.TonemapModeNone
            // Ambient occlusion: the rig's strength (0 to 200) gives an
            // intensity of 1.4 per hundred; Qt's full strength (100) is the
            // rig's strongest, 2.8. Its reach is a fixed number of pixels.
            readonly property bool aoShown: viewport !== null && root.effectsOn && viewport.aoEnabled
                                            && !viewport.cameraEditMode
            readonly property real aoIntensity: viewport ? viewport.aoStrength / 100 * 1.4 : 0
            aoStrength: aoShown ? Math.min(100, aoIntensity / 2.8 * 100) : 0
            aoDistance: Math.max(root.wpp * 16, 1)
            aoSoftness: 50
            aoDither: true
            aoSampleRate: 2
        }

        Node {
            id: rig
            position: root.target
            eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
            PerspectiveCamera {
                id: perspectiveCamera
                z: root.dist
                fieldOfView: 45
                clipNear: Math.max(0.001 * root.dist, 0.1)
                clipFar: Math.max(50 * root.dist, 100000)
            }
            OrthographicCamera {
                id: orthoCamera
                z: root.dist
                horizontalMagnification: Math.max(root.height, 1) / (0.828 * root.dist)
                verticalMagnification: Math.max(root.height, 1) / (0.828 * root.dist)
                clipNear: -Math.max(50 * root.dist, 100000)
                clipFar: Math.max(50 * root.dist, 100000)
            }
        }

        // The sun of the 3D environment. Without ambient light the ambient
        // term is black under the sun and white without it, so that the lit
        // materials keep their plain colours when only occlusion is on.
        DirectionalLight {
            id: sun
            objectName: "sun"
            visible: viewport ? viewport.lightingEnabled : false
            eulerRotation: viewport ? Qt.vector3d(-viewport.sunAltitude, viewport.sunAzimuth, 0)
                                         : Qt.vector3d(-50, 30, 0)
            brightness: viewport && viewport.sunEnabled ? viewport.sunIntensity : 0
            ambientColor: !viewport ? Qt.rgba(0, 0, 0, 1)
                          : viewport.ambientEnabled ? Qt.rgba(viewport.ambientBrightness,
                                                                   viewport.ambientBrightness,
                                                                   viewport.ambientBrightness, 1)
                          : viewport.sunEnabled ? Qt.rgba(0, 0, 0, 1) : Qt.rgba(1, 1, 1, 1)
        }

        DefaultMaterial {
            id: vertexColours
            lighting: DefaultMaterial.NoLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
        }
        // The document's fills, merged and instanced, take the light while
        // the view's lighting is on; lines and chrome never do.
        DefaultMaterial {
            id: vertexColoursBlend
            lighting: root.instanceLighting
            vertexColorsEnabled: true
            cullMode: Material.BackFaceCulling
            blendMode: DefaultMaterial.SourceOver
        }
        DefaultMaterial {
            id: instanceColours
            lighting: root.instanceLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
        }
        DefaultMaterial {
            id: instanceColoursCulled
            lighting: root.instanceLighting
            vertexColorsEnabled: true
            cullMode: Material.BackFaceCulling
        }
        DefaultMaterial {
            id: instanceColoursBlend
            lighting: root.instanceLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
            blendMode: DefaultMaterial.SourceOver
        }
        CustomMaterial {
            id: edgeQuadMaterial
            shadingMode: CustomMaterial.Unshaded
            cullMode: Material.NoCulling
            // Premultiplied, so that over the opaque backdrop the picture
            // stays opaque: only the fills' stamps are less.
            sourceBlend: CustomMaterial.One
            destinationBlend: CustomMaterial.OneMinusSrcAlpha
            vertexShader: "qrc:/vro_quick3d/hl_edge_quad.vert"
            fragmentShader: "qrc:/vro_quick3d/hl_edge_quad.frag"
            property vector3d viewDirB: root.viewDirB
            property vector3d camPosB: root.camPosB
            property real orthoView: root.ortho ? 1 : 0
            property real wpp: root.wpp
            property real camDist: root.dist
            property real edgeBias: viewport ? viewport.edgeBias : 0.5
        }

        CustomMaterial {
            id: edgeQuadInstancedMaterial
            shadingMode: CustomMaterial.Unshaded
            cullMode: Material.NoCulling
            // Premultiplied, so that over the opaque backdrop the picture
            // stays opaque: only the fills' stamps are less.
            sourceBlend: CustomMaterial.One
            destinationBlend: CustomMaterial.OneMinusSrcAlpha
            vertexShader: "qrc:/vro_quick3d/hl_edge_quad_instanced.vert"
            fragmentShader: "qrc:/vro_quick3d/hl_edge_quad.frag"
            property vector3d viewDirB: root.viewDirB
            property vector3d camPosB: root.camPosB
            property real orthoView: root.ortho ? 1 : 0
            property real wpp: root.wpp
            property real camDist: root.dist
            property real edgeBias: viewport ? viewport.edgeBias : 0.5
        }

        CustomMaterial {
            id: edgeQuadSlimMaterial
            shadingMode: CustomMaterial.Unshaded
            cullMode: Material.NoCulling
            sourceBlend: CustomMaterial.One
            destinationBlend: CustomMaterial.OneMinusSrcAlpha
            vertexShader: "qrc:/vro_quick3d/hl_edge_quad_instanced_slim.vert"
            fragmentShader: "qrc:/vro_quick3d/hl_edge_band.frag"
            property vector3d camPosB: root.camPosB
            property real orthoView: root.ortho ? 1 : 0
            property real wpp: root.wpp
            property real camDist: root.dist
            property real edgeBias: viewport ? viewport.edgeBias : 0.5
            // Worked out once a frame rather than at every corner.
            property vector3d viewDirN: root.viewDirB.normalized()
            property real invWpp: 1 / Math.max(root.wpp, 1e-6)
            property real invCamDist: 1 / Math.max(root.dist, 1e-6)
        }

        DefaultMaterial {
            id: gridMaterial
            lighting: DefaultMaterial.NoLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
            blendMode: DefaultMaterial.SourceOver
        }
        DefaultMaterial {
            id: modelGrey
            diffuseColor: "#b4b4b4"
        }

        // Face chrome: the face under the pointer, or the Boolean 3D tool's
        // planned result; unlit, blended and never picked, so that it hides
        // nothing from a pick.
        Model {
            geometry: SceneGeometry3D { id: faceHighlightGeom; objectName: "geomFaceHighlight" }
            visible: faceHighlightGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
            pickable: false
            materials: [gridMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: faceOutlineGeom; objectName: "geomFaceOutline" }
            visible: faceOutlineGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
            pickable: false
            materials: [gridMaterial]
        }

        // Tool hover highlight, move drag and orbit pivot: the chrome of a
        // hover-highlight tool, the pivot marker, and the calls the mouse
        // handlers make for them.
        Model {
            geometry: SceneGeometry3D { id: hoverHighlightGeom; objectName: "geomHoverHighlight" }
            visible: hoverHighlightGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
            pickable: false
            materials: [gridMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: hoverOutlineGeom; objectName: "geomHoverOutline" }
            visible: hoverOutlineGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
            pickable: false
            materials: [gridMaterial]
        }
        Model {
            id: orbitPivotMarker
            objectName: "orbitPivotMarker"
            property bool shown: false
            visible: shown && !root.captureMode
            source: "#Sphere"
            pickable: false
            // About six pixels across wherever it lies.
            scale: Qt.vector3d(0.06 * root.wpp, 0.06 * root.wpp, 0.06 * root.wpp)
            materials: DefaultMaterial {
                lighting: DefaultMaterial.NoLighting
                diffuseColor: "#00aeff"
                depthDrawMode: Material.NeverDepthDraw
            }
        }
        property var movePick: null
        property point movePressAt
        function toolHoverFeed(mouse) {
            if (!viewport || !viewport.toolHoverHighlightActive || viewport.gizmoVisible || viewport.faceToolActive
                    || viewport.reshapeActive)
                return
            var p = root.pickAt(mouse.x, mouse.y)
            viewport.toolHoverProbe(p.hit, p.pos, Qt.vector3d(p.ray[0], p.ray[1], p.ray[2]),
                                    Qt.vector3d(p.ray[3], p.ray[4], p.ray[5]), root.wpp)
        }
        function toolHoverLeave() {
            if (viewport && viewport.toolHoverHighlightActive)
                viewport.toolHoverProbe(false, Qt.vector3d(0, 0, 0), Qt.vector3d(0, 0, 0), Qt.vector3d(0, 0, 0), 0)
        }
        // Arms a move: the press-time pick and ray are what the move starts
        // from once the pointer has travelled the drag distance. The view's
        // own ray pick decides what lies there, so every press arms.
        function moveArmPress(mouse) {
            // Push/Pull and Mirror are transform tools too, but their faces
            // come first.
            if (!viewport.transformToolActive || viewport.faceToolActive
                    || viewport.selectHasModifier(mouse.modifiers))
                return false
            view.movePick = root.pickAt(mouse.x, mouse.y)
            view.movePressAt = Qt.point(mouse.x, mouse.y)
            selectionBox.from = view.movePressAt
            selectionBox.to = selectionBox.from
            return true
        }
        // The next drag mode: the armed move starts or turns into a box.
        function moveStep(mode, mouse) {
            if (!(mouse.buttons & Qt.LeftButton))
                return mode
            if (mode === "move") {
                var ray = root.rayAt(mouse.x, mouse.y)
                viewport.moveDrag(ray[0], ray[1], ray[2], ray[3], ray[4], ray[5], root.wpp, mouse.x, mouse.y)
                return mode
            }
            if (Math.max(Math.abs(mouse.x - view.movePressAt.x), Math.abs(mouse.y - view.movePressAt.y))
                    < root.dragThreshold)
                return mode
            var p = view.movePick
            var centre = root.rayAt(root.width / 2, root.height / 2)
            if (viewport.movePress(p.hit, p.pos, Qt.vector3d(p.ray[0], p.ray[1], p.ray[2]),
                                   Qt.vector3d(p.ray[3], p.ray[4], p.ray[5]), root.wpp,
                                   Qt.vector3d(centre[3], centre[4], centre[5]), mouse.modifiers, p.mesh,
                                   mouse.x, mouse.y)) {
                return moveStep("move", mouse)
            }
            selectionBox.to = Qt.point(mouse.x, mouse.y)
            selectionBox.visible = true
            return "select"
        }
        // True when the release belonged to a move: a started one commits,
        // an armed one that never moved is a click selection.
        function moveRelease(mode, mouse) {
            if (mode === "move") {
                viewport.gizmoRelease()
                return true
            }
            if (mode !== "movearm")
                return false
            var p = view.movePick
            viewport.pickSelect(p.hit, p.pos, p.ray[0], p.ray[1], p.ray[2], p.ray[3], p.ray[4], p.ray[5], root.wpp,
                                mouse.modifiers, p.mesh)
            return true
        }
        function moveCancel(mode) {
            if (viewport && mode === "move")
                viewport.gizmoCancel()
        }
        // An orbiting middle press turns about what lies under the cursor:
        // the nearest of the scene's pick and the view's own, else the
        // nearest pick box, else the ground; no pivot when the ground lies
        // behind the camera or along the ray.
        function orbitPivotPress(mouse, panning) {
            orbitPivotMarker.shown = false
            if (!viewport || panning || mouse.button !== Qt.MiddleButton || viewport.cameraEditMode)
                return
            var p = root.pickAt(mouse.x, mouse.y)
            var o = Qt.vector3d(p.ray[0], p.ray[1], p.ray[2]), d = Qt.vector3d(p.ray[3], p.ray[4], p.ray[5])
            var pivot = null
            var found = viewport.orbitPivotUnderCursor(p.hit, p.pos, o, d, root.wpp)
            if (found !== undefined && found !== null)
                pivot = found
            else if (Math.abs(d.y) > 1e-9 && -o.y / d.y > 0)
                pivot = Qt.vector3d(o.x - d.x * o.y / d.y, 0, o.z - d.z * o.y / d.y)
            if (pivot === null)
                return
            orbitPivotMarker.position = viewport.clampOrbitPivot(pivot)
            orbitPivotMarker.shown = true
        }
        function orbitPivotRelease(mouse) {
            if (!mouse || mouse.button === Qt.MiddleButton)
                orbitPivotMarker.shown = false
        }
        function cameraFrame(yawDeg, pitchDeg) {
            var yr = yawDeg * Math.PI / 180, pr = pitchDeg * Math.PI / 180
            return { f: Qt.vector3d(-Math.sin(yr) * Math.cos(pr), Math.sin(pr), -Math.cos(yr) * Math.cos(pr)),
                     r: Qt.vector3d(Math.cos(yr), 0, -Math.sin(yr)),
                     u: Qt.vector3d(Math.sin(pr) * Math.sin(yr), Math.cos(pr), Math.sin(pr) * Math.cos(yr)) }
        }
        // The camera turns rigidly about the pivot: the pivot keeps its
        // place in the camera's own frame, so it stays under the cursor.
        function orbitAboutPivot(dx, dy) {
            if (!orbitPivotMarker.shown || !viewport)
                return false
            var pivot = orbitPivotMarker.position
            var before = view.cameraFrame(root.yaw, root.pitch)
            var eye = root.camPosB
            var rel = pivot.minus(eye)
            var c = Qt.vector3d(rel.dotProduct(before.r), rel.dotProduct(before.u), rel.dotProduct(before.f))
            root.yaw = (root.yaw - dx * 0.4) % 360
            root.pitch = Math.max(-89.99, Math.min(89.99, root.pitch - dy * 0.4))
            var after = view.cameraFrame(root.yaw, root.pitch)
            var newEye = pivot.minus(after.r.times(c.x)).minus(after.u.times(c.y)).minus(after.f.times(c.z))
            root.target = newEye.plus(after.f.times(root.dist))
            viewport.reportCamera(root.yaw, root.pitch, root.dist, root.target)
            return true
        }

        Model {
            geometry: SceneGeometry3D { id: gridGeom; objectName: "geomGrid" }
            visible: gridGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
            pickable: false
            materials: [gridMaterial]
        }

        // The working plane as a translucent sheet through its height.
        Model {
            readonly property int axis: viewport ? viewport.workingPlaneAxis : 0
            readonly property real h: viewport ? viewport.workingPlaneY : 0
            readonly property real span: 3 * Math.max(viewport ? viewport.sceneRadius : 0, 5000) / 100
            visible: viewport && viewport.workingPlaneVisible && !root.captureMode && !viewport.cameraEditMode
            source: "#Rectangle"
            pickable: false
            position: viewport ? viewport.bakedScenePoint(axis === 2 ? h : 0, axis === 1 ? h : 0, axis === 0 ? h : 0)
                               : Qt.vector3d(0, 0, 0)
            eulerRotation: axis === 0 ? Qt.vector3d(-90, 0, 0) : (axis === 1 ? Qt.vector3d(0, 0, 0) : Qt.vector3d(0, 90, 0))
            scale: Qt.vector3d(span, span, 1)
            materials: DefaultMaterial {
                lighting: DefaultMaterial.NoLighting
                diffuseColor: "#254a90d9"
                cullMode: Material.NoCulling
                blendMode: DefaultMaterial.SourceOver
            }
        }

        // Every truss brace as one instance of a cylinder (a coarse one: a
        // rig has thousands of braces). Its sides face outward, so the backs
        // are culled: hidden behind the fronts anyway, they were half of the
        // triangles a software GPU set up for a rig's trusses.
        Model {
            geometry: BraceCylinderGeometry {}
            pickable: false
            // Blended only while some truss is faded: blending writes no depth.
            instancing: AssetInstanceTable {
                id: braceTable
                objectName: "rigBraceInstanceTable"
                hasTransparency: viewport ? viewport.rigBracesTranslucent : false
            }
            visible: braceTable.count > 0 && !root.firstFrameHeld
            materials: DefaultMaterial {
                diffuseColor: "white"
                lighting: root.instanceLighting
                cullMode: Material.BackFaceCulling
            }
        }

        // Repeated symbols: one base mesh drawn once per placement.
        Repeater3D {
            model: root.instanceGroups
            Node {
                required property var modelData
                Model {
                    geometry: modelData.opaque
                    instancing: modelData.table
                    visible: modelData.opaque.hasData && !root.firstFrameHeld
                    pickable: false
                    materials: [instanceColours]
                }
                Model {
                    geometry: modelData.blend
                    instancing: modelData.table
                    visible: modelData.blend.hasData && !root.firstFrameHeld
                    pickable: false
                    materials: [instanceColoursBlend]
                }
                Model {
                    geometry: modelData.edges
                    instancing: modelData.table
                    visible: modelData.edges.hasData && !root.firstFrameHeld
                    pickable: false
                    materials: [vertexColours]
                }
            }
        }

        // Part meshes shown many times: one instanced model per mesh file;
        // a converted file's mesh keeps that file's own material.
        Repeater3D {
            model: root.meshInstanceGroups
            Model {
                id: meshGroup
                required property var modelData
                readonly property var look: modelData.look
                source: modelData.mesh
                instancing: modelData.table
                visible: !root.hiddenLine && !root.firstFrameHeld
                pickable: false
                materials: [look ? fileLook : modelGrey]
                PrincipledMaterial {
                    id: fileLook
                    baseColor: meshGroup.look ? meshGroup.look.baseColor : "white"
                    roughness: meshGroup.look ? meshGroup.look.roughness : 0
                    metalness: meshGroup.look ? meshGroup.look.metalness : 0
                    opacity: meshGroup.look ? meshGroup.look.opacity : 1
                    cullMode: meshGroup.look ? meshGroup.look.cullMode : Material.BackFaceCulling
                    alphaMode: meshGroup.look ? meshGroup.look.alphaMode : PrincipledMaterial.Default
                }
            }
        }

        // Hidden-line models shown many times: each part mesh's fills and
        // edge quads drawn once per placement from its instance tables; and
        // in the shaded view the meshes placed alike, their fills alone.
        Repeater3D {
            model: root.hlInstanceGroups
            Node {
                id: hlGroup
                required property var modelData
                readonly property bool shaded: modelData.shaded === true
                visible: (shaded ? !root.hiddenLine : root.hiddenLine) && !root.firstFrameHeld
                // Without light the fills' normals go unread: their
                // corners are shared where they meet. Shaded fills carry
                // their shade in their colours and are drawn as they are.
                readonly property bool lit: shaded || root.instanceLighting !== DefaultMaterial.NoLighting
                // Parts a few pixels across fill their boxes, which is what
                // their fills cover there; their edges keep their own rule.
                readonly property bool tiny: !shaded && modelData.tiny.hasData && root.partsTiny(modelData.tiny)
                Model {
                    geometry: modelData.tiny
                    instancing: modelData.fillTable
                    visible: hlGroup.tiny
                    pickable: false
                    materials: [visible && root.closedFillsCulled(geometry) ? instanceColoursCulled : instanceColours]
                }
                Model {
                    geometry: hlGroup.lit ? modelData.opaque : modelData.opaqueUnlit
                    instancing: modelData.fillTable
                    visible: geometry.hasData && !hlGroup.tiny
                    pickable: false
                    materials: [instanceColours]
                }
                Model {
                    geometry: hlGroup.lit ? modelData.closed : modelData.closedUnlit
                    instancing: modelData.fillTable
                    readonly property bool culled: geometry.hasData && root.closedFillsCulled(geometry)
                    visible: geometry.hasData && !hlGroup.tiny
                    pickable: false
                    materials: [culled ? instanceColoursCulled : instanceColours]
                }
                // The edge quads by the length of their edges, longest first.
                Repeater3D {
                    model: modelData.edges
                    Model {
                        required property var modelData
                        geometry: modelData
                        instancing: hlGroup.modelData.edgeTable
                        visible: modelData.hasData && root.edgeClassShown(modelData)
                        pickable: false
                        materials: [modelData.slimEdgeQuads ? edgeQuadSlimMaterial : edgeQuadInstancedMaterial]
                    }
                }
            }
        }

        // Converted models, one node each; the file is loaded once, moves
        // only change the node's transform. No node is made while none
        // would draw or measure anything (hidden-line mode).
        Repeater3D {
            model: viewport && viewport.meshModelNodesWanted ? viewport.meshModels : null
            delegate: Node {
                id: modelNode
                position: model.position
                rotation: model.rotation
                scale: model.scale
                visible: !root.hiddenLine
                property string loadedUrl: ""
                property string objectId: model.objectId
                readonly property bool plainMesh: loadedUrl.endsWith(".mesh")
                // Rows whose files give their boxes are not measured (their
                // parts are only made pickable): thousands of measurements
                // would hold the open up.
                function measure() { return !viewport || viewport.measuresModelBounds(objectId) }
                property int boundsTicks: 0
                // In hidden-line mode the node draws nothing (the line art
                // is baked): its file loads when it is first shown shaded,
                // or at once when only the loaded model can give its box.
                readonly property bool wanted: !root.hiddenLine || measure()
                property bool wantedOnce: false
                onWantedChanged: if (wanted) wantedOnce = true
                Component.onCompleted: { loadedUrl = model.url; wantedOnce = wanted }

                function collect(node, box) {
                    if (!node)
                        return
                    if (node.bounds !== undefined && node.geometry !== undefined) {
                        node.pickable = true
                        var lo = box ? node.bounds.minimum : null, hi = box ? node.bounds.maximum : null
                        if (box && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
                            for (var i = 0; i < 8; ++i) {
                                var c = Qt.vector3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z)
                                var p = modelNode.mapPositionFromScene(node.mapPositionToScene(c))
                                box.lo = box.any ? Qt.vector3d(Math.min(box.lo.x, p.x), Math.min(box.lo.y, p.y), Math.min(box.lo.z, p.z)) : p
                                box.hi = box.any ? Qt.vector3d(Math.max(box.hi.x, p.x), Math.max(box.hi.y, p.y), Math.max(box.hi.z, p.z)) : p
                                box.any = true
                            }
                        }
                    }
                    var kids = node.children
                    for (var k = 0; k < kids.length; ++k)
                        collect(kids[k], box)
                }
                function reportBounds() {
                    var box = { any: false, lo: Qt.vector3d(0, 0, 0), hi: Qt.vector3d(0, 0, 0) }
                    collect(plainMesh ? meshItem : loader.item, box)
                    if (box.any && viewport) {
                        // The node's own scale holds the metre factor: report
                        // in the model's units.
                        viewport.reportModelBounds(objectId, box.lo, box.hi)
                        if (boundsTimer)
                            boundsTimer.stop()
                    }
                    return box.any
                }
                // Made only for a node that measures its model, and only
                // when its model has loaded: a rig of thousands makes none.
                property var boundsTimer: null
                function startMeasuring() {
                    reportBounds()
                    if (!boundsTimer)
                        boundsTimer = boundsTimerComponent.createObject(modelNode, { node: modelNode })
                    boundsTimer.start()
                }
                // A plain mesh file is drawn by a model of its own, made
                // once the node is to draw it.
                property var meshItem: null
                onWantedOnceChanged: makeMeshItem()
                onPlainMeshChanged: makeMeshItem()
                function makeMeshItem() {
                    if (meshItem || !plainMesh || !wantedOnce)
                        return
                    meshItem = plainMeshComponent.createObject(modelNode, { source: loadedUrl })
                    if (modelNode.measure())
                        startMeasuring()
                }
                Loader3D {
                    id: loader
                    active: !modelNode.plainMesh && modelNode.loadedUrl !== "" && modelNode.wantedOnce
                    source: active ? modelNode.loadedUrl : ""
                    onLoaded: {
                        if (modelNode.measure())
                            modelNode.startMeasuring()
                        else
                            modelNode.collect(item, null)
                    }
                }
            }
        }
        Component {
            id: boundsTimerComponent
            Timer {
                property var node: null
                interval: 150
                repeat: true
                onTriggered: {
                    if (!node || node.reportBounds() || ++node.boundsTicks >= 6)
                        stop()
                }
            }
        }
        Component {
            id: plainMeshComponent
            Model {
                pickable: true
                materials: [modelGrey]
            }
        }

        // Texts and images as textured quads.
        Repeater3D {
            model: viewport ? viewport.textQuads : []
            delegate: Model {
                required property var modelData
                pickable: true
                opacity: modelData.opacity
                geometry: TexQuadGeometry { tl: modelData.tl; tr: modelData.tr; bl: modelData.bl; br: modelData.br }
                materials: DefaultMaterial {
                    lighting: DefaultMaterial.NoLighting
                    cullMode: Material.NoCulling
                    blendMode: DefaultMaterial.SourceOver
                    diffuseMap: Texture { textureData: TextQuadTexture { key: modelData.key } }
                }
            }
        }

        Repeater3D {
            model: root.chunkCount
            Node {
                id: chunkNode
                required property int index
                Model {
                    geometry: SceneGeometry3D { id: opaqueGeom; objectName: "geomFillsOpaque" + index }
                    visible: opaqueGeom.hasData && !root.firstFrameHeld
                    // The face tools' hover and press need the pick to hit
                    // fills; the selection's own pick does not, and skips
                    // the merged chunks' cost.
                    pickable: viewport ? viewport.faceToolActive : false
                    materials: [instanceColours]
                }
                Model {
                    objectName: "modelFillsClosed" + index
                    geometry: SceneGeometry3D { id: closedGeom; objectName: "geomFillsClosed" + index }
                    readonly property bool culled: closedGeom.hasData && root.closedFillsCulled(closedGeom)
                    visible: closedGeom.hasData && !root.firstFrameHeld
                    pickable: viewport ? viewport.faceToolActive : false
                    materials: [culled ? instanceColoursCulled : instanceColours]
                }
                Model {
                    geometry: SceneGeometry3D { id: blendGeom; objectName: "geomFillsBlend" + index }
                    visible: blendGeom.hasData && !root.firstFrameHeld
                    // The face tools' hover and press need the pick to hit
                    // fills; the selection's own pick does not, and skips
                    // the merged chunks' cost.
                    pickable: viewport ? viewport.faceToolActive : false
                    materials: [vertexColoursBlend]
                }
                Model {
                    geometry: SceneGeometry3D { id: edgeGeom; objectName: "geomEdges" + index }
                    visible: edgeGeom.hasData && !root.firstFrameHeld
                    materials: [vertexColours]
                }
                // The edge quads by the size of their parts, smallest first.
                Repeater3D {
                    model: root.edgeClassCount
                    Model {
                        required property int index
                        geometry: SceneGeometry3D {
                            id: quadGeom
                            objectName: "geomEdgeQuads" + chunkNode.index + "_" + index
                        }
                        visible: quadGeom.hasData && !root.firstFrameHeld && root.edgeClassShown(quadGeom)
                        materials: [edgeQuadMaterial]
                    }
                }
            }
        }
        // Selection chrome drawn into the scene itself; the selection now
        // shows through the outline mask, so the view leaves it empty.
        Model {
            geometry: SceneGeometry3D { id: selectionGeom; objectName: "geomSelection" }
            visible: selectionGeom.hasData && !root.captureMode
            pickable: false
            materials: [vertexColours]
        }
    }


    // Hidden-line fills inked at their rim where they meet the backdrop
    // (the silhouettes of smooth models draw no edges of their own), as wide
    // as a fill's own outline or 1.2 times the view's edge width. It draws
    // the view's picture in the view's place, opaque, so the view's own quad
    // under it is hidden: a post effect of the view would cost a full render
    // pass more on a software GPU.
    ShaderEffect {
        id: hlSilhouette
        objectName: "hlSilhouette"
        anchors.fill: view
        visible: root.hiddenLine && root.effectsOn
        blending: false
        property variant source: view
        property real edgeWidth: 1.2 * (viewport ? Math.max(viewport.edgeWidthPx, 0) : 1)
        property color backdrop: root.captureMode ? Qt.rgba(0, 0, 0, 0) : root.backgroundColor
        // What the scene graph would blend the view's picture over.
        property color windowColor: Window.window ? Window.window.color : Qt.rgba(0, 0, 0, 0)
        property real bottomUp: GraphicsInfo.api === GraphicsInfo.OpenGL ? 1 : 0
        fragmentShader: "qrc:/vro_quick3d/hl_silhouette.frag.qsb"
    }

    // Selection outline: the selected geometry and the selected model rows
    // are drawn alone, with the main camera, into a mask holding coverage
    // and depth; the view's effect turns the mask into a glowing ring round
    // every silhouette and leaves the objects themselves as they are. It
    // renders only while something is selected.
    View3D {
        id: selectionOutlineView
        objectName: "selectionOutlineView"
        anchors.fill: parent
        visible: (selMaskFill.hasData || selMaskLine.hasData || (viewport !== null && viewport.hasSelection))
                 && root.effectsOn && !root.captureMode && !captureScene && !(viewport && viewport.cameraEditMode)
        camera: root.ortho ? outlineOrtho : outlinePerspective
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            clearColor: "transparent"
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
            effects: [selectionRing]
        }
        Effect {
            id: selectionRing
            property color ringColor: Qt.rgba(0, 174 / 255, 1, 1)
            passes: Pass {
                shaders: Shader { stage: Shader.Fragment; shader: "qrc:/vro_quick3d/selection_outline.frag" }
            }
        }
        CustomMaterial {
            id: selectionMaskMaterial
            shadingMode: CustomMaterial.Unshaded
            cullMode: Material.NoCulling
            vertexShader: "qrc:/vro_quick3d/selection_mask.vert"
            fragmentShader: "qrc:/vro_quick3d/selection_mask.frag"
            property real depthNear: root.ortho ? orthoCamera.clipNear : 0
            property real depthFar: root.ortho ? orthoCamera.clipFar : perspectiveCamera.clipFar
        }
        Node {
            position: root.target
            eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
            PerspectiveCamera {
                id: outlinePerspective
                z: perspectiveCamera.z
                fieldOfView: perspectiveCamera.fieldOfView
                clipNear: perspectiveCamera.clipNear
                clipFar: perspectiveCamera.clipFar
            }
            OrthographicCamera {
                id: outlineOrtho
                z: orthoCamera.z
                horizontalMagnification: orthoCamera.horizontalMagnification
                verticalMagnification: orthoCamera.verticalMagnification
                clipNear: orthoCamera.clipNear
                clipFar: orthoCamera.clipFar
            }
        }
        Model {
            geometry: SceneGeometry3D { id: selMaskFill; objectName: "geomSelMaskFill" }
            visible: selMaskFill.hasData
            pickable: false
            materials: [selectionMaskMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: selMaskLine; objectName: "geomSelMaskLine" }
            visible: selMaskLine.hasData
            pickable: false
            materials: [selectionMaskMaterial]
        }
        // A selected model highlights itself: its row's file again, every
        // part in the mask material.
        Repeater3D {
            model: viewport ? viewport.selectedMeshModels : null
            delegate: Node {
                id: maskRow
                visible: model.selected && !root.hiddenLine
                position: model.position
                rotation: model.rotation
                scale: model.scale
                readonly property string url: visible ? model.url : ""
                readonly property bool plainMesh: url.endsWith(".mesh")
                function mask(node) {
                    if (!node)
                        return
                    if (node.materials !== undefined && node.geometry !== undefined)
                        node.materials = [selectionMaskMaterial]
                    for (var k = 0; k < node.children.length; ++k)
                        mask(node.children[k])
                }
                Model {
                    visible: maskRow.plainMesh
                    source: maskRow.plainMesh ? maskRow.url : ""
                    pickable: false
                    materials: [selectionMaskMaterial]
                }
                Loader3D {
                    active: !maskRow.plainMesh && maskRow.url !== ""
                    source: active ? maskRow.url : ""
                    onLoaded: maskRow.mask(item)
                }
            }
        }
    }

    // Snap guides in a view of their own, drawn over the scene with the main
    // camera: geometry in front of a guide never hides it. It renders only
    // while a guide shows.
    View3D {
        id: snapChromeView
        objectName: "snapChromeView"
        anchors.fill: parent
        visible: previewGeom.hasData && !root.captureMode && !(viewport && viewport.cameraEditMode)
        camera: root.ortho ? chromeOrtho : chromePerspective
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }
        Node {
            position: root.target
            eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
            PerspectiveCamera {
                id: chromePerspective
                z: perspectiveCamera.z
                fieldOfView: perspectiveCamera.fieldOfView
                clipNear: perspectiveCamera.clipNear
                clipFar: perspectiveCamera.clipFar
            }
            OrthographicCamera {
                id: chromeOrtho
                z: orthoCamera.z
                horizontalMagnification: orthoCamera.horizontalMagnification
                verticalMagnification: orthoCamera.verticalMagnification
                clipNear: orthoCamera.clipNear
                clipFar: orthoCamera.clipFar
            }
        }
        Model {
            geometry: SceneGeometry3D { id: previewGeom; objectName: "geomPreview" }
            pickable: false
            materials: DefaultMaterial {
                lighting: DefaultMaterial.NoLighting
                vertexColorsEnabled: true
                cullMode: Material.NoCulling
                blendMode: DefaultMaterial.SourceOver
            }
        }
    }

    // Library drags: the dragged item's ghost in a view of its own over the
    // scene, and the drop area that places it. The area takes no mouse
    // event, so navigation goes on as before, and only library payloads.
    View3D {
        id: dragGhostView
        objectName: "dragGhostView"
        anchors.fill: parent
        visible: (dragGhostFillGeom.hasData || dragGhostLineGeom.hasData) && !root.captureMode
                 && !(viewport && viewport.cameraEditMode)
        camera: root.ortho ? dragGhostOrtho : dragGhostPerspective
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }
        Node {
            position: root.target
            eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
            PerspectiveCamera {
                id: dragGhostPerspective
                z: perspectiveCamera.z
                fieldOfView: perspectiveCamera.fieldOfView
                clipNear: perspectiveCamera.clipNear
                clipFar: perspectiveCamera.clipFar
            }
            OrthographicCamera {
                id: dragGhostOrtho
                z: orthoCamera.z
                horizontalMagnification: orthoCamera.horizontalMagnification
                verticalMagnification: orthoCamera.verticalMagnification
                clipNear: orthoCamera.clipNear
                clipFar: orthoCamera.clipFar
            }
        }
        DefaultMaterial {
            id: dragGhostMaterial
            lighting: DefaultMaterial.NoLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
            blendMode: DefaultMaterial.SourceOver
        }
        Model {
            geometry: SceneGeometry3D { id: dragGhostFillGeom; objectName: "geomDragGhostFill" }
            pickable: false
            materials: [dragGhostMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: dragGhostLineGeom; objectName: "geomDragGhost" }
            pickable: false
            materials: [dragGhostMaterial]
        }
    }
    DropArea {
        objectName: "libraryDropArea"
        anchors.fill: parent
        readonly property string symbolMime: "application/x-vro-symbol-id"
        readonly property string placeMime: "application/x-vro-library-place"
        keys: [symbolMime, placeMime]
        function payload(drag, mime) {
            return drag.formats.indexOf(mime) >= 0 ? drag.getDataAsString(mime) : ""
        }
        function follow(drag, dropping) {
            if (!viewport || viewport.cameraEditMode)
                return
            var p = root.pickAt(drag.x, drag.y)
            var pos = p.hit ? p.pos : Qt.vector3d(0, 0, 0)
            var o = Qt.vector3d(p.ray[0], p.ray[1], p.ray[2])
            var d = Qt.vector3d(p.ray[3], p.ray[4], p.ray[5])
            var place = payload(drag, placeMime)
            if (dropping && place.length > 0)
                viewport.dragPlaceLibraryItem(p.hit, pos, o, d, place)
            else if (dropping)
                viewport.dragPlaceCommit(p.hit, pos, o, d, payload(drag, symbolMime))
            else if (place.length === 0)
                viewport.dragPlacePreview(p.hit, pos, o, d, payload(drag, symbolMime))
        }
        onEntered: function(drag) {
            drag.accept()
            follow(drag, false)
        }
        onPositionChanged: function(drag) { follow(drag, false) }
        onDropped: function(drop) {
            follow(drop, true)
            drop.accept()
        }
        onExited: if (viewport) viewport.dragPlaceEnd()
    }

    // The gizmo in a view of its own, drawn over the scene: its camera has
    // the main one's heading but orbits the origin at a fixed distance, so
    // the handles keep their size and stay pickable at any zoom. Made only
    // while a gizmo shows, so a scene without one stays as light.
    Loader {
        id: gizmoLoader
        anchors.fill: parent
        active: viewport ? viewport.gizmoVisible && !root.captureMode : false
        sourceComponent: Component {
            View3D {
                id: gizmoView
                objectName: "gizmoView"
                readonly property real pickDist: 600
                camera: root.ortho ? gizmoOrtho : gizmoPerspective
                environment: SceneEnvironment {
                    backgroundMode: SceneEnvironment.Transparent
                    antialiasingMode: SceneEnvironment.NoAA
                    tonemapMode: SceneEnvironment.TonemapModeNone
                }
                Node {
                    eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
                    PerspectiveCamera {
                        id: gizmoPerspective
                        z: gizmoView.pickDist
                        fieldOfView: 45
                        clipNear: 1
                        clipFar: 100000
                    }
                    OrthographicCamera {
                        id: gizmoOrtho
                        z: gizmoView.pickDist
                        horizontalMagnification: Math.max(root.height, 1) / (0.828 * gizmoView.pickDist)
                        verticalMagnification: Math.max(root.height, 1) / (0.828 * gizmoView.pickDist)
                        clipNear: -100000
                        clipFar: 100000
                    }
                }
                TransformGizmo {
                    objectName: "transformGizmo"
                    readonly property vector3d centre: viewport ? viewport.gizmoCenter : Qt.vector3d(0, 0, 0)
                    readonly property real k: gizmoView.pickDist / Math.max(root.dist, 1e-6)
                    position: Qt.vector3d((centre.x - root.target.x) * k, (centre.y - root.target.y) * k,
                                          (centre.z - root.target.z) * k)
                    // Nominal 90 units over about 90 pixels.
                    readonly property real size: 0.828 * gizmoView.pickDist / Math.max(root.height, 1)
                    scale: Qt.vector3d(size, size, size)
                    mode: viewport ? viewport.gizmoMode : 0
                    activeHandle: viewport ? viewport.gizmoActiveHandle : ""
                    duplicate: viewport ? viewport.gizmoDuplicate : false
                    frame: viewport ? viewport.gizmoFrame : Qt.quaternion(1, 0, 0, 0)
                }
            }
        }
    }

    // Reshape grips, squares and diamonds at their projected points.
    Item {
        id: gripLayer
        objectName: "reshapeGrips"
        anchors.fill: parent
        visible: viewport ? viewport.reshapeActive && !root.captureMode : false
        Repeater {
            model: viewport && viewport.reshapeActive ? viewport.reshapeHandles : []
            Rectangle {
                required property var modelData
                readonly property point at: {
                    // Follows the camera: these are read for their changes.
                    root.yaw; root.pitch; root.dist; root.target; root.ortho; root.width; root.height
                    var p = view.mapFrom3DScene(Qt.vector3d(modelData.x, modelData.y, modelData.z))
                    return Qt.point(p.x, p.y)
                }
                objectName: modelData.id
                width: 9
                height: 9
                x: at.x - width / 2
                y: at.y - height / 2
                rotation: modelData.kind === 1 ? 45 : 0
                color: viewport && viewport.reshapeActiveHandle === modelData.id ? "#ffd400" : "#ffffff"
                border.color: "#2060d0"
                border.width: 1.5
            }
        }
    }

    // The id of the converted model a Qt pick hit, from the node that
    // carries it; empty for anything else.
    function meshIdOf(node) {
        for (var i = 0; node && i < 64; ++i, node = node.parent)
            if (node.objectId !== undefined && node.objectId !== "")
                return node.objectId
        return ""
    }
    function pickAt(x, y) {
        var hit = view.pick(x, y)
        return { hit: hit.objectHit !== null, pos: hit.scenePosition, normal: hit.sceneNormal,
                 mesh: hit.objectHit ? root.meshIdOf(hit.objectHit) : "", ray: root.rayAt(x, y) }
    }
    // Face gestures: a press that hits a surface is the face tool's; one
    // that hits nothing falls back to the scene's own handling. The plan's
    // own prisms are found by the viewport, which Qt's pick does not see.
    function facePressAt(mouse) {
        var p = root.pickAt(mouse.x, mouse.y)
        var origin = Qt.vector3d(p.ray[0], p.ray[1], p.ray[2]), dir = Qt.vector3d(p.ray[3], p.ray[4], p.ray[5])
        var f = viewport.facePick(p.hit, p.pos, p.normal, origin, dir, root.wpp)
        if (!f.hit)
            return false
        viewport.facePress(f.pos, f.normal, origin, dir, root.wpp, mouse.modifiers, mouse.x, mouse.y)
        return true
    }
    function faceDragAt(mouse) {
        var ray = root.rayAt(mouse.x, mouse.y)
        viewport.faceDrag(Qt.vector3d(ray[0], ray[1], ray[2]), Qt.vector3d(ray[3], ray[4], ray[5]), root.wpp,
                          mouse.x, mouse.y)
    }

    // Hover: every pointer move without buttons over the view, and the
    // hover that overlays over the view hand on by their global position,
    // feed the same handlers; a move to where the last one was is dropped.
    property point hoverLast: Qt.point(-1e9, -1e9)
    function hoverFeed(x, y, modifiers) {
        if (!viewport || (x === hoverLast.x && y === hoverLast.y))
            return
        hoverLast = Qt.point(x, y)
        viewport.publishInputHints()
        if (viewport.faceToolActive) {
            var f = root.pickAt(x, y)
            var origin = Qt.vector3d(f.ray[0], f.ray[1], f.ray[2])
            viewport.faceHover(f.hit, f.pos, f.normal, origin, Qt.vector3d(f.ray[3], f.ray[4], f.ray[5]), root.wpp)
        }
        if (viewport.gizmoVisible)
            viewport.gizmoHover(root.gizmoHandleAt(x, y))
        if (viewport.reshapeActive)
            viewport.reshapeHover(root.gripAt(x, y))
        // A forwarded hover carries no keys.
        var m = { x: x, y: y, buttons: Qt.NoButton, modifiers: modifiers === undefined ? Qt.NoModifier : modifiers }
        root.drawFeed("move", m)
        view.toolHoverFeed(m)
    }
    function externalHoverGlobal(gx, gy) {
        var p = root.mapFromGlobal(gx, gy)
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)
            hoverFeed(p.x, p.y)
    }

    // The box of a selection drag: right to left selects by crossing.
    Rectangle {
        id: selectionBox
        property point from
        property point to
        readonly property bool crossing: to.x < from.x
        visible: false
        x: Math.min(from.x, to.x)
        y: Math.min(from.y, to.y)
        width: Math.abs(to.x - from.x)
        height: Math.abs(to.y - from.y)
        color: crossing ? Qt.rgba(0.2, 0.8, 0.3, 0.12) : Qt.rgba(0, 174 / 255, 1, 0.12)
        border.color: crossing ? Qt.rgba(0.2, 0.8, 0.3, 0.9) : Qt.rgba(0, 174 / 255, 1, 0.9)
        border.width: 1
    }

    function gripAt(x, y) {
        if (!viewport || !viewport.reshapeActive)
            return ""
        var item = gripLayer.childAt(x, y)
        var name = item ? item.objectName : ""
        return name.indexOf("reshape:") === 0 ? name : ""
    }

    // Drawing tools: the pointer's ray and pick go to the view, which puts
    // them on its drawing plane for the tool; the chrome follows the camera.
    property point drawLastAt: Qt.point(-1e9, -1e9)
    function drawFeed(kind, mouse) {
        if (!viewport || !viewport.drawToolActive || viewport.cameraEditMode || root.flying)
            return false
        // The second press of a double-click reaches the tool as the
        // double-click alone, as on the plan; the drag is still the draw's.
        if (kind === "press" && (mouse.flags & Qt.MouseEventCreatedDoubleClick))
            return true
        if (kind === "move" && mouse.buttons === Qt.NoButton
                && (viewport.gizmoVisible || (mouse.x === drawLastAt.x && mouse.y === drawLastAt.y)))
            return false
        drawLastAt = Qt.point(mouse.x, mouse.y)
        var p = root.pickAt(mouse.x, mouse.y)
        var o = Qt.vector3d(p.ray[0], p.ray[1], p.ray[2])
        var d = Qt.vector3d(p.ray[3], p.ray[4], p.ray[5])
        if (kind === "press")
            viewport.drawPress(p.hit, p.pos, p.normal, o, d, mouse.modifiers, root.wpp, mouse.x, mouse.y)
        else if (kind === "move")
            viewport.drawMove(p.hit, p.pos, p.normal, o, d, mouse.buttons, mouse.modifiers, root.wpp, mouse.x, mouse.y)
        else if (kind === "release")
            viewport.drawRelease(p.hit, p.pos, o, d, mouse.modifiers, root.wpp, mouse.x, mouse.y)
        else
            viewport.drawDoubleClick(o, d, mouse.modifiers, root.wpp, mouse.x, mouse.y)
        return true
    }
    // Leaving for chrome inside the view: the chrome's own hover feed may
    // come back at the very point the last move was at.
    function drawLeave() {
        drawLastAt = Qt.point(-1e9, -1e9)
        if (viewport)
            viewport.drawHoverEnd()
    }
    function drawCameraMoved() {
        if (viewport && viewport.drawToolActive)
            viewport.refreshDrawChromeForCamera(root.viewDirB, 1 / Math.max(root.wpp, 1e-12))
    }
    // Changes with any of the camera's target, distance, yaw and pitch.
    readonly property var drawCameraKey: [root.yaw, root.pitch, root.dist, root.target]
    onDrawCameraKeyChanged: drawCameraMoved()

    Connections {
        target: viewport
        ignoreUnknownSignals: true
        function onSceneMetricsChanged() {
            if (!root.framedOnce && viewport.sceneRadius > 0)
                root.frameScene(100000)
        }
    }

    Text {
        readonly property bool anchored: viewport ? viewport.readoutAnchored : false
        readonly property point at: viewport ? viewport.readoutPos : Qt.point(0, 0)
        x: anchored ? at.x + 18 : (parent.width - width) / 2
        y: anchored ? at.y + 18 : (parent.height - height) / 2
        font.pixelSize: viewport && viewport.readoutEmphasis ? 22 : 11
        visible: text.length > 0 && !root.captureMode
        text: viewport ? viewport.readoutText : ""
        color: "white"
        style: Text.Outline
        styleColor: "black"
    }

    MouseArea {
        id: sceneMouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
        cursorShape: root.flying ? Qt.BlankCursor : Qt.ArrowCursor
        // Hover keeps the hint strip on this view's state.
        hoverEnabled: viewport !== null
        onEntered: if (viewport) viewport.publishInputHints()
        onDoubleClicked: function(mouse) {
            if (!viewport)
                return
            var grip = root.gripAt(mouse.x, mouse.y)
            if (grip.indexOf("reshape:e:") === 0) {
                var ray = root.rayAt(mouse.x, mouse.y)
                viewport.reshapeInsert(grip, ray[0], ray[1], ray[2], ray[3], ray[4], ray[5])
                return
            }
            if (mouse.button === Qt.LeftButton && root.drawFeed("double", mouse))
                return
            if (grip !== "" || root.gizmoHandleAt(mouse.x, mouse.y) !== "")
                return
            if (viewport.faceToolActive && mouse.button === Qt.LeftButton) {
                if (dragMode === "face") {
                    dragMode = ""
                    viewport.faceRelease()
                }
                viewport.faceDoubleClick()
            }
            // A group under the pointer is entered, a text opens in place.
            var p = root.pickAt(mouse.x, mouse.y)
            if (!viewport.cameraEditMode && !viewport.faceToolActive
                    && viewport.objectDoubleClick(p.hit, p.pos, p.ray[0], p.ray[1], p.ray[2], p.ray[3], p.ray[4],
                                                  p.ray[5], root.wpp, p.mesh))
                return
            viewport.textDoubleClick(p.hit, p.pos)
        }
        property point last
        property string dragMode: ""
        // Shift + middle pans, any other middle drag orbits.
        property bool panning: false
        // A quick right click that did not move opens the selection menu.
        property point flyPressAt
        property real flyPressTime: 0
        // The middle orbit pins the hidden cursor to its press point, so a
        // long drag never runs into the screen's edge; a release that is
        // followed quickly by another press keeps turning the same way.
        property bool orbitPinned: false
        property point pinGlobal
        property point pinLocal
        property bool warpPending: false
        property real resumeUntil: 0
        property bool resumePivotShown: false
        property vector3d resumePivot
        Timer {
            id: orbitReleaseWait
            interval: 250
            onTriggered: {
                if (viewport && viewport.middleButtonPhysicallyDown()) {
                    restart()
                    return
                }
                sceneMouse.endPinnedOrbit(true)
            }
        }
        function endPinnedOrbit(resumable) {
            orbitReleaseWait.stop()
            if (!orbitPinned)
                return
            orbitPinned = false
            warpPending = false
            resumeUntil = resumable ? Date.now() + 4000 : 0
            orbitPivotMarker.shown = false
            if (viewport)
                viewport.setCursorHidden(false)
        }
        // An ended orbit carries on only from the view it left.
        function forgetOrbitResume() {
            if (orbitReleaseWait.running)
                endPinnedOrbit(false)
            else if (!orbitPinned)
                resumeUntil = 0
        }
        // True when the press carries on a pinned or just-ended orbit.
        function resumeOrbit(mouse, global) {
            var waiting = orbitPinned && orbitReleaseWait.running
            if (!waiting && (orbitPinned || (mouse.modifiers & Qt.ShiftModifier) || Date.now() > resumeUntil
                             || Math.hypot(global.x - pinGlobal.x, global.y - pinGlobal.y) > 16))
                return false
            orbitReleaseWait.stop()
            resumeUntil = 0
            orbitPivotMarker.position = resumePivot
            orbitPivotMarker.shown = resumePivotShown
            if (!waiting) {
                orbitPinned = true
                viewport.setCursorHidden(true)
            }
            return true
        }
        function pinOrbitPress(mouse) {
            var global = mapToGlobal(mouse.x, mouse.y)
            if (resumeOrbit(mouse, global))
                return
            view.orbitPivotPress(mouse, false)
            pinGlobal = Qt.point(Math.round(global.x), Math.round(global.y))
            pinLocal = Qt.point(mouse.x, mouse.y)
            orbitPinned = true
            viewport.setCursorHidden(true)
        }
        // The cursor goes back to the pinned point. Moves made before the
        // warp takes effect still come from where the cursor was, so each is
        // measured from the one before; only the warp's own move at the
        // pinned point starts the measure there.
        function warpToPin() {
            var p = viewport.warpCursorTo(pinGlobal.x, pinGlobal.y)
            var local = mapFromItem(null, p.x, p.y)
            pinLocal = Qt.point(local.x, local.y)
            warpPending = true
        }
        onPressed: function(mouse) {
            last = Qt.point(mouse.x, mouse.y)
            if (mouse.button === Qt.MiddleButton)
                panning = viewport ? viewport.navMatchesPan(mouse.button, mouse.modifiers) : false
            if (viewport && mouse.button === Qt.MiddleButton && !panning)
                pinOrbitPress(mouse)
            else
                view.orbitPivotPress(mouse, panning)
            root.forceActiveFocus()
            if (viewport && mouse.button === Qt.LeftButton && !viewport.cameraEditMode) {
                var handle = root.gizmoHandleAt(mouse.x, mouse.y)
                if (handle !== "") {
                    var ray = root.rayAt(mouse.x, mouse.y)
                    viewport.gizmoPress(handle, ray[0], ray[1], ray[2], ray[3], ray[4], ray[5], mouse.modifiers,
                                        mouse.x, mouse.y)
                    if (viewport.gizmoActiveHandle === handle)
                        dragMode = "gizmo"
                    return
                }
                var grip = root.gripAt(mouse.x, mouse.y)
                if (grip !== "" && !viewport.selectHasModifier(mouse.modifiers)) {
                    var gripRay = root.rayAt(mouse.x, mouse.y)
                    viewport.reshapePress(grip, gripRay[0], gripRay[1], gripRay[2], gripRay[3], gripRay[4],
                                          gripRay[5], mouse.x, mouse.y)
                    dragMode = "reshape"
                    return
                }
                if (viewport.originToolActive) {
                    root.originPress(mouse.x, mouse.y)
                    return
                }
                if (viewport.faceToolActive && root.facePressAt(mouse)) {
                    dragMode = "face"
                    return
                }
                if (root.drawFeed("press", mouse)) {
                    dragMode = "draw"
                    return
                }
                if (view.moveArmPress(mouse)) {
                    dragMode = "movearm"
                    return
                }
                if (!viewport.faceToolActive) {
                    selectionBox.from = Qt.point(mouse.x, mouse.y)
                    selectionBox.to = selectionBox.from
                    dragMode = "select"
                    return
                }
            }
            // The right button flies, except while a sheet camera is edited.
            if (viewport && viewport.navMatchesFly(mouse.button, mouse.modifiers) && !viewport.cameraEditMode
                    && !(mouse.buttons & (Qt.LeftButton | Qt.MiddleButton))) {
                flyPressAt = Qt.point(mouse.x, mouse.y)
                flyPressTime = Date.now()
                viewport.cancelPendingCameraRestore()
                root.framedOnce = true
                viewport.setFlyActive(true, root.dist)
            }
        }
        onReleased: function(mouse) {
            if (orbitPinned && mouse.button === Qt.MiddleButton) {
                resumePivotShown = orbitPivotMarker.shown
                resumePivot = orbitPivotMarker.position
                orbitReleaseWait.restart()
            }
            view.orbitPivotRelease(mouse)
            if (viewport && mouse.button === Qt.LeftButton && view.moveRelease(dragMode, mouse)) {
                dragMode = ""
                return
            }
            if (viewport && mouse.button === Qt.LeftButton && dragMode === "gizmo") {
                dragMode = ""
                viewport.gizmoRelease()
                return
            }
            if (viewport && mouse.button === Qt.LeftButton && dragMode === "reshape") {
                dragMode = ""
                viewport.reshapeRelease()
                return
            }
            if (viewport && mouse.button === Qt.LeftButton && dragMode === "draw") {
                dragMode = ""
                root.drawFeed("release", mouse)
                return
            }
            if (viewport && mouse.button === Qt.LeftButton && dragMode === "face") {
                dragMode = ""
                viewport.faceRelease()
                return
            }
            if (viewport && mouse.button === Qt.LeftButton && dragMode === "select") {
                dragMode = ""
                if (selectionBox.visible) {
                    selectionBox.visible = false
                    var x0 = selectionBox.x, y0 = selectionBox.y
                    var x1 = x0 + selectionBox.width, y1 = y0 + selectionBox.height
                    viewport.marqueeSelect([root.rayAt(x0, y0), root.rayAt(x1, y0), root.rayAt(x1, y1),
                                            root.rayAt(x0, y1)], selectionBox.crossing, mouse.modifiers)
                } else {
                    var p = root.pickAt(mouse.x, mouse.y)
                    viewport.pickSelect(p.hit, p.pos, p.ray[0], p.ray[1], p.ray[2], p.ray[3], p.ray[4], p.ray[5],
                                        root.wpp, mouse.modifiers, p.mesh)
                }
                return
            }
            if (viewport && mouse.button === Qt.RightButton) {
                var quick = root.flying && Date.now() - flyPressTime < 250
                        && Math.hypot(mouse.x - flyPressAt.x, mouse.y - flyPressAt.y)
                           < Math.max(root.dragThreshold, 1)
                viewport.setFlyActive(false, root.dist)
                if (quick)
                    viewport.showContextMenu()
            }
        }
        onCanceled: {
            endPinnedOrbit(false)
            view.moveCancel(dragMode)
            view.orbitPivotRelease(null)
            if (viewport && dragMode === "gizmo")
                viewport.gizmoCancel()
            if (viewport && dragMode === "reshape")
                viewport.reshapeCancel()
            if (viewport && dragMode === "face")
                viewport.faceCancel()
            dragMode = ""
            selectionBox.visible = false
            if (viewport)
                viewport.setFlyActive(false, root.dist)
        }
        onPositionChanged: function(mouse) {
            if (warpPending && Math.abs(mouse.x - pinLocal.x) < 0.5 && Math.abs(mouse.y - pinLocal.y) < 0.5) {
                warpPending = false
                last = Qt.point(mouse.x, mouse.y)
                return
            }
            if (orbitReleaseWait.running && mouse.buttons === Qt.NoButton
                    && Math.max(Math.abs(mouse.x - pinLocal.x), Math.abs(mouse.y - pinLocal.y)) >= root.dragThreshold
                    && !viewport.middleButtonPhysicallyDown())
                endPinnedOrbit(false)
            var dx = mouse.x - last.x, dy = mouse.y - last.y
            last = Qt.point(mouse.x, mouse.y)
            if (viewport && dragMode === "gizmo") {
                if (!(mouse.buttons & Qt.LeftButton))
                    return
                var ray = root.rayAt(mouse.x, mouse.y)
                viewport.gizmoDrag(ray[0], ray[1], ray[2], ray[3], ray[4], ray[5], root.wpp, mouse.x, mouse.y)
                return
            }
            if (viewport && (dragMode === "movearm" || dragMode === "move")) {
                dragMode = view.moveStep(dragMode, mouse)
                return
            }
            if (viewport && dragMode === "reshape") {
                var gripRay = root.rayAt(mouse.x, mouse.y)
                viewport.reshapeDrag(gripRay[0], gripRay[1], gripRay[2], gripRay[3], gripRay[4], gripRay[5], root.wpp,
                                     mouse.x, mouse.y)
                return
            }
            if (viewport && dragMode === "draw") {
                root.drawFeed("move", mouse)
                return
            }
            if (viewport && dragMode === "face") {
                if (mouse.buttons & Qt.LeftButton)
                    root.faceDragAt(mouse)
                return
            }
            if (viewport && dragMode === "select") {
                if (!(mouse.buttons & Qt.LeftButton))
                    return
                selectionBox.to = Qt.point(mouse.x, mouse.y)
                if (!selectionBox.visible
                        && Math.max(Math.abs(mouse.x - selectionBox.from.x), Math.abs(mouse.y - selectionBox.from.y))
                           >= root.dragThreshold)
                    selectionBox.visible = true
                return
            }
            if (viewport && mouse.buttons === Qt.NoButton) {
                root.hoverFeed(mouse.x, mouse.y, mouse.modifiers)
                return
            }
            if (viewport && root.flying) {
                // Turn in place: the eye stays, the target swings about it.
                var eye = root.camPosB
                root.yaw = (root.yaw - dx * 0.25) % 360
                root.pitch = Math.max(-89.99, Math.min(89.99, root.pitch - dy * 0.25))
                var d = root.viewDirB
                root.target = Qt.vector3d(eye.x + d.x * root.dist, eye.y + d.y * root.dist, eye.z + d.z * root.dist)
                viewport.reportCamera(root.yaw, root.pitch, root.dist, root.target)
                return
            }
            // Only the middle button navigates, in a camera edit too.
            if (!viewport || !(mouse.buttons & Qt.MiddleButton))
                return
            viewport.cancelPendingCameraRestore()
            root.framedOnce = true
            if (panning && (mouse.buttons & Qt.MiddleButton)) {
                // The target follows the pointer in the view plane, one
                // pixel of the view's centre a pixel.
                var yr = root.yaw * Math.PI / 180
                var f = root.viewDirB
                var right = Qt.vector3d(Math.cos(yr), 0, -Math.sin(yr))
                var up = right.crossProduct(f).normalized()
                var t = root.target
                root.target = Qt.vector3d(t.x - (right.x * dx - up.x * dy) * root.wpp,
                                          t.y - (right.y * dx - up.y * dy) * root.wpp,
                                          t.z - (right.z * dx - up.z * dy) * root.wpp)
                viewport.reportCamera(root.yaw, root.pitch, root.dist, root.target)
                return
            }
            if (!view.orbitAboutPivot(dx, dy)) {
                root.yaw = (root.yaw - dx * 0.4) % 360
                root.pitch = Math.max(-89.99, Math.min(89.99, root.pitch - dy * 0.4))
                viewport.reportCamera(root.yaw, root.pitch, root.dist, root.target)
            }
            if (orbitPinned)
                warpToPin()
        }
        onExited: {
            root.drawLeave()
            view.toolHoverLeave()
            root.hoverLast = Qt.point(-1e9, -1e9)
            if (viewport && viewport.faceToolActive)
                viewport.faceHover(false, Qt.vector3d(0, 0, 0), Qt.vector3d(0, 0, 0), Qt.vector3d(0, 0, 0),
                                   Qt.vector3d(0, 0, 0), 0)
        }
        onWheel: function(wheel) {
            if (!viewport)
                return
            if (root.flying) {
                viewport.adjustFlySpeed(wheel.angleDelta.y / 120)
                return
            }
            if (viewport.toolWheel(wheel.angleDelta.y, wheel.angleDelta.x, wheel.modifiers))
                return
            viewport.cancelPendingCameraRestore()
            root.framedOnce = true
            // The point under the pointer at the target's depth stays where
            // it is: the target moves towards it as the camera closes in.
            var ray = root.rayAt(wheel.x, wheel.y)
            var d = root.dist
            var near = Math.min(Math.max(d * Math.pow(0.85, wheel.angleDelta.y / 120), 500), 50000000)
            var k = near / d
            var px = ray[0] + ray[3] * d, py = ray[1] + ray[4] * d, pz = ray[2] + ray[5] * d
            root.target = Qt.vector3d(px + (root.target.x - px) * k, py + (root.target.y - py) * k,
                                      pz + (root.target.z - pz) * k)
            root.dist = near
            viewport.reportCamera(root.yaw, root.pitch, root.dist, root.target)
        }
    }

    // Ghost previews, the numbering route and the Set Origin panel. The
    // ghosts and the route are drawn over the scene with the main camera.
    View3D {
        id: ghostOverlayView
        objectName: "ghostOverlayView"
        anchors.fill: parent
        // Chrome only: presses go on to the scene below.
        enabled: false
        visible: (alignFillGeom.hasData || alignLineGeom.hasData || numberingGeom.hasData) && !root.captureMode
                 && !(viewport && viewport.cameraEditMode)
        camera: root.ortho ? ghostOrtho : ghostPerspective
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }
        Node {
            position: root.target
            eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
            PerspectiveCamera {
                id: ghostPerspective
                z: perspectiveCamera.z
                fieldOfView: perspectiveCamera.fieldOfView
                clipNear: perspectiveCamera.clipNear
                clipFar: perspectiveCamera.clipFar
            }
            OrthographicCamera {
                id: ghostOrtho
                z: orthoCamera.z
                horizontalMagnification: orthoCamera.horizontalMagnification
                verticalMagnification: orthoCamera.verticalMagnification
                clipNear: orthoCamera.clipNear
                clipFar: orthoCamera.clipFar
            }
        }
        DefaultMaterial {
            id: overlayMaterial
            lighting: DefaultMaterial.NoLighting
            vertexColorsEnabled: true
            cullMode: Material.NoCulling
            blendMode: DefaultMaterial.SourceOver
        }
        Model {
            geometry: SceneGeometry3D { id: alignFillGeom; objectName: "geomAlignPreviewFill" }
            visible: alignFillGeom.hasData
            pickable: false
            materials: [overlayMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: alignLineGeom; objectName: "geomAlignPreview" }
            visible: alignLineGeom.hasData
            pickable: false
            materials: [overlayMaterial]
        }
        Model {
            geometry: SceneGeometry3D { id: numberingGeom; objectName: "geomNumberingPreview" }
            visible: numberingGeom.hasData
            pickable: false
            materials: [overlayMaterial]
        }
    }
    function originPress(x, y) {
        var p = root.pickAt(x, y)
        viewport.originPick(p.hit, p.pos, Qt.vector3d(p.ray[0], p.ray[1], p.ray[2]),
                            Qt.vector3d(p.ray[3], p.ray[4], p.ray[5]), root.wpp, p.mesh)
    }
    Rectangle {
        id: originPanel
        objectName: "originPanel"
        // Never in an off-screen render of the scene.
        visible: viewport && !captureScene ? viewport.originToolActive && !root.captureMode && !viewport.cameraEditMode
                                          : false
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 10
        width: originColumn.width + 16
        height: originColumn.height + 16
        radius: 6
        color: Qt.rgba(0.1, 0.1, 0.12, 0.85)
        // Clicks on the panel never reach the scene.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        component OriginButton: Rectangle {
            property alias label: buttonLabel.text
            property bool checked: false
            signal clicked()
            width: buttonLabel.width + 14
            height: buttonLabel.height + 6
            radius: 4
            color: checked || buttonArea.pressed ? "#00aeff" : Qt.rgba(1, 1, 1, 0.12)
            Text { id: buttonLabel; anchors.centerIn: parent; color: "white"; font.pixelSize: 12 }
            MouseArea { id: buttonArea; anchors.fill: parent; onClicked: parent.clicked() }
        }
        Column {
            id: originColumn
            x: 8
            y: 8
            spacing: 6
            Text { text: qsTr("Set Origin"); color: "white"; font.pixelSize: 13; font.bold: true }
            Row {
                spacing: 6
                OriginButton {
                    objectName: "originModePivot"
                    label: qsTr("Move pivot")
                    checked: viewport ? viewport.originMode === 0 : false
                    onClicked: viewport.setOriginMode(0)
                }
                OriginButton {
                    objectName: "originModeMesh"
                    label: qsTr("Move mesh")
                    checked: viewport ? viewport.originMode === 1 : false
                    onClicked: viewport.setOriginMode(1)
                }
            }
            Text { text: qsTr("Origin to:"); color: "white"; font.pixelSize: 12 }
            Row {
                spacing: 6
                Repeater {
                    model: [qsTr("Center"), qsTr("Base"), qsTr("Top"), qsTr("Min"), qsTr("Max")]
                    OriginButton {
                        objectName: "originPreset" + index
                        label: modelData
                        onClicked: viewport.applyOriginPreset(index)
                    }
                }
            }
            Text { text: qsTr("…or click the model"); color: "#c8c8c8"; font.pixelSize: 11 }
        }
    }

    // The navigation cube: a chamfered cube of 26 facets in the corner that
    // turns with the camera; a click on a facet looks at the scene from the
    // side that facet faces. Its own view, so it keeps its size at any zoom.
    Item {
        id: navCube
        objectName: "navCube"
        visible: !root.captureMode && !captureScene
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 42
        anchors.rightMargin: 8
        width: 96
        height: 96
        property int hovered: -1
        // The direction from the target to the camera, in baked space.
        readonly property vector3d toCamera: Qt.vector3d(
            Math.sin(root.yaw * Math.PI / 180) * Math.cos(root.pitch * Math.PI / 180),
            -Math.sin(root.pitch * Math.PI / 180),
            Math.cos(root.yaw * Math.PI / 180) * Math.cos(root.pitch * Math.PI / 180))
        readonly property var facets: navCubeFacets(30, 12)

        // Half side h and chamfer c. Each facet: its outward normal n, its
        // local axes x and y (z being n), its distance from the centre and
        // its size; rectangles for the six faces and twelve edges,
        // triangles for the eight corners.
        function navCubeFacets(h, c) {
            function v(x, y, z) { return Qt.vector3d(x, y, z) }
            var out = []
            function add(n, y, du, dv, tri, dist) {
                n = n.normalized()
                y = y.minus(n.times(y.dotProduct(n))).normalized()
                out.push({ n: n, x: y.crossProduct(n), y: y, sizeU: du, sizeV: dv, triangle: tri,
                           apexUp: !tri || n.y > 0, dist: dist })
            }
            var side = 2 * (h - c), chamfer = c * Math.SQRT2
            var axes = [v(1, 0, 0), v(0, 1, 0), v(0, 0, 1)]
            for (var a = 0; a < 3; ++a)
                for (var s = -1; s <= 1; s += 2)
                    add(axes[a].times(s), a === 1 ? v(0, 0, -s) : v(0, 1, 0), side, side, false, h)
            for (var i = 0; i < 3; ++i)
                for (var j = i + 1; j < 3; ++j) {
                    var along = axes[3 - i - j]
                    for (var si = -1; si <= 1; si += 2)
                        for (var sj = -1; sj <= 1; sj += 2)
                            // The long side runs along the third axis.
                            add(axes[i].times(si).plus(axes[j].times(sj)), along, chamfer, side, false,
                                (2 * h - c) / Math.SQRT2)
                }
            for (var sx = -1; sx <= 1; sx += 2)
                for (var sy = -1; sy <= 1; sy += 2)
                    for (var sz = -1; sz <= 1; sz += 2)
                        add(v(sx, sy, sz), v(0, 1, 0), chamfer, chamfer * Math.sqrt(3) / 2, true,
                            (3 * h - 2 * c) / Math.sqrt(3))
            return out
        }
        // The rotation whose columns are the axes x, y and z.
        function basisRotation(x, y, z) {
            var t = x.x + y.y + z.z, w, qx, qy, qz, r
            if (t > 0) {
                r = Math.sqrt(1 + t) * 2
                w = r / 4; qx = (y.z - z.y) / r; qy = (z.x - x.z) / r; qz = (x.y - y.x) / r
            } else if (x.x > y.y && x.x > z.z) {
                r = Math.sqrt(1 + x.x - y.y - z.z) * 2
                w = (y.z - z.y) / r; qx = r / 4; qy = (y.x + x.y) / r; qz = (z.x + x.z) / r
            } else if (y.y > z.z) {
                r = Math.sqrt(1 + y.y - x.x - z.z) * 2
                w = (z.x - x.z) / r; qx = (y.x + x.y) / r; qy = r / 4; qz = (z.y + y.z) / r
            } else {
                r = Math.sqrt(1 + z.z - x.x - y.y) * 2
                w = (x.y - y.x) / r; qx = (z.x + x.z) / r; qy = (z.y + y.z) / r; qz = r / 4
            }
            return Qt.quaternion(w, qx, qy, qz)
        }
        function facetAt(x, y) {
            var hit = navView.pick(x, y)
            return hit.objectHit && hit.objectHit.facetIndex !== undefined ? hit.objectHit.facetIndex : -1
        }
        // Where a facet's centre shows on the cube's view; pitch and yaw are
        // passed so that a binding on it follows the turning cube.
        function onScreen(facet, pitch, yaw) {
            return navView.mapFrom3DScene(facet.n.times(facet.dist + 0.5))
        }
        // Looks from the side the facet faces, never quite straight down.
        function lookFrom(index) {
            var n = facets[index].n
            var pitch = Math.max(-89.99, Math.min(89.99, -Math.asin(n.y) * 180 / Math.PI))
            root.setView(pitch, Math.atan2(n.x, n.z) * 180 / Math.PI)
        }

        View3D {
            id: navView
            anchors.fill: parent
            camera: navCamera
            environment: SceneEnvironment {
                backgroundMode: SceneEnvironment.Transparent
                antialiasingMode: SceneEnvironment.NoAA
                tonemapMode: SceneEnvironment.TonemapModeNone
            }
            Node {
                eulerRotation: Qt.vector3d(root.pitch, root.yaw, 0)
                OrthographicCamera {
                    id: navCamera
                    z: 300
                    horizontalMagnification: navCube.width / 120
                    verticalMagnification: navCube.width / 120
                    clipNear: 1
                    clipFar: 1000
                }
            }
            Repeater3D {
                model: navCube.facets.length
                Node {
                    id: facetNode
                    required property int index
                    readonly property var facet: navCube.facets[index]
                    position: facet.n.times(facet.dist)
                    rotation: navCube.basisRotation(facet.x, facet.y, facet.n)
                    Model {
                        readonly property int facetIndex: facetNode.index
                        pickable: facetNode.facet.n.dotProduct(navCube.toCamera) > 0.01
                        geometry: NavCubeFacetGeometry {
                            sizeU: facetNode.facet.sizeU
                            sizeV: facetNode.facet.sizeV
                            triangle: facetNode.facet.triangle
                            apexUp: facetNode.facet.apexUp
                        }
                        materials: DefaultMaterial {
                            lighting: DefaultMaterial.NoLighting
                            cullMode: Material.NoCulling
                            diffuseColor: navCube.hovered === facetNode.index ? "#00aeff"
                                        : facetNode.facet.triangle ? "#aeb4bc"
                                        : facetNode.facet.sizeU === facetNode.facet.sizeV ? "#dfe3e8" : "#c4c9cf"
                        }
                    }
                    Model {
                        pickable: false
                        geometry: NavCubeFacetGeometry {
                            sizeU: facetNode.facet.sizeU
                            sizeV: facetNode.facet.sizeV
                            triangle: facetNode.facet.triangle
                            apexUp: facetNode.facet.apexUp
                            lines: true
                        }
                        materials: DefaultMaterial {
                            lighting: DefaultMaterial.NoLighting
                            cullMode: Material.NoCulling
                            diffuseColor: "#3a3f45"
                        }
                    }
                }
            }
        }
        // The six faces' names, upright on screen over the faces that turn
        // towards the camera (a face seen edge-on has no room for a word).
        // Seen from a corner a name is wider than its face: it stands on a
        // plate of the face's colour, sized by its text, so letters past the
        // face's edge still read on a dark backdrop.
        Repeater {
            model: [qsTr("Left"), qsTr("Right"), qsTr("Bottom"), qsTr("Top"), qsTr("Back"), qsTr("Front")]
            Rectangle {
                required property int index
                required property string modelData
                readonly property var facet: navCube.facets[index]
                readonly property real facing: facet.n.dotProduct(navCube.toCamera)
                readonly property vector3d at: navCube.onScreen(facet, root.pitch, root.yaw)
                readonly property alias text: name.text
                readonly property alias font: name.font
                objectName: "navCubeLabel"
                visible: facing > 0.35
                opacity: Math.min(1, (facing - 0.35) / 0.3)
                width: name.implicitWidth + 2 * radius
                height: name.implicitHeight
                radius: 2
                color: navCube.hovered === index ? "#00aeff" : "#dfe3e8"
                x: at.x - width / 2
                y: at.y - height / 2
                Text {
                    id: name
                    anchors.centerIn: parent
                    text: modelData
                    color: "#2a2e33"
                    font.pixelSize: 8
                    font.bold: true
                }
            }
        }
        // Presses beside the cube fall through to the scene; hover over it
        // still feeds the scene's hover.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onPositionChanged: function(mouse) {
                navCube.hovered = navCube.facetAt(mouse.x, mouse.y)
                var p = mapToItem(root, mouse.x, mouse.y)
                root.hoverFeed(p.x, p.y)
            }
            onExited: navCube.hovered = -1
            onPressed: function(mouse) { mouse.accepted = navCube.facetAt(mouse.x, mouse.y) >= 0 }
            onClicked: function(mouse) {
                var index = navCube.facetAt(mouse.x, mouse.y)
                if (index >= 0)
                    navCube.lookFrom(index)
            }
        }
    }

    // Back to the plan, in the corner where the plan has its "3D" button.
    Rectangle {
        objectName: "view3d-to2d"
        visible: viewport ? viewport.exitTo2DOffered && !root.captureMode && !captureScene && !viewport.cameraEditMode
                          : false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: to2DLabel.width + 28
        height: 26
        radius: 13
        color: Qt.rgba(30 / 255, 32 / 255, 34 / 255, 0.78)
        border.width: 1
        border.color: to2DArea.pressed ? "#3b82c4" : Qt.rgba(232 / 255, 234 / 255, 237 / 255, 0.16)
        Text {
            id: to2DLabel
            anchors.centerIn: parent
            text: qsTr("2D")
            color: to2DArea.pressed ? "#e8eaed" : "#c9cdd2"
            font.pixelSize: 11
            font.bold: true
        }
        // No hover of its own: the view's hover feed and its leaving stay
        // with the view under the button.
        MouseArea {
            id: to2DArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (viewport) viewport.requestExitTo2D()
        }
    }

    // The start view again, whatever the camera.
    Rectangle {
        objectName: "view3d-reset"
        visible: viewport ? !root.captureMode && !captureScene : false
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 8
        width: resetLabel.width + 28
        height: 26
        radius: 13
        color: Qt.rgba(30 / 255, 32 / 255, 34 / 255, 0.78)
        border.width: 1
        border.color: resetArea.pressed ? "#3b82c4" : Qt.rgba(232 / 255, 234 / 255, 237 / 255, 0.16)
        Text {
            id: resetLabel
            anchors.centerIn: parent
            text: qsTr("Reset")
            color: resetArea.pressed ? "#e8eaed" : "#c9cdd2"
            font.pixelSize: 11
            font.bold: true
        }
        MouseArea {
            id: resetArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.resetView()
        }
    }

    // A sheet viewport's camera is being edited here: the way to finish.
    Rectangle {
        objectName: "cameraEditBanner"
        visible: viewport ? viewport.cameraEditMode && !root.captureMode : false
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: cameraEditRow.width + 16
        height: cameraEditRow.height + 10
        radius: 6
        color: Qt.rgba(0.1, 0.1, 0.12, 0.85)
        Row {
            id: cameraEditRow
            anchors.centerIn: parent
            spacing: 10
            Text {
                objectName: "cameraEditBannerText"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Editing Viewport Camera")
                color: "white"
                font.pixelSize: 12
            }
            Rectangle {
                objectName: "cameraEditDone"
                width: cameraEditDoneLabel.width + 14
                height: cameraEditDoneLabel.height + 6
                radius: 4
                color: cameraEditDoneArea.pressed ? "#0a7fc0" : "#00aeff"
                Text {
                    id: cameraEditDoneLabel
                    anchors.centerIn: parent
                    text: qsTr("Done")
                    color: "white"
                    font.pixelSize: 12
                }
                MouseArea {
                    id: cameraEditDoneArea
                    anchors.fill: parent
                    onClicked: if (viewport) viewport.requestCameraEditDone()
                }
            }
        }
    }

    // The entered groups, over the view, with the way out.
    Rectangle {
        objectName: "containerBanner"
        visible: viewport ? viewport.containerEditActive && !root.captureMode : false
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: bannerRow.width + 16
        height: bannerRow.height + 10
        radius: 6
        color: Qt.rgba(0.1, 0.1, 0.12, 0.85)
        Row {
            id: bannerRow
            anchors.centerIn: parent
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: viewport ? viewport.containerEditBreadcrumb : ""
                color: "white"
                font.pixelSize: 12
            }
            Rectangle {
                objectName: "containerBannerDone"
                width: doneLabel.width + 14
                height: doneLabel.height + 6
                radius: 4
                color: doneArea.pressed ? "#0a7fc0" : "#00aeff"
                Text { id: doneLabel; anchors.centerIn: parent; text: qsTr("Done"); color: "white"; font.pixelSize: 12 }
                MouseArea { id: doneArea; anchors.fill: parent; onClicked: if (viewport) viewport.exitContainerEdit() }
            }
        }
    }

    focus: true
    Keys.onPressed: function(event) {
        if (!viewport || !viewport.cameraEditMode)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            viewport.requestCameraEditDone()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape) {
            viewport.requestCameraEditEscape()
            event.accepted = true
        }
    }
}
