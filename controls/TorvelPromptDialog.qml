import QtQuick
import QtQuick.Controls.Basic
import Torvel

// showTorvelPrompt: the invitation code on "确认", nothing on "取消".
TorvelDialogFrame {
    id: dialog
    icon: "card_giftcard"
    title: "填写邀请码"
    message: "填写好友邀请码，双方都可获得奖励。也可以稍后在「我的」中填写。"
    cancelText: "取消"
    confirmText: "确认"
    onOpened: field.forceActiveFocus()
    onCancelClicked: reply.closed()
    onConfirmClicked: reply.answer(field.text)

    TextField {
        id: field
        objectName: "promptField"
        width: parent ? parent.width : 0
        height: 52
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
        color: TorvelColors.ink
        selectionColor: TorvelColors.alpha(TorvelColors.primary, 0.3)
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        font.letterSpacing: 3
        onAccepted: dialog.confirmClicked()

        background: Rectangle {
            radius: 12
            color: "white"
            border.width: 1
            border.color: TorvelColors.alpha(TorvelColors.primary, 0.35)
        }

        CommerceLabel {
            anchors.centerIn: parent
            visible: field.text.length === 0
            text: "QK0000"
            color: TorvelColors.alpha(TorvelColors.primary, 0.35)
            font.pixelSize: 18
            font.weight: Font.ExtraBold
            font.letterSpacing: 2
        }
    }
}
