import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The subscription ran out: a danger-tinted banner with a renew action.
Rectangle {
    id: root
    signal renew()

    implicitHeight: 64
    radius: 14
    color: TorvelColors.dangerSoft
    border.width: 1
    border.color: TorvelColors.alpha(TorvelColors.danger, 0.45)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 6
        spacing: 10
        TorvelIcon { name: "timer"; size: 22; color: TorvelColors.dangerInk }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: "订阅已过期"
                color: TorvelColors.dangerInk
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "续费后可继续使用全部节点"
                elide: Text.ElideRight
                color: TorvelColors.textSecondary
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 12
            }
        }
        AbstractButton {
            objectName: "renewButton"
            implicitWidth: implicitContentWidth + 24
            implicitHeight: 36
            onClicked: root.renew()
            background: Item {}
            contentItem: Text {
                textFormat: Text.PlainText
                text: "去续费"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: TorvelColors.dangerInk
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
        }
    }
}
