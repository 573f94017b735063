import QtQuick
import Torvel

// The green "使用中" chip beside the node the tunnel uses.
Rectangle {
    implicitWidth: label.implicitWidth + 14
    implicitHeight: 22
    radius: 11
    color: TorvelColors.successSoft

    CommerceLabel {
        id: label
        anchors.centerIn: parent
        text: "使用中"
        color: TorvelColors.successInk
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
