import QtQuick
import QtQuick.Controls.Basic
import Torvel

// One tappable row: a muted label, the value on the right and a chevron.
AbstractButton {
    id: root
    property string label
    property string value
    signal tapped()

    implicitHeight: 52
    hoverEnabled: true
    onClicked: tapped()

    background: Rectangle {
        radius: 14
        color: root.hovered ? TorvelColors.subtle : TorvelColors.card
        border.width: 1
        border.color: TorvelColors.border
    }
    // A plain child rather than `contentItem`: the parts are anchored to each other by id, which a
    // deferred contentItem cannot hold.
    Item {
        anchors.fill: parent
        TorvelIcon {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "route"
            size: 18
            color: TorvelColors.primary
        }
        Text {
            id: labelText
            textFormat: Text.PlainText
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: TorvelColors.textMuted
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: labelText.right
            anchors.leftMargin: 12
            anchors.right: chevron.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: root.value
            elide: Text.ElideRight
            color: TorvelColors.ink
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        TorvelIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 20
            color: TorvelColors.textMuted
        }
    }
}
