import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// "设置": routing mode, the switches, adapter repair, the diagnostics export and the version.
ShellPushedPage {
    id: page
    objectName: "settingsPage"
    title: "设置"
    onBack: Services.navigator.back()

    function openRoutingPicker() { picker.open() }

    SettingsModel {
        id: settings
        onNotice: (text, durationMs) => snack.show(text, durationMs)
    }

    DiagnosticsExport {
        id: exporter
        onNotice: (text) => snack.show(text, 0)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: list.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: list
            width: Math.min(flick.width - 32, 640)
            x: (flick.width - width) / 2
            y: 8
            spacing: 18

            SettingsGroup {
                Layout.fillWidth: true
                caption: "分流"
                SettingsRow {
                    objectName: "rowRouting"
                    Layout.fillWidth: true
                    label: "分流模式"
                    value: settings.routingLabel
                    last: true
                    onClicked: picker.open()
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                caption: "连接"
                SettingsRow {
                    objectName: "rowAutoReconnect"
                    Layout.fillWidth: true
                    label: "自动重连"
                    value: settings.autoReconnectText
                    last: true
                    onClicked: settings.toggleAutoReconnect()
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                caption: "启动"
                SettingsRow {
                    objectName: "rowAutostart"
                    Layout.fillWidth: true
                    label: "开机自动启动"
                    value: settings.autostartText
                    onClicked: settings.toggleAutostart()
                }
                SettingsRow {
                    objectName: "rowConnectOnStart"
                    Layout.fillWidth: true
                    label: "启动后自动连接"
                    value: settings.connectOnStartText
                    last: true
                    onClicked: settings.toggleConnectOnStart()
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                caption: "网络组件"
                SettingsRow {
                    objectName: "rowRepair"
                    Layout.fillWidth: true
                    label: "修复虚拟网卡"
                    value: "遇到「创建虚拟网卡失败」时点这里"
                    last: true
                    onClicked: settings.startRepair(page)
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                caption: "隐私"
                SettingsRow {
                    objectName: "rowDiagnostics"
                    Layout.fillWidth: true
                    label: "匿名诊断上报"
                    value: settings.diagnosticsText
                    onClicked: settings.toggleDiagnostics()
                }
                SettingsRow {
                    objectName: "rowExportDiagnostics"
                    Layout.fillWidth: true
                    label: "导出诊断日志"
                    value: exporter.busy ? "正在导出…" : "不含账号密码，可发给客服"
                    enabled: !exporter.busy
                    last: true
                    onClicked: exporter.start()
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                caption: "关于"
                SettingsRow {
                    objectName: "rowVersion"
                    Layout.fillWidth: true
                    label: "版本"
                    value: settings.versionText
                    tappable: false
                    last: true
                }
            }

            Label {
                textFormat: Text.PlainText
                Layout.topMargin: 4
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: settings.footerText
                font.pixelSize: 12
                color: TorvelColors.textSecondary
            }
        }
    }

    RoutingPickerSheet {
        id: picker
        options: settings.routingOptions
        onChosen: (identifier) => settings.chooseRouting(identifier)
    }

    SnackBar {
        id: snack
        duration: 4000
    }
}
