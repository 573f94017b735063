import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The header row of a pushed account screen: back arrow, title, and the screen's own controls
// at the right (the children).
Item {
    id: root

    property string title
    default property alias trailing: trailingRow.data

    implicitHeight: 56

    AbstractButton {
        id: back
        objectName: "pageBack"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        hoverEnabled: true
        Accessible.name: "返回"
        onClicked: Services.navigator.back()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        contentItem: Item {
            TorvelIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                size: 22
                name: "arrow_back"
                color: TorvelColors.ink
            }
        }
        background: Rectangle {
            radius: 20
            color: TorvelColors.primary
            opacity: back.pressed ? 0.10 : back.hovered ? 0.06 : 0
        }
    }

    CommerceLabel {
        anchors.left: back.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font.pixelSize: 17
        font.weight: Font.ExtraBold
    }

    RowLayout {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
