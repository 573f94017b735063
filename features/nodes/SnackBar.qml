import QtQuick
import Torvel

// A short confirmation at the bottom of the page; a new one replaces the current one.
Rectangle {
    id: root
    property int duration: 2000
    function show(message) {
        label.text = message
        opacity = 1
        hideTimer.restart()
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 90
    width: Math.min(label.implicitWidth + 36, parent.width - 40)
    height: 42
    radius: 12
    color: TorvelColors.ink
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 160 } }

    Text {
        id: label
        objectName: "snackText"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: parent.width - 28
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: "white"
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 13
    }
    Timer {
        id: hideTimer
        interval: root.duration
        onTriggered: root.opacity = 0
    }
}
