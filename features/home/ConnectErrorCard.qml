import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// Why the connection failed, what to try, and the retry and change-protocol actions.
Rectangle {
    id: root
    property string message
    signal retry()
    signal switchProtocol()

    implicitHeight: column.implicitHeight + 36
    radius: 16
    color: TorvelColors.card
    border.width: 1
    border.color: TorvelColors.alpha(TorvelColors.danger, 0.55)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 18
        spacing: 10
        RowLayout {
            spacing: 8
            TorvelIcon { name: "error_outline"; size: 20; color: TorvelColors.danger }
            Text {
                textFormat: Text.PlainText
                text: "连接失败"
                color: TorvelColors.danger
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
        }
        Text {
            objectName: "failureBody"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.Wrap
            color: TorvelColors.ink
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 14
        }
        Text {
            textFormat: Text.PlainText
            Layout.topMargin: 2
            text: "排查建议"
            color: TorvelColors.textSecondary
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        Repeater {
            model: ["确认当前网络可访问外网（先关闭再打开一次 Wi-Fi）",
                    "换一个协议再试（Reality / Hysteria2 / WireGuard）",
                    "节点维护中时稍后重试，或在「节点」页换一个"]
            delegate: RowLayout {
                id: hint
                required property string modelData
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 7
                    width: 5
                    height: 5
                    radius: 2.5
                    color: TorvelColors.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: hint.modelData
                    wrapMode: Text.Wrap
                    color: TorvelColors.textMuted
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 12
                    lineHeight: 1.3
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10
            AbstractButton {
                objectName: "retryButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 42
                onClicked: root.retry()
                background: Rectangle { radius: 12; color: TorvelColors.primary }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "重试"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            AbstractButton {
                objectName: "switchButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 42
                onClicked: root.switchProtocol()
                background: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: TorvelColors.alpha(TorvelColors.primary, 0.45)
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "更换协议"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: TorvelColors.primary
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
        }
    }
}
