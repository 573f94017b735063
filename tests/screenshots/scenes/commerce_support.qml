import QtQuick
import QtQuick.Layouts
import Torvel

// The support screen with tickets in several states.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        SupportPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        page.listModel.preview([
            { id: 1042, subject: "晚上 8 点后连接香港节点速度很慢，切换协议也没有改善", category: "connect", status: 2, created_at: "2026-12-16T12:40:00Z" },
            { id: 1031, subject: "续费后到期时间没有变化", category: "billing", status: 3, created_at: "2026-12-02T03:15:00Z" },
            { id: 1007, subject: "无法打开支付页面", status: 1, created_at: "2026-11-20T08:00:00Z" }
        ])
    }
}
