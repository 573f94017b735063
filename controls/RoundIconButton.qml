import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A round 40-pixel button showing one icon, tinted while hovered or pressed and dimmed while
// disabled (a page's back arrow, a list's refresh).
AbstractButton {
    id: root

    property string iconName

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    contentItem: Item {
        TorvelIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            size: 22
            name: root.iconName
            color: root.enabled ? TorvelColors.ink : TorvelColors.alpha(TorvelColors.textMuted, 0.5)
        }
    }
    background: Rectangle {
        radius: 20
        color: TorvelColors.primary
        opacity: root.pressed ? 0.10 : root.hovered ? 0.06 : 0
    }
}
