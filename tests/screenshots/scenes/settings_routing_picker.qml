import QtQuick
import QtQuick.Layouts
import Torvel

// The routing-mode sheet over the settings screen.
Item {
    id: scene
    property bool ready: false
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        SettingsPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        page.openRoutingPicker()
        readyTimer.start()
    }
    Timer { id: readyTimer; interval: 400; onTriggered: scene.ready = true }
}
