import QtQuick
import QtQuick.Layouts
import Torvel

// The account tab when the profile could not be loaded.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        AccountTab { id: tab; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() { tab.model.preview("bob@torvel.test", {}) }
}
