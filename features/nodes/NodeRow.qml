import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One node in the narrow list: flag, name with the "已选" tag, subtitle, load and the row action.
AbstractButton {
    id: root
    required property int index
    required property string name
    required property string region
    required property string subtitle
    required property string loadText
    required property color loadColor
    required property bool connectedHere
    required property bool selectedHere
    required property string actionText
    required property bool actionEnabled
    signal activated()

    implicitHeight: 66
    hoverEnabled: true
    onClicked: if (actionEnabled) activated()

    background: Rectangle {
        radius: 14
        color: root.connectedHere || root.selectedHere ? TorvelColors.accentSoft : TorvelColors.card
        border.width: root.connectedHere ? 1.5 : 1.0
        border.color: root.connectedHere ? TorvelColors.alpha(TorvelColors.primary, 0.6)
                    : root.selectedHere ? TorvelColors.alpha(TorvelColors.primary, 0.35) : TorvelColors.border
        Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 220; easing.type: Easing.OutQuad } }
    }

    // A plain child rather than `contentItem`: the name is sized against the tag by id, which a
    // deferred contentItem cannot hold.
    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.leftMargin: 12
            implicitWidth: 40
            implicitHeight: 40
            radius: 10
            color: TorvelColors.accentSoft
            FlagIcon { anchors.centerIn: parent; code: root.region; size: 20 }
        }
        Column {
            Layout.fillWidth: true
            spacing: 3
            Row {
                width: parent.width
                spacing: 6
                CommerceLabel {
                    width: Math.min(implicitWidth, parent.width - (tag.visible ? tag.width + 6 : 0))
                    text: root.name
                    elide: Text.ElideRight
                    color: TorvelColors.ink
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                Rectangle {
                    id: tag
                    visible: root.selectedHere
                    anchors.verticalCenter: parent.verticalCenter
                    width: tagText.implicitWidth + 10
                    height: 18
                    radius: 9
                    color: TorvelColors.alpha(TorvelColors.primary, 0.12)
                    CommerceLabel {
                        id: tagText
                        anchors.centerIn: parent
                        text: "已选"
                        color: TorvelColors.primary
                        font.pixelSize: 11
                        font.weight: Font.Bold
                    }
                }
            }
            CommerceLabel {
                width: parent.width
                text: root.subtitle
                elide: Text.ElideRight
                color: TorvelColors.textMuted
                font.pixelSize: 12
            }
        }
        CommerceLabel {
            text: root.loadText
            color: root.loadColor
            font.pixelSize: 12
            font.weight: Font.Bold
        }
        CommerceLabel {
            Layout.rightMargin: 14
            Layout.leftMargin: 4
            text: root.actionText
            color: root.connectedHere ? TorvelColors.successInk
                 : root.actionEnabled ? TorvelColors.primary : TorvelColors.textMuted
            font.pixelSize: 14
            font.weight: Font.ExtraBold
        }
    }
}
