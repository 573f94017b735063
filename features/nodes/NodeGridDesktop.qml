import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The wide node layout: region chips, a grid of cards with latency, and the selection bar.
Item {
    id: root
    required property NodesModel model

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 14
            spacing: 8
            Repeater {
                model: root.model.regionChips
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    width: chipText.implicitWidth + 26
                    height: 30
                    radius: 15
                    color: chip.index === 0 ? TorvelColors.primary : TorvelColors.card
                    border.width: chip.index === 0 ? 0 : 1
                    border.color: TorvelColors.border
                    CommerceLabel {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: chip.index === 0 ? "white" : TorvelColors.textSecondary
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "nodeGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            clip: true
            cellWidth: 316
            cellHeight: 150
            model: root.model
            delegate: NodeCard {
                id: card
                // By id from a delegate: Qt 6.4 views cannot create bound components.
                onPicked: root.model.pickCard(card.index) // qmllint disable unqualified
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            color: TorvelColors.card
            Rectangle { width: parent.width; height: 1; color: TorvelColors.border }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                spacing: 12
                Column {
                    Layout.fillWidth: true
                    spacing: 3
                    CommerceLabel {
                        text: "已选节点"
                        color: TorvelColors.textMuted
                        font.pixelSize: 12
                    }
                    CommerceLabel {
                        objectName: "selectedName"
                        width: parent.width
                        text: root.model.selectedName
                        elide: Text.ElideRight
                        color: TorvelColors.ink
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                }
                AbstractButton {
                    objectName: "speedTest"
                    implicitWidth: 96
                    implicitHeight: 44
                    onClicked: root.model.retry()
                    background: Rectangle {
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: TorvelColors.border
                    }
                    contentItem: CommerceLabel {
                        text: "测速"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: TorvelColors.textSecondary
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
                TorvelButton {
                    objectName: "connectSelected"
                    implicitWidth: 160
                    implicitHeight: 44
                    text: "连接此节点"
                    enabled: root.model.canConnectSelected
                    opacity: enabled ? 1 : 0.5
                    onClicked: root.model.connectSelected()
                }
            }
        }
    }
}
