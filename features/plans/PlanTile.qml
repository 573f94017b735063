import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One plan of the compact layout: badge, name, subtitle, price per unit and up to four perks.
AbstractButton {
    id: tile

    property planRow plan
    property bool selected: false
    property string badge

    hoverEnabled: true
    padding: 16
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 18
        color: TorvelColors.card
        border.width: tile.selected ? 1.5 : 1
        border.color: tile.selected ? TorvelColors.blue : TorvelColors.border
    }

    contentItem: ColumnLayout {
        spacing: 8

        PlanBadge {
            visible: tile.badge !== ""
            text: tile.badge
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 6
                    CommerceLabel {
                        text: tile.plan.name
                        font.pixelSize: 17
                        font.weight: Font.ExtraBold
                    }
                    Rectangle {
                        visible: tile.selected
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: TorvelColors.brandStart }
                            GradientStop { position: 1; color: TorvelColors.brandEnd }
                        }
                        TorvelIcon {
                            anchors.centerIn: parent
                            width: 12
                            height: 12
                            size: 12
                            name: "check"
                            color: "white"
                        }
                    }
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: tile.plan.subtitle
                    color: TorvelColors.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignBottom
                spacing: 1
                CommerceLabel {
                    Layout.alignment: Qt.AlignBaseline
                    text: "¥"
                    color: TorvelColors.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                CommerceLabel {
                    Layout.alignment: Qt.AlignBaseline
                    text: tile.plan.yuan
                    font.pixelSize: 30
                    font.weight: Font.ExtraBold
                }
                CommerceLabel {
                    Layout.alignment: Qt.AlignBaseline
                    text: "/" + tile.plan.unit
                    color: TorvelColors.textMuted
                    font.pixelSize: 12
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TorvelColors.border
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            Repeater {
                model: tile.plan.perks
                delegate: PlanPerk {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modelData
                }
            }
        }
    }
}
