import QtQuick
import QtQuick.Layouts
import Torvel

// The connection card: proxy address (masked), upload and download rates.
Rectangle {
    id: root
    required property HomeModel model

    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: TorvelColors.card
    border.width: 1
    border.color: TorvelColors.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "连接信息"
                color: TorvelColors.ink
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
            Rectangle {
                implicitWidth: tag.implicitWidth + 16
                implicitHeight: 22
                radius: 11
                color: TorvelColors.successSoft
                Text {
                    id: tag
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "加密中"
                    color: TorvelColors.successInk
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            // Three fixed figures: a rate sample only changes their values (a model rebuilt
            // from a list every second would create them anew each time).
            UsageFigure { label: "代理 IP"; value: root.model.narrowTexts.proxyIp }
            UsageFigure { label: "上传"; value: root.model.narrowTexts.upText }
            UsageFigure { label: "下载"; value: root.model.narrowTexts.downText }
        }
    }

    component UsageFigure: Column {
        id: figure
        property string label
        property string value
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: figure.label
            color: TorvelColors.textMuted
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 12
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: figure.value
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: TorvelColors.ink
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
    }
}
