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
        onReloadNodesRequested: nodesTab.reload()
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
            onDepthChanged: Services.navigator.setDepth(depth)
        }
    }

    // The pages opened over the tabs, one typed component per route, in the order of
    // Navigator.Route.
    readonly property list<Component> routePages: [plansPage, settingsPage, ordersPage, supportPage, devicesPage, invitePage]

    Component { id: plansPage; PlansPage {} }
    Component { id: settingsPage; SettingsPage {} }
    Component { id: ordersPage; OrdersPage {} }
    Component { id: supportPage; SupportPage {} }
    Component { id: devicesPage; DevicesPage {} }
    Component { id: invitePage; InvitePage {} }

    Connections {
        target: Services.navigator
        function onOpenRequested(route: int) {
            stack.push(shell.routePages[route])
        }
        function onBackRequested() {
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

                HomePage {
                    id: homePage
                    onOpenAccount: shell.model.openAccount()
                    onGoPlans: Services.navigator.open(Navigator.Plans)
                }
                NodesTab {
                    id: nodesTab
                    onGoHome: shell.model.goHome()
                }
                Loader {
                    id: welfareSlot
                    active: shell.model.welfareShown
                    sourceComponent: Component {
                        WelfarePage {
                            onOpenPlans: Services.navigator.open(Navigator.Plans)
                        }
                    }
                }
                AccountTab {
                    id: accountTab
                    onOpenPlans: Services.navigator.open(Navigator.Plans)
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
                            required property navTab modelData
                            required property int index
                            readonly property bool selected: navItem.modelData.selected
                            objectName: "navTab_" + navItem.modelData.key
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            hoverEnabled: true
                            focusPolicy: Qt.TabFocus
                            Accessible.name: navItem.modelData.label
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
    }
}
