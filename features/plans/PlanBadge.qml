import QtQuick
import Torvel

// A plan's badge: white text on a small gradient pill.
Item {
    id: root
    property string text

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 20

    TorvelGradient {
        anchors.fill: parent
        radius: 10
        kind: TorvelGradient.Brand
    }
    CommerceLabel {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: "white"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
