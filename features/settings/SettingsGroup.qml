import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// A caption above a rounded card that holds the group's rows.
ColumnLayout {
    id: group

    property string caption: ""
    default property alias rows: card.data

    spacing: 8

    Label {
        textFormat: Text.PlainText
        Layout.leftMargin: 6
        text: group.caption
        font.pixelSize: 12
        font.weight: Font.Bold
        color: TorvelColors.textSecondary
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: card.implicitHeight
        radius: 14
        color: TorvelColors.card
        border.width: 1
        border.color: TorvelColors.border

        ColumnLayout {
            id: card
            anchors.fill: parent
            spacing: 0
        }
    }
}
