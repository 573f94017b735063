import QtQuick
import Torvel

// A small state label in the colours the view model gives it.
Rectangle {
    id: root
    property statusChip chip

    implicitWidth: label.implicitWidth + 18
    implicitHeight: 22
    radius: 11
    color: root.chip.background

    CommerceLabel {
        id: label
        anchors.centerIn: parent
        text: root.chip.text
        color: root.chip.foreground
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
