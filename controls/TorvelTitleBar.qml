import QtQuick
import QtQuick.Layouts
import Torvel

// The 40-pixel custom title bar: logo and name (both drag handles), an empty drag area, and the
// minimise and close buttons. Close hides the window to the tray.
Item {
    id: root
    property color titleColor: TorvelColors.ink
    property color buttonColor: TorvelColors.textMuted

    implicitHeight: 40
    implicitWidth: 400

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.preferredWidth: 12 }

        WindowDragRegion {
            objectName: "logoDragRegion"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            TorvelRoundedImage {
                width: 22
                height: 22
                source: "qrc:/assets/applogo.png"
                radius: 7
            }
        }

        Item { Layout.preferredWidth: 8 }

        WindowDragRegion {
            objectName: "titleDragRegion"
            Layout.fillHeight: true
            Layout.preferredWidth: title.implicitWidth
            CommerceLabel {
                id: title
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: "TorvelVPN"
                color: root.titleColor
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
        }

        WindowDragRegion {
            objectName: "emptyDragRegion"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        TitleBarButton {
            objectName: "minimizeButton"
            text: "—"
            color: root.buttonColor
            onClicked: WindowControls.minimize()
        }

        Item { Layout.preferredWidth: 6 }

        TitleBarButton {
            objectName: "closeButton"
            text: "✕"
            color: root.buttonColor
            onClicked: WindowControls.close()
        }

        Item { Layout.preferredWidth: 10 }
    }
}
