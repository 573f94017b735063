import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The full-width action under the body: connect, or disconnect on the soft accent fill.
Column {
    id: root
    required property HomeModel model
    spacing: 8

    AbstractButton {
        id: button
        objectName: "bottomAction"
        width: parent.width
        height: 52
        enabled: !root.model.busy
        hoverEnabled: true
        Accessible.name: root.model.narrowTexts.bottomLabel
        onClicked: root.model.primaryAction()
        background: Rectangle {
            radius: 14
            color: root.model.connected ? TorvelColors.accentSoft : TorvelColors.primary
            border.width: root.model.connected ? 1 : 0
            border.color: TorvelColors.alpha(TorvelColors.primary, 0.25)
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "white"
                opacity: button.pressed ? 0.12 : button.hovered ? 0.06 : 0
            }
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: root.model.narrowTexts.bottomLabel
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: root.model.connected ? TorvelColors.primary : "white"
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.model.narrowTexts.bottomCaption
        color: TorvelColors.textMuted
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 12
    }
}
