import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Torvel

// A modal sheet that rises from the bottom edge of the window on the card surface.
Popup {
    id: sheet
    property bool fullHeight: false
    default property alias content: column.data

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 560) : 400
    x: parent ? (parent.width - width) / 2 : 0
    // The sheet rests on the bottom edge whatever its height becomes (signing in inside the sheet
    // shrinks it); the opening animation only moves it down by `slide`.
    property real slide: 0
    y: parent ? parent.height - height + slide : 0
    height: Math.min(column.implicitHeight + 36, parent ? parent.height - (fullHeight ? 0 : 48) : 600)
    padding: 0

    dim: true

    background: Rectangle {
        color: TorvelColors.card
        radius: 22
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 22
            color: TorvelColors.card
        }
    }

    enter: Transition {
        NumberAnimation { property: "slide"; from: sheet.height; to: 0; duration: 240; easing.type: Easing.OutCubic }
    }

    // Built at once rather than deferred: the content alias needs the column's id.
    contentItem: Flickable { // qmllint disable deferred-property-id
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 0
            y: 10
            width: parent.width
            spacing: 0
            Rectangle {
                width: 40
                height: 4
                radius: 2
                color: TorvelColors.border
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
