import QtQuick
import QtQuick.Layouts
import Torvel

// The new-ticket form (showTorvelTicketForm): subject and optional details. "提交" answers only
// with a subject that is not blank; "取消" answers nothing.
TorvelDialogSurface {
    id: form
    objectName: "ticketForm"

    width: Math.min(420, (parent ? parent.width : 420) - 56)
    padding: 22
    onOpened: subject.forceActiveFocus()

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
