import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A small pill button: outlined ("续费") or filled with the primary colour ("去购买").
AbstractButton {
    id: control
    property bool filled: false

    implicitHeight: 32
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 16
        color: control.filled ? TorvelColors.primary : (control.hovered ? TorvelColors.accentSoft : "transparent")
        border.width: control.filled ? 0 : 1
        border.color: TorvelColors.primary
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "black"
            visible: control.filled
            opacity: control.pressed ? 0.12 : control.hovered ? 0.06 : 0
        }
    }
    contentItem: CommerceLabel {
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.filled ? "white" : TorvelColors.primary
        font.pixelSize: 13
        font.weight: Font.Bold
    }
}
