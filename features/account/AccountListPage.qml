import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// The frame of the account list screens: header, then progress / error / empty state or the
// list of cards, which can be pulled down to reload. On wide windows the column stays readable.
Rectangle {
    id: page

    property string title
    property AccountListModel listModel
    property string errorTitle
    property string emptyIcon
    property string emptyTitle
    property string emptyText
    property Component rowDelegate
    // A line above the first row (empty: none).
    property string summary
    default property alias headerControls: header.trailing

    // A row asked for `action` on `value` (e.g. "revoke" with a device id).
    signal rowAction(string action, var value)

    function notify(text) { snack.show(text) }

    color: TorvelColors.backgroundAlt

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AccountPageHeader {
            id: header
            Layout.fillWidth: true
            title: page.title
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListStatePane {
                anchors.fill: parent
                visible: page.listModel.loading || page.listModel.hasError || page.listModel.empty
                loading: page.listModel.loading
                hasError: page.listModel.hasError
                error: page.listModel.error
                errorTitle: page.errorTitle
                emptyIcon: page.emptyIcon
                emptyTitle: page.emptyTitle
                emptyText: page.emptyText
                onRetry: page.listModel.load()
            }

            AccountListView {
                id: list
                objectName: "accountList"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 760)
                visible: !page.listModel.loading && !page.listModel.hasError && !page.listModel.empty
                model: page.listModel.rows
                spacing: 10
                topMargin: 4
                bottomMargin: 24
                clip: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                summary: page.summary
                onRowAction: (action, value) => page.rowAction(action, value)
                delegate: page.rowDelegate
                // Pull to refresh.
                onDragEnded: if (contentY < originY - topMargin - 64) page.listModel.load()
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            }
        }
    }

    SnackBar { id: snack }
}
