import QtQuick
import QtQuick.Layouts
import Torvel

// What a list screen shows instead of its list: progress, the worded error with "重试", or its
// empty state.
Item {
    id: root

    property bool loading: false
    property bool hasError: false
    property string error
    property string errorTitle
    property string emptyIcon
    property string emptyTitle
    property string emptyText

    signal retry()

    TorvelSpinner {
        anchors.centerIn: parent
        visible: root.loading
        size: 30
        lineWidth: 3
        color: TorvelColors.primary
    }

    ColumnLayout {
        objectName: "listError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: !root.loading && root.hasError
        spacing: 10

        TorvelIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            size: 44
            name: "cloud_off"
            color: TorvelColors.textMuted
        }
        CommerceLabel {
            Layout.alignment: Qt.AlignHCenter
            visible: root.errorTitle !== ""
            text: root.errorTitle
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: root.error
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TorvelColors.textMuted
        }
        TorvelButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.preferredWidth: 120
            Layout.preferredHeight: 42
            kind: TorvelButton.Outlined
            text: "重试"
            onClicked: root.retry()
        }
    }

    ColumnLayout {
        objectName: "listEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: !root.loading && !root.hasError
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 88
            Layout.preferredHeight: 88
            Layout.bottomMargin: 6
            radius: 44
            color: TorvelColors.accentSoft
            TorvelIcon {
                anchors.centerIn: parent
                width: 40
                height: 40
                size: 40
                name: root.emptyIcon
                color: TorvelColors.primary
            }
        }
        CommerceLabel {
            Layout.alignment: Qt.AlignHCenter
            text: root.emptyTitle
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: root.emptyText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TorvelColors.textMuted
        }
    }
}
