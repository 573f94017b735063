import QtQuick
import Torvel

// A short notice at the bottom of a page, gone after `duration` milliseconds (or the time given
// to `show`); a new notice replaces the shown one.
Rectangle {
    id: bar
    objectName: "snackBar"

    property int duration: 3000

    function show(message, durationMs) {
        label.text = message
        hideTimer.interval = durationMs > 0 ? durationMs : bar.duration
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
        objectName: "snackText"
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
        onTriggered: bar.opacity = 0
    }
}
