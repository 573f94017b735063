import QtQuick
import QtQuick.Layouts
import Torvel

// The brand panel filling the left half of the wide login layout.
Item {
    id: root

    TorvelGradient {
        anchors.fill: parent
        kind: TorvelGradient.Brand
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 360)
        spacing: 0

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 96
            implicitHeight: 96

            TorvelShadow {
                anchors.fill: logoCard
                anchors.margins: -26
                anchors.bottomMargin: -38
                radius: 28
                blur: 26
                offsetY: 12
                color: Qt.rgba(0.12, 0.03, 0.3, 0.28)
            }
            Rectangle {
                id: logoCard
                anchors.fill: parent
                radius: 28
                color: "white"

                TorvelRoundedImage {
                    anchors.fill: parent
                    anchors.margins: 12
                    source: "qrc:/assets/applogo.png"
                    radius: 20
                }
            }
        }

        CommerceLabel {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 22
            text: "TorvelVPN"
            color: "white"
            font.pixelSize: 30
            font.weight: Font.ExtraBold
        }

        CommerceLabel {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "一键连接 · 全球节点 · 4K 秒开"
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 14
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 30
            spacing: 14

            Repeater {
                model: ["智能分流，国内外自动判断", "Reality / Hysteria2 / WireGuard 三协议", "不限速不限量"]

                RowLayout {
                    required property string modelData
                    spacing: 10

                    TorvelIcon {
                        width: 20
                        height: 20
                        size: 20
                        name: "check_circle"
                        color: "white"
                    }
                    CommerceLabel {
                        text: parent.modelData
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
