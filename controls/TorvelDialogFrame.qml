import QtQuick
import QtQuick.Layouts
import Torvel

// The frame every kit dialog shares: icon circle, title, message, an optional extra control
// (the frame's children) and two equal buttons, on the kit's dialog surface.
TorvelDialogSurface {
    id: dialog

    property string title
    property string message
    property string icon
    property bool danger: false
    property string cancelText: "取消"
    property string confirmText: "确认"
    default property alias extra: extraSlot.data

    signal cancelClicked()
    signal confirmClicked()

    objectName: "torvelDialog"
    width: Math.min(400, (parent ? parent.width : 400) - 64)
    padding: 24
    topPadding: 26

    // A plain child, not `contentItem`: ids inside a deferred contentItem would not resolve.
    ColumnLayout {
        width: dialog.availableWidth
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 52
            implicitHeight: 52
            radius: 26
            color: dialog.danger ? "#FDECEC" : TorvelColors.accentSoft

            TorvelIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                size: 24
                name: dialog.icon
                color: dialog.danger ? "#B91C1C" : TorvelColors.primary
            }
        }

        CommerceLabel {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: dialog.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TorvelColors.ink
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }

        CommerceLabel {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.message.length > 0
            text: dialog.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.7
            color: TorvelColors.textSecondary
            font.pixelSize: 13
        }

        Item {
            id: extraSlot
            Layout.fillWidth: true
            Layout.topMargin: visible ? 16 : 0
            implicitHeight: childrenRect.height
            visible: children.length > 0
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 10

            TorvelDialogButton {
                objectName: "dialogCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.cancelText
                onClicked: dialog.cancelClicked()
            }
            TorvelDialogButton {
                objectName: "dialogConfirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.confirmText
                danger: dialog.danger
                primary: !dialog.danger
                onClicked: dialog.confirmClicked()
            }
        }
    }
}
