import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The kit's gradient button: 48 pixels tall, fills the width its layout gives it. While `loading`
// the label turns into a spinner, taps are ignored and accessibility sees a disabled button.
Item {
    id: root

    enum Kind { Primary, Outlined }

    property string text
    property int kind: TorvelButton.Primary
    property bool loading: false
    signal clicked()

    implicitWidth: 280
    implicitHeight: 48

    AbstractButton {
        id: button
        objectName: "torvelButton"
        anchors.fill: parent
        enabled: !root.loading
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.text
        onClicked: root.clicked()

        background: Item {
            TorvelGradient {
                anchors.fill: parent
                radius: 12
                kind: TorvelGradient.Brand
                visible: root.kind === TorvelButton.Primary
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                visible: root.kind !== TorvelButton.Primary
                color: "transparent"
                border.width: 1
                border.color: TorvelColors.border
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: TorvelColors.primary
                opacity: button.pressed ? 0.10 : button.visualFocus ? 0.12 : button.hovered ? 0.06 : 0
            }
        }

        contentItem: Item {
            CommerceLabel {
                anchors.centerIn: parent
                visible: !root.loading
                text: root.text
                color: root.kind === TorvelButton.Primary ? "white" : TorvelColors.textSecondary
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
            TorvelSpinner {
                anchors.centerIn: parent
                visible: root.loading
                size: 18
                lineWidth: 2
                color: "white"
            }
        }
    }
}
