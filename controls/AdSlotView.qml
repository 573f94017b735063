// Delegates and inline components read the page's model by id.
// qmllint disable unqualified deferred-property-id
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One advertising slot of the configuration, always marked with the disclosure tag. Invisible
// and without size unless the slot is enabled and has items.
Item {
    id: view

    // The configuration repository (the screens' services') or one AppConfig value.
    property var config
    property string slotId: "home_banner"
    // Space kept around the slot.
    property real inset: 0

    readonly property alias model: slot
    // The banner's item.
    readonly property adSlotItem firstItem: slot.first

    visible: slot.visible
    implicitWidth: visible ? card.implicitWidth + 2 * inset : 0
    implicitHeight: visible ? card.implicitHeight + 2 * inset : 0

    // The landing dialog: the item's title, its landing address, "取消" and "继续访问".
    function openLanding(item: adSlotItem) {
        TorvelDialogs.showTorvelConfirm(view, { title: item.title, message: item.url, icon: "open_in_new", confirmText: "继续访问", cancelText: "取消" }).then(answer => slot.landingAnswered(answer, item.url))
    }

    AdSlotModel {
        id: slot
        config: view.config
        slotId: view.slotId
    }

    // The disclosure tag.
    component AdLabel: Rectangle {
        property string text
        implicitWidth: labelText.implicitWidth + 10
        implicitHeight: labelText.implicitHeight + 4
        radius: 4
        color: "#F1EEFA"
        CommerceLabel {
            id: labelText
            anchors.centerIn: parent
            text: parent.text
            color: TorvelColors.textMuted
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }

    // A rounded tile in the item's colour with the first character of its title.
    component GlyphTile: Rectangle {
        id: tile
        property adSlotItem item
        property int tileSize: 46
        implicitWidth: tileSize
        implicitHeight: tileSize
        radius: tileSize * 0.28
        color: tile.item.tileColor
        CommerceLabel {
            anchors.centerIn: parent
            text: tile.item.glyph
            color: TorvelColors.blue
            font.pixelSize: Math.round(tile.tileSize * 0.44)
            font.weight: Font.ExtraBold
        }
    }

    Rectangle {
        id: card
        objectName: "adCard"
        anchors.fill: parent
        anchors.margins: view.inset
        implicitWidth: 320
        implicitHeight: (slot.iconGrid ? gridContent.implicitHeight : bannerContent.implicitHeight) + 24
        radius: 16
        color: TorvelColors.card
        border.color: TorvelColors.border

        // Banner: the first item only; it does not react to taps.
        RowLayout {
            id: bannerContent
            objectName: "adBanner"
            visible: !slot.iconGrid
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12
            GlyphTile {
                Layout.alignment: Qt.AlignVCenter
                tileSize: 52
                item: view.firstItem
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                CommerceLabel {
                    Layout.fillWidth: true
                    text: view.firstItem.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: TorvelColors.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    visible: view.firstItem.hasSubtitle
                    text: view.firstItem.subtitle
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    color: TorvelColors.textMuted
                    font.pixelSize: 12
                    lineHeight: 1.15
                }
            }
            AdLabel {
                Layout.alignment: Qt.AlignTop
                text: slot.label
            }
        }

        // Icon row: a header, then one equal cell per item; a tap asks before the landing page.
        ColumnLayout {
            id: gridContent
            objectName: "adIconGrid"
            visible: slot.iconGrid
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                CommerceLabel {
                    Layout.fillWidth: true
                    text: "推荐"
                    color: TorvelColors.textMuted
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                AdLabel { text: slot.label }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: slot.iconGrid ? slot.items : []
                    AbstractButton {
                        id: cell
                        objectName: "adCell"
                        required property adSlotItem modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: cellColumn.implicitHeight
                        Accessible.role: Accessible.Button
                        Accessible.name: cell.modelData.accessibleName
                        onClicked: view.openLanding(cell.modelData)
                        background: null
                        contentItem: ColumnLayout {
                            id: cellColumn
                            spacing: 6
                            GlyphTile {
                                Layout.alignment: Qt.AlignHCenter
                                item: cell.modelData
                            }
                            CommerceLabel {
                                Layout.fillWidth: true
                                text: cell.modelData.title
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: TorvelColors.textSecondary
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }
}
