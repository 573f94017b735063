// Delegates and inline components read the page's model by id.
// qmllint disable unqualified deferred-property-id
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The promotions page: banners, a grid of small offers and a list of links, all from the welfare
// section of the configuration. Targets open internal pages ("app://" + route) or the browser.
Item {
    id: page

    // The configuration repository (the screens' services' unless a screen test sets one AppConfig value).
    property var config: Services.config
    // Asks the frame to open the plans page.
    signal openPlans()

    readonly property alias model: welfare

    WelfarePageModel {
        id: welfare
        config: page.config
    }

    // A bold section title with an optional muted text at the right.
    component SectionTitle: RowLayout {
        property string title
        property string trailing
        Layout.fillWidth: true
        Layout.topMargin: 18
        Layout.bottomMargin: 10
        CommerceLabel {
            Layout.fillWidth: true
            text: parent.title
            color: TorvelColors.ink
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            visible: parent.trailing !== ""
            text: parent.trailing
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
    }

    // A small tinted tile with the item's picture, or its icon when there is none.
    component ItemTile: Rectangle {
        id: tile
        property welfareRow item
        property int tileSize: 38
        width: tileSize
        height: tileSize
        radius: tileSize * 0.3
        color: TorvelColors.accentSoft
        WelfareImage {
            id: tileImage
            anchors.fill: parent
            radius: tile.radius
            source: tile.item.image
        }
        TorvelIcon {
            anchors.centerIn: parent
            visible: !tileImage.ready
            name: tile.item.iconName
            color: TorvelColors.blue
            size: Math.round(tile.tileSize * 0.55)
            width: size
            height: size
        }
    }

    // One banner: picture (or the brand gradient), badge, title, subtitle and "立即参与".
    component BannerCard: Item {
        id: card
        property welfareRow item
        TorvelGradient {
            anchors.fill: parent
            radius: 16
            kind: TorvelGradient.Brand
            visible: !cardImage.ready
        }
        WelfareImage {
            id: cardImage
            anchors.fill: parent
            radius: 16
            source: card.item.image
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            visible: cardImage.ready
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.35) }
            }
        }
        Rectangle {
            visible: card.item.badge !== ""
            x: 14
            y: 10
            width: badgeText.implicitWidth + 14
            height: 18
            radius: 9
            color: Qt.rgba(1, 1, 1, 0.92)
            CommerceLabel {
                id: badgeText
                anchors.centerIn: parent
                text: card.item.badge
                color: TorvelColors.blue
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            anchors.bottomMargin: 12
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CommerceLabel {
                    Layout.fillWidth: true
                    text: card.item.title
                    visible: text !== ""
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
                CommerceLabel {
                    Layout.fillWidth: true
                    text: card.item.subtitle
                    visible: text !== ""
                    color: Qt.rgba(1, 1, 1, 0.92)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                }
            }
            Rectangle {
                visible: card.item.tappable
                Layout.alignment: Qt.AlignBottom
                implicitWidth: joinText.implicitWidth + 20
                implicitHeight: 26
                radius: 13
                color: "white"
                CommerceLabel {
                    id: joinText
                    anchors.centerIn: parent
                    text: "立即参与"
                    color: TorvelColors.blue
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: card.item.tappable
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: welfare.open(card.item.url)
        }
    }

    // A phone-like column: in a wide window the four-column grid of square-ish cells would grow
    // to a wall of empty tiles.
    readonly property real columnMargin: Math.max(20, (width - 560) / 2)

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.columnMargin
        anchors.rightMargin: page.columnMargin
        anchors.topMargin: 18
        spacing: 0

        CommerceLabel {
            Layout.fillWidth: true
            text: welfare.title
            color: TorvelColors.ink
            elide: Text.ElideRight
            font.pixelSize: 24
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: welfare.subtitle !== ""
            text: welfare.subtitle
            color: TorvelColors.textMuted
            wrapMode: Text.Wrap
            font.pixelSize: 13
        }

        Flickable {
            id: scroller
            objectName: "welfareContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 14
            visible: welfare.hasContent
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: content
                width: scroller.width
                spacing: 0

                // The banner carousel: one card per page, swiped, no automatic turning.
                ColumnLayout {
                    objectName: "welfareBanners"
                    Layout.fillWidth: true
                    visible: welfare.banners.length > 0
                    spacing: 10
                    ListView {
                        id: pager
                        objectName: "welfarePager"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 92
                        orientation: ListView.Horizontal
                        snapMode: ListView.SnapOneItem
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        spacing: 8
                        model: welfare.banners
                        delegate: BannerCard {
                            required property welfareRow modelData
                            width: pager.width
                            height: 92
                            item: modelData
                        }
                        onMovementEnded: welfare.currentBanner = currentIndex
                    }
                    Row {
                        objectName: "welfareDots"
                        Layout.alignment: Qt.AlignHCenter
                        visible: welfare.dotWidths.length > 0
                        spacing: 5
                        Repeater {
                            model: welfare.dotWidths
                            Rectangle {
                                required property int index
                                required property int modelData
                                width: modelData
                                height: 5
                                radius: 2.5
                                color: index === welfare.currentBanner ? TorvelColors.blue : TorvelColors.border
                                Behavior on width { NumberAnimation { duration: 180 } }
                            }
                        }
                    }
                }

                SectionTitle {
                    objectName: "welfareIconsTitle"
                    visible: welfare.icons.length > 0
                    title: "精选福利"
                    trailing: welfare.iconCountText
                }
                // The icon grid: four columns in a bordered card.
                Rectangle {
                    Layout.fillWidth: true
                    visible: welfare.icons.length > 0
                    implicitHeight: grid.implicitHeight + 24
                    radius: 16
                    color: TorvelColors.card
                    border.color: TorvelColors.border
                    GridLayout {
                        id: grid
                        anchors.fill: parent
                        anchors.margins: 12
                        columns: 4
                        rowSpacing: 8
                        columnSpacing: 6
                        Repeater {
                            model: welfare.icons
                            Item {
                                id: cell
                                objectName: "welfareIcon"
                                required property welfareRow modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: width / 0.9
                                ColumnLayout {
                                    anchors.centerIn: parent
                                    width: parent.width
                                    spacing: 6
                                    ItemTile {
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
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: cell.modelData.tappable
                                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onClicked: welfare.open(cell.modelData.url)
                                }
                            }
                        }
                    }
                }

                SectionTitle {
                    objectName: "welfareLinksTitle"
                    visible: welfare.links.length > 0
                    title: "更多活动"
                }
                // The link list: rows separated by thin dividers in a bordered card.
                Rectangle {
                    objectName: "welfareLinks"
                    Layout.fillWidth: true
                    visible: welfare.links.length > 0
                    implicitHeight: linkColumn.implicitHeight
                    radius: 16
                    color: TorvelColors.card
                    border.color: TorvelColors.border
                    ColumnLayout {
                        id: linkColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0
                        Repeater {
                            model: welfare.links
                            Item {
                                id: row
                                objectName: "welfareLink"
                                required property welfareRow modelData
                                required property int index
                                Layout.fillWidth: true
                                implicitHeight: 62
                                Rectangle {
                                    visible: row.index > 0
                                    anchors.top: parent.top
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 14
                                    height: 1
                                    color: TorvelColors.border
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 12
                                    spacing: 12
                                    ItemTile {
                                        tileSize: 32
                                        item: row.modelData
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        CommerceLabel {
                                            Layout.fillWidth: true
                                            text: row.modelData.title
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            color: TorvelColors.ink
                                            font.pixelSize: 14
                                            font.weight: Font.Bold
                                        }
                                        CommerceLabel {
                                            Layout.fillWidth: true
                                            visible: text !== ""
                                            text: row.modelData.subtitle
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            color: TorvelColors.textMuted
                                            font.pixelSize: 12
                                        }
                                    }
                                    Row {
                                        visible: row.modelData.tappable
                                        spacing: 0
                                        CommerceLabel {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "查看"
                                            color: TorvelColors.blue
                                            font.pixelSize: 13
                                            font.weight: Font.Bold
                                        }
                                        TorvelIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "chevron_right"
                                            color: TorvelColors.blue
                                            size: 18
                                            width: 18
                                            height: 18
                                        }
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: row.modelData.tappable
                                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onClicked: welfare.open(row.modelData.url)
                                }
                            }
                        }
                    }
                }
            }
        }

        // Nothing configured yet: a friendly note and the way to the plans.
        ColumnLayout {
            objectName: "welfareEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !welfare.hasContent
            spacing: 0
            Item { Layout.fillHeight: true }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 64
                height: 64
                radius: 32
                color: TorvelColors.accentSoft
                TorvelIcon {
                    anchors.centerIn: parent
                    name: "card_giftcard"
                    color: TorvelColors.primary
                    size: 30
                    width: 30
                    height: 30
                }
            }
            CommerceLabel {
                Layout.fillWidth: true
                Layout.topMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: welfare.emptyTitle
                color: TorvelColors.ink
                font.pixelSize: 16
                font.weight: Font.ExtraBold
            }
            CommerceLabel {
                Layout.fillWidth: true
                Layout.topMargin: 6
                horizontalAlignment: Text.AlignHCenter
                text: "先去看看套餐，更多福利马上就来"
                color: TorvelColors.textMuted
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }
            TorvelButton {
                objectName: "welfareGoPlans"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                Layout.preferredWidth: 160
                kind: TorvelButton.Outlined
                text: "查看套餐"
                onClicked: page.openPlans()
            }
            Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
        }
    }
}
