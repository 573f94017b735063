import QtQuick
import QtQuick.Layouts
import Torvel

// showTorvelConfirm over the signed-out layout.
Item {
    id: scene
    property bool ready: TorvelDialogs.current !== null
    TorvelBackground { anchors.fill: parent }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true; titleColor: "#171233"; buttonColor: "#6A6486" }
        Item { Layout.fillHeight: true }
    }
    function show() { TorvelDialogs.showTorvelConfirm(scene, {
        title: "切换节点", message: "当前已连接，切换到「日本 · 东京 02」需要先断开连接，确定继续吗？",
        icon: "sync", confirmText: "切换" }) }
}
