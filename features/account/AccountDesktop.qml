import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The wide account layout: account and figures, devices, subscription, quick actions, the
// connection settings as they are, privacy with the service's legal pages, and the diagnostics export.
DesktopScrollPage {
    id: root
    objectName: "accountDesktop"

    property AccountModel model
    signal openPlans()
    // A short message for the tab's snack bar.
    signal notice(string text)

    LegalLinks { id: legal }
    DiagnosticsExport {
        id: exporter
        onNotice: (text) => root.notice(text)
    }

    title: "我的"
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            implicitHeight: 96
            RowLayout {
                anchors.fill: parent
                spacing: 14
                AccountAvatar {
                    letter: root.model.deskAvatarLetter
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: root.model.deskNameLine
                        font.pixelSize: 16
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: root.model.deskStatusLine
                        color: root.model.hasPlan ? TorvelColors.textMuted : TorvelColors.danger
                        font.pixelSize: 12
                        font.weight: root.model.hasPlan ? Font.Normal : Font.Bold
                        elide: Text.ElideRight
                    }
                }
                AccountPill {
                    text: "续费"
                    onClicked: root.openPlans()
                }
            }
        }
        AccountStat { Layout.preferredWidth: 1; label: "本月已用"; value: root.model.usedText }
        AccountStat { Layout.preferredWidth: 1; label: "剩余流量"; value: root.model.deskRemainingText }
        AccountStat { Layout.preferredWidth: 1; label: "到期时间"; value: root.model.deskExpiryText }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 5
            Layout.fillHeight: true
            implicitHeight: devices.implicitHeight + 40
            ColumnLayout {
                id: devices
                anchors.fill: parent
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: "登录设备"
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                    CommerceLabel {
                        text: root.model.devicesBadge
                        color: TorvelColors.primary
                        font.weight: Font.Bold
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    CommerceLabel {
                        Layout.fillWidth: true
                        text: root.model.devicesText
                        color: TorvelColors.textSecondary
                    }
                    AbstractButton {
                        id: manage
                        objectName: "manageDevices"
                        implicitHeight: 30
                        leftPadding: 10
                        rightPadding: 10
                        hoverEnabled: true
                        onClicked: Services.navigator.open(Navigator.Devices)
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        background: Rectangle {
                            radius: 8
                            color: manage.hovered ? TorvelColors.accentSoft : "transparent"
                        }
                        contentItem: CommerceLabel {
                            text: "管理"
                            color: TorvelColors.primary
                            font.weight: Font.Bold
                        }
                    }
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: "下线其他设备可释放名额，被下线的设备需要重新登录"
                    color: TorvelColors.textMuted
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                // Keeps the rows at the top when the row of cards is taller.
                Item { Layout.fillHeight: true }
            }
        }

        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 4
            Layout.fillHeight: true
            implicitHeight: subscription.implicitHeight + 40
            ColumnLayout {
                id: subscription
                anchors.fill: parent
                spacing: 8
                CommerceLabel {
                    text: "订阅信息"
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                PlanSummaryRow { label: "当前套餐"; value: root.model.subscriptionPlan }
                PlanSummaryRow { label: "到期时间"; value: root.model.deskExpiryText }
                PlanSummaryRow { label: "设备上限"; value: root.model.deviceLimitText }
                Item { Layout.fillHeight: true }
                TorvelButton {
                    objectName: "subscribeButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 42
                    text: root.model.subscribeText
                    onClicked: root.openPlans()
                }
            }
        }

        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 4
            Layout.fillHeight: true
            implicitHeight: quick.implicitHeight + 40
            ColumnLayout {
                id: quick
                anchors.fill: parent
                spacing: 0
                CommerceLabel {
                    Layout.bottomMargin: 4
                    text: "快捷操作"
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                AccountQuickRow { text: "邀请好友"; onClicked: Services.navigator.open(Navigator.Invite) }
                AccountQuickRow { text: "我的订单"; onClicked: Services.navigator.open(Navigator.Orders) }
                AccountQuickRow { text: "联系客服"; onClicked: Services.navigator.open(Navigator.Support) }
                AccountQuickRow { text: "系统设置"; onClicked: Services.navigator.open(Navigator.Settings) }
                AccountQuickRow { objectName: "quickSignOut"; text: "退出登录"; danger: true; onClicked: root.model.signOutNow() }
            }
        }
    }

    AccountBox {
        Layout.fillWidth: true
        implicitHeight: facts.implicitHeight + 40
        ColumnLayout {
            id: facts
            anchors.fill: parent
            spacing: 12
            CommerceLabel {
                text: "连接设置"
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AccountKv { objectName: "kvRouting"; label: "分流模式"; value: root.model.routingText }
                AccountKv { objectName: "kvProtocol"; label: "默认协议"; value: root.model.protocolText }
                AccountKv { objectName: "kvAutoReconnect"; label: "自动重连"; value: root.model.autoReconnectText }
                AccountKv { objectName: "kvVersion"; label: "版本"; value: root.model.versionText }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 6
            Layout.fillHeight: true
            implicitHeight: privacy.implicitHeight + 40
            ColumnLayout {
                id: privacy
                anchors.fill: parent
                spacing: 10
                CommerceLabel {
                    text: "隐私与安全"
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: "仅保存邮箱与密码哈希（PBKDF2-SHA256），不采集手机号、通讯录、位置与剪贴板。流量统计仅保留月度汇总。"
                    color: TorvelColors.textSecondary
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                }
                // Only the pages the service names are offered.
                RowLayout {
                    visible: legal.hasAny
                    spacing: 10
                    TorvelButton {
                        objectName: "termsButton"
                        visible: legal.hasTerms
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 38
                        kind: TorvelButton.Outlined
                        text: "用户协议"
                        onClicked: legal.openTerms()
                    }
                    TorvelButton {
                        objectName: "privacyButton"
                        visible: legal.hasPrivacy
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 38
                        kind: TorvelButton.Outlined
                        text: "隐私政策"
                        onClicked: legal.openPrivacy()
                    }
                }
            }
        }
        AccountBox {
            Layout.fillWidth: true
            Layout.preferredWidth: 4
            Layout.fillHeight: true
            implicitHeight: diagnostics.implicitHeight + 40
            ColumnLayout {
                id: diagnostics
                anchors.fill: parent
                spacing: 10
                CommerceLabel {
                    text: "诊断"
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: "遇到连接问题时，可导出诊断日志（不含账号密码）发给客服。"
                    color: TorvelColors.textSecondary
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                }
                TorvelButton {
                    objectName: "exportDiagnostics"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 38
                    kind: TorvelButton.Outlined
                    text: "导出诊断日志"
                    loading: exporter.busy
                    onClicked: exporter.start()
                }
            }
        }
    }
}
