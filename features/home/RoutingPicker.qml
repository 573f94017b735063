import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The routing-mode sheet's content: title, note and the three modes; a tap answers the mode.
ColumnLayout {
    id: root
    required property HomeModel model
    signal picked(string mode)
    spacing: 10

    Item { implicitHeight: 6 }
    Text {
        textFormat: Text.PlainText
        Layout.leftMargin: 20
        text: "分流模式"
        color: TorvelColors.ink
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 17
        font.weight: Font.ExtraBold
    }
    Text {
        textFormat: Text.PlainText
        Layout.leftMargin: 20
        text: "修改后需重新连接生效"
        color: TorvelColors.textMuted
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 13
    }
    Repeater {
        model: root.model.routingOptions
        delegate: AbstractButton {
            id: option
            required property var modelData
            objectName: "routing_" + option.modelData.id
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 64
            // By id from a delegate: Qt 6.4 views cannot create bound components.
            onClicked: root.picked(option.modelData.id) // qmllint disable unqualified
            background: Rectangle {
                radius: 14
                color: option.modelData.selected ? TorvelColors.alpha(TorvelColors.primary, 0.08) : "transparent"
                border.width: option.modelData.selected ? 1.5 : 1.0
                border.color: option.modelData.selected ? TorvelColors.alpha(TorvelColors.primary, 0.6) : TorvelColors.border
            }
            contentItem: RowLayout {
                spacing: 10
                Column {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    spacing: 3
                    Text {
                        textFormat: Text.PlainText
                        text: option.modelData.title
                        color: option.modelData.selected ? TorvelColors.primary : TorvelColors.ink
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: option.modelData.description
                        color: TorvelColors.textMuted
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 12
                    }
                }
                TorvelIcon {
                    Layout.rightMargin: 16
                    visible: option.modelData.selected
                    name: "check_circle"
                    size: 22
                    color: TorvelColors.primary
                }
            }
        }
    }
    Item { implicitHeight: 12 }
}
