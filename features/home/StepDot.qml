import QtQuick
import Torvel

// A 20-pixel step marker: a check on the soft success fill when done, else the step's number.
Rectangle {
    id: root
    property bool done: false
    property int index: 0

    width: 20
    height: 20
    radius: 10
    color: done ? TorvelColors.successSoft : TorvelColors.accentSoft

    TorvelIcon {
        anchors.centerIn: parent
        visible: root.done
        name: "check"
        size: 14
        color: TorvelColors.successInk
    }
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !root.done
        text: root.index + 1
        color: TorvelColors.textMuted
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
