import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The screen shown while nobody is signed in: one form for sign-in and registration.
Item {
    id: page

    // Raised after a successful sign-in or registration.
    signal completed()

    readonly property bool wide: width >= 900
    // The form state (scenes and tests fill it directly).
    readonly property alias form: login

    LoginModel {
        id: login
        onCompleted: page.completed()
    }

    Rectangle {
        anchors.fill: parent
        color: TorvelColors.backgroundAlt
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        DesktopBrand {
            objectName: "loginBrand"
            visible: page.wide
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Item {
            objectName: "loginColumn"
            Layout.preferredWidth: page.wide ? 460 : page.width
            Layout.fillHeight: true

            Flickable {
                id: flick
                anchors.fill: parent
                contentWidth: width
                contentHeight: Math.max(form.implicitHeight + 48, height)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                ColumnLayout {
                    id: form
                    width: Math.min(flick.width - 40, 420)
                    x: (flick.width - width) / 2
                    y: Math.max(24, (flick.height - implicitHeight) / 2)
                    spacing: 0

                    LogoCard {
                        Layout.alignment: Qt.AlignHCenter
                    }

                    Label {
                        textFormat: Text.PlainText
                        Layout.topMargin: 18
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: login.title
                        font.pixelSize: 22
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -0.4
                        color: TorvelColors.ink
                    }

                    Label {
                        textFormat: Text.PlainText
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: login.subtitle
                        font.pixelSize: 12
                        color: TorvelColors.textMuted
                    }

                    Rectangle {
                        id: banner
                        visible: login.bannerError !== ""
                        Layout.topMargin: 18
                        Layout.fillWidth: true
                        Layout.preferredHeight: bannerRow.implicitHeight + 20
                        radius: 10
                        color: TorvelColors.dangerSoft
                        border.color: TorvelColors.danger
                        border.width: 1

                        RowLayout {
                            id: bannerRow
                            anchors.fill: parent
                            anchors.margins: 10
                            anchors.leftMargin: 12
                            spacing: 8
                            ScreenIcon {
                                Layout.alignment: Qt.AlignTop
                                name: "error"
                                size: 16
                                color: TorvelColors.dangerInk
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: login.bannerError
                                wrapMode: Text.WordWrap
                                font.pixelSize: 12
                                lineHeight: 1.5
                                color: TorvelColors.dangerInk
                            }
                        }
                    }

                    LoginField {
                        id: emailField
                        name: "email"
                        Layout.topMargin: 22
                        Layout.fillWidth: true
                        label: "邮箱"
                        iconName: "mail"
                        hint: "name@example.com"
                        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        text: login.email
                        error: login.emailError
                        busy: login.busy
                        onEdited: (text) => login.email = text
                        onAccepted: login.submit()
                        input.KeyNavigation.tab: passwordField.input
                    }

                    LoginField {
                        id: passwordField
                        name: "password"
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        label: "密码"
                        iconName: "lock"
                        hint: login.passwordHint
                        secret: true
                        hidden: login.passwordHidden
                        text: login.password
                        error: login.passwordError
                        busy: login.busy
                        onEdited: (text) => login.password = text
                        onAccepted: login.submit()
                        onToggleHidden: login.togglePasswordHidden()
                        input.KeyNavigation.tab: login.registerMode ? confirmField.input : emailField.input
                        input.KeyNavigation.backtab: emailField.input
                    }

                    LoginField {
                        id: confirmField
                        name: "confirm"
                        visible: login.registerMode
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        label: "确认密码"
                        iconName: "lock"
                        hint: "再次输入密码"
                        secret: true
                        hidden: login.passwordHidden
                        text: login.confirm
                        error: login.confirmError
                        busy: login.busy
                        onEdited: (text) => login.confirm = text
                        onAccepted: login.submit()
                        onToggleHidden: login.togglePasswordHidden()
                        input.KeyNavigation.tab: emailField.input
                        input.KeyNavigation.backtab: passwordField.input
                    }

                    AbstractButton {
                        id: rememberRow
                        objectName: "rememberRow"
                        visible: !login.registerMode
                        Layout.topMargin: 14
                        focusPolicy: Qt.NoFocus
                        onClicked: login.toggleRemember()
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        contentItem: RowLayout {
                            spacing: 8
                            Item {
                                Layout.preferredWidth: 16
                                Layout.preferredHeight: 16
                                TorvelGradient {
                                    anchors.fill: parent
                                    visible: login.remember
                                    kind: TorvelGradient.Brand
                                    radius: 4
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    visible: !login.remember
                                    radius: 4
                                    color: "transparent"
                                    border.width: 1.4
                                    border.color: TorvelColors.border
                                }
                                ScreenIcon {
                                    anchors.centerIn: parent
                                    visible: login.remember
                                    name: "check"
                                    size: 12
                                    color: "white"
                                }
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: "记住我"
                                font.pixelSize: 12
                                color: TorvelColors.textSecondary
                            }
                        }
                        background: null
                    }

                    TorvelButton {
                        Layout.topMargin: 20
                        Layout.fillWidth: true
                        text: login.submitText
                        loading: login.busy
                        onClicked: login.submit()
                    }

                    AbstractButton {
                        id: modeSwitch
                        objectName: "modeSwitch"
                        Layout.topMargin: 12
                        Layout.alignment: Qt.AlignHCenter
                        enabled: !login.busy
                        focusPolicy: Qt.TabFocus
                        padding: 6
                        onClicked: login.toggleMode()
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: login.switchText
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: TorvelColors.primary
                            opacity: modeSwitch.enabled ? 1 : 0.5
                        }
                        background: Rectangle {
                            radius: 8
                            color: modeSwitch.hovered ? TorvelColors.alpha(TorvelColors.primary, 0.06) : "transparent"
                        }
                    }

                    Label {
                        textFormat: Text.PlainText
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: login.footerText
                        font.pixelSize: 11
                        color: TorvelColors.textMuted
                    }
                }
            }
        }
    }


    Component.onCompleted: emailField.input.forceActiveFocus()
}
