import QtQuick
import Torvel

// Holds one page of the signed-in frame by component name. A page that is not part of this
// build yet shows a plain "coming soon" panel instead of failing the whole frame.
Item {
    id: root

    property string page: ""
    property var properties: ({})
    readonly property alias item: loader.item
    readonly property bool pending: loader.status === Loader.Error || (loader.status === Loader.Null && page !== "")

    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: setSource("qrc:/qt/qml/Torvel/" + root.page + ".qml", root.properties)
    }

    EmptyState {
        anchors.fill: parent
        visible: root.pending
        icon: "build"
        title: "页面准备中"
        message: "该页面即将开放，请稍后再来看看"
        tips: []
        onAction: loader.setSource("qrc:/qt/qml/Torvel/" + root.page + ".qml", root.properties)
    }
}
