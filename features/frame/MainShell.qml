import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The signed-in frame: title bar, the selected tab (all tabs stay alive), the navigation bar.
// Pages opened on top of the tabs (plans, settings, ...) are pushed below the title bar.
Rectangle {
    id: shell

    color: TorvelColors.backgroundAlt

    readonly property MainShellModel model: frameModel

    MainShellModel {
        id: frameModel
        onReloadNodesRequested: nodesSlot.item?.reload?.()
    }

    Component.onCompleted: shell.model.active = true
    Component.onDestruction: shell.model.active = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TorvelTitleBar {
            Layout.fillWidth: true
            titleColor: TorvelColors.ink
            buttonColor: TorvelColors.textSecondary
        }

        StackView {
            id: stack
            objectName: "shellStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            initialItem: tabsFrame
            onDepthChanged: ShellNavigator.setDepth(depth)
        }
    }

    Connections {
        target: ShellNavigator
        function onPushRequested(page: string, properties: var) {
            stack.push("qrc:/qt/qml/Torvel/" + page + ".qml", properties)
        }
        function onPopRequested() {
            if (stack.depth > 1) stack.pop()
        }
    }

    Item {
        id: tabsFrame

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            StackLayout {
                id: pages
                objectName: "tabPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: shell.model.currentPage

                ShellTabSlot {
                    id: homeSlot
                    page: "HomePage"
                }
                ShellTabSlot {
                    id: nodesSlot
                    page: "NodesTab"
                }
                Loader {
                    id: welfareSlot
                    active: shell.model.welfareShown
                    sourceComponent: ShellTabSlot {
                        page: "WelfarePage"
                        properties: ({ config: ConfigScope.repository })
                    }
                }
                ShellTabSlot {
                    id: accountSlot
                    page: "AccountTab"
                }
            }

            // Navigation bar: always labelled, the selected tab on a soft violet pill.
            Rectangle {
                objectName: "navigationBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 58
                color: TorvelColors.card

                Rectangle {
                    anchors.top: parent.top
                    width: parent.width
                    height: 1
                    color: TorvelColors.border
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.topMargin: 1
                    spacing: 0

                    Repeater {
                        id: navRepeater
                        model: shell.model.tabs
                        onItemAdded: (index, item) => (item as AbstractButton).clicked.connect(() => shell.model.selectTab(index))
                        delegate: AbstractButton {
                            id: navItem
                            required property var modelData
                            required property int index
                            readonly property bool selected: navItem.modelData.selected
                            objectName: "navTab_" + modelData.key
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            hoverEnabled: true
                            focusPolicy: Qt.TabFocus
                            Accessible.name: modelData.label
                            HoverHandler { cursorShape: Qt.PointingHandCursor }

                            contentItem: Item {
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 2
                                    Rectangle {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: 56
                                        height: 28
                                        radius: 14
                                        color: navItem.selected ? TorvelColors.accentSoft
                                                                : (navItem.hovered ? TorvelColors.subtle : "transparent")
                                        ScreenIcon {
                                            anchors.centerIn: parent
                                            name: navItem.selected ? navItem.modelData.selectedIcon : navItem.modelData.icon
                                            size: 22
                                            color: navItem.selected ? TorvelColors.primary : TorvelColors.textMuted
                                        }
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: navItem.modelData.label
                                        font.pixelSize: 12
                                        font.weight: navItem.selected ? Font.ExtraBold : Font.DemiBold
                                        color: navItem.selected ? TorvelColors.primary : TorvelColors.textMuted
                                    }
                                }
                            }
                            background: null
                        }
                    }
                }
            }
        }

        // The pages' callbacks: the home screen's account shortcut and plans button, the nodes
        // tab's way home, the plans buttons of the welfare and account tabs.
        Connections {
            target: homeSlot.item
            ignoreUnknownSignals: true
            function onOpenAccount() { shell.model.openAccount() }
            function onGoPlans() { ShellNavigator.openPlans() }
        }
        Connections {
            target: nodesSlot.item
            ignoreUnknownSignals: true
            function onGoHome() { shell.model.goHome() }
        }
        Connections {
            target: welfareSlot.item ? (welfareSlot.item as ShellTabSlot).item : null
            ignoreUnknownSignals: true
            function onOpenPlans() { ShellNavigator.openPlans() }
        }
        Connections {
            target: accountSlot.item
            ignoreUnknownSignals: true
            function onOpenPlans() { ShellNavigator.openPlans() }
        }
    }
}
