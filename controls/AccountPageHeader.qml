import QtQuick
import QtQuick.Layouts
import Torvel

// The header row of a pushed account screen: back arrow, title, and the screen's own controls
// at the right (the children).
Item {
    id: root

    property string title
    default property alias trailing: trailingRow.data

    implicitHeight: 56

    RoundIconButton {
        id: back
        objectName: "pageBack"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow_back"
        Accessible.name: "返回"
        onClicked: Services.navigator.back()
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
