import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One quick action: a label and a chevron; `danger` draws the label red.
AbstractButton {
    id: control
    property bool danger: false

    Layout.fillWidth: true
    implicitHeight: 38
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 8
        color: control.hovered ? TorvelColors.subtle : "transparent"
    }
    contentItem: RowLayout {
        CommerceLabel {
            Layout.fillWidth: true
            leftPadding: 4
            text: control.text
            color: control.danger ? TorvelColors.danger : TorvelColors.ink
            font.pixelSize: 14
        }
        TorvelIcon {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            size: 18
            name: "chevron_right"
            color: TorvelColors.textMuted
        }
    }
}
