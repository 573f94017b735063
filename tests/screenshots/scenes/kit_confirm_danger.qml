import QtQuick
import QtQuick.Layouts
import Torvel

// showTorvelConfirm with danger set.
Item {
    id: scene
    property bool ready: TorvelDialogs.current !== null
    TorvelBackground { anchors.fill: parent }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true; titleColor: TorvelColors.ink; buttonColor: TorvelColors.textSecondary }
        Item { Layout.fillHeight: true }
    }
    function show() { TorvelDialogs.showTorvelConfirm(scene, {
        title: "退出登录", message: "退出后将断开当前连接，需要重新登录才能使用。",
        icon: "logout", confirmText: "退出登录", danger: true }) }
}
