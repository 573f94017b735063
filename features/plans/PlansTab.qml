import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "套餐": the plans of the configuration, one payment channel, and the purchase. The desktop
// layout from 900 pixels wide when there are plans; the compact layout otherwise.
Item {
    id: tab
    objectName: "plansTab"

    readonly property bool desktop: width >= 900 && plans.hasPlans
    // The layouts' own title; a page whose bar already names the screen turns it off.
    property bool showsTitle: true
    readonly property alias model: plans

    PlansModel {
        id: plans
        onNotice: text => snack.show(text)
    }

    PlansReload {
        id: reload
        onNotice: text => snack.show(text)
    }

    // No plans: the empty state in either width.
    ColumnLayout {
        objectName: "plansEmpty"
        anchors.fill: parent
        anchors.margins: 20
        visible: !plans.hasPlans
        spacing: 4

        CommerceLabel {
            text: "选购套餐"
            font.pixelSize: 22
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            text: "配置未下发"
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
        PlansEmptyState {
            Layout.fillWidth: true
            Layout.fillHeight: true
            busy: reload.busy
            onRetry: reload.reload()
        }
    }

    PlansDesktop {
        anchors.fill: parent
        visible: tab.desktop
        model: plans
        showsTitle: tab.showsTitle
    }

    ColumnLayout {
        objectName: "plansCompact"
        anchors.fill: parent
        visible: plans.hasPlans && !tab.desktop
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 6
            Layout.bottomMargin: 10
            Item {
                Layout.fillWidth: true
                visible: !tab.showsTitle
            }
            CommerceLabel {
                Layout.fillWidth: true
                visible: tab.showsTitle
                text: "套餐"
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            AbstractButton {
                id: mine
                objectName: "mySubscription"
                implicitHeight: 32
                leftPadding: 14
                rightPadding: 8
                hoverEnabled: true
                onClicked: Services.navigator.open(Navigator.Orders)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                contentItem: RowLayout {
                    spacing: 2
                    CommerceLabel {
                        text: "我的订阅"
                        color: TorvelColors.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                    TorvelIcon {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        size: 16
                        name: "chevron_right"
                        color: TorvelColors.textSecondary
                    }
                }
                background: Rectangle {
                    radius: 16
                    color: mine.hovered ? TorvelColors.subtle : TorvelColors.card
                    border.width: 1
                    border.color: TorvelColors.border
                }
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: list.implicitHeight + 16
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: list
                x: 20
                width: scroller.width - 40
                spacing: 10

                // Billing period chips: they only move their own highlight.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 44
                    radius: 14
                    color: TorvelColors.subtle
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 4
                        spacing: 4
                        Repeater {
                            model: plans.periods
                            onItemAdded: (index, item) => (item as AbstractButton).clicked.connect(() => plans.selectPeriod(index + 1))
                            delegate: AbstractButton {
                                id: chip
                                required property periodChip modelData
                                readonly property bool chosen: chip.modelData.selected
                                objectName: "period_" + chip.modelData.label
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                HoverHandler { cursorShape: Qt.PointingHandCursor }
                                background: Item {
                                    TorvelShadow {
                                        anchors.fill: parent
                                        anchors.margins: -6
                                        anchors.bottomMargin: -9
                                        radius: 10
                                        blur: 6
                                        offsetY: 2
                                        color: TorvelColors.alpha(TorvelColors.ink, 0.08)
                                        visible: chip.chosen
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 10
                                        color: chip.chosen ? TorvelColors.card : "transparent"
                                    }
                                }
                                contentItem: CommerceLabel {
                                    text: chip.modelData.label
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    color: chip.chosen ? TorvelColors.blue : TorvelColors.textSecondary
                                    font.weight: chip.chosen ? Font.ExtraBold : Font.Medium
                                }
                            }
                        }
                    }
                }

                Repeater {
                    model: plans.plans
                    onItemAdded: (index, item) => (item as AbstractButton).clicked.connect(() => plans.selectPlan(index))
                    delegate: PlanTile {
                        required property planRow modelData
                        Layout.fillWidth: true
                        plan: modelData
                        selected: modelData.selected
                        badge: modelData.badge
                    }
                }

                CommerceCard {
                    Layout.fillWidth: true
                    implicitHeight: payColumn.implicitHeight + 32
                    radius: 18
                    ColumnLayout {
                        id: payColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        RowLayout {
                            Layout.fillWidth: true
                            CommerceLabel {
                                Layout.fillWidth: true
                                text: "支付方式"
                                font.pixelSize: 15
                                font.weight: Font.ExtraBold
                            }
                            CommerceLabel {
                                text: "支持 7 天无理由退款"
                                color: TorvelColors.textMuted
                                font.pixelSize: 12
                            }
                        }
                        PayChannelChips {
                            Layout.fillWidth: true
                            model: plans
                            withIcons: true
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 10
            Layout.bottomMargin: 14
            spacing: 8
            PurchaseButton {
                Layout.fillWidth: true
                busy: plans.busy
                text: plans.buyText
                onClicked: plans.purchase(tab)
            }
            CommerceLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "支付后立即生效，支持随时升级"
                color: TorvelColors.textMuted
                font.pixelSize: 12
            }
        }
    }

    SnackBar { id: snack }
}
