import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The busy view of a wide window: header, main card with ring and fixed steps, and a side column
// with the node card and the fixed connection log.
Rectangle {
    id: root
    required property HomeModel model

    gradient: Gradient {
        GradientStop { position: 0; color: TorvelColors.backgroundAlt }
        GradientStop { position: 1; color: TorvelColors.background }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: root.model.busyTexts.busyTitle
                color: TorvelColors.ink
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.model.busyTexts.busySubtitle
                elide: Text.ElideRight
                color: TorvelColors.textMuted
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 13
            }
            Rectangle {
                implicitWidth: pill.implicitWidth + 28
                implicitHeight: 32
                radius: 16
                color: TorvelColors.warningSoft
                border.width: 1
                border.color: TorvelColors.warning
                Text {
                    id: pill
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: root.model.busyTexts.busyPill
                    color: TorvelColors.warningInk
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 20

            Rectangle {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                implicitHeight: mainRow.implicitHeight + 56
                radius: 20
                color: TorvelColors.card
                border.width: 1
                border.color: TorvelColors.border
                RowLayout {
                    id: mainRow
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 32
                    Item {
                        implicitWidth: 180
                        implicitHeight: 180
                        Layout.alignment: Qt.AlignVCenter
                        ProgressRing {
                            anchors.fill: parent
                            value: root.model.busyTexts.busyProgress
                            lineWidth: 4
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            TorvelIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: root.model.busyTexts.busyConnecting ? "lock" : "vpn_key"
                                size: 30
                                color: TorvelColors.primary
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: root.model.busyTexts.busyTitle
                                color: TorvelColors.ink
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 17
                                font.weight: Font.ExtraBold
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: root.model.busyTexts.busyElapsed
                                color: TorvelColors.textMuted
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 12
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 12
                        Repeater {
                            model: root.model.busyTexts.busyDesktopSteps
                            delegate: Rectangle {
                                id: step
                                required property busyStepRow modelData
                                Layout.fillWidth: true
                                implicitHeight: 44
                                radius: 12
                                color: step.modelData.done ? TorvelColors.accentSoft : TorvelColors.subtle
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 14
                                    spacing: 10
                                    StepDot { done: step.modelData.done; index: step.modelData.index }
                                    Text {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: step.modelData.label
                                        color: TorvelColors.ink
                                        font.family: TorvelTheme.fontFamily
                                        font.pixelSize: 14
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: step.modelData.word
                                        color: step.modelData.finished ? TorvelColors.successInk : TorvelColors.primary
                                        font.family: TorvelTheme.fontFamily
                                        font.pixelSize: 12
                                        font.weight: Font.Bold
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            spacing: 12
                            AbstractButton {
                                objectName: "cancelButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: 46
                                onClicked: root.model.cancelConnecting()
                                background: Rectangle {
                                    radius: 12
                                    color: "transparent"
                                    border.width: 1
                                    border.color: TorvelColors.border
                                }
                                contentItem: Text {
                                    textFormat: Text.PlainText
                                    text: "取消连接"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    color: TorvelColors.textSecondary
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                }
                            }
                            TorvelButton {
                                objectName: "switchProtocolButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: 46
                                text: "更换协议"
                                onClicked: root.model.retry()
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: nodeCol.implicitHeight + 32
                    radius: 18
                    color: TorvelColors.card
                    border.width: 1
                    border.color: TorvelColors.border
                    ColumnLayout {
                        id: nodeCol
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            text: "当前节点"
                            color: TorvelColors.textMuted
                            font.family: TorvelTheme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 10
                                color: TorvelColors.alpha(TorvelColors.primary, 0.08)
                                FlagIcon { anchors.centerIn: parent; code: root.model.busyTexts.busyNodeRegion; size: 17 }
                            }
                            Column {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: root.model.busyTexts.busyNodeName
                                    elide: Text.ElideRight
                                    color: TorvelColors.ink
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.ExtraBold
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: root.model.wideTexts.nodeSubtitle
                                    elide: Text.ElideRight
                                    color: TorvelColors.textMuted
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 12
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: root.model.wideTexts.latencyText.length > 0
                                text: root.model.wideTexts.latencyText
                                color: TorvelColors.successInk
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.Bold
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: logCol.implicitHeight + 32
                    radius: 18
                    color: TorvelColors.card
                    border.width: 1
                    border.color: TorvelColors.border
                    ColumnLayout {
                        id: logCol
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            text: "连接日志"
                            color: TorvelColors.textMuted
                            font.family: TorvelTheme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        Repeater {
                            model: root.model.busyTexts.busyLog
                            delegate: RowLayout {
                                id: entry
                                required property busyLogLine modelData
                                Layout.fillWidth: true
                                spacing: 12
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.preferredWidth: 40
                                    text: entry.modelData.time
                                    color: TorvelColors.textMuted
                                    font.family: "monospace"
                                    font.pixelSize: 12
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: entry.modelData.text
                                    elide: Text.ElideRight
                                    color: TorvelColors.textSecondary
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
