import QtQuick
import QtQuick.Controls.Basic
import Torvel

// One of the two buttons at the bottom of a kit dialog: 44 pixels tall, half the row.
AbstractButton {
    id: control

    property bool danger: false
    property bool primary: false

    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 12
        color: control.danger ? "#B91C1C" : control.primary ? TorvelColors.primary : "#F4F2FB"

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: control.danger || control.primary ? "black" : TorvelColors.primary
            opacity: control.pressed ? 0.10 : control.visualFocus ? 0.12 : control.hovered ? 0.06 : 0
        }
    }

    contentItem: CommerceLabel {
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.danger || control.primary ? "white" : TorvelColors.textSecondary
        font.pixelSize: 14
        font.weight: Font.Bold
    }
}
