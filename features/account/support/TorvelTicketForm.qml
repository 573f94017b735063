import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Torvel

// The new-ticket form (showTorvelTicketForm): subject and optional details. "提交" answers only
// with a subject that is not blank; "取消" answers nothing.
Popup {
    id: form
    objectName: "ticketForm"

    property DialogReply reply

    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 56)
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (reply) reply.closed()
    onOpened: subject.forceActiveFocus()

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

    ColumnLayout {
        width: form.availableWidth
        spacing: 0
        // A popup is no item: its content carries the name for screen readers.
        Accessible.role: Accessible.Dialog
        Accessible.name: "新建工单"

        CommerceLabel {
            text: "新建工单"
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            Layout.topMargin: 6
            text: "描述遇到的问题，越具体处理越快"
            color: TorvelColors.textMuted
        }

        TicketFormInput {
            id: subject
            objectName: "ticketSubject"
            Layout.fillWidth: true
            Layout.topMargin: 16
            hint: "问题标题，例如：连接后无法上网"
        }
        TicketFormInput {
            id: body
            objectName: "ticketBody"
            Layout.fillWidth: true
            Layout.topMargin: 10
            hint: "详细描述（可选）"
            lines: 4
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 18
            spacing: 10

            TicketFormAction {
                objectName: "ticketCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "取消"
                fill: "#F4F2FB"
                ink: TorvelColors.textSecondary
                onClicked: form.reply.answer(undefined)
            }
            TicketFormAction {
                objectName: "ticketSubmit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "提交"
                fill: TorvelColors.primary
                ink: "white"
                onClicked: { const draft = TicketFormRules.answer(subject.text, body.text); if (draft !== undefined) form.reply.answer(draft) }
            }
        }
    }
}
