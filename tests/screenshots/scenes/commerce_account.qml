import QtQuick
import QtQuick.Layouts
import Torvel

// The account tab of a member with a quarter plan.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        AccountTab { id: tab; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        tab.model.preview("alice@torvel.test", {
            subscription: { plan_name: "季卡", expires_at: "2027-03-01T12:00:00+08:00" },
            usage: { quota_bytes: 214748364800, used_bytes: 37580963840 },
            devices: { used: 2, limit: 5 } })
    }
}
