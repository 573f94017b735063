import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One node on the wide grid: flag, name, subtitle, latency, protocol and code.
AbstractButton {
    id: root
    required property int index
    required property string code
    required property string cardName
    required property string region
    required property string cardSubtitle
    required property string latencyText
    required property bool hasLatency
    required property string protocol
    required property bool highlighted
    required property bool current
    signal picked()

    width: 300
    height: 136
    hoverEnabled: true
    onClicked: picked()

    background: Rectangle {
        radius: 16
        color: root.highlighted ? "#FBF8FF" : TorvelColors.card
        border.width: root.highlighted ? 2 : 1
        border.color: root.highlighted ? TorvelColors.primary : (root.hovered ? TorvelColors.alpha(TorvelColors.primary, 0.3) : TorvelColors.border)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            spacing: 10
            Item {
                implicitWidth: 36
                implicitHeight: 36
                TorvelGradient { anchors.fill: parent; radius: 10; kind: TorvelGradient.Brand }
                FlagIcon { anchors.centerIn: parent; code: root.region; size: 14 }
            }
            TitleOverSubtitle {
                Layout.fillWidth: true
                title: root.cardName
                subtitle: root.cardSubtitle
            }
            CommerceLabel {
                objectName: "latency"
                text: root.latencyText
                color: root.hasLatency ? TorvelColors.successInk : TorvelColors.textMuted
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 1
            color: TorvelColors.border
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 14
            spacing: 24
            Repeater {
                model: [{ label: "协议", value: root.protocol }, { label: "节点", value: root.code }]
                delegate: Column {
                    id: pair
                    required property var modelData
                    spacing: 2
                    CommerceLabel {
                        text: pair.modelData.label
                        color: TorvelColors.textMuted
                        font.pixelSize: 11
                    }
                    CommerceLabel {
                        text: pair.modelData.value
                        color: TorvelColors.textSecondary
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }
            Item { Layout.fillWidth: true }
            InUseChip { visible: root.current }
        }
    }
}
