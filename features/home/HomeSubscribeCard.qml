import QtQuick
import QtQuick.Layouts
import Torvel

// Shown instead of the failure card when the failure is about the subscription.
Rectangle {
    id: root
    signal subscribe()

    implicitHeight: column.implicitHeight + 36
    radius: 16
    color: TorvelColors.card
    border.width: 1
    border.color: TorvelColors.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 18
        spacing: 10
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 52
            implicitHeight: 52
            TorvelGradient { anchors.fill: parent; radius: 26; kind: TorvelGradient.Brand }
            TorvelIcon { anchors.centerIn: parent; name: "workspace_premium"; size: 26; color: "white" }
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "需要开通套餐才能连接"
            color: TorvelColors.ink
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "当前账号没有有效订阅"
            color: TorvelColors.textMuted
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
        }
        TorvelButton {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: "去开通套餐"
            onClicked: root.subscribe()
        }
    }
}
