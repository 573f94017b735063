import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Torvel

// The frame every kit dialog shares: icon circle, title, message, an optional extra control
// (the frame's children) and two equal buttons. Opened by TorvelDialogs, which hands it `reply`.
Popup {
    id: dialog

    property string title
    property string message
    property string icon
    property bool danger: false
    property string cancelText: "取消"
    property string confirmText: "确认"
    property DialogReply reply
    default property alias extra: extraSlot.data

    signal cancelClicked()
    signal confirmClicked()

    objectName: "torvelDialog"
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 64)
    modal: true
    focus: true
    padding: 24
    topPadding: 26
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (reply) reply.closed()

    T.Overlay.modal: Rectangle {
        color: TorvelColors.alpha(TorvelColors.ink, 0.3)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140; easing.type: Easing.InCubic }
    }

    background: Item {
        TorvelShadow {
            anchors.fill: parent
            anchors.margins: -28
            anchors.bottomMargin: -40
            radius: 20
            blur: 28
            offsetY: 12
            color: TorvelColors.alpha(TorvelColors.ink, 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: TorvelColors.card
            border.width: 1
            border.color: TorvelColors.border
        }
    }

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

        Text {
            objectName: "dialogTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: dialog.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TorvelColors.ink
            font.family: TorvelTheme.fontFamily
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }

        Text {
            objectName: "dialogMessage"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.message.length > 0
            text: dialog.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.7
            color: TorvelColors.textSecondary
            font.family: TorvelTheme.fontFamily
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
