import QtQuick
import Torvel

// The round avatar with one letter on the brand gradient.
Item {
    id: root
    property string letter
    property int size: 52

    implicitWidth: size
    implicitHeight: size

    TorvelGradient {
        anchors.fill: parent
        radius: root.size / 2
        kind: TorvelGradient.Brand
    }
    CommerceLabel {
        anchors.centerIn: parent
        text: root.letter
        color: "white"
        font.pixelSize: root.size * 0.42
        font.weight: Font.ExtraBold
    }
}
