import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One payment channel: its name, in the compact layout with its icon; the effective channel has
// the accent border.
AbstractButton {
    id: chip

    required property payChannelOption modelData
    property bool showIcon: false

    objectName: "channel_" + chip.modelData.code
    implicitHeight: 44
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    background: Rectangle {
        radius: 12
        color: chip.modelData.selected ? TorvelColors.alpha(TorvelColors.blue, 0.06) : TorvelColors.card
        border.width: chip.modelData.selected ? 1.5 : 1
        border.color: chip.modelData.selected ? TorvelColors.blue : TorvelColors.border
    }
    contentItem: RowLayout {
        spacing: 6
        Item { Layout.fillWidth: true }
        TorvelIcon {
            visible: chip.showIcon
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            size: 18
            name: chip.modelData.icon
            color: chip.modelData.selected ? TorvelColors.blue : TorvelColors.textSecondary
        }
        CommerceLabel {
            text: chip.modelData.name
            color: chip.modelData.selected ? TorvelColors.blue : TorvelColors.textSecondary
            font.weight: chip.modelData.selected ? Font.Bold : Font.Medium
        }
        Item { Layout.fillWidth: true }
    }
}
