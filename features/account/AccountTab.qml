import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "我的": who is signed in, the subscription and traffic, and the way to every account screen.
// Compact below 900 pixels wide, the desktop layout from 900.
Item {
    id: tab
    objectName: "accountTab"

    // Every buy / renew button; the main shell opens the plans page.
    signal openPlans()

    readonly property bool desktop: width >= 900
    readonly property alias model: account

    AccountModel {
        id: account
    }

    AccountDesktop {
        anchors.fill: parent
        visible: tab.desktop
        model: account
        onOpenPlans: tab.openPlans()
        onNotice: (text) => snack.show(text)
    }

    Flickable {
        id: scroller
        objectName: "accountCompact"
        anchors.fill: parent
        visible: !tab.desktop
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 20
            y: 6
            width: scroller.width - 40
            spacing: 12

            CommerceLabel {
                text: "我的"
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }

            // Account card.
            CommerceCard {
                Layout.fillWidth: true
                implicitHeight: 84
                radius: 18
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    AccountAvatar {
                        letter: account.avatarLetter
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        CommerceLabel {
                            Layout.fillWidth: true
                            text: account.nameLine
                            font.pixelSize: 15
                            font.weight: Font.ExtraBold
                            elide: Text.ElideRight
                        }
                        CommerceLabel {
                            Layout.fillWidth: true
                            text: account.statusLine
                            color: account.statusAttention ? TorvelColors.danger : TorvelColors.textMuted
                            font.pixelSize: 12
                            font.weight: account.statusAttention ? Font.Bold : Font.Normal
                            elide: Text.ElideRight
                        }
                    }
                    AccountPill {
                        objectName: "buyButton"
                        text: account.hasPlan ? "续费" : "去购买"
                        filled: !account.hasPlan
                        onClicked: tab.openPlans()
                    }
                }
            }

            // Subscription card.
            CommerceCard {
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight + 16
                radius: 18
                ColumnLayout {
                    id: rows
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 0
                    Repeater {
                        model: account.infoRows
                        delegate: AccountInfoRow {
                            required property infoRow modelData
                            Layout.fillWidth: true
                            label: modelData.label
                            value: modelData.value
                            attention: modelData.attention
                            good: modelData.good
                        }
                    }
                }
            }

            AccountActionTile { objectName: "tileInvite"; iconName: "card_giftcard"; text: "邀请好友"; onClicked: Services.navigator.open(Navigator.Invite) }
            AccountActionTile { objectName: "tileOrders"; iconName: "receipt_long"; text: "我的订单"; onClicked: Services.navigator.open(Navigator.Orders) }
            AccountActionTile { objectName: "tileSupport"; iconName: "support_agent"; text: "联系客服"; onClicked: Services.navigator.open(Navigator.Support) }
            AccountActionTile { objectName: "tileDevices"; iconName: "devices"; text: "设备管理"; onClicked: Services.navigator.open(Navigator.Devices) }
            AccountActionTile { objectName: "tileSettings"; iconName: "settings"; text: "系统设置"; onClicked: Services.navigator.open(Navigator.Settings) }
            AccountActionTile {
                objectName: "signOutTile"
                Layout.topMargin: 8
                visible: account.signedIn
                iconName: "logout"
                text: "退出登录"
                danger: true
                onClicked: account.signOut(tab)
            }
        }
    }

    SnackBar { id: snack }
}
