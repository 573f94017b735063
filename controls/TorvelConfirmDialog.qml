import QtQuick
import Torvel

// showTorvelConfirm: false on the cancel button, true on the confirm button.
TorvelDialogFrame {
    id: dialog
    onCancelClicked: reply.answer(false)
    onConfirmClicked: reply.answer(true)
}
