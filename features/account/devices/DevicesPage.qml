import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "设备管理": where the account is signed in; other devices can be signed out remotely.
AccountListPage {
    id: page
    objectName: "devicesPage"

    title: "设备管理"
    listModel: DevicesModel {
        id: devices
        onNotice: text => page.notify(text)
    }
    errorTitle: "加载失败"
    emptyIcon: "devices"
    emptyTitle: "还没有其他设备"
    emptyText: "在其他设备上登录后会显示在这里"

    Component.onCompleted: devices.open()

    RoundIconButton {
        id: refresh
        objectName: "refreshButton"
        iconName: "refresh"
        enabled: !devices.loading
        onClicked: devices.load()
        ToolTip.visible: hovered
        ToolTip.text: "刷新"
    }

    summary: devices.summary
    onRowAction: (action, value) => devices.revoke(value, page)

    rowDelegate: CommerceCard {
        id: row
        required property deviceRow modelData
        width: ListView.view.width
        implicitHeight: 76

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 12
                color: TorvelColors.accentSoft
                TorvelIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    size: 24
                    name: row.modelData.icon
                    color: TorvelColors.primary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    CommerceLabel {
                        Layout.fillWidth: implicitWidth > width
                        Layout.maximumWidth: implicitWidth
                        text: row.modelData.title
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Rectangle {
                        visible: row.modelData.own
                        implicitWidth: ownLabel.implicitWidth + 14
                        implicitHeight: 20
                        radius: 10
                        color: TorvelColors.successSoft
                        CommerceLabel {
                            id: ownLabel
                            anchors.centerIn: parent
                            text: "本机"
                            color: TorvelColors.successInk
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: row.modelData.subtitle
                    color: TorvelColors.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }

            CommerceLabel {
                visible: row.modelData.own
                text: "当前设备"
                color: TorvelColors.textMuted
                font.pixelSize: 12
            }

            AbstractButton {
                id: revoke
                objectName: "revokeButton"
                visible: !row.modelData.own
                enabled: row.modelData.canRevoke
                implicitWidth: 64
                implicitHeight: 32
                hoverEnabled: true
                onClicked: (row.ListView.view as AccountListView).rowAction("revoke", row.modelData.deviceId)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                contentItem: Item {
                    CommerceLabel {
                        anchors.centerIn: parent
                        visible: !row.modelData.revoking
                        text: "下线"
                        color: revoke.enabled ? TorvelColors.danger : TorvelColors.alpha(TorvelColors.danger, 0.4)
                        font.weight: Font.Bold
                    }
                    TorvelSpinner {
                        anchors.centerIn: parent
                        visible: row.modelData.revoking
                        size: 16
                        lineWidth: 2
                        color: TorvelColors.danger
                    }
                }
                background: Rectangle {
                    radius: 16
                    color: revoke.hovered && revoke.enabled ? TorvelColors.dangerSoft : "transparent"
                    border.width: 1
                    border.color: TorvelColors.alpha(TorvelColors.danger, revoke.enabled ? 0.55 : 0.25)
                }
            }
        }
    }
}
