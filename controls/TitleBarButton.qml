import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A 30 × 30 title-bar button with a rounded press highlight.
AbstractButton {
    id: control
    property color color: TorvelColors.textMuted

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: control.color
        opacity: control.pressed ? 0.16 : control.hovered ? 0.08 : 0
    }
    contentItem: CommerceLabel {
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.color
        lineHeight: 1.0
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
}
