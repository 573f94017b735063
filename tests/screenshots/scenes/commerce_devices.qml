import QtQuick
import QtQuick.Layouts
import Torvel

// The devices screen: this machine and two others.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        DevicesPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        const now = Date.now()
        page.listModel.preview([
            { device_id: "DESKTOP-7F3A1C", name: "办公室电脑", platform: "windows", last_seen: new Date(now - 20000).toISOString() },
            { device_id: "a1b2c3d4e5f6a7b8", name: "小米 14", platform: "Android", last_seen: new Date(now - 3 * 3600000).toISOString() },
            { device_id: "ipad-9c8b7a654321", name: "", platform: "ios", last_seen: new Date(now - 2 * 86400000).toISOString() },
            { device_id: "old-device", platform: "android", revoked: true }
        ])
        page.listModel.previewOwnId("DESKTOP-7F3A1C")
    }
}
