import QtQuick

// Everything that moves here is a render-thread animator, so the bar keeps
// moving while the GUI thread is busy loading.
Item {
    id: root

    property color baseColor: "#1e1e1e"
    property color trackColor: "#22ffffff"
    property color fillColor: "#8c4caf50"
    property color edgeColor: "#f24caf50"
    property color textColor: "#ffffff"
    property string caption: ""
    property bool armed: false
    property bool finishing: false
    property real currentTo: 0
    readonly property real creepTo: 0.985
    readonly property int creepMs: 20000
    property real pendingFrom: -1
    property real pendingTo: 0
    property real pendingDuration: 0

    Rectangle { anchors.fill: parent; color: root.baseColor }
    Rectangle { anchors.fill: parent; color: root.trackColor }

    Item {
        id: clipper
        anchors.fill: parent
        clip: true

        onWidthChanged: {
            if (width > 0 && root.pendingFrom >= 0) {
                var f = root.pendingFrom
                root.pendingFrom = -1
                root.glide(f, root.pendingTo, root.pendingDuration)
            }
        }

        Rectangle {
            id: fill
            visible: root.armed
            width: clipper.width
            height: clipper.height
            x: -width
            color: root.fillColor

            Rectangle {
                anchors.right: parent.right
                width: 2
                height: parent.height
                color: root.edgeColor
            }
        }
    }

    XAnimator {
        id: slide
        target: fill
        duration: 1000
        easing.type: Easing.OutSine
        running: false
        onFinished: {
            if (root.armed && !root.finishing)
                root.creep()
        }
    }

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.caption
        color: root.textColor
        elide: Text.ElideRight
    }

    OpacityAnimator {
        id: fade
        target: root
        from: 1.0
        to: 0.0
        duration: 450
        running: false
        onFinished: root.armed = false
    }

    Timer {
        id: fadeTimer
        interval: 200
        repeat: false
        onTriggered: fade.start()
    }

    function xForProgress(p) {
        return -clipper.width * (1 - Math.max(0, Math.min(1, p)))
    }

    function glide(fromP, toP, durationMs) {
        if (clipper.width <= 0) {
            pendingFrom = fromP
            pendingTo = toP
            pendingDuration = durationMs
            return
        }
        slide.stop()
        root.opacity = 1.0
        fill.x = xForProgress(fromP)
        slide.from = xForProgress(fromP)
        slide.to = xForProgress(toP)
        slide.duration = Math.max(1, durationMs)
        armed = true
        finishing = false
        currentTo = toP
        slide.start()
    }

    function creep() {
        if (currentTo >= creepTo)
            return
        glide(currentTo, creepTo, creepMs)
    }

    function finishNow(fromP) {
        finishing = true
        armed = true
        slide.stop()
        fill.x = xForProgress(fromP)
        slide.from = xForProgress(fromP)
        slide.to = xForProgress(1.0)
        slide.duration = 180
        slide.start()
        fade.stop()
        root.opacity = 1.0
        fadeTimer.restart()
    }
}
