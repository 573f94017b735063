import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "联系客服": the account's tickets and the new-ticket form.
AccountListPage {
    id: page
    objectName: "supportPage"

    title: "联系客服"
    listModel: SupportModel {
        id: tickets
    }
    emptyIcon: "support_agent"
    emptyTitle: "还没有工单"
    emptyText: "遇到问题点右上角「新建工单」"

    Component.onCompleted: tickets.load()

    AbstractButton {
        id: newTicket
        objectName: "newTicketButton"
        implicitHeight: 36
        leftPadding: 12
        rightPadding: 14
        hoverEnabled: true
        onClicked: tickets.newTicket(page)
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        contentItem: RowLayout {
            spacing: 4
            TorvelIcon {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                size: 18
                name: "add"
                color: "white"
            }
            CommerceLabel {
                text: "新建工单"
                color: "white"
                font.weight: Font.Bold
            }
        }
        background: Rectangle {
            radius: 18
            color: TorvelColors.primary
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "black"
                opacity: newTicket.pressed ? 0.12 : newTicket.hovered ? 0.06 : 0
            }
        }
    }

    rowDelegate: ColumnCard {
        id: card
        required property ticketRow modelData
        width: ListView.view.width

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            CommerceLabel {
                Layout.fillWidth: true
                text: card.modelData.subject
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            StatusChip {
                Layout.alignment: Qt.AlignTop
                chip: card.modelData.status
            }
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: card.modelData.meta
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: card.modelData.submitted
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
    }
}
