import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// A page pushed over the tabs: a top bar with the way back and the title, the body below.
Rectangle {
    id: root

    property string title: ""
    default property alias content: body.data

    signal back()

    color: TorvelColors.backgroundAlt

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52

            AbstractButton {
                id: backButton
                objectName: "pageBack"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                hoverEnabled: true
                onClicked: root.back()
                Accessible.name: "返回"
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                contentItem: Item {
                    ScreenIcon {
                        anchors.centerIn: parent
                        name: "back"
                        size: 22
                        color: TorvelColors.ink
                    }
                }
                background: Rectangle {
                    radius: 20
                    color: backButton.pressed ? TorvelColors.alpha(TorvelColors.primary, 0.10)
                                              : (backButton.hovered ? TorvelColors.alpha(TorvelColors.primary, 0.06) : "transparent")
                }
            }

            Label {
                textFormat: Text.PlainText
                anchors.left: backButton.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                font.pixelSize: 17
                font.weight: Font.ExtraBold
                color: TorvelColors.ink
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    Keys.onEscapePressed: root.back()
}
