import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Torvel

// The card every centred kit dialog sits on: dimmed modal overlay, shadowed rounded card, the
// opening and closing animations, and the reply it answers (closed when the dialog closes).
// Opened by TorvelDialogs, which hands it `reply`; the dialog sets its own width and padding.
Popup {
    property DialogReply reply

    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (reply) reply.closed()

    T.Overlay.modal: Rectangle {
        color: TorvelColors.alpha(TorvelColors.ink, 0.3)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140; easing.type: Easing.InCubic }
    }

    background: Item {
        TorvelShadow {
            anchors.fill: parent
            anchors.margins: -28
            anchors.bottomMargin: -40
            radius: 20
            blur: 28
            offsetY: 12
            color: TorvelColors.alpha(TorvelColors.ink, 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: TorvelColors.card
            border.width: 1
            border.color: TorvelColors.border
        }
    }
}
