import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The big round control of the narrow home: 224 pixels, or 176 with an inner disc when the window
// is lower than 820. Connected it shows a shield; otherwise a power icon.
AbstractButton {
    id: root
    required property HomeModel model
    readonly property bool compact: model.compactDial
    readonly property bool connected: model.connected
    readonly property real dialSize: compact ? 176 : 224

    implicitWidth: Math.max(dialSize, lineText.implicitWidth)
    implicitHeight: dialSize + 58
    enabled: !model.busy
    Accessible.role: Accessible.Button
    Accessible.name: model.narrowTexts.dialTitle
    onClicked: model.primaryAction()

    background: Item {}
    // A plain child rather than `contentItem`: the parts refer to each other by id, which a
    // deferred contentItem cannot hold.
    Item {
        anchors.fill: parent
        Item {
            id: disc
            width: root.dialSize
            height: root.dialSize
            anchors.horizontalCenter: parent.horizontalCenter

            TorvelShadow {
                anchors.fill: face
                anchors.margins: -blur
                anchors.bottomMargin: -blur - offsetY
                radius: face.radius
                blur: root.connected && !root.compact ? 30 : 20
                offsetY: 10
                color: TorvelColors.alpha(TorvelColors.primary, root.connected && !root.compact ? 0.28 : 0.12)
                Behavior on blur { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
            }
            Rectangle {
                id: face
                anchors.fill: parent
                radius: width / 2
                color: TorvelColors.card
                border.width: root.connected && !root.compact ? 2.5 : 2.0
                border.color: TorvelColors.alpha(TorvelColors.primary, root.connected && !root.compact ? 0.55 : 0.28)
                Behavior on border.width { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
                Behavior on border.color { ColorAnimation { duration: 260; easing.type: Easing.OutCubic } }
                // The connected fill: primary at 18 % to accent at 6 %, diagonally.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: parent.border.width
                    radius: width / 2
                    opacity: root.connected && !root.compact ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: TorvelColors.alpha(TorvelColors.primary, 0.18) }
                        GradientStop { position: 1; color: TorvelColors.alpha(TorvelColors.blue, 0.06) }
                    }
                    rotation: -45
                }
                // The compact dial's inner disc.
                Rectangle {
                    visible: root.compact
                    anchors.centerIn: parent
                    width: parent.width - 28
                    height: width
                    radius: width / 2
                    color: root.connected ? TorvelColors.accentSoft : TorvelColors.subtle
                    border.width: 1
                    border.color: TorvelColors.border
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                Item {
                    width: 56
                    height: 56
                    anchors.horizontalCenter: parent.horizontalCenter
                    TorvelIcon {
                        anchors.centerIn: parent
                        name: "power_settings_new"
                        size: root.compact ? 48 : 56
                        color: TorvelColors.primary
                        opacity: root.connected && !root.compact ? 0 : (root.model.busy ? 0.45 : 1)
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                    }
                    Item {
                        anchors.fill: parent
                        opacity: root.connected && !root.compact ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                        TorvelIcon { anchors.centerIn: parent; name: "shield"; size: 56; color: TorvelColors.primary }
                        TorvelIcon { anchors.centerIn: parent; anchors.verticalCenterOffset: -1; name: "check"; size: 26; color: "white" }
                    }
                }
                Text {
                    objectName: "dialTitle"
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.model.narrowTexts.dialTitle
                    color: root.connected ? TorvelColors.primary : TorvelColors.ink
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: root.compact ? 17 : 19
                    font.weight: Font.ExtraBold
                }
            }
        }
        Text {
            id: lineText
            objectName: "dialLine"
            textFormat: Text.PlainText
            anchors.top: disc.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 320)
            horizontalAlignment: Text.AlignHCenter
            text: root.model.narrowTexts.dialLine
            elide: Text.ElideRight
            color: TorvelColors.textSecondary
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 13
        }
    }
}
