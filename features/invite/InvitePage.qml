import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "邀请好友": the user's invitation code, the invited friends and commission, and the rules.
Rectangle {
    id: page
    objectName: "invitePage"

    readonly property alias model: invite

    color: TorvelColors.backgroundAlt

    InviteModel {
        id: invite
        onNotice: text => snack.show(text)
    }
    Component.onCompleted: invite.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AccountPageHeader {
            Layout.fillWidth: true
            title: "邀请好友"
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TorvelSpinner {
                anchors.centerIn: parent
                visible: invite.loading
                size: 30
                lineWidth: 3
                color: TorvelColors.primary
            }

            Flickable {
                id: scroller
                anchors.fill: parent
                visible: !invite.loading
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                ColumnLayout {
                    id: column
                    x: (scroller.width - width) / 2
                    y: 4
                    width: Math.min(scroller.width - 32, 720)
                    spacing: 14

                    // The invitation card on the brand gradient.
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: cardColumn.implicitHeight + 40
                        TorvelGradient {
                            anchors.fill: parent
                            radius: 20
                            kind: TorvelGradient.Brand
                        }
                        ColumnLayout {
                            id: cardColumn
                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: 8
                            CommerceLabel {
                                Layout.fillWidth: true
                                text: invite.headline
                                color: "white"
                                font.pixelSize: 18
                                font.weight: Font.ExtraBold
                                wrapMode: Text.Wrap
                            }
                            CommerceLabel {
                                Layout.fillWidth: true
                                text: "好友注册并填写你的邀请码，双方自动延长会员"
                                color: TorvelColors.alpha("white", 0.85)
                                wrapMode: Text.Wrap
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                implicitHeight: 64
                                radius: 14
                                color: TorvelColors.alpha("white", 0.16)
                                border.width: 1
                                border.color: TorvelColors.alpha("white", 0.28)
                                CommerceLabel {
                                    objectName: "inviteCode"
                                    anchors.left: parent.left
                                    anchors.leftMargin: 18
                                    anchors.right: copy.left
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: invite.code
                                    color: "white"
                                    font.pixelSize: 26
                                    font.weight: Font.ExtraBold
                                    font.letterSpacing: 6
                                    elide: Text.ElideRight
                                }
                                AbstractButton {
                                    id: copy
                                    objectName: "copyCode"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    implicitWidth: 72
                                    implicitHeight: 34
                                    enabled: invite.canCopy
                                    hoverEnabled: true
                                    onClicked: invite.copyCode()
                                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                                    contentItem: RowLayout {
                                        spacing: 4
                                        Item { Layout.fillWidth: true }
                                        TorvelIcon {
                                            Layout.preferredWidth: 16
                                            Layout.preferredHeight: 16
                                            size: 16
                                            name: "content_copy"
                                            color: TorvelColors.primary
                                        }
                                        CommerceLabel {
                                            text: "复制"
                                            color: TorvelColors.primary
                                            font.weight: Font.Bold
                                        }
                                        Item { Layout.fillWidth: true }
                                    }
                                    background: Rectangle {
                                        radius: 17
                                        color: "white"
                                        opacity: copy.enabled ? (copy.pressed ? 0.85 : 1) : 0.6
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        InviteStat {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: "已邀请"
                            value: invite.invitedText
                        }
                        InviteStat {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: "累计佣金"
                            value: invite.commissionText
                        }
                    }

                    // A friend's code for whoever skipped it at registration.
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: invite.canBindFriendCode
                        spacing: 6
                        AccountActionTile {
                            objectName: "bindFriendCode"
                            iconName: "redeem"
                            text: "填写好友邀请码"
                            onClicked: invite.bindFriendCode()
                        }
                        CommerceLabel {
                            Layout.fillWidth: true
                            Layout.leftMargin: 4
                            text: invite.bindHint
                            color: TorvelColors.textMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }

                    CommerceCard {
                        Layout.fillWidth: true
                        implicitHeight: rules.implicitHeight + 36
                        ColumnLayout {
                            id: rules
                            anchors.fill: parent
                            anchors.margins: 18
                            spacing: 10
                            CommerceLabel {
                                text: "如何邀请"
                                font.pixelSize: 15
                                font.weight: Font.ExtraBold
                            }
                            Repeater {
                                model: invite.rules
                                delegate: RowLayout {
                                    id: rule
                                    required property string modelData
                                    Layout.fillWidth: true
                                    spacing: 10
                                    Rectangle {
                                        Layout.alignment: Qt.AlignTop
                                        Layout.topMargin: 7
                                        implicitWidth: 6
                                        implicitHeight: 6
                                        radius: 3
                                        color: TorvelColors.primary
                                    }
                                    CommerceLabel {
                                        Layout.fillWidth: true
                                        text: rule.modelData
                                        color: TorvelColors.textSecondary
                                        wrapMode: Text.Wrap
                                        lineHeight: 1.3
                                    }
                                }
                            }
                        }
                    }

                    CommerceLabel {
                        objectName: "inviteError"
                        Layout.fillWidth: true
                        visible: invite.errorLine !== ""
                        text: invite.errorLine
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: TorvelColors.dangerInk
                    }
                }
            }
        }
    }

    SnackBar { id: snack }
}
