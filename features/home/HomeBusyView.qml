import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// Replaces the narrow home while connecting or disconnecting: progress ring, elapsed time and the
// three steps.
Rectangle {
    id: root
    required property HomeModel model
    readonly property real ringSize: model.compactDial ? 176 : 224

    color: TorvelColors.backgroundAlt

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        Item { Layout.fillHeight: true }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: pill.implicitWidth + 28
            implicitHeight: 32
            radius: 16
            color: TorvelColors.warningSoft
            border.width: 1
            border.color: TorvelColors.warning
            Text {
                id: pill
                objectName: "busyPill"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: root.model.busyTexts.busyPill
                color: TorvelColors.warningInk
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 22
            implicitWidth: root.ringSize
            implicitHeight: root.ringSize
            ProgressRing {
                objectName: "busyRing"
                anchors.fill: parent
                value: root.model.busyTexts.busyProgress
                lineWidth: 5
            }
            Rectangle {
                anchors.centerIn: parent
                width: root.ringSize - 28
                height: width
                radius: width / 2
                color: TorvelColors.card
                Column {
                    anchors.centerIn: parent
                    spacing: 6
                    TorvelIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: root.model.busyTexts.busyConnecting ? "lock" : "vpn_key"
                        size: root.model.compactDial ? 30 : 36
                        color: TorvelColors.primary
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.model.busyTexts.busyTitle
                        color: TorvelColors.ink
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.ExtraBold
                    }
                    Text {
                        objectName: "busyElapsed"
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.model.busyTexts.busyElapsed
                        color: TorvelColors.textMuted
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 26
            implicitHeight: steps.implicitHeight + 28
            radius: 16
            color: TorvelColors.card
            border.width: 1
            border.color: TorvelColors.border
            ColumnLayout {
                id: steps
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Repeater {
                    model: root.model.busyTexts.busySteps
                    delegate: RowLayout {
                        id: step
                        required property busyStepRow modelData
                        Layout.fillWidth: true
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
        }

        Item { Layout.fillHeight: true }

        AbstractButton {
            objectName: "busyButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 52
            enabled: root.model.busyTexts.busyConnecting
            onClicked: root.model.cancelConnecting()
            background: Rectangle {
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: TorvelColors.border
            }
            contentItem: Text {
                textFormat: Text.PlainText
                text: root.model.busyTexts.busyButton
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: TorvelColors.textSecondary
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
    }
}
