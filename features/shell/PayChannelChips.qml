import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// A row of equal payment-channel chips; the effective channel has the accent border. The compact
// layout shows an icon before the name.
RowLayout {
    id: root

    property var model
    property bool withIcons: false

    spacing: 10

    Repeater {
        model: root.model.channels
        delegate: AbstractButton {
            id: chip
            required property var modelData
            objectName: "channel_" + modelData.code
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 44
            hoverEnabled: true
            onClicked: root.model.selectChannel(modelData.code)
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
                    visible: root.withIcons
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
    }
}
