import QtQuick
import QtQuick.Layouts
import Torvel

// "我的订单": the account's orders, newest as the service sends them.
AccountListPage {
    id: page
    objectName: "ordersPage"

    title: "我的订单"
    listModel: OrdersModel {
        id: orders
    }
    errorTitle: "加载失败"
    emptyIcon: "receipt_long"
    emptyTitle: "还没有订单"
    emptyText: "购买套餐后可在这里查看记录"

    Component.onCompleted: orders.load()

    rowDelegate: ColumnCard {
        id: card
        required property orderRow modelData
        width: ListView.view.width

        RowLayout {
            Layout.fillWidth: true
            CommerceLabel {
                Layout.fillWidth: true
                text: card.modelData.planName
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            StatusChip { chip: card.modelData.status }
        }
        RowLayout {
            Layout.fillWidth: true
            CommerceLabel {
                Layout.fillWidth: true
                text: card.modelData.amount
                color: TorvelColors.blue
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            CommerceLabel {
                text: card.modelData.channel
                color: TorvelColors.textMuted
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: 1
            color: TorvelColors.border
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: card.modelData.orderNo
            color: TorvelColors.textSecondary
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: card.modelData.created
            color: TorvelColors.textSecondary
            font.pixelSize: 12
        }
    }
}
