import QtQuick
import QtQuick.Layouts
import Torvel

// The signed-out root page: title bar over the login screen.
Item {
    TorvelBackground { anchors.fill: parent }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true; titleColor: "#171233"; buttonColor: "#6A6486" }
        LoginPage { Layout.fillWidth: true; Layout.fillHeight: true }
    }
}
