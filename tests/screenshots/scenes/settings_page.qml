import QtQuick
import QtQuick.Layouts
import Torvel

// The settings screen below the title bar.
Item {
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        SettingsPage { Layout.fillWidth: true; Layout.fillHeight: true }
    }
}
