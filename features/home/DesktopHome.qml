import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The home of a wide window: header, main card with the round control and the node, side column
// with time and membership, the rate chart and the first two nodes.
Rectangle {
    id: root
    required property HomeModel model
    signal openAccount()
    signal goPlans()

    gradient: Gradient {
        GradientStop { position: 0; color: TorvelColors.backgroundAlt }
        GradientStop { position: 1; color: TorvelColors.background }
    }

    component Label: Text {
        textFormat: Text.PlainText
        color: TorvelColors.textMuted
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 12
    }
    component Value: Text {
        textFormat: Text.PlainText
        color: TorvelColors.ink
        elide: Text.ElideRight
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 14
        font.weight: Font.ExtraBold
    }
    component Card: Rectangle {
        radius: 20
        color: TorvelColors.card
        border.width: 1
        border.color: TorvelColors.border
    }

    // Spacing and paddings are sized so that the whole page fits a 1200x800 window with the
    // plan's membership card; shorter windows scroll the two columns.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        anchors.topMargin: 18
        anchors.bottomMargin: 16
        spacing: 12

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: "快速连接"
                color: TorvelColors.ink
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.model.wideTexts.wideSubtitle
                elide: Text.ElideRight
                color: TorvelColors.textMuted
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 13
            }
            Rectangle {
                objectName: "statusChip"
                implicitWidth: chipRow.implicitWidth + 24
                implicitHeight: 32
                radius: 16
                color: root.model.connected ? TorvelColors.successSoft : TorvelColors.card
                border.width: 1
                border.color: root.model.connected ? TorvelColors.success : TorvelColors.border
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: root.model.connected ? TorvelColors.successInk : TorvelColors.textMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: root.model.wideTexts.chipText
                        color: root.model.connected ? TorvelColors.successInk : TorvelColors.textSecondary
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
            AbstractButton {
                objectName: "avatarButton"
                implicitWidth: 38
                implicitHeight: 38
                onClicked: root.openAccount()
                background: TorvelGradient { radius: 19; kind: TorvelGradient.Brand }
                contentItem: Item { TorvelIcon { anchors.centerIn: parent; name: "person"; size: 20; color: "white" } }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // As tall as its content when there is room; it scrolls when the window is shorter.
            Layout.preferredHeight: columns.implicitHeight
            Layout.maximumHeight: columns.implicitHeight
            clip: true
            contentWidth: width
            contentHeight: columns.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            RowLayout {
                id: columns
                width: parent.width
                spacing: 18

                // Main card
                Card {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: mainRow.implicitHeight + 44
                    RowLayout {
                        id: mainRow
                        anchors.fill: parent
                        anchors.margins: 22
                        spacing: 30

                        // _dialDesktop
                        AbstractButton {
                            objectName: "dialDesktop"
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: 168
                            implicitHeight: 168
                            Accessible.name: root.model.connected ? "已连接" : "点击连接"
                            onClicked: root.model.wideAction()
                            background: Item {
                                TorvelShadow {
                                    visible: root.model.connected
                                    anchors.fill: parent
                                    anchors.margins: -blur
                                    anchors.bottomMargin: -blur - offsetY
                                    radius: 84
                                    blur: 26
                                    offsetY: 10
                                    color: TorvelColors.alpha(TorvelColors.primary, 0.35)
                                }
                                TorvelGradient {
                                    anchors.fill: parent
                                    visible: root.model.connected
                                    radius: 84
                                    kind: TorvelGradient.Brand
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    visible: !root.model.connected
                                    radius: 84
                                    color: TorvelColors.card
                                    border.width: 2
                                    border.color: TorvelColors.alpha(TorvelColors.primary, 0.35)
                                }
                            }
                            contentItem: Item {
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    Item {
                                        width: 48
                                        height: 48
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        TorvelIcon {
                                            anchors.centerIn: parent
                                            visible: !root.model.connected
                                            name: "power_settings_new"
                                            size: 46
                                            color: TorvelColors.primary
                                        }
                                        TorvelIcon {
                                            anchors.centerIn: parent
                                            visible: root.model.connected
                                            name: "shield"
                                            size: 48
                                            color: "white"
                                        }
                                        TorvelIcon {
                                            anchors.centerIn: parent
                                            anchors.verticalCenterOffset: -1
                                            visible: root.model.connected
                                            name: "check"
                                            size: 22
                                            color: TorvelColors.primary
                                        }
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: root.model.connected ? "已连接" : "点击连接"
                                        color: root.model.connected ? "white" : TorvelColors.primary
                                        font.family: TorvelTheme.fontFamily
                                        font.pixelSize: 16
                                        font.weight: Font.ExtraBold
                                    }
                                }
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 12
                            Label { text: "当前节点" }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                Item {
                                    implicitWidth: 42
                                    implicitHeight: 42
                                    TorvelGradient { anchors.fill: parent; radius: 12; kind: TorvelGradient.Brand }
                                    Text {
                                        objectName: "nodeBadge"
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: root.model.wideTexts.nodeBadge
                                        color: "white"
                                        font.family: TorvelTheme.fontFamily
                                        font.pixelSize: 14
                                        font.weight: Font.ExtraBold
                                    }
                                }
                                Column {
                                    Layout.fillWidth: true
                                    spacing: 3
                                    Value { width: parent.width; text: root.model.wideTexts.nodeTitle; font.pixelSize: 16 }
                                    Text {
                                        textFormat: Text.PlainText
                                        width: parent.width
                                        text: root.model.wideTexts.nodeSubtitle
                                        elide: Text.ElideRight
                                        color: TorvelColors.textMuted
                                        font.family: TorvelTheme.fontFamily
                                        font.pixelSize: 13
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    visible: root.model.wideTexts.latencyText.length > 0
                                    text: root.model.wideTexts.latencyText
                                    color: TorvelColors.successInk
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                }
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TorvelColors.border }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                Repeater {
                                    model: [
                                        { label: "协议", value: root.model.wideTexts.protoLabel },
                                        { label: "分流", value: "智能分流" },
                                        { label: "套餐", value: root.model.wideTexts.planText }
                                    ]
                                    delegate: Column {
                                        id: pair
                                        required property var modelData
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        spacing: 4
                                        Label { text: pair.modelData.label }
                                        Value { width: parent.width; text: pair.modelData.value }
                                    }
                                }
                            }
                            AbstractButton {
                                objectName: "wideButton"
                                Layout.topMargin: 4
                                implicitWidth: 200
                                implicitHeight: 44
                                onClicked: root.model.wideAction()
                                background: Rectangle {
                                    radius: 12
                                    color: root.model.connected ? TorvelColors.accentSoft : TorvelColors.primary
                                }
                                contentItem: Text {
                                    textFormat: Text.PlainText
                                    text: root.model.wideTexts.wideButtonLabel
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    color: root.model.connected ? TorvelColors.primary : "white"
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 15
                                    font.weight: Font.ExtraBold
                                }
                            }
                        }
                    }
                }

                // Side column
                ColumnLayout {
                    Layout.preferredWidth: 300
                    Layout.maximumWidth: 300
                    Layout.alignment: Qt.AlignTop
                    spacing: 12

                    Card {
                        Layout.fillWidth: true
                        implicitHeight: timeCol.implicitHeight + 28
                        ColumnLayout {
                            id: timeCol
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 8
                            Label { text: "连接时长" }
                            Text {
                                objectName: "durationText"
                                textFormat: Text.PlainText
                                text: root.model.wideTexts.durationText
                                color: TorvelColors.ink
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 28
                                font.weight: Font.ExtraBold
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TorvelColors.border }
                            RowLayout {
                                Layout.fillWidth: true
                                Column {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 4
                                    Label { text: "本月已用" }
                                    Value { text: root.model.wideTexts.usedText }
                                }
                                Column {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 4
                                    Label { text: "剩余流量" }
                                    Value { text: root.model.wideTexts.remainingText }
                                }
                            }
                        }
                    }

                    Card {
                        Layout.fillWidth: true
                        implicitHeight: memberCol.implicitHeight + 28
                        ColumnLayout {
                            id: memberCol
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 8
                            RowLayout {
                                spacing: 8
                                TorvelIcon { name: "workspace_premium"; size: 20; color: TorvelColors.primary }
                                Value { text: "会员" }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: root.model.wideTexts.memberLine
                                wrapMode: Text.Wrap
                                color: TorvelColors.textSecondary
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 13
                            }
                            TorvelButton {
                                visible: root.model.wideTexts.planExpired
                                Layout.fillWidth: true
                                implicitHeight: 40
                                text: "去开通套餐"
                                onClicked: root.goPlans()
                            }
                        }
                    }
                }
            }
        }

        // Rate card
        Card {
            Layout.fillWidth: true
            implicitHeight: rateCol.implicitHeight + 28
            ColumnLayout {
                id: rateCol
                anchors.fill: parent
                anchors.margins: 14
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Value { Layout.fillWidth: true; text: "实时速率" }
                    Label { text: "最近 60 秒" }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 18
                    Text {
                        textFormat: Text.PlainText
                        text: "↓ 下载 " + root.model.wideTexts.downText
                        color: TorvelColors.ink
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "↑ 上传 " + root.model.wideTexts.upText
                        color: TorvelColors.ink
                        font.family: TorvelTheme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                    Item { Layout.fillWidth: true }
                    Label { text: root.model.wideTexts.rateStatus }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 84
                    radius: 12
                    clip: true
                    gradient: Gradient {
                        GradientStop { position: 0; color: TorvelColors.alpha(TorvelColors.primary, 0.12) }
                        GradientStop { position: 1; color: TorvelColors.alpha(TorvelColors.primary, 0.0) }
                    }
                    SparkLine {
                        objectName: "sparkLine"
                        anchors.fill: parent
                        visible: root.model.wideTexts.rateSamples.length > 0
                        samples: root.model.wideTexts.rateSamples
                        color: TorvelColors.primary
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: root.model.wideTexts.rateSamples.length === 0
                        text: "等待速率采样…"
                    }
                }
            }
        }

        // "常用节点"
        Card {
            Layout.fillWidth: true
            implicitHeight: commonCol.implicitHeight + 24
            ColumnLayout {
                id: commonCol
                anchors.fill: parent
                anchors.margins: 12
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 6
                    Value { Layout.fillWidth: true; text: "常用节点" }
                    Label { objectName: "commonCount"; text: root.model.wideTexts.commonCount }
                }
                Label {
                    objectName: "commonEmpty"
                    textFormat: Text.PlainText
                    visible: root.model.wideTexts.commonNodes.length === 0
                    Layout.topMargin: 6
                    text: root.model.wideTexts.commonEmptyText
                }
                Repeater {
                    model: root.model.wideTexts.commonNodes
                    delegate: ColumnLayout {
                        id: common
                        required property commonNodeRow modelData
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TorvelColors.subtle }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40
                            spacing: 10
                            Item {
                                implicitWidth: 24
                                implicitHeight: 24
                                TorvelGradient { anchors.fill: parent; radius: 7; kind: TorvelGradient.Brand }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: common.modelData.badge
                                    color: "white"
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 10
                                    font.weight: Font.ExtraBold
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: common.modelData.name
                                color: TorvelColors.ink
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 14
                                font.weight: Font.Bold
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: common.modelData.description
                                elide: Text.ElideRight
                                color: TorvelColors.textMuted
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 12
                            }
                            Rectangle {
                                visible: common.modelData.inUse
                                implicitWidth: inUse.implicitWidth + 14
                                implicitHeight: 22
                                radius: 11
                                color: TorvelColors.successSoft
                                Text {
                                    id: inUse
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: "使用中"
                                    color: TorvelColors.successInk
                                    font.family: TorvelTheme.fontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.Bold
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: !common.modelData.inUse
                                text: "切换"
                                color: TorvelColors.primary
                                font.family: TorvelTheme.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
