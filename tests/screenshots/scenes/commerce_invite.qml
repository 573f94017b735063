import QtQuick
import QtQuick.Layouts
import Torvel

// The invite screen with a code, three friends and some commission.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        InvitePage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() { page.model.preview({ code: "QK8Z2M", count: 3, total_cents: 12345 }) }
}
