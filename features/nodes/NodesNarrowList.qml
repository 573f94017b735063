import QtQuick
import QtQuick.Layouts
import Torvel

// The narrow node layout: the refresh strip, the loading spinner, the empty and error panels, and
// the list of rows with pull-to-refresh, its spinner and the footer.
// The list's delegate, header and footer reach `root` and `list` by id: Qt 6.4 cannot create bound
// components (ComponentBehavior: Bound) in views, so those lines are exempt from the lint.
ColumnLayout {
    id: root
    required property NodesModel model

    spacing: 0
    // The progress strip of a refresh over rows already shown.
    Item {
        Layout.fillWidth: true
        implicitHeight: 2
        clip: true
        Rectangle {
            id: strip
            objectName: "refreshStrip"
            visible: root.model.refreshing
            width: parent.width / 3
            height: 2
            color: TorvelColors.primary
            XAnimator on x {
                from: -strip.width
                to: root.width
                duration: 1100
                loops: Animation.Infinite
                running: root.model.refreshing && Services.windowShown
            }
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        TorvelSpinner {
            objectName: "loadingSpinner"
            anchors.centerIn: parent
            visible: root.model.loading
        }
        EmptyState {
            objectName: "emptyPanel"
            anchors.fill: parent
            visible: !root.model.loading && !root.model.hasError && root.model.count === 0
            title: "暂无可用节点"
            message: "节点正在部署或维护中，稍后下拉刷新重试。"
            onAction: root.model.retry()
        }
        EmptyState {
            objectName: "errorPanel"
            anchors.fill: parent
            visible: !root.model.loading && root.model.hasError
            title: "无法获取节点"
            message: root.model.panelMessage
            onAction: root.model.refresh()
        }
        ListView {
            id: list
            objectName: "nodeList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: !root.model.loading && !root.model.hasError && root.model.count > 0
            clip: true
            spacing: 7
            model: root.model
            boundsBehavior: Flickable.DragOverBounds
            // Pull to refresh: a drag past the top by 70 pixels reloads (not silently).
            onDragEnded: if (contentY < originY - 70) root.model.refresh()
            delegate: NodeRow {
                id: row
                width: ListView.view.width
                onActivated: root.model.connectRow(row.index) // qmllint disable unqualified
            }
            footer: Item {
                width: ListView.view ? ListView.view.width : 0
                height: footerText.text.length > 0 ? 44 : 8
                CommerceLabel {
                    id: footerText
                    objectName: "nodesFooter"
                    anchors.centerIn: parent
                    text: root.model.footer // qmllint disable unqualified
                    color: TorvelColors.textMuted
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
                    visible: list.contentY < list.originY - 20 // qmllint disable unqualified
                }
            }
        }
    }
}
