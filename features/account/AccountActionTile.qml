import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// A bordered row with an icon, a label and a chevron; `danger` turns icon and label red.
AbstractButton {
    id: control
    property string iconName
    property bool danger: false

    Layout.fillWidth: true
    implicitHeight: 54
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 14
        color: control.hovered ? TorvelColors.backgroundAlt : TorvelColors.card
        border.width: 1
        border.color: TorvelColors.border
    }
    contentItem: RowLayout {
        spacing: 12
        Item { implicitWidth: 2 }
        TorvelIcon {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            size: 22
            name: control.iconName
            color: control.danger ? TorvelColors.danger : TorvelColors.primary
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: control.text
            color: control.danger ? TorvelColors.danger : TorvelColors.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        TorvelIcon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            size: 20
            name: "chevron_right"
            color: TorvelColors.textMuted
        }
        Item { implicitWidth: 2 }
    }
}
