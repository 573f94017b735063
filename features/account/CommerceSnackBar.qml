import QtQuick
import Torvel

// The short notice at the bottom of an account screen (`show(text)`), gone after a few seconds.
Rectangle {
    id: bar
    objectName: "commerceSnackBar"

    property alias text: label.text
    property int duration: 3000

    function show(message) {
        label.text = message
        bar.opacity = 1
        hideTimer.restart()
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 40, parent.width - 48)
    height: Math.max(44, label.implicitHeight + 24)
    radius: 12
    color: TorvelColors.alpha(TorvelColors.ink, 0.92)
    opacity: 0
    visible: opacity > 0
    z: 100

    Behavior on opacity { NumberAnimation { duration: 180 } }

    CommerceLabel {
        id: label
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: bar.opacity = 0
    }
}
