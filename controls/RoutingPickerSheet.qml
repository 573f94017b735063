// Bound: the cards use the sheet itself (its accent, its answer), and qmllint follows its id into them.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Torvel

// The routing-mode bottom sheet (home and settings): one card per routingOption, the current one
// highlighted. A tap on a card closes the sheet and answers its
// identifier; closing the sheet any other way answers nothing.
Popup {
    id: sheet
    objectName: "routingPicker"

    property var options: []
    // The line under the title and the colour of the current mode's card: each page words and
    // colours its sheet as its own surroundings do.
    property string note: "修改后会自动重连生效"
    property color accent: TorvelColors.blue
    signal chosen(string identifier)

    parent: T.Overlay.overlay
    modal: true
    dim: true
    width: Math.min(parent ? parent.width : 480, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.09, 0.07, 0.2, 0.35) }

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; to: sheet.parent ? sheet.parent.height - sheet.height : 0; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    background: Rectangle {
        color: TorvelColors.card
        radius: 20
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            color: TorvelColors.card
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.preferredWidth: 36
            Layout.preferredHeight: 4
            radius: 2
            color: TorvelColors.border
        }

        Label {
            textFormat: Text.PlainText
            Layout.topMargin: 14
            Layout.leftMargin: 20
            text: "分流模式"
            font.pixelSize: 17
            font.weight: Font.ExtraBold
            color: TorvelColors.ink
        }

        Label {
            textFormat: Text.PlainText
            Layout.topMargin: 4
            Layout.leftMargin: 20
            text: sheet.note
            font.pixelSize: 12
            color: TorvelColors.textMuted
        }

        ColumnLayout {
            Layout.margins: 16
            Layout.topMargin: 14
            Layout.bottomMargin: 24
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: sheet.options
                delegate: AbstractButton {
                    id: option
                    required property routingOption modelData
                    objectName: "routingOption_" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: 64
                    hoverEnabled: true
                    // Closing first: the choice rebuilds the option list, and this card with it.
                    onClicked: { const identifier = option.modelData.id; sheet.close(); sheet.chosen(identifier) }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }

                    background: Rectangle {
                        radius: 14
                        color: option.modelData.selected ? TorvelColors.alpha(sheet.accent, 0.06)
                                                        : (option.hovered ? TorvelColors.subtle : TorvelColors.card)
                        border.width: option.modelData.selected ? 1.5 : 1
                        border.color: option.modelData.selected ? sheet.accent : TorvelColors.border
                    }

                    contentItem: RowLayout {
                        spacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                textFormat: Text.PlainText
                                text: option.modelData.title
                                font.pixelSize: 14
                                font.weight: Font.ExtraBold
                                color: option.modelData.selected ? sheet.accent : TorvelColors.ink
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: option.modelData.description
                                font.pixelSize: 12
                                color: TorvelColors.textMuted
                                elide: Text.ElideRight
                            }
                        }
                        TorvelIcon {
                            visible: option.modelData.selected
                            name: "check_circle"
                            size: 20
                            color: option.modelData.selected ? sheet.accent : TorvelColors.ink
                        }
                    }
                    leftPadding: 16
                    rightPadding: 16
                }
            }
        }
    }
}
