import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A short message at the bottom of the settings screen; a new message replaces the shown one.
Rectangle {
    id: snack
    objectName: "settingsSnack"

    property string text: ""
    function show(message: string, durationMs: int) {
        snack.text = message
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        hideTimer.restart()
    }

    visible: hideTimer.running
    width: Math.min(label.implicitWidth + 36, (parent ? parent.width : 400) - 32)
    height: label.implicitHeight + 24
    radius: 12
    color: TorvelColors.ink

    Label {
        id: label
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        text: snack.text
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        lineHeight: 1.4
        color: "white"
        verticalAlignment: Text.AlignVCenter
    }

    Timer { id: hideTimer }
}
