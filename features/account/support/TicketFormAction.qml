import QtQuick
import QtQuick.Controls.Basic
import Torvel

// One of the ticket form's two equal buttons, 44 high.
AbstractButton {
    id: control

    property color fill
    property color ink

    implicitHeight: 44
    hoverEnabled: true
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 12
        color: control.fill
        ButtonVeil {
            button: control
            radius: 12
        }
    }
    contentItem: ButtonText {
        text: control.text
        color: control.ink
        font.pixelSize: 14
        font.weight: Font.Bold
    }
}
