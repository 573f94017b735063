import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The nodes tab's empty and error panel: icon disc, title, message, tips and "重试".
Column {
    id: root
    property string title
    property string message
    signal action()
    spacing: 12

    Item {
        width: 120
        height: 120
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            anchors.fill: parent
            radius: 60
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: TorvelColors.alpha(TorvelColors.primary, 0.10) }
                GradientStop { position: 0.5; color: TorvelColors.alpha(TorvelColors.secondary, 0.08) }
                GradientStop { position: 1; color: TorvelColors.alpha(TorvelColors.blue, 0.06) }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 72
            height: 72
            radius: 36
            color: TorvelColors.card
            TorvelIcon { anchors.centerIn: parent; name: "cloud_off"; size: 34; color: TorvelColors.primary }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        color: TorvelColors.ink
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 17
        font.weight: Font.ExtraBold
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.message
        wrapMode: Text.Wrap
        lineHeight: 1.6
        color: TorvelColors.textMuted
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 13
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Repeater {
            model: ["下拉可刷新节点列表", "节点维护中时请稍后再试", "频繁失败请联系客服"]
            delegate: Row {
                id: hintRow
                required property string modelData
                spacing: 8
                Rectangle { width: 4; height: 4; radius: 2; color: TorvelColors.textMuted; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: hintRow.modelData
                    color: TorvelColors.textMuted
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }
    AbstractButton {
        objectName: "panelRetry"
        anchors.horizontalCenter: parent.horizontalCenter
        implicitWidth: implicitContentWidth + 56
        implicitHeight: 44
        onClicked: root.action()
        background: Rectangle {
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: TorvelColors.border
        }
        contentItem: Text {
            text: "重试"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: TorvelColors.primary
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
}
