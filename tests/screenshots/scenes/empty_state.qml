import QtQuick
import Torvel

// The empty-state panel as the node list shows it.
Item {
    TorvelBackground { anchors.fill: parent; radial: true }
    EmptyState {
        anchors.fill: parent
        icon: "cloudOff"
        title: "还没有可用节点"
        message: "节点列表加载失败，请检查网络后重试"
    }
}
