import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The empty-state panel: an icon in a soft circle, a title, a message, three tips and "重试".
Item {
    id: root

    property string icon: "cloudOff"
    property string title: ""
    property string message: ""
    // The tips under the message (the panel's fixed list unless a caller has a better one).
    property var tips: ["下拉可刷新节点列表", "节点维护中时请稍后再试", "频繁失败请联系客服"]

    signal action()

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 360)
        spacing: 0

        EmptyBadge {
            Layout.alignment: Qt.AlignHCenter
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: TorvelColors.alpha(TorvelColors.primary, 0.10) }
                GradientStop { position: 0.5; color: TorvelColors.alpha(TorvelColors.secondary, 0.08) }
                GradientStop { position: 1; color: TorvelColors.alpha(TorvelColors.blue, 0.06) }
            }
            // Turned so the gradient runs from the top left; the icon is turned back upright.
            rotation: -45

            ScreenIcon {
                anchors.centerIn: parent
                rotation: 45
                name: root.icon
                size: 34
                color: TorvelColors.primary
            }
        }

        Label {
            textFormat: Text.PlainText
            Layout.topMargin: 18
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.pixelSize: 17
            font.weight: Font.ExtraBold
            color: TorvelColors.ink
            wrapMode: Text.WordWrap
        }

        Label {
            textFormat: Text.PlainText
            Layout.topMargin: 8
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.message
            visible: text !== ""
            font.pixelSize: 13
            lineHeight: 1.6
            color: TorvelColors.textMuted
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Repeater {
                model: root.tips
                delegate: RowLayout {
                    id: tipRow
                    required property string modelData
                    spacing: 8
                    Rectangle {
                        Layout.preferredWidth: 4
                        Layout.preferredHeight: 4
                        radius: 2
                        color: TorvelColors.textMuted
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: tipRow.modelData
                        font.pixelSize: 12
                        color: TorvelColors.textMuted
                    }
                }
            }
        }

        AbstractButton {
            id: retry
            objectName: "emptyStateRetry"
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 44
            leftPadding: 28
            rightPadding: 28
            hoverEnabled: true
            onClicked: root.action()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            contentItem: Label {
                textFormat: Text.PlainText
                text: "重试"
                font.pixelSize: 13
                font.weight: Font.Bold
                color: TorvelColors.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 12
                color: retry.pressed ? TorvelColors.alpha(TorvelColors.primary, 0.10)
                                     : (retry.hovered ? TorvelColors.alpha(TorvelColors.primary, 0.06) : "transparent")
                border.width: 1
                border.color: TorvelColors.border
            }
        }
    }
}
