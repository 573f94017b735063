import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The connect sheet's content: title, status line, in-place sign-in, the fixed protocol card,
// the main button and, when connected, the node line.
ColumnLayout {
    id: root
    property ConnectionServices services: Services.connection
    readonly property ConnectSheetModel model: sheetModel
    spacing: 12

    ConnectSheetModel {
        id: sheetModel
        services: root.services
    }

    Item { implicitHeight: 4 }
    CommerceLabel {
        objectName: "sheetTitle"
        Layout.leftMargin: 22
        text: sheetModel.title
        color: TorvelColors.ink
        font.pixelSize: 18
        font.weight: Font.ExtraBold
    }
    CommerceLabel {
        objectName: "statusLine"
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        text: sheetModel.statusLine
        wrapMode: Text.Wrap
        color: sheetModel.statusIsError ? TorvelColors.danger : TorvelColors.textMuted
        font.pixelSize: 13
    }

    ColumnLayout {
        visible: sheetModel.showSignIn
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        spacing: 10
        CommerceLabel {
            text: "邮箱"
            color: TorvelColors.textSecondary
            font.pixelSize: 13
        }
        TorvelTextField {
            id: email
            objectName: "emailField"
            Layout.fillWidth: true
            placeholderText: "name@example.com"
            inputMethodHints: Qt.ImhEmailCharactersOnly
        }
        CommerceLabel {
            text: "密码"
            color: TorvelColors.textSecondary
            font.pixelSize: 13
        }
        TorvelTextField {
            id: password
            objectName: "passwordField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            passwordCharacter: "•"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AbstractButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                implicitHeight: 44
                onClicked: sheetModel.submit(email.text, password.text)
                background: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: TorvelColors.alpha(TorvelColors.primary, 0.45)
                }
                contentItem: ButtonText {
                    text: sheetModel.submitLabel
                    color: TorvelColors.primary
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            AbstractButton {
                objectName: "toggleButton"
                implicitWidth: implicitContentWidth + 24
                implicitHeight: 44
                onClicked: sheetModel.toggleMode()
                background: Item {}
                contentItem: ButtonText {
                    text: sheetModel.toggleLabel
                    color: TorvelColors.primary
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
        }
    }

    CommerceLabel {
        Layout.leftMargin: 22
        Layout.topMargin: 4
        text: "协议"
        color: TorvelColors.textSecondary
        font.pixelSize: 13
        font.weight: Font.Bold
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        implicitHeight: 64
        radius: 14
        color: TorvelColors.alpha(TorvelColors.primary, 0.08)
        border.width: 1
        border.color: TorvelColors.alpha(TorvelColors.primary, 0.45)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            TorvelIcon { name: "shield"; size: 24; color: TorvelColors.primary }
            TitleOverSubtitle {
                Layout.fillWidth: true
                spacing: 3
                title: "VLESS + Vision + Reality"
                subtitle: "TLS 指纹伪装 · 抗主动探测"
            }
            TorvelIcon { name: "lock"; size: 18; color: TorvelColors.primary }
        }
    }

    TorvelButton {
        objectName: "mainButton"
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.topMargin: 4
        text: sheetModel.mainLabel
        enabled: sheetModel.mainEnabled
        opacity: enabled ? 1 : 0.6
        onClicked: sheetModel.mainAction()
    }
    CommerceLabel {
        objectName: "connectedLine"
        visible: sheetModel.showConnectedLine
        Layout.alignment: Qt.AlignHCenter
        text: sheetModel.connectedLine
        color: TorvelColors.textMuted
        font.pixelSize: 12
    }
    Item { implicitHeight: 16 }
}
