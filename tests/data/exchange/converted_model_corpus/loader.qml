import QtQuick3D
Node {
    Loader3D { source: "Evil.qml" }
}
