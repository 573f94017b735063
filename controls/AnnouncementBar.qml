import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The operator's announcement on one line with a megaphone and a close button. A text wider
// than the bar scrolls left without end; closing remembers the text until it changes.
Item {
    id: bar

    // The configuration repository (the screens' services') or one AppConfig value.
    property var config
    readonly property alias model: announcement

    visible: announcement.shown
    implicitWidth: visible ? 320 : 0
    implicitHeight: visible ? 34 + 10 : 0

    AnnouncementModel {
        id: announcement
        config: bar.config
        textWidth: first.implicitWidth
        areaWidth: area.width
        windowShown: Services.windowShown
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: 34
        radius: 12
        color: "#F6F3FF"
        border.color: TorvelColors.border

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 8
            TorvelIcon {
                name: "campaign"
                color: TorvelColors.blue
                size: 17
                Layout.preferredWidth: 17
                Layout.preferredHeight: 17
            }
            Item {
                id: area
                objectName: "announcementArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                readonly property bool scrolling: announcement.scrolling
                // Both copies are drawn once into a cached layer; each frame of the model's
                // scrolling clock only moves that layer by whole pixels.
                Row {
                    objectName: "announcementStrip"
                    anchors.verticalCenter: parent.verticalCenter
                    x: announcement.offset
                    layer.enabled: area.scrolling
                    spacing: announcement.gap
                    CommerceLabel {
                        id: first
                        objectName: "announcementText"
                        text: announcement.shownText
                        color: TorvelColors.textSecondary
                        font.pixelSize: 13
                    }
                    CommerceLabel {
                        visible: area.scrolling
                        text: announcement.shownText
                        color: TorvelColors.textSecondary
                        font.pixelSize: 13
                    }
                }
            }
            AbstractButton {
                objectName: "announcementClose"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                Accessible.role: Accessible.Button
                Accessible.name: "关闭公告"
                onClicked: announcement._dismiss()
                background: null
                contentItem: Item {
                    TorvelIcon {
                        anchors.centerIn: parent
                        name: "close"
                        color: TorvelColors.textMuted
                        size: 15
                        width: 15
                        height: 15
                    }
                }
            }
        }
    }
}
