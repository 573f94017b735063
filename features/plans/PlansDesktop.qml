import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The wide plans layout: one card per plan, the order summary with the payment channels, and the
// purchase column with the refund explanation.
DesktopScrollPage {
    id: root
    objectName: "plansDesktop"

    required property PlansModel model
    // The page's own title; off where a bar above already names the screen.
    property bool showsTitle: true
    // The selected plan's row (empty while there is no plan).
    readonly property planRow selected: root.model.selectedPlan

    RefundNotice {
        id: refund
        onSupportRequested: Services.navigator.open(Navigator.Support)
    }

    title: root.showsTitle ? "套餐" : ""
    spacing: 18

    RowLayout {
        Layout.fillWidth: true
        spacing: 16
        Repeater {
            model: root.model.plans
            onItemAdded: (index, item) => (item as AbstractButton).clicked.connect(() => root.model.selectPlan(index))
            delegate: AbstractButton {
                id: card
                required property planRow modelData
                required property int index
                objectName: "planCard_" + card.index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                hoverEnabled: true
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                background: Rectangle {
                    radius: 20
                    color: card.modelData.selected ? "#FBF8FF" : TorvelColors.card
                    border.width: card.modelData.selected ? 2 : 1
                    border.color: card.modelData.selected ? TorvelColors.blue : TorvelColors.border
                }
                contentItem: ColumnLayout {
                    spacing: 10
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 20
                        PlanBadge {
                            visible: card.modelData.desktopBadge !== ""
                            text: card.modelData.desktopBadge
                        }
                    }
                    CommerceLabel {
                        text: card.modelData.name
                        font.pixelSize: 17
                        font.weight: Font.ExtraBold
                    }
                    RowLayout {
                        spacing: 4
                        CommerceLabel {
                            Layout.alignment: Qt.AlignBaseline
                            text: card.modelData.moneyCompact
                            font.pixelSize: 30
                            font.weight: Font.ExtraBold
                        }
                        CommerceLabel {
                            Layout.alignment: Qt.AlignBaseline
                            text: " / " + card.modelData.unit
                            color: TorvelColors.textMuted
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: TorvelColors.border
                    }
                    Repeater {
                        model: card.modelData.desktopPerks
                        delegate: CommerceLabel {
                            required property string modelData
                            Layout.fillWidth: true
                            text: "✓ " + modelData
                            color: TorvelColors.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                }
                padding: 20
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        // Order summary.
        CommerceCard {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            implicitHeight: summary.implicitHeight + 40
            radius: 20
            ColumnLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: 20
                spacing: 10
                CommerceLabel {
                    text: "订单摘要"
                    font.pixelSize: 16
                    font.weight: Font.ExtraBold
                }
                PlanSummaryRow { label: "套餐"; value: root.selected.name }
                PlanSummaryRow { label: "时长"; value: root.selected.durationText }
                PlanSummaryRow { label: "优惠券"; value: "未使用" }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: TorvelColors.border
                }
                RowLayout {
                    Layout.fillWidth: true
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: "应付"
                        color: TorvelColors.textSecondary
                    }
                    CommerceLabel {
                        text: root.selected.money
                        color: TorvelColors.blue
                        font.pixelSize: 26
                        font.weight: Font.ExtraBold
                    }
                }
                PayChannelChips {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    model: root.model
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: note.implicitHeight + 36
                radius: 18
                color: TorvelColors.accentSoft
                border.width: 1
                border.color: TorvelColors.alpha(TorvelColors.primary, 0.12)
                ColumnLayout {
                    id: note
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 8
                    CommerceLabel {
                        text: "购买说明"
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: "支付后立即生效，可随时升级；支持 7 天无理由退款；同时在线设备 5 台。"
                        color: TorvelColors.textSecondary
                        wrapMode: Text.Wrap
                        lineHeight: 1.4
                    }
                }
            }
            PurchaseButton {
                Layout.fillWidth: true
                busy: root.model.busy
                text: root.model.buyText
                onClicked: root.model.purchase(root)
            }
            TorvelButton {
                objectName: "refundNote"
                Layout.fillWidth: true
                kind: TorvelButton.Outlined
                text: "7 天无理由退款说明"
                onClicked: refund.show(root)
            }
        }
    }
}
