import QtQuick
import Torvel

// The state pill above the dial: a dot and a text, coloured by state.
Rectangle {
    id: root
    property string text
    property string tone: "muted"   // "success", "accent", "muted"
    readonly property bool success: tone === "success"

    implicitWidth: Math.min(row.implicitWidth + 28, 420)
    implicitHeight: 32
    radius: 16
    color: success ? TorvelColors.successSoft : TorvelColors.card
    border.width: 1
    border.color: success ? TorvelColors.success : TorvelColors.border

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            width: 8
            height: 8
            radius: 4
            anchors.verticalCenter: parent.verticalCenter
            color: root.success ? TorvelColors.success : root.tone === "accent" ? TorvelColors.blue : TorvelColors.textMuted
        }
        Text {
            objectName: "pillText"
            textFormat: Text.PlainText
            text: root.text
            width: Math.min(implicitWidth, 380)
            elide: Text.ElideRight
            color: root.success ? TorvelColors.successInk : TorvelColors.textSecondary
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
