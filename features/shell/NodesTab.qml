import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The second tab of the main shell: the service's nodes as rows (narrow) or cards (wide).
Rectangle {
    id: root
    objectName: "nodesTab"

    signal goHome()

    property ConnectionServices services: ConnectionHub.services
    readonly property NodesModel model: nodesModel

    // Called by the shell each time the tab is selected.
    function reload() { nodesModel.reload() }

    color: TorvelColors.backgroundAlt

    NodesModel {
        id: nodesModel
        services: root.services
        onGoHome: root.goHome()
        onSnack: (text) => snackBar.show(text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.bottomMargin: 12
            spacing: 4
            Text {
                text: "选择节点"
                color: TorvelColors.ink
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 20
                font.weight: Font.ExtraBold
            }
            Text {
                objectName: "nodesSubtitle"
                text: nodesModel.subtitle
                color: TorvelColors.textMuted
                font.family: TorvelTheme.fontFamily
                font.pixelSize: 13
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: nodesModel.useGrid(width) ? grid : narrowBody
        }
    }

    Component {
        id: grid
        NodeGridDesktop { model: nodesModel }
    }

    Component {
        id: narrowBody
        ColumnLayout {
            spacing: 0
            // The progress strip of a refresh over rows already shown.
            Item {
                Layout.fillWidth: true
                implicitHeight: 2
                clip: true
                Rectangle {
                    objectName: "refreshStrip"
                    visible: nodesModel.refreshing
                    width: parent.width / 3
                    height: 2
                    color: TorvelColors.primary
                    XAnimator on x {
                        from: -width
                        to: root.width
                        duration: 1100
                        loops: Animation.Infinite
                        running: nodesModel.refreshing
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                TorvelSpinner {
                    objectName: "loadingSpinner"
                    anchors.centerIn: parent
                    visible: nodesModel.loading
                }
                NodesEmptyPanel {
                    objectName: "emptyPanel"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 380)
                    visible: !nodesModel.loading && !nodesModel.hasError && nodesModel.count === 0
                    title: "暂无可用节点"
                    message: "节点正在部署或维护中，稍后下拉刷新重试。"
                    onAction: nodesModel.retry()
                }
                NodesEmptyPanel {
                    objectName: "errorPanel"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 380)
                    visible: !nodesModel.loading && nodesModel.hasError
                    title: "无法获取节点"
                    message: nodesModel.panelMessage
                    onAction: nodesModel.refresh()
                }
                ListView {
                    id: list
                    objectName: "nodeList"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    visible: !nodesModel.loading && !nodesModel.hasError && nodesModel.count > 0
                    clip: true
                    spacing: 7
                    model: nodesModel
                    boundsBehavior: Flickable.DragOverBounds
                    // Pull to refresh: a drag past the top by 70 pixels reloads (not silently).
                    onDragEnded: if (contentY < originY - 70) nodesModel.refresh()
                    delegate: NodeRow {
                        width: ListView.view.width
                        onActivated: nodesModel.connectRow(index)
                    }
                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: footerText.text.length > 0 ? 44 : 8
                        Text {
                            id: footerText
                            objectName: "nodesFooter"
                            anchors.centerIn: parent
                            text: nodesModel.footer
                            color: TorvelColors.textMuted
                            font.family: TorvelTheme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                    header: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: 4
                        TorvelSpinner {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: -40
                            size: 24
                            lineWidth: 2.5
                            visible: list.contentY < list.originY - 20
                        }
                    }
                }
            }
        }
    }

    SnackBar { id: snackBar }
}
